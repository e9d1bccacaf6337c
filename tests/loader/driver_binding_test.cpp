// The driver binding in this process: where it looks and in which order,
// the names and argument bytes it looks the nine functions up under, each
// form of the board's library bound and called, and what it says of a
// library that will not do.
#include "driver/driver_binding.h"
#include "driver/library_driver.h"
#include "host_expectations.h"
#include "hostload_runner.h"
#include "process_runner.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

using namespace hostload;
using test_support::lines;
using test_support::SAID_OF_THIS_HOST;
using test_support::TempDir;
using test_support::writeFile;

namespace {

// What the host says of a file that is not there.
const std::string NO_SUCH_FILE = test_support::hostErrorText(ENOENT, 2);
constexpr unsigned OTHER_BITS = sizeof(void*) == 8 ? 32 : 64;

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
    const DriverBinding bound = bindDriver(inputs);
    return bound.library ? "" : bound.failure;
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
    DriverBinding binding = bindDriver(naming(file));
    if (binding.library)
        return std::optional<LibraryDriver>(std::in_place, std::move(binding), progress());
    ADD_FAILURE() << binding.failure;
    return std::nullopt;
}

TEST(DriverSearch, TheNamedFileIsTheOnePlaceWhenTheVariableIsSet) {
    SearchInputs inputs = naming("/opt/vendor/vendor-board.so.1.0");
    inputs.builtIn = "/opt/dsk/libevmdsk54x.so";
    inputs.programDirectory = "/opt/dsk/bin";
    const auto places = driverPlaces(inputs);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].file, "/opt/vendor/vendor-board.so.1.0");
    EXPECT_STREQ(places[0].why, ", named by HOSTLOAD_DRIVER");
}

// The byte counts as the declarations in evmdsk54x.h give them, four an
// argument: a count moved for any one function leaves a driver with
// decorated names unbound on 32-bit Windows.
TEST(DriverBinding, EveryFunctionIsLookedUpUnderItsNameAndTheBytesOfItsArguments) {
    struct Case {
        DriverFunction function;
        const char* name;
        unsigned argumentBytes;
    };
    const Case cases[] = {
        {DriverFunction::Open, "evmdsk54x_open", 16},
        {DriverFunction::HpiOpen, "evmdsk54x_hpi_open", 4},
        {DriverFunction::ResetDsp, "evmdsk54x_reset_dsp", 8},
        {DriverFunction::UnresetDsp, "evmdsk54x_unreset_dsp", 8},
        {DriverFunction::FlashAccess, "evmdsk54x_flash_access", 8},
        {DriverFunction::HpiWrite, "evmdsk54x_hpi_write", 24},
        {DriverFunction::HpiWriteSingle, "evmdsk54x_hpi_write_single", 20},
        {DriverFunction::HpiClose, "evmdsk54x_hpi_close", 4},
        {DriverFunction::Close, "evmdsk54x_close", 4},
    };
    ASSERT_EQ(std::size(cases), DRIVER_FUNCTION_COUNT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DriverFunctionName& function = DRIVER_FUNCTIONS[static_cast<std::size_t>(c.function)];
        EXPECT_EQ(function.name, c.name);
        EXPECT_EQ(function.argumentBytes, c.argumentBytes);
        const std::string decorated = std::string(c.name) + "@" + std::to_string(c.argumentBytes);
        const auto forms = HOST_HAS_STDCALL ? std::vector<std::string>{c.name, "_" + decorated, decorated}
                                            : std::vector<std::string>{c.name};
        EXPECT_EQ(exportNames(function), forms);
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
    std::string tried;
    for (const auto& [name, bytes] :
         {std::pair{"evmdsk54x_hpi_write", "@24"}, {"evmdsk54x_hpi_write_single", "@20"}}) {
        const std::string decorated = std::string(name) + bytes;
        tried += std::string("  ") + name + " (looked up as " + name +
                 (HOST_HAS_STDCALL ? ", _" + decorated + ", " + decorated : "") + ")\n";
    }
    EXPECT_EQ(bindingSays(naming(file)),
              "the driver " + std::string(SAID_OF_THIS_HOST.library) + " " + displayPath(file) +
                  ", named by HOSTLOAD_DRIVER, lacks functions that hostload calls:\n" + tried +
                  "It is not the board's driver, or not a version of it that hostload can use: " +
                  "name the board's driver " + SAID_OF_THIS_HOST.library + " in HOSTLOAD_DRIVER.\n");
}

// What the host's loader says of a file it will not load, and the line on
// the word size that follows where the loader's answer is its word for one.
TEST(DriverBinding, ALibraryTheLoaderRefusesIsRefusedInItsWordsAndTheOtherWordSizeNamed) {
    TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool wordSizeLine;
    };
    const Case cases[] = {
        {"a text",
         {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', '\n'},
         SAID_OF_THIS_HOST.anyBadImageMayBeOtherSize},
        {"the other word size", test_support::libraryStart(OTHER_BITS), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.path() / "board-driver";
        writeFile(file, c.bytes);
        const auto said = lines(bindingSays(naming(file)));
        ASSERT_EQ(said.size(), c.wordSizeLine ? 2u : 1u);
        const std::string head = "the driver " + std::string(SAID_OF_THIS_HOST.library) + " " +
                                 displayPath(file) + ", named by HOSTLOAD_DRIVER, cannot be loaded: ";
        EXPECT_TRUE(said[0].starts_with(head) && said[0].size() > head.size())
            << said[0]; // the loader's reason
        if (c.wordSizeLine) {
            EXPECT_EQ(said[1], SAID_OF_THIS_HOST.otherWordSize);
        }
    }
}

TEST(DriverBinding, ANamedFileThatIsNotThereIsRefusedAndNothingElseIsTried) {
    TempDir dir;
    SearchInputs inputs = naming(dir.path() / "typo.so");
    inputs.builtIn = SIMULATED_BOARD_LIBRARY; // there, and still not taken
    inputs.simulatedBoard = SIMULATED_BOARD_LIBRARY;
    const std::string simulated = displayPath(SIMULATED_BOARD_LIBRARY);
    const std::string setting = SAID_OF_THIS_HOST.setVariable;
    const std::string advice =
        "Correct HOSTLOAD_DRIVER, or unset it to search the usual places (hostload --help lists them).\n"
        "For a run without a board, name the simulated board: " +
        setting + simulated + "\n";
    EXPECT_EQ(bindingSays(inputs),
              "no driver library for the board was found; hostload looked for it here:\n  " +
                  displayPath(dir.path() / "typo.so") + ", named by HOSTLOAD_DRIVER: " + NO_SUCH_FILE + "\n" +
                  advice);

    // A directory is no library; a FIFO would hang the load.
    inputs.namedFile = dir.path();
    inputs.simulatedBoard.reset();
    EXPECT_EQ(lines(bindingSays(inputs)).at(1),
              "  " + displayPath(dir.path()) + ", named by HOSTLOAD_DRIVER: not a regular file");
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
    EXPECT_EQ(bindDriver(inputs).choice,
              "driver library: " + displayPath(STAND_IN_DRIVER) + ", named by HOSTLOAD_DRIVER\n" + usable);
    // Its own line, wherever it lies.
    inputs = naming(STAND_IN_NAMED_DRIVER);
    inputs.simulatedBoard.reset();
    EXPECT_EQ(bindDriver(inputs).choice,
              "driver library: " + displayPath(STAND_IN_NAMED_DRIVER) +
                  ", named by HOSTLOAD_DRIVER (a stand-in that names itself: no hardware is touched)\n" +
                  usable);
}

} // namespace
