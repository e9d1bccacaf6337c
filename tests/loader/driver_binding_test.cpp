// The driver binding in this process: where it looks and in which order,
// the names it looks the nine functions up under, each form of the board's
// library bound and called, and what it says of a library that will not do.
#include "driver/driver_messages.h"
#include "driver/driver_search.h"
#include "driver/library_driver.h"
#include "driver/library_word_size.h"
#include "host_expectations.h"
#include "hostload_runner.h"
#include "library_headers.h"
#include "process_runner.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

using namespace hostload;
using test_support::lines;
using test_support::TempDir;
using test_support::writeFile;

namespace {

using test_support::elfStart;
using test_support::peStart;
using test_support::SAID_OF_THIS_HOST;
// Taken from the pointer size of the running test program, which is the word size a library must
// have to load into this process.
constexpr unsigned HOST_BITS = sizeof(void*) * 8;
// What the host says of a file that is not there.
const std::string NO_SUCH_FILE = test_support::hostErrorText(ENOENT, 2);
// Exactly one of 32 and 64 differs from the host's own size, so a header made with this value
// describes a library that this process cannot load.
constexpr unsigned OTHER_BITS = HOST_BITS == 64 ? 32 : 64;

// The other places stay as SearchInputs leaves them, so a test that wants a built-in path or a
// simulated board in play sets it on the result.
SearchInputs naming(const std::filesystem::path& file) {
    SearchInputs inputs;
    inputs.namedFile = file;
    return inputs;
}

// What a binding that fails says, after the first step's "!! Error:"; empty
// when it bound.
std::string bindingSays(const SearchInputs& inputs) {
    // The result holds either a bound library or the findings for the places tried. A library that
    // did bind is local here and goes away on return, so asking what a binding says leaves nothing
    // bound.
    const auto bound = bindDriver(inputs);
    const auto* findings = std::get_if<std::vector<PlaceFinding>>(&bound);
    // The inputs are needed beside the findings because the closing advice depends on them, for
    // instance on whether a simulated board is known.
    return findings ? bindingFailure(inputs, *findings) : "";
}

// Where a bound driver's calls flush the progress to.
std::ostream& progress() {
    // Static, so the reference stays good after this call for as long as a driver may write to it.
    // All drivers bound in these tests share the one stream, and its text is not compared.
    static std::ostringstream text;
    return text;
}

// The library named by `file`, bound; nullopt, with a failure, when it will not bind.
std::optional<LibraryDriver> bound(const std::string& file) {
    // Not const, because a bound library is moved out of it into the driver that is returned.
    auto binding = bindDriver(naming(file));
    if (auto* library = std::get_if<BoundLibrary>(&binding))
        return std::optional<LibraryDriver>(std::in_place, std::move(*library), progress());
    // ADD_FAILURE records the failure and goes on, where a fatal ASSERT could not be used in a
    // function that returns a value. The caller therefore has to check the optional before calling
    // through it.
    ADD_FAILURE() << bindingFailure(naming(file), std::get<std::vector<PlaceFinding>>(binding));
    return std::nullopt;
}

// The built-in path and the program directory are filled in as well, so a search that merely put
// the named file first would give more than one place and fail.
TEST(DriverSearch, TheNamedFileIsTheOnePlaceWhenTheVariableIsSet) {
    SearchInputs inputs = naming("/opt/vendor/vendor-board.so.1.0");
    inputs.builtIn = "/opt/dsk/libevmdsk54x.so";
    inputs.programDirectory = "/opt/dsk/bin";
    const auto places = driverPlaces(inputs);
    // Fatal on purpose: the next lines index the first place, which an empty result would not
    // have.
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].origin, DriverOrigin::NamedByVariable);
    EXPECT_EQ(places[0].file, "/opt/vendor/vendor-board.so.1.0");
}

