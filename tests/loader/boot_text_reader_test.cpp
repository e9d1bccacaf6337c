// The boot text reader on small texts, where a fault shows more plainly
// than in a whole load.
#include "boot_text/boot_text_writer.h"
#include "damaged_blocks.h"
#include "text/boot_text_reader.h"
#include "trickle_source.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

using namespace hostload;
using test_support::TrickleSource;
using test_support::TWO_BLOCKS;
using test_support::withCrLf;

namespace {

struct ReadBlock {
    std::uint32_t destination;
    std::vector<std::uint16_t> words;
    bool operator==(const ReadBlock&) const = default;
};

// So that a failure shows the blocks, not their bytes.
std::ostream& operator<<(std::ostream& out, const ReadBlock& block) {
    out << "{dest 0x" << std::hex << block.destination << ":";
    for (std::uint16_t word : block.words)
        out << " " << word;
    return out << std::dec << "}";
}

// Every block of the text, and the refusal that ended it, if one did.
struct ReadAll {
    std::vector<ReadBlock> blocks;
    std::optional<BootTextRefusal> refusal;
};

ReadAll readAll(ByteSource& source) {
    auto reader = std::make_unique<BootTextReader>(source); // its buffers are large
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
        result.blocks.push_back({block.destination, {block.words.begin(), block.words.end()}});
    }
}

ReadAll readAll(const std::string& text) {
    MemorySource source(text);
    return readAll(source);
}

std::string block(const std::string& opener, const std::string& dest, const std::string& words,
                  const std::string& length, const std::string& checksum) {
    return opener + "length = " + length + " \ndest_addr = " + dest + "\nspace = 0\n    \n" + words +
           "\n\nchecksum = " + checksum + "\n\n";
}

const ReadBlock FIRST{0x80, {0xFF00, 0x00FF, 0x8000, 0x7FFF, 0x0080, 0x0043}};
const ReadBlock SECOND{0x86, {0x1234}};

const std::string NOT_COMPLETED =
    "this boot text was not completed (the secdump run that wrote it stopped): run secdump again";

TEST(BootTextReader, ReadsTheBlocksAsWrittenWithLfOrCrLf) {
    for (const std::string& text : {TWO_BLOCKS, withCrLf(TWO_BLOCKS)}) {
        const ReadAll all = readAll(text);
        EXPECT_FALSE(all.refusal) << all.refusal->reason;
        EXPECT_EQ(all.blocks, (std::vector<ReadBlock>{FIRST, SECOND}));
    }
}

TEST(BootTextReader, ASectionTokenIsMatchedOnItsFirstSevenCharacters) {
    const std::string body = block("\nsrc_addr = 0x0 \n", "0x10", "0x0001,", "0x1 (1)", "0x   1");
    EXPECT_EQ(readAll("Sections = a" + body).blocks.size(), 1u);
    EXPECT_EQ(readAll("SectionXXXXXXXXXXXXXXXXXXXXXXXXXXXXX = a" + body).blocks.size(), 1u);
    // "Sectio" is passed over; the block still begins at its src_addr line.
    EXPECT_EQ(readAll("Sectio = a" + body).blocks.size(), 1u);
}

