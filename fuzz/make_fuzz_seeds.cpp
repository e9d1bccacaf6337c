// Writes seed images for the section-walk fuzz target, made by the
// project's own image writer in both layouts: coff1-*.out and coff2-*.out.
//
//   make_fuzz_seeds <directory>
#include "coff_image_writer.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "usage: make_fuzz_seeds <directory>\n";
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
    return 0;
}
