// hostload finding its driver as a user meets it: the library named by
// HOSTLOAD_DRIVER or found in the host's places, --version and --help with
// and without one, and each library that will not do refused as the first
// board step, in the program's voice, with nothing of it called.
#include "hostload_driver_runs.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace test_support;

namespace {

const std::string SET = test_support::SAID_OF_THIS_HOST.setVariable;
const std::string LIBRARY = test_support::SAID_OF_THIS_HOST.library;
constexpr unsigned OTHER_BITS = sizeof(void*) == 8 ? 32 : 64;

const std::string SIMULATED_BOARD = shown(SIMULATED_BOARD_LIBRARY);
// --version's lines after the library's for one that will do, and the port.
const std::string USABLE =
    "usable: yes, it loads and has the nine functions that hostload calls (none was called)\n";
const std::string DEFAULT_PORT = "board port: 0x378, the default (HOSTLOAD_PORT sets another)\n";
// What follows the simulated board's place, under any name and in any place:
// its own line, which the library exports.
const std::string SIMULATED_BOARD_SAYS = " (the simulated board: no hardware is touched)";

TEST(HostloadDriver, ANamedLibraryThatIsNotThereFailsTheFirstStepAndNamesTheSimulatedBoard) {
    BoardDir board;
    const auto missing = board.dir().path() / "vendor-board.so.1";
    const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", missing.string()}});
    expectRefusedAtTheFirstStep(run, board);
    EXPECT_EQ(run.output,
              FIRST_STEP_FAILED +
                  "no driver library for the board was found; hostload looked for it here:\n"
                  "  " +
                  shown(missing) + ", named by HOSTLOAD_DRIVER: " + NO_SUCH_FILE +
                  "\nCorrect HOSTLOAD_DRIVER, or unset it to search the usual places (hostload --help "
                  "lists them).\n"
                  "For a run without a board, name the simulated board: " +
                  SET + SIMULATED_BOARD + "\n");
}

TEST(HostloadDriver, LibrariesThatWillNotDoAreRefusedInTheProgramsVoice) {
    struct Case {
        std::string what;
        std::vector<std::uint8_t> bytes; // written as the library; empty: `file` as it is
        std::string file;
        std::string line; // a line of the report after the first
    };
    const std::string cannotBeLoaded = "cannot be loaded: ";
    const std::string lacks = "lacks functions that hostload calls:";
    const std::vector<Case> cases = {
        {"a text file", {'n', 'o', 't', '\n'}, "", ""},
        // A header of the other word size, which the host's loader refuses as such.
        {"another word size", libraryStart(OTHER_BITS), "", SAID_OF_THIS_HOST.otherWordSize},
        {"a library without the HPI writes",
         {},
         STAND_IN_PARTIAL_DRIVER,
         "  evmdsk54x_hpi_write_single (looked up as evmdsk54x_hpi_write_single"},
#ifdef STAND_IN_UNRESOLVED_DRIVER
        // Refused at the load, not by a crash at its first call.
        {"a library that needs what nothing provides",
         {},
         STAND_IN_UNRESOLVED_DRIVER,
         "the driver library " + shown(STAND_IN_UNRESOLVED_DRIVER) +
             ", named by HOSTLOAD_DRIVER, cannot be loaded: " + shown(STAND_IN_UNRESOLVED_DRIVER) +
             ": undefined symbol: standInMissingPortAccess"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardDir board;
        std::string file = c.file;
        if (file.empty()) {
            file = board.dir().file("board-driver");
            writeFile(file, c.bytes);
        }
        const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", file}});
        expectRefusedAtTheFirstStep(run, board);
        const auto said = lines(run.output.substr(FIRST_STEP_FAILED.size()));
        ASSERT_GE(said.size(), 1u);
        const std::string place = shown(file) + ", named by HOSTLOAD_DRIVER";
        const std::string head = "the driver " + LIBRARY + " " + place + ", ";
        EXPECT_TRUE(startsWith(said[0], head + (c.file == STAND_IN_PARTIAL_DRIVER ? lacks : cannotBeLoaded)))
            << run.output;
        if (!c.line.empty()) {
            bool found = false;
            for (const auto& line : said)
                found = found || startsWith(line, c.line);
            EXPECT_TRUE(found) << run.output;
        }
        // --version says the same of it, after the place, and exits 0.
        const LoadRun version = board.run({"--version"}, {{"HOSTLOAD_DRIVER", file}});
        EXPECT_EQ(version.status, 0);
        auto expected = concat({{"hostload " DSK_VERSION, "driver library: " + place,
                                 "usable: no, it " + said[0].substr(std::min(head.size(), said[0].size()))},
                                std::vector<std::string>(said.begin() + 1, said.end()),
                                {DEFAULT_PORT.substr(0, DEFAULT_PORT.size() - 1)}});
        EXPECT_EQ(lines(version.output), expected);
        EXPECT_TRUE(version.journal.empty());
    }
}

TEST(HostloadDriver, ControlCharactersInTheDriversNameArePrintedEscaped) {
    BoardDir board;
    const std::string name = "board\x1B[2J";
    const auto missing = board.dir().path() / name;
    // No Windows name holds a control character.
    std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {missing, hostErrorText(ENOENT, 123)}};
    if (SAID_OF_THIS_HOST.namesHoldControlCharacters) {
        // The dynamic loader's own reason names the file too.
        const auto text = board.dir().path() / "text" / name;
        std::filesystem::create_directories(text.parent_path());
        writeFile(text.string(), std::vector<std::uint8_t>{'n', 'o', 't', '\n'});
        cases.emplace_back(text, "cannot be loaded: " + shown(text.parent_path()) + "/board\\x1B[2J: ");
    }
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(reason);
        const std::map<std::string, std::string> settings = {{"HOSTLOAD_DRIVER", file.string()}};
        const LoadRun run = board.load(TWO_BLOCKS, settings);
        const LoadRun version = board.run({"--version"}, settings);
        for (const std::string& output : {run.output, version.output}) {
            EXPECT_EQ(output.find('\x1B'), std::string::npos) << output;
            EXPECT_NE(output.find(shown(file.parent_path() / "board\\x1B[2J")), std::string::npos) << output;
        }
        EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
    }
}