// Each limit of a block from both sides: the largest block, the highest
// destination, a checksum of four digits, numbers of all sixteen digits a
// 64-bit value has and with leading zeros, and the first values refused.
TEST(BootTextReader, EachLimitTakesItsLargestValueAndRefusesTheNext) {
    std::string fullWords;
    std::vector<std::uint16_t> full(LOADER_BLOCK_CAPACITY);
    std::uint16_t fullChecksum = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        full[i] = static_cast<std::uint16_t>(i * 0x9E37 + 1);
        fullChecksum ^= full[i];
        char word[16];
        std::snprintf(word, sizeof word, "%s0x%04X,  ", i > 0 && i % 4 == 0 ? "\n    " : "",
                      unsigned{full[i]});
        fullWords += word;
    }
    char fullCheck[16];
    std::snprintf(fullCheck, sizeof fullCheck, "0x%4X", unsigned{fullChecksum});
    const std::string opener = "src_addr = 0x0 \n";
    struct Case {
        const char* what;
        std::string text;
        std::optional<ReadBlock> block; // nullopt: refused for `reason`, on the line of what it names
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"20000 words", block(opener, "0x0", fullWords, "0x4E20 (20000)", fullCheck), ReadBlock{0, full}, ""},
        {"20001 words", block(opener, "0x0", fullWords + "0x0001,", "0x4E21 (20001)", fullCheck),
         std::nullopt, "the length 0x4E21 is more than 20000 words"},
        {"the highest destination", block(opener, "0xFFFFFFFF", "0x0001,", "0x1 (1)", "0x   1"),
         ReadBlock{0xFFFFFFFF, {1}}, ""},
        {"past the highest", block(opener, "0x100000000", "0x0001,", "0x1 (1)", "0x   1"), std::nullopt,
         "the destination \"0x100000000\" does not fit in 32 bits"},
        {"a last word at the highest address",
         block(opener, "0xFFFFFFFE", "0x0001,  0x0002,", "0x2 (2)", "0x   3"), ReadBlock{0xFFFFFFFE, {1, 2}},
         ""},
        {"a last word past it", block(opener, "0xFFFFFFFF", "0x0001,  0x0002,", "0x2 (2)", "0x   3"),
         std::nullopt,
         "the block runs past the last address 0xFFFFFFFF: its last word would be at 0x100000000"},
        {"a checksum of four digits", block(opener, "0x10", "0xABCD,", "0x1 (1)", "0xabcd"),
         ReadBlock{0x10, {0xABCD}}, ""},
        {"a checksum of five", block(opener, "0x10", "0xABCD,", "0x1 (1)", "0x0ABCD"), std::nullopt,
         "the checksum line does not hold a 16-bit hexadecimal checksum"},
        {"sixteen digits, with leading zeros",
         block(opener, "0x00000000FFFFFFFF", "0x123456789ABCDEF0,", "0x0000000000000001 (1)", "0xDEF0"),
         ReadBlock{0xFFFFFFFF, {0xDEF0}}, ""},
        {"seventeen digits in a word, nineteen without 0x in a destination",
         block(opener, "0000000000000000080", "0x123456789ABCDEF01,", "1 (1)", "0xEF01"),
         ReadBlock{0x80, {0xEF01}}, ""},
        {"a length of seventeen digits",
         block(opener, "0x10", "0x0001,", "0x10000000000000001 (1)", "0x   1"), std::nullopt,
         "the length \"0x10000000000000001\" is more than 20000 words"},
        {"a destination of seventeen digits",
         block(opener, "0x10000000000000080", "0x0001,", "0x1 (1)", "0x   1"), std::nullopt,
         "the destination \"0x10000000000000080\" does not fit in 32 bits"},
        {"a number of twenty characters",
         block(opener, "0x000000000000000080", "0x0001,", "0x1 (1)", "0x   1"), std::nullopt,
         "the destination \"0x00000000000000008...\" is not a hexadecimal number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadAll all = readAll(c.text);
        if (c.block) {
            EXPECT_FALSE(all.refusal) << all.refusal->reason;
            EXPECT_EQ(all.blocks, std::vector<ReadBlock>{*c.block});
        } else if (!all.refusal) {
            ADD_FAILURE() << "loaded";
        } else {
            EXPECT_EQ(all.refusal->reason, c.reason);
            const std::uint64_t line =
                c.reason.starts_with("the length")                                             ? 2
                : c.reason.starts_with("the destination") || c.reason.starts_with("the block") ? 3
                                                                                               : 8;
            EXPECT_EQ(all.refusal->line, line);
            EXPECT_TRUE(all.blocks.empty());
        }
    }
}

