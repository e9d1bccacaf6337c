// A block's data words read by hostload's scanner in its two ways: as the
// boot text reader reads them, the words as the writer writes them first, and word
// by word by the one rule for numbers alone. For any text the two must
// come out the same, down to the line the scanner stands on and what it
// reads after the words. And whole data lines read by one of the two line
// readers, which must read the same lines alike. The test and the fuzz
// target that hold them against each other read with these.
#pragma once

#include "text/byte_source.h"
#include "text/text_scanner.h"
#include "text/written_lines.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct DataWordRead {
    std::vector<std::uint16_t> words;
    std::vector<bool> asWritten;                                    // each word written as "0xHHHH,"
    hostload::HexWord::Read stop = hostload::HexWord::Read::Word;   // Word: all were read
    std::uint64_t line = 0;                                         // after the words
    std::vector<std::pair<std::string, std::uint64_t>> tokensAfter; // and their lines
    std::uint64_t problemLine = 0;
    std::string problem; // why the text ended early, if it did
    bool operator==(const DataWordRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DataWordRead& read);

// Up to `count` words, then every token after them.
DataWordRead readDataWordsAsWrittenFirst(hostload::ByteSource& text, std::size_t count);
DataWordRead readDataWordsOneByOne(hostload::ByteSource& text, std::size_t count);

struct LinesRead {
    std::size_t lines = 0;
    std::vector<std::uint16_t> words; // of every line that fits; untouched past those read
    bool operator==(const LinesRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LinesRead& read);

// The whole lines from the start of `text` that `reader` takes, of all
// that fit in it with their window.
LinesRead readWholeLines(hostload::WrittenLinesReader reader, std::string_view text, bool crLf);

} // namespace test_support
