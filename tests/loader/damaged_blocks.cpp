#include "damaged_blocks.h"

#include "boot_text/boot_text_writer.h"
#include "two_blocks.h"

#include <array>

namespace test_support {
namespace {

// TWO_BLOCKS and a further block of its section, of `words` words at 0x100,
// as secdump writes it: its src_addr line is line 21, its length line 22.
std::string withFurtherBlock(std::uint32_t words) {
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> data{};
    for (std::uint32_t i = 0; i < words; ++i)
        data[i] = static_cast<std::uint16_t>(0x100 + i);
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    writer.write({0, words, 0x100, 0, data});
    writer.flush();
    return TWO_BLOCKS + text;
}

} // namespace

const std::vector<DamagedText>& damagedTexts() {
    static const std::vector<DamagedText> texts = {
        {replaced(TWO_BLOCKS, "(6)", "(7)"), 0, 3,
         "the decimal length \"(7)\" does not match the length 0x6 (6)"},
        {replaced(TWO_BLOCKS, "(6)", "(66"), 0, 3,
         "the decimal length \"(66\" does not match the length 0x6 (6)"},
        // The decimal copy's digits and parentheses, each checked: a colon
        // would count as ten, no digits as 0, a longer token as its first 19 characters.
        {replaced(withFurtherBlock(10), "(10)", "(:)"), 2, 22,
         "the decimal length \"(:)\" does not match the length 0xA (10)"},
        {TWO_BLOCKS + "src_addr = 0x0 \nlength = 0x0 () \ndest_addr = 0x100\nspace = 0\n    \n\n\nchecksum = "
                      "0x   0\n\n",
         2, 22, "the decimal length \"()\" does not match the length 0x0 (0)"},
        {replaced(withFurtherBlock(16), "(16)", "(00000000000000016)x"), 2, 22,
         "the decimal length \"(00000000000000016)...\" does not match the length 0x10 (16)"},
        {replaced(TWO_BLOCKS, "0x6 (6)", "0xG (6)"), 0, 3, "the length \"0xG\" is not a hexadecimal number"},
        {replaced(TWO_BLOCKS, "0x6 (6)", "-6 (6)"), 0, 3, "the length \"-6\" is not a hexadecimal number"},
        {replaced(TWO_BLOCKS, "0x6 (6)", "0x4E21 (20001)"), 0, 3,
         "the length 0x4E21 is more than 20000 words"},
        {replaced(TWO_BLOCKS, "0x6 (6)", "0xFFFFFFFF (-1)"), 0, 3,
         "the length 0xFFFFFFFF is more than 20000 words"},
        {replaced(TWO_BLOCKS, "0x80", "0x8Z"), 0, 4, "the destination \"0x8Z\" is not a hexadecimal number"},
        {replaced(TWO_BLOCKS, "0x80\n", "0x100000000\n"), 0, 4,
         "the destination \"0x100000000\" does not fit in 32 bits"},
        // Six words from 0xFFFFFFFB: the last has no address.
        {replaced(TWO_BLOCKS, "0x80\n", "0xFFFFFFFB\n"), 0, 4,
         "the block runs past the last address 0xFFFFFFFF: its last word would be at 0x100000000"},
        {replaced(TWO_BLOCKS, "0x7FFF", "0x7FFG"), 0, 7, "word 5 of 6 is not a hexadecimal number"},
        // A number ends at an x that does not follow its first character, a lone 0.
        {replaced(TWO_BLOCKS, "0x0080", "10x80"), 0, 8, "word 6 of 6 is not a hexadecimal number"},
        {replaced(TWO_BLOCKS, "0x  C3", "0x  C4"), 0, 10,
         "the checksum line gives 0xC4 but the block's words give 0xC3"},
        {replaced(TWO_BLOCKS, "0x  C3", "0xC3 C3"), 0, 10,
         "the checksum line does not hold a 16-bit hexadecimal checksum"},
        {replaced(TWO_BLOCKS, "0x  C3", "00  C3"), 0, 10,
         "the checksum line does not hold a 16-bit hexadecimal checksum"},
        {replaced(TWO_BLOCKS, "0x6 (6)", "0x5 (5)"), 0, 8,
         "the block's 5 words are followed by \"0x0043,\", not by its checksum line"},
        {replaced(TWO_BLOCKS, "length = 0x6", "lengthxxxxxxxxxxxxxxxxxxxxxxxxxx = 0x6"), 0, 3,
         "expected \"length\" but found \"lengthxxxxxxxxxxxxx...\""},
        {replaced(TWO_BLOCKS, "space = 0\n    \n0xFF00", "spaCe = 0\n    \n0xFF00"), 0, 5,
         "expected \"space\" but found \"spaCe\""},
        {TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x0043")), 0, 8,
         "word 6 of 6 is missing: the text ends first"},
        {TWO_BLOCKS.substr(0, TWO_BLOCKS.find(" (6)")), 0, 3, "the block header ends early"},
        // A file cut short inside its last word, where no checksum line shows it.
        {TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234,") + 5), 1, 17,
         "the text ends in word 1 of 1, which is not written whole as \"0xHHHH,\", as in a text cut short"},
        {replaced(TWO_BLOCKS, "0x0080",
                  std::string("0x00\0"
                              "80",
                              7)),
         0, 8, "the byte 0x00 is a control character, which no boot text holds"},
        {"Section = .text\n", 0, 2, "the block header ends early"},
        // A byte no boot text holds right behind a block's last word: not even that block is written.
        {TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234,") + 7) + std::string(1, '\0'), 1, 17,
         "the byte 0x00 is a control character, which no boot text holds"},
        // The further block of a section whose src_addr line is damaged is
        // not passed over.
        {replaced(TWO_BLOCKS, "\n\nsrc_addr", "\n\nsrc_adr"), 1, 13,
         "a \"length\" line outside a block: the block's src_addr line is missing or damaged"},
        {replaced(TWO_BLOCKS, "0x1234,", "0x1235,"), 1, 19,
         "the checksum line gives 0x1234 but the block's words give 0x1235"},
    };
    return texts;
}

} // namespace test_support
