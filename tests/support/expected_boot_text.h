// Boot texts as their format describes them, formatted here a word at a
// time with printf's own forms: what the tests hold secdump's text
// against, made apart from its writer (which formats whole lines at once).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace test_support {

// One block: its header lines, its words four to a line, its checksum.
std::string expectedBlock(std::uint32_t destination, std::int32_t space, std::span<const std::uint16_t> words,
                          std::uint32_t source = 0);

// A dumped section: its section line, then its words in blocks of 2000,
// the last one holding the rest.
std::string expectedSection(const std::string& name, std::uint32_t address, std::int32_t space,
                            std::span<const std::uint16_t> words);

// "" when the texts are the same, else the first line where they differ,
// with its number: a text of megabytes is not shown whole.
std::string firstDifferentLine(const std::string& expected, const std::string& actual);

} // namespace test_support
