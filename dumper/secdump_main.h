// The whole run of secdump, below each host's own main (main_posix.cpp,
// main_win32.cpp): arguments in UTF-8, the exit status back.
#pragma once

namespace secdump {

int secdumpMain(int argc, const char* const* argv);

} // namespace secdump
