// Writes the example image demo.out: a COFF2 image with a code section at
// the boot entry address 0x0500, a table too long for one block, an
// uninitialised section and a section on the data page, with the file
// header that a linker writes.
//
//   make_demo_image <path> [<entry address>]
//
// The entry address (hexadecimal after 0x, at most 0xFFFF) puts the code
// section elsewhere, so that the chain can be tried on an image whose
// entry address, secdump's exit status, is not 0 in its low 8 bits.
#include "coff_image_writer.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr std::uint32_t BOOT_ENTRY_ADDRESS = 0x0500;

std::optional<std::uint32_t> entryAddress(std::string_view word) {
    if (!word.starts_with("0x"))
        return std::nullopt;
    word.remove_prefix(2);
    std::uint32_t address = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), address, 16);
    if (word.empty() || error != std::errc{} || end != word.data() + word.size() || address > 0xFFFF)
        return std::nullopt;
    return address;
}

coff_image::Image demoImage(std::uint32_t entry) {
    coff_image::Image image;
    image.layout = coff_image::Layout::Coff2;
    image.timeStamp = 1766400000; // Mon Dec 22 10:40:00 2025 UTC
    image.optionalHeader.assign(28, 0);
    image.optionalHeader[0] = 0x08; // looks like a real optional header's magic; not read
    image.optionalHeader[1] = 0x01;

    coff_image::Section text = coff_image::loaded(".text", entry, {});
    for (std::uint16_t i = 0; i < 48; ++i)
        text.words.push_back(static_cast<std::uint16_t>(0x7700 + i * 0x0101));

    coff_image::Section table = coff_image::loaded(".table", 0x2000, {});
    for (std::uint32_t i = 0; i < 2500; ++i)
        table.words.push_back(static_cast<std::uint16_t>((i * 40503u) ^ (i >> 3)));

    coff_image::Section bss = coff_image::withoutRawData(".bss", 0x0800, 0x200, 1);

    coff_image::Section data = coff_image::loaded(".data", 0x0200, {}, 1);
    for (std::uint16_t i = 0; i < 20; ++i)
        data.words.push_back(static_cast<std::uint16_t>(0xD000 | i));

    image.sections = {text, table, bss, data};
    return image;
}

} // namespace

int main(int argc, char** argv) {
    const auto entry = argc == 3 ? entryAddress(argv[2]) : BOOT_ENTRY_ADDRESS;
    if ((argc != 2 && argc != 3) || !entry) {
        std::cout << "usage: make_demo_image <path> [<entry address, 0x0 to 0xFFFF>]\n";
        return 1;
    }
    const auto bytes = coff_image::build(demoImage(*entry));
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cout << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
