// The boot text reader on small texts, where a fault shows more plainly
// than in a whole load.
#include "boot_text_reader.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace hostload;

namespace {

// A block copied out of the reader, its words in a vector of their own, so a test can examine it
// after readAll has destroyed the reader.
struct ReadBlock {
    std::int32_t length;
    std::uint32_t destination;
    std::vector<std::uint16_t> words;
};

// Every block of the text, or the refusal that ended it.
struct ReadAll {
    std::vector<ReadBlock> blocks;
    std::optional<BootTextRefusal> refusal;
};

// Calls next() until it answers End or Refused. Blocks read before a refusal stay in the result,
// and refusal is empty when the text was read to its end.
ReadAll readAll(const std::string& text) {
    std::istringstream in(text);
    auto reader = std::make_unique<BootTextReader>(in);
    ReadAll result;
    for (;;) {
        const auto next = reader->next();
        if (next == BootTextReader::Next::End)
            return result;
        if (next == BootTextReader::Next::Refused) {
            result.refusal = reader->refusal();
            return result;
        }
        const auto& block = reader->block();
        result.blocks.push_back({static_cast<std::int32_t>(block.words.size()), block.destination,
                                 {block.words.begin(), block.words.end()}});
    }
}

// The opener must end its own line, because the length line follows it directly. Length and
// checksum are taken as given, not worked out from the words, so a test can pass a checksum that
// does not fit.
std::string block(const std::string& opener, const std::string& dest, const std::string& words,
                  const std::string& length, const std::string& checksum) {
    return opener + "length = " + length + " \ndest_addr = " + dest + "\nspace = 0\n    \n" + words +
           "\n\nchecksum = " + checksum + "\n\n";
}

TEST(BootTextReader, ASectionTokenIsMatchedOnItsFirstSevenCharacters) {
    // The opener starts with a newline because each text below puts an unfinished section line in
    // front of it.
    const std::string body = block("\nsrc_addr = 0x0 \n", "0x10", "0x0001,", "0x1 (1)", "0x   1");
    EXPECT_EQ(readAll("Sections = a" + body).blocks.size(), 1u);
    EXPECT_EQ(readAll("SectionXXXXXXXXXXXXXXXXXXXXXXXXXXXXX = a" + body).blocks.size(), 1u);
    // "Sectio" is passed over; the block still begins at its src_addr line.
    EXPECT_EQ(readAll("Sectio = a" + body).blocks.size(), 1u);
}

TEST(BootTextReader, LongTokensAndLinesAreReadWithoutHarm) {
    const std::string longToken(100000, 'z');
    const std::string body = block("src_addr = 0x0 \n", "0x10", "0x0001,", "0x1 (1)", "0x   1");
    // Between blocks, and in the rest of a section line that is passed over.
    const ReadAll a = readAll(longToken + "\n" + body);
    ASSERT_EQ(a.blocks.size(), 1u);
    // The body is cut at its length line, since the text in front already supplies the src_addr
    // line.
    const ReadAll b = readAll("Section = " + longToken + "\nsrc_addr = 0x0\n" +
                              body.substr(body.find("length")));
    ASSERT_EQ(b.blocks.size(), 1u);
    EXPECT_EQ(b.blocks[0].words, std::vector<std::uint16_t>{1});
    // A word of many digits keeps its low 16 bits.
    const ReadAll c = readAll(block("src_addr = 0\n", "0", "0x" + std::string(5000, '0') + "BEEF,", "1 (1)", "0xBEEF"));
    ASSERT_EQ(c.blocks.size(), 1u);
    EXPECT_EQ(c.blocks[0].words, std::vector<std::uint16_t>{0xBEEF});
}

TEST(BootTextReader, WordsAcrossTheReadBufferAreReadWhole) {
    // Filler puts the block's words across the reader's 64 KiB pieces.
    for (std::size_t filler : {65520u, 65530u, 65535u, 65536u}) {
        std::string words;
        std::uint16_t checksum = 0;
        // Factors of 0 to 14 keep the words within 16 bits, 0xEEEE at most. Equal words cancel in
        // pairs under XOR: 26 whole rounds of 15 words leave nothing, and the last ten, 0x0000 to
        // 0x9999, leave a checksum of 0x1111.
        for (std::uint16_t i = 0; i < 400; ++i) {
            char word[16];
            std::snprintf(word, sizeof word, "0x%04X,  ", 0x1111u * (i % 15));
            words += word;
            checksum ^= static_cast<std::uint16_t>(0x1111u * (i % 15));
        }
        char check[16];
        std::snprintf(check, sizeof check, "0x%4X", checksum);
        const std::string text = std::string(filler - 40, ' ') +
                                 block("src_addr = 0x0 \n", "0x10", words, "0x190 (400)", check);
        const ReadAll all = readAll(text);
        ASSERT_EQ(all.blocks.size(), 1u) << (all.refusal ? all.refusal->reason : "");
        // 399 % 15 is 9, so the last word must be 0x9999.
        EXPECT_EQ(all.blocks[0].words[399], 0x1111u * (399 % 15));
    }
}

TEST(BootTextReader, RefusalsNameTheSameLineWithCrLf) {
    const std::string text = "\n\n" + block("src_addr = 0x0 \n", "0x10", "0x0001,", "0x1 (1)", "0x   2");
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ReadAll lf = readAll(text);
    const ReadAll withCr = readAll(crlf);
    ASSERT_TRUE(lf.refusal && withCr.refusal);
    EXPECT_EQ(lf.refusal->line, 10);
    EXPECT_EQ(withCr.refusal->line, 10);
    EXPECT_EQ(lf.refusal->reason, withCr.refusal->reason);
}

} // namespace