TEST(HostloadDriver, ARelativeNamedFileIsTakenFromTheCurrentDirectoryAndNowhereElse) {
    BoardDir board;
    const auto elsewhere = board.dir().path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(SIMULATED_BOARD_LIBRARY, elsewhere / "vendor-board.lib");
    // A bare name is a file in the current directory, never one that the
    // system's search (here LD_LIBRARY_PATH or PATH) would find under it.
    const std::map<std::string, std::string> bare = {{"HOSTLOAD_DRIVER", "vendor-board.lib"},
                                                     {"LD_LIBRARY_PATH", elsewhere.string()},
                                                     {"PATH", elsewhere.string()}};
    const LoadRun refused = board.load(TWO_BLOCKS, bare);
    expectRefusedAtTheFirstStep(refused, board);
    EXPECT_NE(refused.output.find("  " + shown(board.dir().path() / "vendor-board.lib") +
                                  ", named by HOSTLOAD_DRIVER: " + NO_SUCH_FILE + "\n"),
              std::string::npos)
        << refused.output;

    std::filesystem::copy_file(SIMULATED_BOARD_LIBRARY, board.dir().path() / "vendor-board.lib");
    const LoadRun loaded = board.load(TWO_BLOCKS, bare);
    EXPECT_EQ(loaded.status, 0) << loaded.output;
    // A copy of the simulated board under any name says what it is.
    EXPECT_EQ(lines(board.run({"--version"}, bare).output).at(1),
              "driver library: " + shown(board.dir().path() / "vendor-board.lib") +
                  ", named by HOSTLOAD_DRIVER" + SIMULATED_BOARD_SAYS);
}

TEST(HostloadDriver, ACDriverWithoutACppRuntimeLoadsTheText) {
    BoardDir board;
    const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(startsWith(run.output, BOARD_UP));
    EXPECT_EQ(run.output.substr(run.output.size() - ENTRY_AND_CLOSE.size()), ENTRY_AND_CLOSE);
    // A real driver's output is its own: this one has none.
    EXPECT_EQ(run.errors, NO_ENTRY_ADDRESS_WARNING);
}