// The number after the @ is four times the argument count: open takes four arguments and gets @16,
// hpi_write takes six and gets @24, hpi_write_single takes five and gets @20. A changed signature
// must change its suffix too, or the lookup misses the export.
TEST(DriverBinding, EachFunctionIsLookedUpUnderItsNameForms) {
    struct Case {
        DriverFunction function;
        std::vector<std::string> stdcallForms; // with the bytes of its arguments, four each
    };
    const std::vector<Case> cases = {
        {DriverFunction::Open, {"evmdsk54x_open", "_evmdsk54x_open@16", "evmdsk54x_open@16"}},
        {DriverFunction::HpiOpen, {"evmdsk54x_hpi_open", "_evmdsk54x_hpi_open@4", "evmdsk54x_hpi_open@4"}},
        {DriverFunction::FlashAccess,
         {"evmdsk54x_flash_access", "_evmdsk54x_flash_access@8", "evmdsk54x_flash_access@8"}},
        {DriverFunction::HpiWrite,
         {"evmdsk54x_hpi_write", "_evmdsk54x_hpi_write@24", "evmdsk54x_hpi_write@24"}},
        {DriverFunction::HpiWriteSingle,
         {"evmdsk54x_hpi_write_single", "_evmdsk54x_hpi_write_single@20", "evmdsk54x_hpi_write_single@20"}},
        {DriverFunction::Close, {"evmdsk54x_close", "_evmdsk54x_close@4", "evmdsk54x_close@4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stdcallForms[0]);
        // With true all three forms come back, and the vectors compare in order: the plain name
        // first, then the one with underscore and suffix, then the one with the suffix alone.
        EXPECT_EQ(exportNames(driverFunction(c.function), true), c.stdcallForms);
        // With false just the plain name is looked up, the first entry of the same row.
        EXPECT_EQ(exportNames(driverFunction(c.function), false),
                  std::vector<std::string>{c.stdcallForms[0]});
    }
}

// The simulated board's settings cleared: memory for this run only.
void clearBoardSettings() {
    for (const char* name : {"EVMDSK54X_MEMORY", "EVMDSK54X_MEMORY_WORDS", "EVMDSK54X_TRACE",
                             "EVMDSK54X_FAIL", "EVMDSK54X_OPEN_HANDLE"})
        test_support::setEnvironment(name, "");
}

TEST(DriverBinding, EveryBuildOfTheSimulatedBoardIsBoundAndAnswersTheNineCalls) {
    // Done before the first library is bound, so that settings inherited from the shell running
    // the tests cannot change the answers expected below.
    clearBoardSettings();
    const std::vector<std::string> builds = {
        SIMULATED_BOARD_LIBRARY,
#ifdef SIMULATED_BOARD_STDCALL
        SIMULATED_BOARD_STDCALL, // plain names
        SIMULATED_BOARD_STDCALL_DECORATED,
#endif
    };
    for (const std::string& file : builds) {
        SCOPED_TRACE(file);
        // When a build will not bind, the ASSERT after this ends the whole test, so the builds
        // after it in the list are not tried.
        auto library = bound(file);
        ASSERT_TRUE(library);
        LibraryDriver& driver = *library;
        // The calls form one session: the 1 returned here is the handle for the board calls, and
        // the 18512 from hpi_open is the one for the hpi calls. They are closed in the reverse
        // order.
        EXPECT_EQ(driver.evmdsk54x_open(0x378, 2, 1, 1), 1);
        EXPECT_EQ(driver.evmdsk54x_hpi_open(1), 18512u);
        EXPECT_EQ(driver.evmdsk54x_reset_dsp(1, 0), 1);
        EXPECT_EQ(driver.evmdsk54x_unreset_dsp(1, 0), 1);
        EXPECT_EQ(driver.evmdsk54x_flash_access(1, 0), 1);
        const std::uint16_t words[] = {0x1111, 0x2222, 0x3333};
        // The count goes by address and the same variable serves both writes. The first has to
        // leave it at 3 for the second to be a three-word write starting at 0xFFFF, which must be
        // refused.
        std::int32_t count = 3;
        EXPECT_EQ(driver.evmdsk54x_hpi_write(18512, words, &count, 0x100, 0, 0), 1);
        EXPECT_EQ(driver.evmdsk54x_hpi_write(18512, words, &count, 0xFFFF, 0, 0), 0); // past the end
        const std::uint16_t entry = 0x0500;
        EXPECT_EQ(driver.evmdsk54x_hpi_write_single(18512, &entry, 0x7F, 1, 0), 1);
        EXPECT_EQ(driver.evmdsk54x_hpi_close(18512), 1);
        EXPECT_EQ(driver.evmdsk54x_close(1), 1);
        EXPECT_EQ(driver.evmdsk54x_close(1), 0); // already closed
    }
}

// The stand-ins of each convention and name form this host has.
const std::vector<std::string> STAND_INS = {
    STAND_IN_DRIVER,
#ifdef STAND_IN_UNDERSCORE_DRIVER
    STAND_IN_UNDERSCORE_DRIVER, // stdcall, "_name@N"
#endif
};

// The handles here, 7 and 0x4321, differ from those of the simulated board, so a binding that
// passed on anything but the caller's values would be noticed.
TEST(DriverBinding, StandInsOfEachConventionAndNameFormGetTheArgumentsInTheirOrder) {
    for (const std::string& file : STAND_INS) {
        SCOPED_TRACE(file);
        auto library = bound(file);
        ASSERT_TRUE(library);
        LibraryDriver& driver = *library;
        // Each stand-in function succeeds only on the arguments hostload
        // passes, in their order.
        EXPECT_EQ(driver.evmdsk54x_open(0x378, 2, 1, 1), 7);
        EXPECT_EQ(driver.evmdsk54x_open(0x378, 1, 2, 1), -1);
        EXPECT_EQ(driver.evmdsk54x_hpi_open(7), 0x4321u);
        const std::uint16_t entry = 0x0500;
        EXPECT_EQ(driver.evmdsk54x_hpi_write_single(0x4321, &entry, 0x7F, 1, 0), 1);
        // Again the same values with the last two exchanged: 1, 0 succeeds and 0, 1 must fail.
        EXPECT_EQ(driver.evmdsk54x_hpi_write_single(0x4321, &entry, 0x7F, 0, 1), 0);
        std::int32_t count = 1;
        EXPECT_EQ(driver.evmdsk54x_hpi_write(0x4321, &entry, &count, 0x80, 0, 0), 1);
        EXPECT_EQ(driver.evmdsk54x_close(7), 1);
    }
}

#ifdef STAND_IN_UNDERSCORE_DRIVER
// Only 32-bit Windows has two conventions: a stdcall function pops its
// arguments, a cdecl one leaves them, and the thunk must give the stack
// back as it was after either, a million times over.
TEST(DriverBinding, StandInsOfEitherConventionKeepTheStackOverAMillionCalls) {
    for (const std::string& file : STAND_INS) {
        SCOPED_TRACE(file);
        auto library = bound(file);
        ASSERT_TRUE(library);
        // The sum reaches exactly one million when each call returns 1, so a wrong return value
        // shows up as well as a crash.
        std::int64_t succeeded = 0;
        // The function takes two arguments of four bytes, so a stack left wrong by that much would
        // drift eight bytes a call, about 8 MB over the loop. A single call could hide such a
        // drift.
        for (int i = 0; i < 1000000; ++i)
            succeeded += library->evmdsk54x_reset_dsp(7, 0);
        EXPECT_EQ(succeeded, 1000000);
    }
}
#endif

TEST(DriverBinding, MissingFunctionsAreNamedWithTheNamesTried) {
    const std::filesystem::path file = STAND_IN_PARTIAL_DRIVER;
#if defined(_WIN32) && defined(__i386__)
    // Both variants start right after the first function's name, which the expected text below
    // supplies, and go on to the second function. On 32-bit Windows three names are listed for
    // each, elsewhere the plain one.
    const std::string tried =
        " (looked up as evmdsk54x_hpi_write, _evmdsk54x_hpi_write@24, evmdsk54x_hpi_write@24)\n"
        "  evmdsk54x_hpi_write_single (looked up as evmdsk54x_hpi_write_single, "
        "_evmdsk54x_hpi_write_single@20, evmdsk54x_hpi_write_single@20)\n";
#else
    const std::string tried = " (looked up as evmdsk54x_hpi_write)\n"
                              "  evmdsk54x_hpi_write_single (looked up as evmdsk54x_hpi_write_single)\n";
#endif
    EXPECT_EQ(bindingSays(naming(file)),
              "the driver " + std::string(SAID_OF_THIS_HOST.library) + " " + displayPath(file) +
                  ", named by HOSTLOAD_DRIVER, lacks functions that hostload calls:\n"
                  "  evmdsk54x_hpi_write" +
                  tried + "It is not the board's driver, or not a version of it that hostload can use: " +
                  "name the board's driver " + SAID_OF_THIS_HOST.library + " in HOSTLOAD_DRIVER.\n");
}

TEST(DriverBinding, AFileThatIsNotALibraryIsRefusedWithTheHostsReason) {
    TempDir dir;
    const auto file = dir.path() / "notes.txt";
    writeFile(file, "not a library\n");
    const auto said = lines(bindingSays(naming(file)));
    // One line and no more: plain text has no library header, so nothing can be said about its
    // word size.
    ASSERT_EQ(said.size(), 1u);
    // The comparison stops at this head because the reason after it is worded by the host and
    // differs between systems.
    const std::string head = "the driver " + std::string(SAID_OF_THIS_HOST.library) + " " +
                             displayPath(file) + ", named by HOSTLOAD_DRIVER, cannot be loaded: ";
    EXPECT_EQ(said[0].substr(0, head.size()), head);
    EXPECT_GT(said[0].size(), head.size()); // the host's reason follows
}

// The file holds just the start of a library. That is enough to read its word size from, although
// it could not be loaded on any host.
TEST(DriverBinding, ALibraryOfTheOtherWordSizeIsNamedAsSuch) {
    TempDir dir;
    const auto file = dir.path() / "other-size";
    writeFile(file, test_support::libraryStart(OTHER_BITS));
    const auto said = lines(bindingSays(naming(file)));
    // The first line is the load failure itself, and the word size is explained on the second.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "It is a " + std::to_string(OTHER_BITS) + "-bit " + SAID_OF_THIS_HOST.library +
                           " and this " + SAID_OF_THIS_HOST.program + " is " + std::to_string(HOST_BITS) +
                           "-bit: " + test_support::otherWordSizeAdvice(OTHER_BITS, HOST_BITS));
    // A library of the host's own size that will not load gets no such line.
    writeFile(file, test_support::libraryStart(HOST_BITS));
    // The same path now holds a header of the host's size and still fails to load, so the missing
    // second line can be due to the header alone.
    EXPECT_EQ(lines(bindingSays(naming(file))).size(), 1u);
}

TEST(DriverBinding, ANamedFileThatIsNotThereIsRefusedAndNothingElseIsTried) {
    TempDir dir;
    SearchInputs inputs = naming(dir.path() / "typo.so");
    // This library does bind, as an earlier test shows. If the search went on past the missing
    // file, the binding would succeed and bindingSays would return an empty string.
    inputs.builtIn = SIMULATED_BOARD_LIBRARY; // there, and still not taken
    inputs.simulatedBoard = SIMULATED_BOARD_LIBRARY;
    const std::string simulated = displayPath(SIMULATED_BOARD_LIBRARY);
    const std::string setting = SAID_OF_THIS_HOST.setVariable;
    const std::string advice =
        "Correct HOSTLOAD_DRIVER, or unset it to search the usual places (hostload --help lists them).\n"
        "For a run without a board, name the simulated board: " +
        setting + simulated + "\n";
    // With one place searched, the heading omits the words about order that the full list carries.
    EXPECT_EQ(bindingSays(inputs),
              "no driver library for the board was found; hostload looked for it here:\n  " +
                  displayPath(dir.path() / "typo.so") + ", named by HOSTLOAD_DRIVER: " + NO_SUCH_FILE + "\n" +
                  advice);

    // A directory is no library; a FIFO would hang the load.
    inputs.namedFile = dir.path();
    // Without a known simulated board the advice has no file to name, and its last line says that
    // none is installed.
    inputs.simulatedBoard.reset();
    EXPECT_EQ(lines(bindingSays(inputs)).at(1),
              "  " + displayPath(dir.path()) + ", named by HOSTLOAD_DRIVER: not a regular file");
    EXPECT_EQ(lines(bindingSays(inputs)).back(),
              std::string("No simulated board is installed with this ") + SAID_OF_THIS_HOST.program + ".");
    // Opening a FIFO for reading waits for a writer, and none comes here. The file's kind must
    // therefore be found out before it is opened, and coming back at all is part of what is
    // tested.
    if (test_support::hostHasSpecialFiles()) {
        inputs.namedFile = dir.path() / "fifo";
        ASSERT_EQ(test_support::makeFifo(*inputs.namedFile), 0);
        EXPECT_EQ(lines(bindingSays(inputs)).at(1),
                  "  " + displayPath(*inputs.namedFile) + ", named by HOSTLOAD_DRIVER: not a regular file");
    }
}

TEST(DriverBinding, WithNoLibraryAnywhereEveryPlaceIsListedInOrder) {
    TempDir dir;
    // No file is named, so the variable is reported as not set and the search goes on to the other
    // places.
    SearchInputs inputs;
    inputs.builtIn = dir.path() / "libevmdsk54x.so.1.0";
    inputs.simulatedBoard = SIMULATED_BOARD_LIBRARY;
    // Which further places exist depends on the host. This helper points them into the empty
    // directory, and its partner below adds the lines expected for them.
    test_support::giveEmptyHostPlaces(inputs, dir.path());
    const auto said = lines(bindingSays(inputs));
    std::vector<std::string> expected = {
        "no driver library for the board was found; hostload looked for it here, in this order:",
        "  HOSTLOAD_DRIVER: not set",
        "  " + displayPath(dir.path() / "libevmdsk54x.so.1.0") +
            ", the path built into this hostload: " + NO_SUCH_FILE,
    };
    // A fatal failure inside the helper returns from the helper alone. This wrapper ends the test
    // too, so that a half-filled list is not compared.
    ASSERT_NO_FATAL_FAILURE(test_support::addHostPlacesSaid(dir.path(), said, expected));
    expected.push_back(
        "Install the board's driver library in one of these places, or name its file in HOSTLOAD_DRIVER.");
    expected.push_back(std::string("For a run without a board, name the simulated board: ") +
                       SAID_OF_THIS_HOST.setVariable + displayPath(SIMULATED_BOARD_LIBRARY));
    // Comparing the whole list checks the order of the places and also that no line is extra or
    // missing.
    EXPECT_EQ(said, expected);
}

TEST(DriverBinding, TheChoiceNamesThePlaceAndALibraryThatSaysItIsTheSimulatedBoard) {
    const std::string usable =
        "usable: yes, it loads and has the nine functions that hostload calls (none was called)\n";
    SearchInputs inputs = naming(STAND_IN_DRIVER);
    inputs.simulatedBoard = STAND_IN_NAMED_DRIVER; // where it lies does not make it one
    EXPECT_EQ(driverChoice(inputs, bindDriver(inputs)),
              "driver library: " + displayPath(STAND_IN_DRIVER) + ", named by HOSTLOAD_DRIVER\n" + usable);
    // Its own line, wherever it lies.
    inputs = naming(STAND_IN_NAMED_DRIVER);
    // With the path cleared, the remark expected next cannot have come from comparing file
    // locations.
    inputs.simulatedBoard.reset();
    EXPECT_EQ(driverChoice(inputs, bindDriver(inputs)),
              "driver library: " + displayPath(STAND_IN_NAMED_DRIVER) +
                  ", named by HOSTLOAD_DRIVER (a stand-in that names itself: no hardware is touched)\n" +
                  usable);
}

TEST(LibraryWordBits, FromTheHeadersOfBothFormats) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> start;
        unsigned bits;
        // The default is larger than any of the vectors, so the smaller of cut and size picks all
        // the bytes unless a case sets its own cut.
        std::size_t cut = SIZE_MAX; // only the bytes before it are handed over
    };
    // In the PE cases the header starts at 0x80: four signature bytes, then the two-byte Machine
    // field at 0x84 and 0x85. A cut at 0x80 + 5 leaves half of that field and gives 0; at 0x80 + 6
    // it is whole and gives 32. The offset 0xFFFFFFFE plus those 6 bytes would wrap to 4 in 32-bit
    // arithmetic and pass for in range, so the bounds check must not wrap.
    const std::vector<Case> cases = {
        {"ELF32", elfStart(32), 32},
        {"ELF64", elfStart(64), 64},
        {"ELF of no class",
         [] {
             // Byte 4 of an ELF identification is the class, 1 for 32-bit and 2 for 64-bit. With 0
             // there and the rest intact, the answer has to be 0, not a guess from other fields.
             auto b = elfStart(32);
             b[4] = 0;
             return b;
         }(),
         0},
        {"ELF cut in its identification", std::vector<std::uint8_t>{0x7F, 'E', 'L', 'F'}, 0},
        {"PE i386", peStart(0x014C), 32},
        {"PE ARM", peStart(0x01C4), 32},
        {"PE x86-64", peStart(0x8664), 64},
        {"PE ARM64", peStart(0xAA64), 64},
        {"PE of another machine", peStart(0x0200), 0},
        {"PE header past the bytes", peStart(0x014C, 0x1000), 0},
        // Cut inside its Machine field, and right after it: the bytes past
        // the cut are there, and must not be read.
        {"PE cut inside its Machine field", peStart(0x014C), 0, 0x80 + 5},
        {"PE ending with its Machine field", peStart(0x014C), 32, 0x80 + 6},
        {"PE header offset near 2^32", peStart(0x014C, 0xFFFFFFFE), 0},
        {"DOS header without a PE signature",
         [] {
             // Just the first signature byte changes. The Machine field still says i386, so an
             // answer of 32 would mean that the signature was not checked.
             auto b = peStart(0x014C);
             b[0x80] = 'N';
             return b;
         }(),
         0},
        {"text", std::vector<std::uint8_t>{'M', 'Z', ' ', 'i', 's', ' ', 'n', 'o', 't'}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The span ends at the cut while the vector behind it goes on, so a read past the span
        // would find plausible bytes and give the wrong answer instead of crashing.
        EXPECT_EQ(libraryWordBits(std::span(c.start).first(std::min(c.cut, c.start.size()))), c.bits);
    }
    TempDir dir;
    writeFile(dir.path() / "lib32", elfStart(32));
    // The overload that takes a path reads the start of the file itself. A file that is not there
    // gives 0, the same answer as a header that is not recognized.
    EXPECT_EQ(libraryWordBits(dir.path() / "lib32"), 32u);
    EXPECT_EQ(libraryWordBits(dir.path() / "missing"), 0u);
}

} // namespace
