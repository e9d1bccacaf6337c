// Every single-character change of a small boot text, loaded onto the
// simulated board in this process: each load either refuses the text, with
// the line at or after the change, and leaves the DSP unstarted, or loads
// exactly the words of the intact text. The one change the format cannot
// show is one to a destination address.
#include "boot_loader.h"
#include "boot_text_writer.h"
#include "hostload_runner.h"
#include "simulated_driver.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

constexpr std::uint32_t MEMORY_WORDS = 0x400;

// A section line and a block, a further block of the same section that
// begins with its src_addr line, and a second section: as secdump writes
// them.
std::string smallBootText() {
    std::ostringstream text;
    secdump::BlockWriter writer(&text);
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    auto block = [&](std::uint32_t dest, std::int32_t space, std::vector<std::uint16_t> values) {
        std::copy(values.begin(), values.end(), words.begin());
        writer.write({0, static_cast<std::uint32_t>(values.size()), dest, space, words});
    };
    writer.writeSectionLine(".text");
    block(0x80, 0, {0xFF00, 0x00FF, 0x8000, 0x7FFF, 0x0080});
    block(0x85, 0, {0x1234, 0xABCD});
    writer.writeSectionLine(".data");
    block(0x200, 1, {0x0F0F, 0x0000, 0xC3C3});
    writer.flush();
    return text.str();
}

// Positions inside the value of a dest_addr line.
std::vector<bool> destinationValues(const std::string& text) {
    std::vector<bool> inside(text.size(), false);
    for (auto at = text.find("dest_addr = "); at != std::string::npos; at = text.find("dest_addr = ", at + 1))
        for (auto i = at + 12; i < text.size() && text[i] != '\n'; ++i)
            inside[i] = true;
    return inside;
}

class ChangeSweep : public ::testing::Test {
protected:
    struct Loaded {
        hostload::LoadResult outcome;
        std::vector<std::uint16_t> memory;
    };

    Loaded load(const std::string& text) {
        test_support::writeFile(memoryPath_, std::string(MEMORY_WORDS * 2, '\0'));
        std::istringstream in(text);
        std::ostringstream out;
        Loaded result;
        {
            // A board of its own for each load, released with its memory file.
            board::SimulatedDriver driver(board::environmentOf(
                {{"EVMDSK54X_MEMORY", memoryPath_}, {"EVMDSK54X_MEMORY_WORDS", std::to_string(MEMORY_WORDS)}}));
            hostload::BootTextReader reader(in);
            hostload::BoardSession session(driver, out);
            result.outcome = hostload::loadBootText(reader, session, out);
        }
        result.memory = test_support::readMemoryFile(memoryPath_);
        return result;
    }

    test_support::TempDir dir_;
    std::string memoryPath_ = dir_.file("dsp.mem");
};

TEST_F(ChangeSweep, EveryChangeIsRefusedOrChangesNothing) {
    const std::string intact = smallBootText();
    const Loaded reference = load(intact);
    ASSERT_TRUE(std::holds_alternative<hostload::Loaded>(reference.outcome));
    ASSERT_EQ(reference.memory[0x7F], 0x0500);
    ASSERT_EQ(reference.memory[0x86], 0xABCD);

    const auto destination = destinationValues(intact);
    const std::string replacements = "017AFfx S\n\r,=(-q";
    int line = 1;
    std::size_t refused = 0;
    for (std::size_t at = 0; at < intact.size(); ++at) {
        for (char replacement : replacements) {
            if (replacement == intact[at])
                continue;
            std::string changed = intact;
            changed[at] = replacement;
            const Loaded run = load(changed);
            SCOPED_TRACE("offset " + std::to_string(at) + " on line " + std::to_string(line) +
                         " set to '" + std::string(1, replacement) + "'");
            if (const auto* refusal = std::get_if<hostload::BootTextRefusal>(&run.outcome)) {
                ++refused;
                EXPECT_GE(refusal->line, line) << refusal->reason;
                EXPECT_EQ(run.memory[0x7F], 0) << "refused, yet the DSP was started";
            } else if (destination[at]) {
                // Moved, or written past the end and failed: never started on a partial load.
                if (!std::holds_alternative<hostload::Loaded>(run.outcome)) {
                    EXPECT_EQ(run.memory[0x7F], 0);
                }
            } else {
                ASSERT_TRUE(std::holds_alternative<hostload::Loaded>(run.outcome));
                EXPECT_TRUE(run.memory == reference.memory) << "loaded other words";
            }
        }
        if (intact[at] == '\n')
            ++line;
    }
    EXPECT_GT(refused, intact.size()); // most changes show
}

} // namespace