TEST(BootTextReader, LongTokensAndLinesAreReadWithoutHarm) {
    const std::string longToken(100000, 'z');
    const std::string body = block("src_addr = 0x0 \n", "0x10", "0x0001,", "0x1 (1)", "0x   1");
    // Between blocks, and in the rest of a section line that is passed over.
    const ReadAll a = readAll(longToken + "\n" + body);
    ASSERT_EQ(a.blocks.size(), 1u);
    const ReadAll b =
        readAll("Section = " + longToken + "\nsrc_addr = 0x0\n" + body.substr(body.find("length")));
    ASSERT_EQ(b.blocks.size(), 1u);
    EXPECT_EQ(b.blocks[0].words, std::vector<std::uint16_t>{1});
    // A word of many digits keeps its low 16 bits.
    const ReadAll c =
        readAll(block("src_addr = 0\n", "0", "0x" + std::string(5000, '0') + "BEEF,", "1 (1)", "0xBEEF"));
    ASSERT_EQ(c.blocks.size(), 1u);
    EXPECT_EQ(c.blocks[0].words, std::vector<std::uint16_t>{0xBEEF});
}

TEST(BootTextReader, AnyPieceSizeReadsAlike) {
    // Every byte a piece of its own puts a read boundary everywhere, also
    // inside each word, prefix, line end and checksum.
    std::string lowerCase = TWO_BLOCKS;
    lowerCase.replace(lowerCase.find("0xFF00"), 6, "0Xff00");
    const std::string damaged = TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234") + 4);
    for (const std::string& text : {TWO_BLOCKS, withCrLf(TWO_BLOCKS), lowerCase, damaged}) {
        const ReadAll whole = readAll(text);
        for (std::size_t piece : {1u, 2u, 7u, 16u}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            TrickleSource source(text, piece);
            const ReadAll trickled = readAll(source);
            EXPECT_EQ(trickled.blocks, whole.blocks);
            EXPECT_EQ(trickled.refusal.has_value(), whole.refusal.has_value());
            if (whole.refusal && trickled.refusal) {
                EXPECT_EQ(trickled.refusal->line, whole.refusal->line);
                EXPECT_EQ(trickled.refusal->reason, whole.refusal->reason);
            }
        }
    }
}

TEST(BootTextReader, WordsAcrossTheReadBufferAreReadWhole) {
    // Filler puts the buffer's end at every offset within several words.
    std::string words;
    std::uint16_t checksum = 0;
    for (std::uint16_t i = 0; i < 400; ++i) {
        char word[16];
        const auto value = static_cast<std::uint16_t>(0x1111u * (i % 15));
        std::snprintf(word, sizeof word, i % 4 == 0 && i ? "\n    0x%04X,  " : "0x%04X,  ", value);
        words += word;
        checksum ^= value;
    }
    char check[16];
    std::snprintf(check, sizeof check, "0x%4X", checksum);
    const std::string body = block("src_addr = 0x0 \n", "0x10", words, "0x190 (400)", check);
    const std::size_t firstWord = body.find("0x0000");
    for (std::size_t shift = 0; shift < 100; ++shift) {
        SCOPED_TRACE(shift);
        const std::string text = std::string(TextScanner::BUFFER_SIZE - firstWord - shift, ' ') + body;
        const ReadAll all = readAll(text);
        EXPECT_FALSE(all.refusal) << all.refusal->reason;
        EXPECT_EQ(all.blocks.size(), 1u);
        if (!all.blocks.empty()) {
            EXPECT_EQ(all.blocks[0].words[399], 0x1111u * (399 % 15));
        }
    }
}

// A section of a full block, as the writer writes it, and a block of 7
// words after it: 500 data lines that are read whole where the host can.
struct LargeBlocks {
    std::string text;
    std::vector<ReadBlock> blocks;
};

LargeBlocks largeBlocks() {
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 0x9E37 ^ (i >> 5));
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    writer.writeSectionLine("big");
    writer.write({0, secdump::MAX_BLOCK_WORDS, 0x80, 0, words});
    writer.write({0, 7, 0x850, 0, words});
    writer.flush();
    return {text, {{0x80, {words.begin(), words.end()}}, {0x850, {words.begin(), words.begin() + 7}}}};
}

std::uint64_t lineAt(const std::string& text, std::size_t at) {
    return static_cast<std::uint64_t>(
               std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) +
           1;
}

