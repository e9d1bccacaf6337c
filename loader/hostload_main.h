// hostload's front end, which each host's main hands its arguments, as
// UTF-8 (main_posix.cpp, main_win32.cpp).
#pragma once

int hostloadMain(int argc, const char* const* argv);