TEST(HostloadDriver, TheSimulatedBoardSaysOnceWhatItIsAndWhereItsMemoryIs) {
    BoardDir board;
    const LoadRun withFile = board.load(TWO_BLOCKS);
    EXPECT_EQ(withFile.status, 0);
    EXPECT_EQ(withFile.errors,
              "evmdsk54x: the simulated board, not a board's driver: no hardware is touched; the "
              "DSP's memory is the file " +
                  board.memoryPath() + " (EVMDSK54X_MEMORY)\n" + NO_ENTRY_ADDRESS_WARNING);
    const LoadRun forOneRun = board.load(TWO_BLOCKS, {{"EVMDSK54X_MEMORY", ""}});
    EXPECT_EQ(forOneRun.errors,
              "evmdsk54x: the simulated board, not a board's driver: no hardware is touched; "
              "the DSP's memory lasts for this run only\n" +
                  NO_ENTRY_ADDRESS_WARNING);
}

// The library copied where a careless user or another user's files might
// put one, as the name the host's own places are searched for.
void plantLibrary(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    std::filesystem::copy_file(SIMULATED_BOARD_LIBRARY, directory / DRIVER_FILE);
}

TEST(HostloadDriver, TheCurrentDirectoryIsNeverSearched) {
    BoardDir board;
    plantLibrary(board.dir().path());
    plantLibrary(board.dir().path() / "relative");
    const std::map<std::string, std::string> settings = {
        {"HOSTLOAD_DRIVER", ""},
        {SAID_OF_THIS_HOST.searchVariable, SAID_OF_THIS_HOST.currentDirectoryEntries},
    };
    const LoadRun run = board.load(TWO_BLOCKS, settings);
    expectRefusedAtTheFirstStep(run, board);
    EXPECT_NE(run.output.find("no driver library for the board was found"), std::string::npos) << run.output;
    const LoadRun version = board.run({"--version"}, settings);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(lines(version.output).at(1),
              "driver library: none found; hostload looked for it here, in this order:");
}

// What makes the host's own places take `directory` (PATH, or
// LD_LIBRARY_PATH for the system's search), and how hostload names the place.
std::pair<std::map<std::string, std::string>, std::string>
searchingIn(const std::filesystem::path& directory) {
    return {{{"HOSTLOAD_DRIVER", ""}, {SAID_OF_THIS_HOST.searchVariable, directory.string()}},
            SAID_OF_THIS_HOST.foundBySearch};
}

TEST(HostloadDriver, TheHostsOwnPlacesFindALibraryUnderTheDriversName) {
    BoardDir board;
    const auto directory = board.dir().path() / "vendor" / "lib";
    plantLibrary(directory);
    const auto [settings, why] = searchingIn(directory);
    const LoadRun run = board.load(TWO_BLOCKS, settings);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(board.memory().at(0x7F), 0x0500);
    const LoadRun version = board.run({"--version"}, settings);
    EXPECT_EQ(version.output, "hostload " DSK_VERSION "\ndriver library: " + shown(directory / DRIVER_FILE) +
                                  why + SIMULATED_BOARD_SAYS + "\n" + USABLE + DEFAULT_PORT);
}

TEST(HostloadDriver, VersionAndHelpWorkWithoutADriverAndCallNothing) {
    BoardDir board;
    // The simulated board's own words after its path are its own to test.
    const LoadRun named = board.run({"--version"});
    const auto said = lines(named.output);
    ASSERT_EQ(said.size(), 4u) << named.output;
    EXPECT_EQ(said[0], "hostload " DSK_VERSION);
    EXPECT_TRUE(startsWith(said[1], "driver library: " + SIMULATED_BOARD + ", named by HOSTLOAD_DRIVER"));
    EXPECT_EQ(said[2] + "\n" + said[3] + "\n", USABLE + DEFAULT_PORT);
    EXPECT_EQ(named.status, 0);

    const auto missing = board.dir().path() / "missing";
    const std::map<std::string, std::string> noDriver = {{"HOSTLOAD_DRIVER", missing.string()}};
    const LoadRun none = board.run({"--version"}, noDriver);
    EXPECT_EQ(none.output, "hostload " DSK_VERSION
                           "\ndriver library: none found; hostload looked for it here, in "
                           "this order:\n  " +
                               shown(missing) + ", named by HOSTLOAD_DRIVER: " + NO_SUCH_FILE +
                               "\nFor a run without a board, name the simulated board: " + SET +
                               SIMULATED_BOARD + "\n" + DEFAULT_PORT);
    EXPECT_EQ(none.status, 0);

    const LoadRun help = board.run({"--help"}, noDriver);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("HOSTLOAD_DRIVER alone when it is set and not empty"), std::string::npos);
    EXPECT_NE(help.output.find("The current directory is never searched"), std::string::npos);
    EXPECT_TRUE(named.journal.empty() && none.journal.empty() && help.journal.empty());
    EXPECT_EQ(named.errors + none.errors + help.errors, ""); // the board was never opened
}