// A full block as the writer writes it, read whole lines at a time where
// the host can: the words come out the same with either line end, and a
// damaged digit is refused on its own line.
TEST(BootTextReader, FullBlocksReadAlikeWholeLinesOrWordByWord) {
    const auto [text, expected] = largeBlocks();
    for (const std::string& lines : {text, withCrLf(text)}) {
        EXPECT_EQ(readAll(lines).blocks, expected);
        // A digit of word 1001, on a line of its own in the middle of the block.
        std::size_t at = lines.find("0x", lines.find("space = 0"));
        for (int word = 0; word < 1000; ++word)
            at = lines.find("0x", at + 2);
        const std::uint64_t line = lineAt(lines, at);
        for (const char damage : {'G', ' '}) {
            SCOPED_TRACE(std::string("a digit of word 1001 set to '") + damage + "'");
            std::string damaged = lines;
            damaged[at + 3] = damage;
            const ReadAll all = readAll(damaged);
            EXPECT_TRUE(all.blocks.empty());
            // A blank splits the word in two numbers: the block then has a
            // word too many, which shows where its checksum line should be.
            if (damage == ' ') {
                EXPECT_GE(all.refusal ? all.refusal->line : 0, line);
            } else {
                EXPECT_EQ(all.refusal ? all.refusal->line : 0, line);
            }
        }
    }
}

// What follows hundreds of lines read whole is refused on its own line,
// counted here from the text, with either line end.
TEST(BootTextReader, RefusalsAfterLinesReadWholeNameTheirLine) {
    const auto [text, blocks] = largeBlocks();
    std::uint16_t firstChecksum = 0;
    for (std::uint16_t word : blocks[0].words)
        firstChecksum ^= word;
    const std::size_t firstEnd = text.find("\n\nchecksum");
    const std::size_t second = text.find("src_addr", firstEnd);
    const std::size_t middle = text.find("0x", text.size() / 4); // inside the first block
    char checksums[80];
    std::snprintf(checksums, sizeof checksums, "the checksum line gives 0x%X but the block's words give 0x%X",
                  firstChecksum ^ 1u, unsigned{firstChecksum});
    char wrongChecksum[8];
    std::snprintf(wrongChecksum, sizeof wrongChecksum, "0x%4X", firstChecksum ^ 1u);
    struct Case {
        const char* what;
        std::size_t at;          // where the text is changed: its line is the refusal's
        std::size_t replaced;    // bytes
        std::string replacement; // to insert, when nothing is replaced
        std::string reason;
        std::size_t blocksBefore;
    };
    const std::vector<Case> cases = {
        {"a NUL in a digit halfway through", middle + 3, 1, std::string(1, '\0'),
         "the byte 0x00 is a control character, which no boot text holds", 0},
        {"an escape in a line's break halfway through", text.find('\n', middle) + 2, 1, "\x1B",
         "the byte 0x1B is a control character, which no boot text holds", 0},
        {"the last word's first digit", text.rfind("0x", firstEnd) + 2, 1, "G",
         "word 2000 of 2000 is not a hexadecimal number", 0},
        {"a word too many", firstEnd, 0, "0x0001,  ",
         "the block's 2000 words are followed by \"0x0001,\", not by its checksum line", 0},
        {"the first block's checksum", text.find("0x", firstEnd), 6, wrongChecksum, checksums, 0},
        {"the next block's decimal length", text.find("(7)", second), 3, "(8)",
         "the decimal length \"(8)\" does not match the length 0x7 (7)", 1},
        {"a NUL in the next block's header", text.find("dest_addr", second) + 4, 1, std::string(1, '\0'),
         "the byte 0x00 is a control character, which no boot text holds", 1},
        {"the next block's fifth word", text.find("    0x", second) + 6, 1, "G",
         "word 5 of 7 is not a hexadecimal number", 1},
    };
    for (const Case& c : cases) {
        std::string damaged = text;
        damaged.replace(c.at, c.replaced, c.replacement);
        for (const std::string& lines : {damaged, withCrLf(damaged)}) {
            SCOPED_TRACE(std::string(c.what) + (lines == damaged ? ", LF" : ", CR LF"));
            const ReadAll all = readAll(lines);
            ASSERT_TRUE(all.refusal);
            EXPECT_EQ(all.refusal->line, lineAt(text, c.at));
            EXPECT_EQ(all.refusal->reason, c.reason);
            EXPECT_EQ(all.blocks.size(), c.blocksBefore);
        }
    }
}

