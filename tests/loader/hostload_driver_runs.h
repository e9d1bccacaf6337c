// What the tests of hostload finding its driver share, on every host: the
// driver's file name and the host's word for a file that is not there,
// paths as hostload prints them, and a run refused at its first step.
#pragma once

#include "host_expectations.h"
#include "hostload_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace test_support {

inline const std::string DRIVER_FILE = SAID_OF_THIS_HOST.driverFile;
// What the host says of a file that is not there.
inline const std::string NO_SUCH_FILE = hostErrorText(ENOENT, 2);
inline const std::string FIRST_STEP_FAILED = "\n**   Initializing DSK communication channel!! Error:\n";

inline bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A path as hostload prints it: absolute, with the host's separators.
inline std::string shown(const std::filesystem::path& path) {
    return std::filesystem::path(path).make_preferred().string();
}

// The run failed at the first board step, before any driver call.
inline void expectRefusedAtTheFirstStep(const LoadRun& run, const BoardDir& board) {
    EXPECT_TRUE(startsWith(run.output, FIRST_STEP_FAILED)) << run.output;
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_TRUE(run.journal.empty());
    EXPECT_FALSE(std::filesystem::exists(board.memoryPath()));
}

} // namespace test_support
