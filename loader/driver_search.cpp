/*
 * Turns the gathered search inputs into an ordered list of candidate driver files, and words that
 * list for people. driverPlaces builds the list without looking at the disk, so a place in it need
 * not hold a file; simulatedBoardBeside is the function here that does look. On Windows both the
 * host's directories and PATH's entries pass through isFullPath, so a relative one drops out.
 * describePlace and searchOrderHelp put the same origins and order into prose, so a change to
 * driverPlaces must be carried over to them.
 */
#include "driver_search.h"

#include "file_calls.h"
#include "shown_path.h"

#include <cwctype>

namespace hostload {
namespace {

// A path that leans on no current directory or drive: on Windows a drive
// and a separator (C:\dir) or a share (\\server\share); C:dir and \dir are
// relative to the current ones.
bool isFullPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& text = path.native();
    const auto separator = [&text](std::size_t i) { return text[i] == L'\\' || text[i] == L'/'; };
    // The size test comes first because it guards the indexing here and, through `letter`, in
    // `drive`. iswalpha may accept letters outside ASCII, which name no drive, hence the bound at
    // 0x80.
    const bool letter = text.size() >= 3 && std::iswalpha(text[0]) && text[0] < 0x80;
    const bool drive = letter && text[1] == L':' && separator(2);
    // A third separator is refused, so \\server\share passes and \\\server does not.
    const bool share = text.size() >= 3 && separator(0) && separator(1) && !separator(2);
    return drive || share;
#else
    return path.is_absolute();
#endif
}

} // namespace

std::vector<DriverPlace> driverPlaces(const SearchInputs& inputs) {
    // This early return leaves out every other place. The file keeps whatever name it has, as
    // DRIVER_FILE_NAME is not appended to it.
    if (inputs.namedFile)
        return {{DriverOrigin::NamedByVariable, *inputs.namedFile}};
    std::vector<DriverPlace> places;
    if (!inputs.builtIn.empty())
        places.push_back({DriverOrigin::BuiltIn, inputs.builtIn});
#ifdef _WIN32
    // Never the current directory: a bare name given to the loader would
    // take a copy there (Wine does not honour SetDllDirectory("")), so every
    // place is searched here and the library loaded by its full path. A
    // directory the host could not tell (empty) would be the current one.
    const auto addIn = [&places](DriverOrigin origin, const std::filesystem::path& directory) {
        // PATH's entries have already passed this test in absoluteDirectories; for the three
        // directories the host reports it is the only one.
        if (isFullPath(directory))
            places.push_back({origin, directory / DRIVER_FILE_NAME});
    };
    addIn(DriverOrigin::BesideProgram, inputs.programDirectory);
    addIn(DriverOrigin::SystemDirectory, inputs.systemDirectory);
    addIn(DriverOrigin::WindowsDirectory, inputs.windowsDirectory);
    for (const auto& directory : absoluteDirectories(inputs.pathVariable))
        addIn(DriverOrigin::PathDirectory, directory);
#else
    // The name must stay bare: with a slash in it, the dynamic loader would open that path instead
    // of searching.
    places.push_back({DriverOrigin::SystemSearch, DRIVER_FILE_NAME});
#endif
    return places;
}

std::vector<std::filesystem::path>
absoluteDirectories(const std::filesystem::path::string_type& pathVariable) {
#ifdef _WIN32
    constexpr auto SEPARATOR = L';';
    constexpr auto QUOTE = L'"';
#else
    constexpr auto SEPARATOR = ':';
    constexpr auto QUOTE = '"';
#endif
    std::vector<std::filesystem::path> directories;
    std::size_t start = 0;
    // Each round takes one entry and sets `start` past its separator. For C:\a;D:\b (9 characters)
    // `end` is 4 and then 9, and `start` goes 0, 5, 10, which ends the loop. When `start` equals
    // the size, substr still gives a valid empty entry.
    while (start <= pathVariable.size()) {
        auto end = pathVariable.find(SEPARATOR, start);
        if (end == pathVariable.npos)
            end = pathVariable.size();
        auto entry = pathVariable.substr(start, end - start);
        start = end + 1;
        // A quoted entry is the directory between the quotes.
        if (entry.size() >= 2 && entry.front() == QUOTE && entry.back() == QUOTE)
            entry = entry.substr(1, entry.size() - 2);
        const std::filesystem::path directory(entry);
        // Tested after the quotes are off, since a leading quote would fail it. Entries keep
        // PATH's order, and duplicates stay.
        if (isFullPath(directory))
            directories.push_back(directory);
    }
    return directories;
}