TEST(BootTextReader, RefusalsNameTheSameLineWithCrLf) {
    const std::string text = "\n\n" + block("src_addr = 0x0 \n", "0x10", "0x0001,", "0x1 (1)", "0x   2");
    const ReadAll lf = readAll(text);
    const ReadAll withCr = readAll(withCrLf(text));
    ASSERT_TRUE(lf.refusal && withCr.refusal);
    EXPECT_EQ(lf.refusal->line, 10u);
    EXPECT_EQ(withCr.refusal->line, 10u);
    EXPECT_EQ(lf.refusal->reason, withCr.refusal->reason);
}

// Each way a block can be damaged, refused on its line for what is wrong,
// with nothing of the block it stands in read.
TEST(BootTextReader, DamagedBlocksAreRefusedOnTheirLine) {
    const std::vector<ReadBlock> blocks = {FIRST, SECOND};
    for (const test_support::DamagedText& c : test_support::damagedTexts()) {
        SCOPED_TRACE(c.reason);
        const ReadAll all = readAll(c.text);
        ASSERT_TRUE(all.refusal);
        EXPECT_EQ(all.refusal->line, c.line);
        EXPECT_EQ(all.refusal->reason, c.reason);
        EXPECT_EQ(all.blocks, std::vector<ReadBlock>(blocks.begin(), blocks.begin() + c.blocksBefore));
    }
}

// A file cut short inside the last word of its last block, where no
// checksum line can show it.
TEST(BootTextReader, ATextEndingInsideItsLastWordIsRefused) {
    const std::string head = TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234"));
    const std::string refused =
        "the text ends in word 1 of 1, which is not written whole as \"0xHHHH,\", as in a text cut short";
    struct Case {
        std::string end;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"0", false},        {"0x", false},           {"0x1", false},      {"0x12", false},
        {"0x123", false},    {"0x1234", false},       {"0x1234,", true},   {"0x1234,  ", true},
        {"0x1234,\n", true}, {"0x1234,  \n\n", true}, {"0x12340,", false}, {"1234,", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const ReadAll all = readAll(head + c.end);
        if (c.loads) {
            EXPECT_FALSE(all.refusal);
            EXPECT_EQ(all.blocks, (std::vector<ReadBlock>{FIRST, SECOND}));
        } else if (!all.refusal) {
            ADD_FAILURE() << "loaded";
        } else {
            EXPECT_EQ(all.refusal->line, 17u);
            // Words that are not hexadecimal at all are refused as such.
            if (c.end != "0x") {
                EXPECT_EQ(all.refusal->reason, refused);
            }
            EXPECT_EQ(all.blocks, std::vector<ReadBlock>{FIRST});
        }
    }
}

// Bytes that no boot text holds end the text wherever they stand: nothing
// after them, and not the block they stand in, is loaded.
TEST(BootTextReader, ControlCharactersAreRefusedWithTheirLine) {
    struct Case {
        std::string where; // replaced by the control character
        char byte;
        std::uint64_t line;
        std::size_t blocksBefore;
    };
    const std::vector<Case> cases = {
        {"Section = .text", '\0', 1, 0},      // a NUL, as a binary file starts
        {".text", '\x1B', 1, 0},              // in a section name that is passed over
        {"0x8000", '\x01', 7, 0},             // in a word
        {"checksum = 0x  C3", '\x7F', 10, 0}, // DEL, in the first block's checksum line
        {"\n\nsrc_addr", '\x1A', 12, 1},      // a Ctrl-Z with text after it
        {"0x1234,", '\x08', 17, 1},           // a backspace in the second block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::string text = TWO_BLOCKS;
        text.insert(text.find(c.where) + c.where.size() / 2, 1, c.byte);
        const ReadAll all = readAll(text);
        if (!all.refusal) {
            ADD_FAILURE() << "not refused";
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c.byte));
        EXPECT_EQ(all.refusal->reason,
                  std::string("the byte ") + hex + " is a control character, which no boot text holds");
        EXPECT_EQ(all.refusal->line, c.line);
        EXPECT_EQ(all.blocks.size(), c.blocksBefore);
    }
}

