/*
 * Tells a library's word size from the first bytes of its file, without loading it. The overload
 * for a path reads those bytes and hands them to the one for a span, which tries ELF first and
 * then PE. Offsets found in the bytes are checked against the span before anything is read through
 * them, and whatever is unknown or cut short ends as 0.
 */
#include "driver/library_word_size.h"

#include "host/file_calls.h"

#include <array>

namespace hostload {
namespace {

// The ELF identification: the magic number, then the class.
constexpr std::uint8_t ELF_MAGIC[] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t ELF_CLASS_OFFSET = 4;
constexpr std::uint8_t ELF_CLASS_32 = 1;
constexpr std::uint8_t ELF_CLASS_64 = 2;

// A PE file begins with the DOS header, whose field at 0x3C is the offset
// of the "PE\0\0" signature; the Machine field follows it.
constexpr std::uint8_t DOS_MAGIC[] = {'M', 'Z'};
constexpr std::size_t PE_OFFSET_FIELD = 0x3C;
constexpr std::uint8_t PE_SIGNATURE[] = {'P', 'E', 0, 0};
constexpr std::uint16_t MACHINE_I386 = 0x014C;
constexpr std::uint16_t MACHINE_ARMNT = 0x01C4;
constexpr std::uint16_t MACHINE_AMD64 = 0x8664;
constexpr std::uint16_t MACHINE_ARM64 = 0xAA64;

// Whether `start` holds `bytes` at `offset`.
template <std::size_t N>
bool holds(std::span<const std::uint8_t> start, std::size_t offset, const std::uint8_t (&bytes)[N]) {
    // The offset is compared first so that the subtraction cannot wrap: an offset of 200 in 64
    // bytes is refused here, not turned into a huge remainder.
    if (offset > start.size() || start.size() - offset < N)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (start[offset + i] != bytes[i])
            return false;
    return true;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    // Runs from the last byte to the first, so 4C 01 becomes 0x014C. The result has room for four
    // bytes at most.
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

unsigned libraryWordBits(std::span<const std::uint8_t> start) {
    if (holds(start, 0, ELF_MAGIC) && start.size() > ELF_CLASS_OFFSET) {
        switch (start[ELF_CLASS_OFFSET]) {
        case ELF_CLASS_32:
            return 32;
        case ELF_CLASS_64:
            return 64;
        default:
            return 0;
        }
    }
    // The offset field ends at byte 64, so a shorter start cannot be followed to the signature.
    if (!holds(start, 0, DOS_MAGIC) || start.size() < PE_OFFSET_FIELD + 4)
        return 0;
    const std::size_t signature = littleEndian(start.subspan(PE_OFFSET_FIELD, 4));
    // The signature's offset comes from the file and may be anything up to 32 bits, so this sum is
    // used only after holds has accepted the signature. An offset of 0x80 puts the Machine field
    // at 0x84, and 0x86 bytes are then needed.
    const std::size_t machineAt = signature + sizeof PE_SIGNATURE;
    if (!holds(start, signature, PE_SIGNATURE) || start.size() - machineAt < 2)
        return 0;
    switch (littleEndian(start.subspan(machineAt, 2))) {
    case MACHINE_I386:
    case MACHINE_ARMNT:
        return 32;
    case MACHINE_AMD64:
    case MACHINE_ARM64:
        return 64;
    default:
        return 0;
    }
}

unsigned libraryWordBits(const std::filesystem::path& file) {
    const auto name = file.u8string();
    const OpenedFile opened = openForReading(std::string(name.begin(), name.end()));
    if (opened.file == NO_FILE)
        return 0;
    std::array<char, LIBRARY_HEADER_BYTES> bytes{};
    std::size_t got = 0;
    // One read may bring less than was asked for, so reading goes on until the array is full, the
    // file ends or a read fails; what came before a failure is still judged.
    while (got < bytes.size()) {
        const HostRead read = readSome(opened.file, std::span(bytes).subspan(got));
        if (read.error != 0 || read.bytes == 0)
            break;
        got += read.bytes;
    }
    closeFile(opened.file);
    // Only the bytes that were read are passed on, so the array's zero filling is not taken for
    // part of the file.
    return libraryWordBits(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), got));
}

} // namespace hostload
