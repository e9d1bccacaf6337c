// Every single-character change and every cut of a small boot text, loaded
// onto a simulated board in this process. A changed text is refused, with
// the line at or after the change and a reason the reader gives for a
// damaged block, and the DSP is not started, or it loads exactly the words
// of the intact text; the one change the format cannot show is one to a
// destination address. A control character is refused for itself, on its
// own line, whatever the words it leaves (a NUL for the first byte as the
// mark of a text that secdump did not complete). A cut text is refused where it
// ends, or loads exactly the whole blocks before the cut.
#include "boot_text/boot_text_writer.h"
#include "hostload_runner.h"
#include "in_process_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t MEMORY_WORDS = 0x400;

struct Block {
    std::uint32_t dest;
    std::int32_t space;
    std::vector<std::uint16_t> words;
};

// A section line and a block over the DSP's entry location, a further
// block of the same section that begins with its src_addr line, and a
// second section.
const std::vector<Block> BLOCKS = {
    {0x7D, 0, {0xFF00, 0x00FF, 0x8000, 0x7FFF, 0x0080}},
    {0x85, 0, {0x1234, 0xABCD}},
    {0x200, 1, {0x0F0F, 0x0000, 0xC3C3}},
};

// The text as secdump writes it, and where each block begins and ends.
struct SmallText {
    std::string text;
    std::vector<std::size_t> begins;  // of each block's first line (its section line, if it has one)
    std::vector<std::size_t> opened;  // right after the keyword that begins it: from here on, a cut is damage
    std::vector<std::size_t> commits; // right after its last word's comma
};

SmallText smallBootText() {
    SmallText small;
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    for (std::size_t b = 0; b < BLOCKS.size(); ++b) {
        writer.flush();
        small.begins.push_back(text.size());
        if (b != 1)
            writer.writeSectionLine(b == 0 ? ".text" : ".data");
        std::copy(BLOCKS[b].words.begin(), BLOCKS[b].words.end(), words.begin());
        writer.write(
            {0, static_cast<std::uint32_t>(BLOCKS[b].words.size()), BLOCKS[b].dest, BLOCKS[b].space, words});
        writer.flush();
        small.opened.push_back(small.begins.back() + (b == 1 ? std::string_view("src_addr").size()
                                                             : std::string_view("Section").size()));
        small.commits.push_back(text.rfind(",  \n\nchecksum") + 1);
    }
    small.text = text;
    return small;
}

// The memory after a load of the first `blocks` blocks, the DSP started
// (the entry word written over what a block had at its location).
std::vector<std::uint16_t> memoryAfter(std::size_t blocks) {
    std::vector<std::uint16_t> memory(MEMORY_WORDS, 0);
    for (std::size_t b = 0; b < blocks; ++b)
        std::copy(BLOCKS[b].words.begin(), BLOCKS[b].words.end(), memory.begin() + BLOCKS[b].dest);
    memory[0x7F] = 0x0500;
    return memory;
}

// Positions inside the value of a dest_addr line.
std::vector<bool> destinationValues(const std::string& text) {
    std::vector<bool> inside(text.size(), false);
    for (auto at = text.find("dest_addr = "); at != std::string::npos; at = text.find("dest_addr = ", at + 1))
        for (auto i = at + 12; i < text.size() && text[i] != '\n'; ++i)
            inside[i] = true;
    return inside;
}

// The load's refusal of its text, if it was refused.
const hostload::LoadFailure* refusalOf(const test_support::BoardLoad& load) {
    const auto* failure = std::get_if<hostload::LoadFailure>(&load.result);
    return failure && failure->kind == hostload::LoadFailure::Kind::Refusal ? failure : nullptr;
}

bool loaded(const test_support::BoardLoad& load) {
    return std::holds_alternative<hostload::Loaded>(load.result);
}

bool isControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F;
}

std::string controlCharacterReason(char c) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "the byte 0x%02X is a control character, which no boot text holds",
                  static_cast<unsigned char>(c));
    return reason;
}

// The start of every reason the reader gives for a damaged block, as the
// boot text's description lists them.
bool isABlockRefusal(const std::string& reason) {
    static const std::vector<std::string> starts = {
        "expected \"",
        "the length ",
        "the decimal length ",
        "the destination ",
        "word ",
        "the block's ",
        "the checksum line ",
        "the block header ends early",
        "the text ends in word ",
        "a \"",
    };
    return std::any_of(starts.begin(), starts.end(),
                       [&](const std::string& start) { return reason.starts_with(start); });
}