// Each byte value, where the scanner checks 64 bytes at a time, 16 at a
// time and one at a time, is text or ends the text as the format says.
TEST(BootTextReader, EveryByteValueIsTextOrAControlCharacterWhereverItStands) {
    const std::string filler(150, 'z'); // one long token, passed over
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        const bool control = (c < 0x20 && (c < '\t' || c > '\r')) || c == 0x7F;
        for (std::size_t at : {0u, 37u, 63u, 64u, 127u, 128u, 143u, 144u, 149u}) {
            SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at));
            std::string text = filler;
            text[at] = static_cast<char>(c);
            const ReadAll all = readAll(text);
            const bool finalCtrlZ = c == 0x1A && at + 1 == text.size();
            // A text of filler alone holds no block and is refused for that; only a control character is
            // refused for itself.
            const bool refusedForTheByte = all.refusal && all.refusal->reason.starts_with("the byte ");
            // A NUL that begins the text is a text not completed.
            const bool notCompleted = c == 0 && at == 0;
            EXPECT_EQ(refusedForTheByte, control && !finalCtrlZ && !notCompleted);
            EXPECT_EQ(all.refusal && all.refusal->reason == NOT_COMPLETED, notCompleted);
        }
    }
}

// A Ctrl-Z that ends a read is the end only if no byte comes after it.
TEST(BootTextReader, ACtrlZEndingAReadIsJudgedByWhatFollows) {
    std::string between = TWO_BLOCKS;
    between.insert(TWO_BLOCKS.find("src_addr = 0x0 \nlength = 0x1"), "\x1A");
    TrickleSource middle(between, 1);
    const ReadAll refused = readAll(middle);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->reason, "the byte 0x1A is a control character, which no boot text holds");
    EXPECT_EQ(refused.refusal->line, 12u);
    EXPECT_EQ(refused.blocks, std::vector<ReadBlock>{FIRST});

    TrickleSource last(TWO_BLOCKS + "\x1A", 1);
    const ReadAll loaded = readAll(last);
    EXPECT_FALSE(loaded.refusal);
    EXPECT_EQ(loaded.blocks, (std::vector<ReadBlock>{FIRST, SECOND}));

    // One byte more, a line end even, and it is a control character.
    const ReadAll notLast = readAll(TWO_BLOCKS + "\x1A\n");
    EXPECT_EQ(notLast.refusal ? notLast.refusal->reason : "not refused",
              "the byte 0x1A is a control character, which no boot text holds");

    TrickleSource failing(TWO_BLOCKS + "\x1A", 1, EIO);
    const ReadAll failed = readAll(failing);
    EXPECT_EQ(failed.refusal ? failed.refusal->reason : "not refused",
              std::string("reading the text failed: ") + std::strerror(EIO));
}

