/*
 * Brings the board up and closes it by walking two tables of driver steps, and writes blocks and
 * the entry value in between. The opening steps store the board and HPI handles in the session,
 * and the writes and closing steps take them from there, so dsk_init has to succeed before the
 * other functions are called.
 */
#include "board_session.h"

#include "evmdsk54x.h"

#include <span>

namespace hostload {
namespace {

// Lambdas without captures convert to plain function pointers, so the tables can be constexpr;
// what a step needs or produces goes through the session.
struct BoardStep {
    const char* progress;
    const char* failureText;
    bool (*run)(BoardSession& session);
};

// The order matters: the first step stores the board handle that the later ones pass on.
constexpr BoardStep OPEN_STEPS[] = {
    {"\n**   Initializing DSK communication channel", "evmdsk54x_open failed",
     [](BoardSession& s) {
         s.BoardHandle = evmdsk54x_open(BOARD_PORT, BOARD_OPEN_SECOND_ARG, BOARD_OPEN_THIRD_ARG, 1);
         return s.BoardHandle != -1; // 0 and other negative handles are valid
     }},
    {"\n**   Opening HPI", "evmdsk54x_hpi_open failed",
     [](BoardSession& s) {
         s.HpiHandle = evmdsk54x_hpi_open(s.BoardHandle);
         return s.HpiHandle != 0;
     }},
    {"\n**    Resetting DSP", "evmdsk54x_reset_dsp failed",
     [](BoardSession& s) { return evmdsk54x_reset_dsp(s.BoardHandle, 0) != 0; }},
    {"\n**    Taking DSP out of reset", "evmdsk54x_unreset_dsp failed",
     [](BoardSession& s) { return evmdsk54x_unreset_dsp(s.BoardHandle, 0) != 0; }},
    {"\n**    Disabling FLASH access", "evmdsk54x_flash_access failed",
     [](BoardSession& s) { return evmdsk54x_flash_access(s.BoardHandle, 0) != 0; }},
};

// The reverse of opening: the HPI closes while the board handle it was opened with is still open.
constexpr BoardStep CLOSE_STEPS[] = {
    {"**      Closing HPI\n", "evmdsk54x_hpi_close failed\n",
     [](BoardSession& s) { return evmdsk54x_hpi_close(s.HpiHandle) != 0; }},
    {"**      Closing DSK communication channel\n", "evmdsk54x_close failed\n",
     [](BoardSession& s) { return evmdsk54x_close(s.BoardHandle) != 0; }},
};

int runSteps(std::span<const BoardStep> steps, BoardSession& session, std::ostream& out) {
    for (const BoardStep& step : steps) {
        out << step.progress;
        // Later steps rely on earlier ones, so the first failure ends the walk and the rest never
        // run.
        if (!step.run(session)) {
            out << "!! Error:\n" << step.failureText;
            return -1;
        }
    }
    return 0;
}

constexpr const char* WRITE_FAILED = " -- failed";

} // namespace

int dsk_init(BoardSession& session, std::ostream& out) {
    if (runSteps(OPEN_STEPS, session, out) != 0)
        return -1;
    out << "\n**    DSK Init Passed\n\n";
    return 0;
}

int dsk_close(BoardSession& session, std::ostream& out) { return runSteps(CLOSE_STEPS, session, out); }

bool writeBlock(const BoardSession& session, std::uint16_t* words, std::int32_t* length,
                std::uint32_t destination, std::ostream& out) {
    // The driver returns nonzero for success here, the opposite of this file's own int results.
    if (evmdsk54x_hpi_write(session.HpiHandle, words, length, destination, 0, 0) != 0)
        return true;
    out << WRITE_FAILED;
    return false;
}

bool writeEntryPoint(const BoardSession& session, std::uint16_t* entryValue, std::ostream& out) {
    if (evmdsk54x_hpi_write_single(session.HpiHandle, entryValue, BOOT_ENTRY_LOCATION, 1, 0) != 0)
        return true;
    out << WRITE_FAILED;
    return false;
}

} // namespace hostload
