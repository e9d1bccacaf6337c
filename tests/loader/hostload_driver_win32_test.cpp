// hostload finding its driver on Windows: as a 32-bit program on 64-bit
// Windows, where its System32 is SysWOW64.
#include "hostload_driver_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <windows.h>

using namespace test_support;

namespace {

#ifdef __i386__
// A 32-bit program on 64-bit Windows (Wine's prefix is one) sees SysWOW64
// where its System32 should be: that is where its system directory is
// looked for, and a DLL put in the 64-bit System32, which it cannot load,
// is named with where it belongs.
TEST(HostloadDriver, A32BitProgramOn64BitWindowsLooksInSysWow64AndNamesADllInSystem32) {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "needs 64-bit Windows (a 64-bit Wine prefix)";
    wchar_t directory[MAX_PATH];
    ASSERT_GT(GetSystemWow64DirectoryW(directory, MAX_PATH), 0u);
    const std::filesystem::path sysWow64(directory);
    ASSERT_GT(GetSystemDirectoryW(directory, MAX_PATH), 0u);
    const std::filesystem::path system32(directory);
    // "Sysnative" leads a 32-bit program to the 64-bit System32.
    const std::filesystem::path planted = system32.parent_path() / "Sysnative" / DRIVER_FILE;
    BoardDir board;
    const std::map<std::string, std::string> settings = {{"HOSTLOAD_DRIVER", ""},
                                                         {"PATH", board.dir().path().string()}};
    const std::string searched =
        "  " + shown(sysWow64 / DRIVER_FILE) +
        ", in the system directory of a 32-bit program (SysWOW64, where its System32 "
        "leads): " +
        NO_SUCH_FILE;
    const auto before = lines(board.run({"--version"}, settings).output);
    EXPECT_NE(std::find(before.begin(), before.end(), searched), before.end());

    writeFile(planted, std::vector<std::uint8_t>{'M', 'Z'});
    const auto said = lines(board.run({"--version"}, settings).output);
    std::filesystem::remove(planted);
    EXPECT_NE(
        std::find(said.begin(), said.end(),
                  "  " + shown(system32 / DRIVER_FILE) +
                      ": there, in the 64-bit System32, which a 32-bit program does not see: put a 32-bit "
                      "DLL in " +
                      shown(sysWow64) + " (a 64-bit one needs the 64-bit hostload.exe)"),
        said.end());
}
#endif

} // namespace
