// Writes seed images for the section-walk fuzz target, made by the
// project's own image writer in both layouts (coff1-*.out and
// coff2-*.out), and seeds for the vector-path target: data lines as
// secdump's writer writes them, with LF and with CR LF line ends
// (lines-*.txt).
//
//   make_fuzz_seeds <image directory> <data line directory>
#include "boot_text/boot_text_writer.h"
#include "coff_image_writer.h"

#include <array>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// A block of `count` words from its first data word on, and the block
// after it; behind the vector-path target's header: the count, less one,
// and the size of the pieces the text is read in.
void writeDataLineSeeds(const std::string& directory, std::uint32_t count, char piece) {
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 0x9E37 ^ (i >> 3));
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    writer.write({0, count, 0x80, 0, words});
    writer.write({0, 3, 0x80 + count, 0, words});
    writer.flush();
    const std::string lf = text.substr(text.find("    \n") + 5);
    std::string crLf;
    for (char c : lf)
        crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string header{static_cast<char>((count - 1) & 0xFF), static_cast<char>((count - 1) >> 8),
                             piece};
    for (const auto& [name, lines] : {std::pair{"-lf.txt", lf}, std::pair{"-crlf.txt", crLf}})
        std::ofstream(directory + "/lines-" + std::to_string(count) + name, std::ios::binary)
            << header << lines;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cout << "usage: make_fuzz_seeds <image directory> <data line directory>\n";
        return 1;
    }
    using namespace coff_image;
    for (Layout layout : {Layout::Coff1, Layout::Coff2}) {
        const std::string prefix = std::string(argv[1]) + (layout == Layout::Coff1 ? "/coff1-" : "/coff2-");
        Image image;
        image.layout = layout;
        image.timeStamp = 1766400000;
        image.sections = {loaded(".text", 0x80, {0xFF00, 0x00FF, 0x8000, 0x7FFF, 0x0080, 0x0043}),
                          withoutRawData(".bss", 0x900, 0x40, 1), loaded(".xref", 0, {9, 9}),
                          loaded("long", 0x1000, std::vector<std::uint16_t>(2003, 0x1234), 0xFF),
                          // Over the DSP's entry location 0x7F.
                          loaded("vectors", 0x60, std::vector<std::uint16_t>(64, 0xF07E))};
        Image withOptional = image;
        withOptional.optionalHeader.assign(28, 0);
        for (const Image* seed : {&image, &withOptional}) {
            const auto bytes = build(*seed);
            std::ofstream out(prefix + (seed == &image ? "plain.out" : "optional-header.out"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }
    for (const std::uint32_t count : {1u, 5u, 8u, 22u, 2000u})
        writeDataLineSeeds(argv[2], count, count == 22 ? 7 : 0);
    return 0;
}
