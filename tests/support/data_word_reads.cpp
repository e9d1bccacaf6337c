/*
 * Reads data words from a text and records all that a test can compare: the words, how each was
 * written, why reading stopped and what the scanner finds afterwards. Two entry points share one
 * loop and differ in whether the fast case is tried first, so their results can be held against
 * each other. A third runs a whole-line reader directly on text in memory. The stream operators
 * print the results for failure messages.
 */
#include "data_word_reads.h"

#include <memory>
#include <span>

namespace test_support {
namespace {

// With the fast case or without it; nothing else differs.
DataWordRead readDataWords(hostload::ByteSource& text, std::size_t count, bool asWrittenFirst) {
    auto scanner = std::make_unique<hostload::TextScanner>(text); // its buffer is large
    DataWordRead read;
    read.words.resize(count);
    std::size_t done = 0;
    while (done < count) {
        if (asWrittenFirst) {
            // Zero means that the fast case took nothing here; one word is then read the slow way,
            // and the fast case is tried again behind it.
            if (const std::size_t asWritten =
                    scanner->readWordsAsWritten(std::span(read.words).subspan(done))) {
                done += asWritten;
                // Both vectors advance together, so growing to done marks just the new words.
                read.asWritten.resize(done, true);
                continue;
            }
        }
        const hostload::HexWord word = scanner->readHexWord();
        if (word.read != hostload::HexWord::Read::Word) {
            read.stop = word.read;
            break;
        }
        read.words[done++] = word.value;
        read.asWritten.push_back(word.asWritten);
    }
    // After an early stop the unread tail goes, leaving one asWritten entry for each word, as the
    // printing below relies on.
    read.words.resize(done);
    // The fast case may take the white space behind its last word; the
    // reader passes over it before it looks at a line again.
    scanner->skipSpace();
    // Taken before the remaining tokens are read, as those move the scanner on.
    read.line = scanner->line();
    hostload::Token token;
    while (scanner->readToken(token))
        read.tokensAfter.emplace_back(std::string(token.view()) + (token.truncated ? "..." : ""), token.line);
    // Asked last, so that a problem met among the remaining tokens is recorded too.
    if (const auto& problem = scanner->problem()) {
        read.problemLine = problem->line;
        read.problem = problem->reason;
    }
    return read;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const DataWordRead& read) {
    // std::hex stays set on the stream, hence the std::dec before the line numbers.
    out << std::hex;
    for (std::size_t i = 0; i < read.words.size(); ++i)
        out << (read.asWritten[i] ? " " : " ~") << read.words[i];
    out << std::dec << ", stop " << static_cast<int>(read.stop) << ", then on line " << read.line << ":";
    for (const auto& [token, line] : read.tokensAfter)
        out << " \"" << token << "\"@" << line;
    if (!read.problem.empty())
        out << "; line " << read.problemLine << ": " << read.problem;
    return out;
}

std::ostream& operator<<(std::ostream& out, const LinesRead& read) { return out << read.lines << " lines"; }

DataWordRead readDataWordsAsWrittenFirst(hostload::ByteSource& text, std::size_t count) {
    return readDataWords(text, count, true);
}

DataWordRead readDataWordsOneByOne(hostload::ByteSource& text, std::size_t count) {
    return readDataWords(text, count, false);
}

LinesRead readWholeLines(hostload::WrittenLinesReader reader, std::string_view text, bool crLf) {
    // Counts the line starts with a full LINE_WINDOW of text behind them: a text of exactly that
    // size gives 1, one written line more gives 2. A shorter text is handled apart, as the
    // unsigned subtraction would wrap.
    const std::size_t fit = text.size() < hostload::LINE_WINDOW
                                ? 0
                                : (text.size() - hostload::LINE_WINDOW) / hostload::writtenLineSize(crLf) + 1;
    // The filler stays wherever the reader stores nothing, so a word written past the lines it
    // reports can be seen.
    LinesRead read{0, std::vector<std::uint16_t>(fit * hostload::WORDS_PER_LINE, 0xDEAD)};
    read.lines = reader(text.data(), fit, crLf, read.words.data());
    return read;
}

} // namespace test_support