// A library that says it is the simulated board is named as such wherever
// it lies: here where the host's own places find a real driver.
TEST(HostloadDriver, ALibraryThatSaysItIsTheSimulatedBoardIsNamedSoWhereverItLies) {
    BoardDir board;
    const auto directory = board.dir().path() / "usr" / "local" / "lib";
    std::filesystem::create_directories(directory);
    std::filesystem::copy_file(STAND_IN_NAMED_DRIVER, directory / DRIVER_FILE);
    const auto [settings, why] = searchingIn(directory);
    const LoadRun version = board.run({"--version"}, settings);
    EXPECT_EQ(version.output, "hostload " DSK_VERSION "\ndriver library: " + shown(directory / DRIVER_FILE) +
                                  why + " (a stand-in that names itself: no hardware is touched)\n" + USABLE +
                                  DEFAULT_PORT);
    EXPECT_EQ(version.status, 0);
}

// A C++ driver built against the shared C++ runtime lets an exception out
// of a call: the step fails in hostload's words, naming the call. An open
// that throws is a failed open (-1), never a board handle.
TEST(HostloadDriver, ACppExceptionFromADriverCallFailsThatStepAndNamesTheCall) {
    struct Case {
        std::map<std::string, std::string> settings;
        std::string printed; // up to the failed call
        std::string failed;  // what follows it, down to the exception's line
        std::string said;    // on standard error
    };
    const std::vector<Case> cases = {
        {{{"STAND_IN_THROW", "board on fire\x1B[2J"}},
         BOARD_UP + FIRST_BLOCK,
         " -- failed\nthe driver library let a C++ exception out of evmdsk54x_hpi_write: board on "
         "fire\\x1B[2J\n",
         "evmdsk54x_hpi_write failed for the block of 0x6 words at 0x80: the driver library let a C++ "
         "exception out of evmdsk54x_hpi_write: board on fire\\x1B[2J"},
        {{{"STAND_IN_THROW_OTHER", "1"}},
         BOARD_UP + FIRST_BLOCK,
         " -- failed\nthe driver library let a C++ exception out of evmdsk54x_hpi_write: an exception that "
         "is "
         "not a std::exception\n",
         "evmdsk54x_hpi_write failed for the block of 0x6 words at 0x80: the driver library let a C++ "
         "exception out of evmdsk54x_hpi_write: an exception that is not a std::exception"},
        {{{"STAND_IN_THROW", "at the open"}, {"STAND_IN_AT", "open"}},
         "\n**   Initializing DSK communication channel",
         OPEN_FAILED.substr(std::string("\n**   Initializing DSK communication channel").size()) +
             "the driver library let a C++ exception out of evmdsk54x_open: at the open\n",
         "evmdsk54x_open failed: the driver library let a C++ exception out of evmdsk54x_open: at the open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed + c.failed);
        BoardDir board;
        auto settings = c.settings;
        settings["HOSTLOAD_DRIVER"] = STAND_IN_THROWING_DRIVER;
        const LoadRun run = board.load(TWO_BLOCKS, settings);
#if defined(_WIN32) && defined(__i386__)
        // 32-bit Windows: each module unwinds with its own copy of the
        // runtime's unwinder, which knows none of hostload's frames, so the
        // driver's runtime ends the process (terminate, abort), after
        // hostload has written out what it printed.
        EXPECT_EQ(run.output, c.printed);
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.errors.find("terminate called"), std::string::npos) << run.errors;
#else
        EXPECT_EQ(run.output, c.printed + c.failed);
        EXPECT_EQ(run.errors, "hostload: " + c.said + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
#endif
    }
    // Without the setting, it is a driver like any other.
    BoardDir board;
    const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_THROWING_DRIVER}});
    EXPECT_EQ(run.status, 0) << run.output;
}

