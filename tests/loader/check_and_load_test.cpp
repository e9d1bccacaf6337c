// --check and the load in this process, over the same texts: the second
// reading decides before anything else in both, and what --check says a
// load would write, or refuses, is what the load writes, or refuses.
#include "boot_text/boot_text_writer.h"
#include "damaged_blocks.h"
#include "in_process_board.h"
#include "load/text_check.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

using namespace hostload;
using test_support::TWO_BLOCKS;

namespace {

constexpr std::uint32_t MEMORY_WORDS = 0x10000;

const std::string CHANGED_WHILE_READ =
    "the file changed while it was read (a secdump run writing it, say): load it again once it is complete";

// The refusal a load ended with; nullopt when it completed.
std::optional<BootTextRefusal> refusalOf(const test_support::BoardLoad& load) {
    const auto* failure = std::get_if<LoadFailure>(&load.result);
    if (!failure)
        return std::nullopt;
    if (failure->kind != LoadFailure::Kind::Refusal)
        return BootTextRefusal{WHOLE_TEXT, "the load failed, but not for the text: " + failure->text};
    return BootTextRefusal{failure->line, failure->text};
}

std::optional<BootTextRefusal> refusalOf(const std::variant<TextSummary, BootTextRefusal>& checked) {
    if (const auto* refusal = std::get_if<BootTextRefusal>(&checked))
        return *refusal;
    return std::nullopt;
}

void expectSameRefusal(const std::optional<BootTextRefusal>& got,
                       const std::optional<BootTextRefusal>& wanted) {
    ASSERT_EQ(got.has_value(), wanted.has_value()) << (got ? got->reason : wanted->reason);
    if (wanted) {
        EXPECT_EQ(got->line, wanted->line);
        EXPECT_EQ(got->reason, wanted->reason);
    }
}

// A text in memory whose second reading says what the test wants, and
// which counts how often it is asked.
class ReadAgainSource final : public ByteSource {
public:
    ReadAgainSource(std::string_view text, SecondReading verdict)
        : bytes_(text), verdict_(std::move(verdict)) {}
    SourceRead read(std::span<char> into) override { return bytes_.read(into); }
    SecondReading readAgain() override {
        ++asked_;
        return verdict_;
    }
    int asked() const { return asked_; }

private:
    MemorySource bytes_;
    SecondReading verdict_;
    int asked_ = 0;
};

// The second reading is asked once, where the reading ends, in a load
// before the entry write: what it finds comes before anything the reading
// made of the text, and a load refused for it never starts the DSP.
TEST(CheckAndLoad, TheSecondReadingDecidesBeforeAnythingElse) {
    using Verdict = SecondReading::Verdict;
    const SecondReading alike{Verdict::Alike, {}};
    const SecondReading changed{Verdict::Changed, {}};
    const SecondReading failed{Verdict::Failed, std::strerror(EIO)};
    const std::string readFailed = std::string("reading the text failed: ") + std::strerror(EIO);
    const std::string badChecksum = test_support::replaced(TWO_BLOCKS, "0x  C3", "0x  C4");
    const std::string checksumRefused = "the checksum line gives 0xC4 but the block's words give 0xC3";
    const std::string noBlock = "the text holds no block (no \"Section\" line): it is not a boot text, or an "
                                "empty one from a secdump run that failed or is still at its prompt";
    const std::string notText = TWO_BLOCKS.substr(0, 20) + '\x01' + TWO_BLOCKS.substr(20);
    struct Case {
        std::string what;
        std::string text;
        SecondReading verdict;
        std::optional<BootTextRefusal> refusal; // none: the text ends well
    };
    const std::vector<Case> cases = {
        {"whole, alike", TWO_BLOCKS, alike, std::nullopt},
        {"whole, changed", TWO_BLOCKS, changed, BootTextRefusal{WHOLE_TEXT, CHANGED_WHILE_READ}},
        {"whole, second reading failed", TWO_BLOCKS, failed, BootTextRefusal{WHOLE_TEXT, readFailed}},
        {"no block, alike", "text\n", alike, BootTextRefusal{WHOLE_TEXT, noBlock}},
        {"no block, changed", "text\n", changed, BootTextRefusal{WHOLE_TEXT, CHANGED_WHILE_READ}},
        {"damaged block, alike", badChecksum, alike, BootTextRefusal{10, checksumRefused}},
        {"damaged block, changed", badChecksum, changed, BootTextRefusal{WHOLE_TEXT, CHANGED_WHILE_READ}},
        {"damaged block, failed", badChecksum, failed, BootTextRefusal{WHOLE_TEXT, readFailed}},
        {"a control character, changed", notText, changed, BootTextRefusal{WHOLE_TEXT, CHANGED_WHILE_READ}},
        {"not completed, changed", '\0' + TWO_BLOCKS.substr(1), changed,
         BootTextRefusal{WHOLE_TEXT, CHANGED_WHILE_READ}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadAgainSource checked(c.text, c.verdict);
        expectSameRefusal(refusalOf(checkBootText(checked)), c.refusal);
        EXPECT_EQ(checked.asked(), 1);

        ReadAgainSource loaded(c.text, c.verdict);
        const test_support::BoardLoad load = test_support::loadOnSimulatedBoard(loaded, MEMORY_WORDS);
        expectSameRefusal(refusalOf(load), c.refusal);
        EXPECT_EQ(loaded.asked(), 1);
        EXPECT_EQ(load.started, !c.refusal);
    }
}

// What a load or --check writes: blocks, words and the ranges, those
// that follow on merged.
struct Written {
    std::uint64_t blocks = 0;
    std::uint64_t words = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges; // first, end
    bool operator==(const Written&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Written& written) {
    out << written.blocks << " blocks, " << written.words << " words:" << std::hex;
    for (const auto& [first, end] : written.ranges)
        out << " 0x" << first << "-0x" << end;
    return out << std::dec;
}

// From the load's own progress lines, a block's length and destination each.
Written writtenBy(const std::string& output) {
    Written written;
    std::istringstream lines(output);
    std::uint64_t length = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Section Length: ")) {
            length = std::stoull(line.substr(16), nullptr, 16);
            continue;
        }
        if (!line.starts_with("Destination Address: "))
            continue;
        const std::uint64_t first = std::stoull(line.substr(21), nullptr, 16);
        ++written.blocks;
        written.words += length;
        if (length == 0)
            continue;
        if (!written.ranges.empty() && written.ranges.back().second == first)
            written.ranges.back().second = first + length;
        else
            written.ranges.emplace_back(first, first + length);
    }
    return written;
}

Written writtenBy(const TextSummary& summary) {
    Written written{summary.blocks, summary.words, {}};
    for (const WordRange& range : summary.ranges)
        written.ranges.emplace_back(range.first, range.end);
    return written;
}

// A program's text as secdump writes it, its words from `seed`: a section
// of two blocks and one of one, some 30 KB.
std::string buildOf(std::uint16_t seed) {
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 40503u + seed);
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    writer.writeSectionLine(".text");
    writer.write({0, secdump::MAX_BLOCK_WORDS, 0x1000, 0, words});
    writer.write({0, 1000, 0x1000 + secdump::MAX_BLOCK_WORDS, 0, words});
    writer.writeSectionLine(".data");
    writer.write({0, 500, 0x8000, 1, words});
    writer.flush();
    return text;
}