std::optional<std::filesystem::path> simulatedBoardBeside(const std::filesystem::path& programDirectory) {
    // The build tree and the zips keep it in simulated-board/ beside bin/;
    // the Linux package in its private library directory.
    const std::filesystem::path candidates[] = {
        std::filesystem::path("..") / "simulated-board" / DRIVER_FILE_NAME,
#ifdef DSK_PRIVATE_LIBDIR
        std::filesystem::path("..") / DSK_PRIVATE_LIBDIR / DRIVER_FILE_NAME,
#endif
    };
    for (const auto& candidate : candidates) {
        // From /opt/host/bin the first candidate becomes
        // /opt/host/simulated-board/libevmdsk54x.so. The ".." is folded in the text alone, without
        // following links.
        auto file = (programDirectory / candidate).lexically_normal();
        if (const PathLook look = lookAt(file); look.error == 0 && look.kind == FileKind::Regular)
            return file;
    }
    return std::nullopt;
}

std::string describePlace(const DriverPlace& place) {
    std::string file = displayPath(place.file);
    // With no default label, a compiler can warn about an origin that is added to the enum but not
    // worded here. The return after the switch serves a value that matches no case.
    switch (place.origin) {
    case DriverOrigin::NamedByVariable:
        return file + ", named by " + DRIVER_VARIABLE;
    case DriverOrigin::BuiltIn:
        return file + ", the path built into this hostload";
    case DriverOrigin::BesideProgram:
        return file + ", beside hostload.exe";
    case DriverOrigin::SystemDirectory:
        return file + ", in the system directory";
    case DriverOrigin::WindowsDirectory:
        return file + ", in the Windows directory";
    case DriverOrigin::PathDirectory:
        return file + ", in a directory of PATH";
    case DriverOrigin::SystemSearch:
        return file + ", by the system's search (LD_LIBRARY_PATH, the loader's cache, the system's "
                      "library directories)";
    }
    return file;
}

std::string searchOrderHelp(const SearchInputs& inputs) {
    std::string text = "The board's driver library is loaded when the board is opened, from the first\n"
                       "of these places that holds it:\n"
                       "  - the file named by HOSTLOAD_DRIVER, under any name, when the variable is set\n"
                       "    and not empty: then that file alone (a relative path is taken from the\n"
                       "    current directory);\n";
    if (!inputs.builtIn.empty())
        text += "  - " + displayPath(inputs.builtIn) + ", the path built into this hostload;\n";
#ifdef _WIN32
    text += "  - evmdsk54x.dll beside hostload.exe;\n"
            "  - evmdsk54x.dll in the system directory, then in the Windows directory;\n"
            "  - evmdsk54x.dll in each directory of PATH that is given by an absolute path\n"
            "    (empty, \".\" and relative entries are skipped).\n"
            "The current directory is never searched. The DLL is loaded with its own\n"
            "directory as the current one, so that none of the libraries it needs in turn\n"
            "comes from where you stand. A 32-bit DLL needs the 32-bit hostload.exe, a\n"
            "64-bit DLL the 64-bit one.\n";
#else
    text += "  - libevmdsk54x.so by the system's search: LD_LIBRARY_PATH, the loader's cache,\n"
            "    the system's library directories.\n"
            "The current directory is never searched. The driver is loaded from the root\n"
            "directory, so that an empty or relative entry of LD_LIBRARY_PATH leads neither\n"
            "to it nor to a library it needs in turn.\n";
#endif
    return text + "hostload --version shows the library that a run would load.\n";
}

std::string displayPath(const std::filesystem::path& path) {
    // In C++20 u8string() holds char8_t, which does not convert to std::string, so the bytes are
    // copied over. The named copy lets both iterators come from the same string.
    const auto text = path.u8string();
    return shownPath(std::string(text.begin(), text.end()));
}

} // namespace hostload
