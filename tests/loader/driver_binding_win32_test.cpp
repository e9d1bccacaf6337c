// The driver search's order on Windows: beside the program, the system's
// directories, then PATH's absolute directories alone.
#include "driver/driver_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hostload;

namespace {

TEST(DriverSearch, BesideTheProgramThenTheSystemThenAbsolutePathDirectories) {
    SearchInputs inputs;
    inputs.programDirectory = L"C:\\dsk\\bin";
    inputs.systemDirectory = L"C:\\windows\\system32";
    inputs.windowsDirectory = L"C:\\windows";
    // Empty, ".", relative, drive-relative and rooted entries all lead to
    // the current directory or depend on it.
    inputs.pathVariable = L"C:\\tools;;.;bin;C:rel;\\rooted;\"D:\\quoted dir\";\\\\server\\share\\drivers;";
    std::vector<std::wstring> files;
    std::vector<std::string> whys;
    for (const auto& place : driverPlaces(inputs)) {
        files.push_back(place.file.wstring());
        whys.push_back(place.why);
    }
    EXPECT_EQ(files, (std::vector<std::wstring>{
                         L"C:\\dsk\\bin\\evmdsk54x.dll", L"C:\\windows\\system32\\evmdsk54x.dll",
                         L"C:\\windows\\evmdsk54x.dll", L"C:\\tools\\evmdsk54x.dll",
                         L"D:\\quoted dir\\evmdsk54x.dll", L"\\\\server\\share\\drivers\\evmdsk54x.dll"}));
    EXPECT_EQ(whys, (std::vector<std::string>{", beside hostload.exe", ", in the system directory",
                                              ", in the Windows directory", ", in a directory of PATH",
                                              ", in a directory of PATH", ", in a directory of PATH"}));

    // PATH's entries alone, and a directory the host could not tell: left
    // out, never taken as the current one.
    std::vector<std::wstring> absolute;
    for (const auto& directory : absoluteDirectories(L"C:\\a;;.;b;C:c;\\d;\"E:\\f g\";\\\\s\\h;C:"))
        absolute.push_back(directory.wstring());
    EXPECT_EQ(absolute, (std::vector<std::wstring>{L"C:\\a", L"E:\\f g", L"\\\\s\\h"}));
    inputs.systemDirectory.clear();
    inputs.pathVariable = L".";
    EXPECT_EQ(driverPlaces(inputs).size(), 2u);
}

} // namespace
