// What every build of the simulated board's library exports besides the
// nine functions: the line that says what it is, under its plain name.
#include "exported_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BoardLibrary, EveryBuildSaysItIsTheSimulatedBoard) {
    const std::vector<std::string> builds = {
        SIMULATED_BOARD_LIBRARY,
#ifdef SIMULATED_BOARD_STDCALL
        SIMULATED_BOARD_STDCALL,
        SIMULATED_BOARD_STDCALL_DECORATED,
#endif
    };
    for (const std::string& library : builds) {
        SCOPED_TRACE(library);
        EXPECT_EQ(board_tests::exportedText(library, "evmdsk54x_simulated_board"),
                  "the simulated board: no hardware is touched");
    }
}

} // namespace
