/*
 * Builds the text that secdump's output is compared with, and finds the place where two texts
 * part. expectedSection cuts a section's words into blocks and hands each to expectedBlock, which
 * prints it through append and closes it with the XOR of its words. firstDifferentLine works on
 * any two texts and turns the first unequal byte into a line number and the two lines there.
 */
#include "expected_boot_text.h"

#include <algorithm>
#include <cstdio>

namespace test_support {
namespace {

template <typename... Values> void append(std::string& text, const char* format, Values... values) {
    // The longest line formatted here, the length with two 64-bit numbers, takes 52 characters.
    // snprintf returns the untruncated length, so a format that can outgrow this array needs a
    // larger one.
    char line[64];
    const int length = std::snprintf(line, sizeof line, format, values...);
    text.append(line, static_cast<std::size_t>(length));
}

} // namespace

std::string expectedBlock(std::uint32_t destination, std::int32_t space, std::span<const std::uint16_t> words,
                          std::uint32_t source) {
    std::string text;
    append(text, "src_addr = 0x%X \n", source);
    append(text, "length = 0x%zX (%zu) \n", words.size(), words.size());
    append(text, "dest_addr = 0x%X\n", destination);
    append(text, "space = %d\n", space);
    text += "    \n";
    unsigned checksum = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The break comes before a word, not after it, so a block of exactly 4 words gets none and
        // one of 5 gets it before the fifth.
        if (i > 0 && i % 4 == 0)
            text += "\n    ";
        append(text, "0x%04X,  ", words[i]);
        checksum ^= words[i];
    }
    // Unlike the words, the checksum is padded with blanks, not zeros: 0x1F prints as "0x  1F".
    append(text, "\n\nchecksum = 0x%4X\n\n", checksum);
    return text;
}

std::string expectedSection(const std::string& name, std::uint32_t address, std::int32_t space,
                            std::span<const std::uint16_t> words) {
    std::string text = "Section = " + name + "\n";
    // 4500 words give blocks of 2000, 2000 and 500 at address, address + 2000 and address + 4000.
    // No words give the section line alone.
    for (std::size_t done = 0; done < words.size(); done += 2000) {
        const std::size_t count = std::min<std::size_t>(2000, words.size() - done);
        text += expectedBlock(address + static_cast<std::uint32_t>(done), space, words.subspan(done, count));
    }
    return text;
}

std::string firstDifferentLine(const std::string& expected, const std::string& actual) {
    if (expected == actual)
        return "";
    // The four-iterator mismatch stops at the end of the shorter text, so where one text begins
    // the other, `differ` is the shorter one's size.
    const auto differ = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin());
    // The line in which they differ begins alike in both.
    const std::size_t newline = differ == 0 ? std::string::npos : expected.rfind('\n', differ - 1);
    // `start` is at most `differ`, which lies within both texts, so substr in lineAt does not
    // throw for either.
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    const auto lineAt = [start](const std::string& text) {
        return text.substr(start, text.find('\n', start) - start);
    };
    const auto number =
        std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(start), '\n');
    return "line " + std::to_string(number + 1) + ": expected \"" + lineAt(expected) + "\", got \"" +
           lineAt(actual) + "\" (texts of " + std::to_string(expected.size()) + " and " +
           std::to_string(actual.size()) + " bytes)";
}

} // namespace test_support
