#include "data_word_reads.h"

#include <memory>
#include <span>

namespace test_support {
namespace {

// With the fast case or without it; nothing else differs.
DataWordRead readDataWords(hostload::ByteSource& text, std::size_t count, bool shapedFirst) {
    auto scanner = std::make_unique<hostload::TextScanner>(text); // its buffer is large
    DataWordRead read;
    read.words.resize(count);
    std::size_t done = 0;
    while (done < count) {
        if (shapedFirst) {
            if (const std::size_t shaped =
                    scanner->readShapedWords(std::span(read.words).subspan(done), read.checksum)) {
                done += shaped;
                read.whole.resize(done, true);
                continue;
            }
        }
        const hostload::HexWord word = scanner->readHexWord();
        if (word.read != hostload::HexWord::Read::Word) {
            read.stop = word.read;
            break;
        }
        read.words[done++] = word.value;
        read.whole.push_back(word.whole);
        read.checksum = static_cast<std::uint16_t>(read.checksum ^ word.value);
    }
    read.words.resize(done);
    // The fast case may take the white space behind its last word; the
    // reader passes over it before it looks at a line again.
    scanner->skipSpace();
    read.line = scanner->line();
    hostload::Token token;
    while (scanner->readToken(token))
        read.tokensAfter.emplace_back(std::string(token.view()) + (token.truncated ? "..." : ""), token.line);
    if (const auto& problem = scanner->problem()) {
        read.problemLine = problem->line;
        read.problem = problem->reason;
    }
    return read;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const DataWordRead& read) {
    out << std::hex;
    for (std::size_t i = 0; i < read.words.size(); ++i)
        out << (read.whole[i] ? " " : " ~") << read.words[i];
    out << ", checksum " << read.checksum << std::dec << ", stop " << static_cast<int>(read.stop)
        << ", then on line " << read.line << ":";
    for (const auto& [token, line] : read.tokensAfter)
        out << " \"" << token << "\"@" << line;
    if (!read.problem.empty())
        out << "; line " << read.problemLine << ": " << read.problem;
    return out;
}

std::ostream& operator<<(std::ostream& out, const LinesRead& read) {
    return out << read.lines << " lines, checksum 0x" << std::hex << read.checksum << std::dec;
}

DataWordRead readDataWordsShapedFirst(hostload::ByteSource& text, std::size_t count) {
    return readDataWords(text, count, true);
}

DataWordRead readDataWordsOneByOne(hostload::ByteSource& text, std::size_t count) {
    return readDataWords(text, count, false);
}

LinesRead readWholeLines(hostload::ShapedLinesReader reader, std::string_view text, bool crLf) {
    const std::size_t fit =
        text.size() < hostload::SHAPED_LINE_WINDOW
            ? 0
            : (text.size() - hostload::SHAPED_LINE_WINDOW) / hostload::shapedLineSize(crLf) + 1;
    LinesRead read{0, std::vector<std::uint16_t>(fit * hostload::WORDS_PER_LINE, 0xDEAD), 0x5A5A};
    read.lines = reader(text.data(), fit, crLf, read.words.data(), read.checksum);
    return read;
}

} // namespace test_support