// The texts of a round of attacks on the boot text, and every text of the
// reader's table of refusals: --check passes what a load loads, with the
// same blocks, and refuses what a load refuses, on the same line and for
// the same reason. Every block that --check passes lies in the board's memory.
TEST(CheckAndLoad, BothWriteTheSameAndRefuseTheSame) {
    const std::string one = buildOf(1);
    const std::string other = buildOf(2);
    const std::size_t secondBlock = one.find("src_addr", one.find("checksum"));
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    std::string pastTheEnd;
    secdump::StringSink sink(pastTheEnd);
    secdump::BlockWriter writer(sink);
    writer.writeSectionLine(".text");
    writer.write({0, 32, 0xFFFFFFF0, 0, words});
    writer.flush();
    std::vector<std::pair<std::string, std::string>> texts = {
        {"two blocks", TWO_BLOCKS},
        {"two blocks, CR LF", test_support::withCrLf(TWO_BLOCKS)},
        {"a whole text", one},
        {"its first 4096 bytes, as a power cut may leave it", one.substr(0, 4096)},
        {"one build's first 4096 bytes and another's rest", one.substr(0, 4096) + other.substr(4096)},
        {"cut at a block's end", one.substr(0, secondBlock)},
        {"one build's first block and another's rest",
         one.substr(0, secondBlock) + other.substr(secondBlock)},
        {"32 words from 0xFFFFFFF0", pastTheEnd},
    };
    for (const test_support::DamagedText& damaged : test_support::damagedTexts())
        texts.emplace_back(damaged.reason, damaged.text);
    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        MemorySource source(text);
        const auto checked = checkBootText(source);
        const test_support::BoardLoad load = test_support::loadOnSimulatedBoard(text, MEMORY_WORDS);
        expectSameRefusal(refusalOf(load), refusalOf(checked));
        if (const auto* summary = std::get_if<TextSummary>(&checked)) {
            EXPECT_EQ(writtenBy(load.output), writtenBy(*summary));
            EXPECT_TRUE(load.started);
        } else {
            EXPECT_FALSE(load.started);
        }
    }
}

} // namespace