// A library that needs another that is not there: the host's reason, and
// on Windows what its "module not found" means.
TEST(HostloadDriver, ALibraryWhoseOwnLibraryIsMissingSaysSo) {
    BoardDir board;
    const auto alone =
        board.dir().path() / "alone" / std::filesystem::path(STAND_IN_DEPENDENT_DRIVER).filename();
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(STAND_IN_DEPENDENT_DRIVER, alone);
    const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", alone.string()},
                                                {"PATH", board.dir().path().string()},
                                                {"LD_LIBRARY_PATH", ""}});
    expectRefusedAtTheFirstStep(run, board);
    const std::string why = SAID_OF_THIS_HOST.dependencyMissing;
    EXPECT_NE(run.output.find(", cannot be loaded: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(why), std::string::npos) << run.output;
}

// A driver that ends the process in the middle of a call leaves no
// status of its own: 0 would pass for a load that completed, 1 for a usage
// error (and with --batch, 2). The run's status for a failure stands.
TEST(HostloadDriver, ADriverThatEndsTheProcessDuringACallFailsTheLoadAndNamesTheCall) {
    const std::string failure = "the driver library ended hostload during evmdsk54x_hpi_write (it called "
                                "exit): the load did not complete\n";
    const std::string ended = "\n**    Writing data section for HPI boot\n"
                              "Section Length: 0x6\n"
                              "Destination Address: 0x80\n\n"
                              "!! Error:\n" +
                              failure;
    std::vector<std::pair<std::string, std::string>> endings = {
        {"STAND_IN_EXIT", "0"},
        {"STAND_IN_EXIT", "1"},
    };
    if (SAID_OF_THIS_HOST.hasQuickExit)
        endings.emplace_back("STAND_IN_QUICK_EXIT", "0");
    for (const auto& [variable, status] : endings) {
        using Settings = std::map<std::string, std::string>;
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(variable + "=" + status + (batch ? ", --batch" : ""));
            BoardDir board;
            writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
            const LoadRun run = board.run(batch ? std::vector<std::string>{"--batch", "boot.c"}
                                                : std::vector<std::string>{"boot.c"},
                                          Settings{{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {variable, status}});
            EXPECT_EQ(run.output, BOARD_UP + ended);
            EXPECT_EQ(run.errors, "hostload: " + failure);
            EXPECT_EQ(run.status, batch ? 1 : hostExitStatus(-1));
        }
    }
}

// An exit from the driver's initialisers as it is loaded is no end of
// hostload's either: nothing has been printed yet, for a load as for
// --version, and the run fails with a line that names the step.
TEST(HostloadDriver, ADriverThatExitsAsItIsLoadedFailsTheRun) {
    const std::string ended =
        "!! Error:\nthe driver library ended hostload while hostload loaded it (it called "
        "exit): the load did not complete\n";
    BoardDir board;
    const std::map<std::string, std::string> settings = {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER},
                                                         {"STAND_IN_LOAD_EXIT", "0"}};
    const LoadRun loaded = board.load(TWO_BLOCKS, settings);
    EXPECT_EQ(loaded.output, ended);
    EXPECT_EQ(loaded.status, hostExitStatus(-1));
    const LoadRun version = board.run({"--version"}, settings);
    EXPECT_EQ(version.output, "hostload " DSK_VERSION "\n" + ended);
    EXPECT_EQ(version.status, hostExitStatus(-1));
}

// The driver's own dependencies are looked for as the system looks for any
// library's, but never in the current directory: on Linux an empty entry of
// LD_LIBRARY_PATH (the trailing ':' of "dir:$LD_LIBRARY_PATH") would lead
// there, on Windows the system's own order (after the DLL's directory and
// the system's, before PATH).
TEST(HostloadDriver, TheDriversOwnLibrariesAreNeverTakenFromTheCurrentDirectory) {
    const std::string realDirectory = shown(std::filesystem::path(STAND_IN_DEPENDENCY).parent_path());
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named by HOSTLOAD_DRIVER" : "found in the host's places");
        BoardDir board;
        const auto planted = std::filesystem::path(STAND_IN_PLANTED_DEPENDENCY);
        std::filesystem::copy_file(planted, board.dir().path() / planted.filename());
        const auto installed = board.dir().path() / "installed";
        std::filesystem::create_directory(installed);
        std::filesystem::copy_file(STAND_IN_DEPENDENT_DRIVER, installed / DRIVER_FILE);
        const std::pair<std::string, std::string> search = {
            SAID_OF_THIS_HOST.searchVariable,
            searchFromTheCurrentDirectory({realDirectory, shown(installed)})};
        const LoadRun run =
            board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", named ? STAND_IN_DEPENDENT_DRIVER : ""}, search});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.output.ends_with(ENTRY_AND_CLOSE)) << run.output;
    }
}

} // namespace