TEST(DamageSweep, EveryChangeIsRefusedForWhatItBrokeOrChangesNothing) {
    const std::string intact = smallBootText().text;
    const auto expected = memoryAfter(BLOCKS.size());
    ASSERT_EQ(test_support::firstDifference(test_support::loadOnSimulatedBoard(intact, MEMORY_WORDS).memory,
                                            expected),
              "");

    const auto destination = destinationValues(intact);
    const std::string replacements = std::string("017AFfx S\n\r,=(-q") + '\0' + '\x1B' + '\x7F';
    std::uint64_t line = 1;
    std::size_t refused = 0;
    for (std::size_t at = 0; at < intact.size(); ++at) {
        for (char replacement : replacements) {
            if (replacement == intact[at])
                continue;
            std::string changed = intact;
            changed[at] = replacement;
            const auto run = test_support::loadOnSimulatedBoard(changed, MEMORY_WORDS);
            SCOPED_TRACE("offset " + std::to_string(at) + " on line " + std::to_string(line) +
                         " set to byte " + std::to_string(static_cast<unsigned char>(replacement)));
            EXPECT_EQ(run.writesAfterStart, 0u) << "started before the last write";
            const auto* refusal = refusalOf(run);
            if (isControlCharacter(replacement)) {
                // Never loaded, whatever the words: refused where it stands,
                // for itself; a NUL for the first byte as a text not completed.
                ASSERT_TRUE(refusal) << "a control character loaded";
                const bool notCompleted = at == 0 && replacement == '\0';
                EXPECT_EQ(refusal->text,
                          notCompleted ? "this boot text was not completed (the secdump run that wrote it "
                                         "stopped): run secdump again"
                                       : controlCharacterReason(replacement));
                EXPECT_EQ(refusal->line, notCompleted ? hostload::WHOLE_TEXT : line);
                EXPECT_FALSE(run.started);
                ++refused;
            } else if (refusal) {
                ++refused;
                EXPECT_GE(refusal->line, line) << refusal->text;
                EXPECT_TRUE(isABlockRefusal(refusal->text)) << refusal->text;
                EXPECT_FALSE(run.started) << "refused, yet the DSP was started";
            } else if (destination[at]) {
                // Moved, or written past the end and failed: never started on a partial load.
                EXPECT_TRUE(loaded(run) || !run.started);
            } else {
                EXPECT_TRUE(loaded(run)) << run.output;
                EXPECT_EQ(test_support::firstDifference(run.memory, expected), "");
            }
        }
        line += intact[at] == '\n';
    }
    EXPECT_GT(refused, intact.size()); // most changes show
}

TEST(DamageSweep, EveryCutIsRefusedWhereTheTextEndsOrLoadsTheWholeBlocksBeforeIt) {
    const SmallText small = smallBootText();
    for (std::size_t cut = 0; cut <= small.text.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const std::string text = small.text.substr(0, cut);
        const auto run = test_support::loadOnSimulatedBoard(text, MEMORY_WORDS);
        EXPECT_EQ(run.writesAfterStart, 0u) << "started before the last write";
        std::size_t whole = 0;
        bool insideABlock = false;
        for (std::size_t b = 0; b < BLOCKS.size(); ++b) {
            whole += small.commits[b] <= cut;
            insideABlock = insideABlock || (small.opened[b] <= cut && cut < small.commits[b]);
        }
        if (const auto* refusal = refusalOf(run)) {
            EXPECT_FALSE(run.started);
            if (cut < small.opened[0]) {
                // Before the first block begins: a text of no block.
                EXPECT_EQ(refusal->line, hostload::WHOLE_TEXT);
                EXPECT_TRUE(refusal->text.starts_with("the text holds no block")) << refusal->text;
            } else {
                // Where the text ends, for a block it breaks off.
                EXPECT_EQ(refusal->line,
                          static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1);
                EXPECT_TRUE(isABlockRefusal(refusal->text)) << refusal->text;
            }
            continue;
        }
        EXPECT_TRUE(loaded(run)) << run.output;
        // Only a cut between blocks, or right after a last word's comma,
        // cannot show; inside a block it must.
        EXPECT_FALSE(insideABlock) << "a cut inside a block loaded";
        EXPECT_EQ(test_support::firstDifference(run.memory, memoryAfter(whole)), "");
    }
}

} // namespace