TEST(BootTextReader, TheWhiteSpaceOfTextAndAFinalCtrlZAreText) {
    std::string spaced = TWO_BLOCKS;
    spaced.replace(spaced.find("length = 0x6"), 8, "length\t=\v");
    spaced.replace(spaced.find("\nsrc_addr = 0x0 \nlength = 0x1"), 1, "\f\n");
    for (const std::string& text : {spaced, TWO_BLOCKS + "\x1A", withCrLf(TWO_BLOCKS) + "\x1A"}) {
        const ReadAll all = readAll(text);
        EXPECT_FALSE(all.refusal) << all.refusal->reason;
        EXPECT_EQ(all.blocks, (std::vector<ReadBlock>{FIRST, SECOND}));
    }
    // A Ctrl-Z that ends the file stops a word as the end of the file would.
    const ReadAll cut = readAll(TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234") + 4) + "\x1A");
    ASSERT_TRUE(cut.refusal);
    EXPECT_NE(cut.refusal->reason.find("not written whole"), std::string::npos);
}

TEST(BootTextReader, AReadErrorIsRefusedNotTakenForTheEnd) {
    // The error comes where the text would otherwise end: between the
    // blocks, and inside the second block's words.
    struct Case {
        std::size_t cut;
        std::size_t blocksBefore;
    };
    for (const Case c : {Case{TWO_BLOCKS.find("src_addr = 0x0 \nlength = 0x1"), 1},
                         Case{TWO_BLOCKS.find("0x1234"), 1}, Case{TWO_BLOCKS.size(), 2}}) {
        SCOPED_TRACE(c.cut);
        TrickleSource source(TWO_BLOCKS.substr(0, c.cut), 4096, EIO);
        const ReadAll all = readAll(source);
        EXPECT_EQ(all.refusal ? all.refusal->reason : "not refused",
                  std::string("reading the text failed: ") + std::strerror(EIO));
        EXPECT_EQ(all.blocks.size(), c.blocksBefore);
    }
}

// secdump writes a NUL as the text's first byte until the run completes:
// only there is a NUL the sign of a text not completed.
TEST(BootTextReader, ATextThatBeginsWithANulWasNotCompleted) {
    const std::string body = TWO_BLOCKS.substr(1);
    const std::string nulAt1 = TWO_BLOCKS.substr(0, 1) + '\0' + TWO_BLOCKS.substr(2);
    const std::string nulRefused = "the byte 0x00 is a control character, which no boot text holds";
    struct Case {
        std::string what;
        std::string text;
        std::size_t piece; // bytes a read
        BootTextRefusal refusal;
    };
    const std::vector<Case> cases = {
        {"a NUL for its first byte", '\0' + body, 4096, {WHOLE_TEXT, NOT_COMPLETED}},
        {"a NUL alone", std::string(1, '\0'), 4096, {WHOLE_TEXT, NOT_COMPLETED}},
        {"a NUL for its first byte, read a byte at a time", '\0' + body, 1, {WHOLE_TEXT, NOT_COMPLETED}},
        {"another control character first",
         '\x01' + body,
         4096,
         {1, "the byte 0x01 is a control character, which no boot text holds"}},
        {"a NUL for its second byte", nulAt1, 4096, {1, nulRefused}},
        // The NUL begins the second read, with nothing before it left in the buffer.
        {"a NUL for the first byte of a later read", nulAt1, 1, {1, nulRefused}},
        {"a NUL on the second line", std::string("\n\0", 2) + body, 4096, {2, nulRefused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrickleSource source(c.text, c.piece);
        const ReadAll all = readAll(source);
        ASSERT_TRUE(all.refusal);
        EXPECT_EQ(all.refusal->line, c.refusal.line);
        EXPECT_EQ(all.refusal->reason, c.refusal.reason);
        EXPECT_TRUE(all.blocks.empty());
    }
}

// 2^32 empty lines, then a text: line numbers past 32 bits, with no more
// than a buffer of them in memory at a time.
class FarLinesSource final : public ByteSource {
public:
    FarLinesSource(std::uint64_t lines, std::string_view text) : linesLeft_(lines), text_(text) {}
    SourceRead read(std::span<char> into) override {
        if (linesLeft_ == 0)
            return text_.read(into);
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), linesLeft_));
        std::memset(into.data(), '\n', bytes);
        linesLeft_ -= bytes;
        return {bytes, {}};
    }

private:
    std::uint64_t linesLeft_;
    MemorySource text_;
};

// Where a counter of 32 bits would wrap: the refusal lands past 2^32, on a
// line that follows hundreds of lines read whole.
TEST(BootTextReader, LineNumbersPassTwoToTheThirtyTwo) {
    constexpr std::uint64_t EMPTY_LINES = std::uint64_t{1} << 32;
    const auto [text, blocks] = largeBlocks();
    const std::string damaged = text + "length";
    FarLinesSource source(EMPTY_LINES, damaged);
    const ReadAll all = readAll(source);
    EXPECT_EQ(all.blocks, blocks);
    ASSERT_TRUE(all.refusal);
    EXPECT_EQ(all.refusal->line, EMPTY_LINES + lineAt(damaged, damaged.size()));
}

} // namespace
