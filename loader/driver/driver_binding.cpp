#include "driver/driver_binding.h"

#include "driver/driver_exit_guard.h"
#include "host/file_calls.h"
#include "host/shown_path.h"

#include <algorithm>
#include <set>

namespace hostload {
namespace {

std::string describe(const DriverPlace& place) { return displayPath(place.file) + place.why; }

// Why a place holds no library file, in the host's words when it cannot be
// looked at. Only a regular file: a FIFO would hang the load.
std::optional<std::string> missingFile(const std::filesystem::path& file) {
    const PathLook look = lookAt(file);
    if (look.error != 0 || look.kind != FileKind::Regular)
        return look.error != 0 ? errorText(look.error) : "not a regular file";
    return std::nullopt;
}

// The files named DRIVER_FILE_NAME and a version (libevmdsk54x.so.1) where
// a driver's runtime package puts them, each once whatever leads to it:
// the system's search takes none of them for the bare name.
std::vector<std::filesystem::path> versionedCopies(const SearchInputs& inputs) {
    const std::string prefix = DRIVER_FILE_NAME + std::string(".");
    std::vector<std::filesystem::path> copies;
    for (const auto* directories : {&inputs.searchPathDirectories, &inputs.systemLibraryDirectories})
        for (const auto& directory : *directories) {
            std::set<std::filesystem::path> here; // in order
            std::error_code error;
            for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
                 entry.increment(error))
                if (entry->path().filename().string().starts_with(prefix) && !missingFile(entry->path()))
                    here.insert(entry->path());
            for (const auto& copy : here) // a link and its file are one; /lib and /usr/lib often too
                if (std::none_of(copies.begin(), copies.end(),
                                 [&](auto& seen) { return sameFile(seen, copy); }))
                    copies.push_back(copy);
        }
    return copies;
}

// Each way, followed as it stands, makes the next run find the copy: a link
// in a directory of LD_LIBRARY_PATH at once, one in a system directory once
// the loader's cache knows it.
std::string howToUse(const SearchInputs& inputs, const std::filesystem::path& copy) {
    const auto& direct = inputs.searchPathDirectories;
    const bool cached = std::find(direct.begin(), direct.end(), copy.parent_path()) == direct.end();
    return "To use it, name it in HOSTLOAD_DRIVER (" + std::string(HOST_WORDS.setVariable) +
           displayPath(copy) + "), or " +
           (cached ? "as root make the unversioned link to it and refresh the loader's cache: "
                   : "make the unversioned link to it: ") +
           "ln -s " + displayPath(copy.filename()) + " " +
           displayPath(copy.parent_path() / DRIVER_FILE_NAME) + (cached ? " && ldconfig\n" : "\n");
}

// `missing` has a line for each place looked at.
DriverBinding noneFound(const SearchInputs& inputs, std::string missing,
                        const std::vector<std::filesystem::path>& copies) {
    const bool named = inputs.namedFile.has_value();
    if (!named)
        missing = "  HOSTLOAD_DRIVER: not set\n" + missing + HOST_WORDS.notFoundNote;
    const std::string advice =
        named            ? "Correct HOSTLOAD_DRIVER, or unset it to search the usual places (hostload --help "
                           "lists them).\n"
        : copies.empty() ? "Install the board's driver library in one of these places, or name its file in "
                           "HOSTLOAD_DRIVER.\n"
                         : howToUse(inputs, copies.front());
    const std::string simulated =
        inputs.simulatedBoard
            ? "For a run without a board, name the simulated board: " + std::string(HOST_WORDS.setVariable) +
                  displayPath(*inputs.simulatedBoard) + "\n"
            : "";
    const std::string looked = "hostload looked for it here";
    return {{nullptr, nullptr},
            {},
            "no driver library for the board was found; " + looked + (named ? ":\n" : ", in this order:\n") +
                missing + advice + simulated,
            "driver library: none found; " + looked + ", in this order:\n" + missing + simulated};
}

// `why` follows "the driver library PLACE, " in a load's refusal and
// "usable: no, it " in --version's.
DriverBinding refused(const std::string& place, const std::string& why) {
    return {{nullptr, nullptr},
            {},
            "the driver " + std::string(HOST_WORDS.library) + " " + place + ", " + why,
            "driver library: " + place + "\nusable: no, it " + why};
}

// Bound when it has all nine functions.
DriverBinding resolved(HostLibrary library, const std::string& place) {
    DriverBinding bound;
    std::string lacking;
    for (std::size_t i = 0; i < DRIVER_FUNCTION_COUNT; ++i) {
        std::string tried;
        for (const auto& name : exportNames(DRIVER_FUNCTIONS[i])) {
            tried += (tried.empty() ? "" : ", ") + name;
            if ((bound.functions[i] = librarySymbol(library, name.c_str())))
                break;
        }
        if (!bound.functions[i])
            lacking += "  " + std::string(DRIVER_FUNCTIONS[i].name) + " (looked up as " + tried + ")\n";
    }
    if (!lacking.empty())
        return refused(place,
                       "lacks functions that hostload calls:\n" + lacking +
                           "It is not the board's driver, or not a version of it that hostload can use: "
                           "name the board's driver " +
                           HOST_WORDS.library + " in HOSTLOAD_DRIVER.\n");
    // The line by which the simulated board says what it is, wherever it
    // lies (never required), up to a line end or a length no such line reaches.
    const auto* line = static_cast<const char*>(librarySymbol(library, "evmdsk54x_simulated_board"));
    std::size_t length = 0;
    while (line && length < 200 && line[length] != '\0' && line[length] != '\n')
        ++length;
    bound.choice =
        "driver library: " + place + (line ? " (" + shownPath(std::string_view(line, length)) + ")" : "") +
        "\nusable: yes, it loads and has the nine functions that hostload calls (none was called)\n";
    bound.library = std::move(library.handle);
    return bound;
}

} // namespace

std::vector<DriverPlace> driverPlaces(const SearchInputs& inputs) {
    if (inputs.namedFile)
        return {{*inputs.namedFile, ", named by HOSTLOAD_DRIVER"}};
    std::vector<DriverPlace> places;
    if (!inputs.builtIn.empty())
        places.push_back({inputs.builtIn, ", the path built into this hostload"});
    addHostPlaces(inputs, places);
    return places;
}

std::vector<std::filesystem::path> absoluteDirectories(const std::filesystem::path::string_type& list) {
    constexpr auto SEPARATOR = std::filesystem::path::preferred_separator == '/' ? ':' : ';';
    std::vector<std::filesystem::path> directories;
    for (std::size_t start = 0, end = 0; start <= list.size(); start = end + 1) {
        end = std::min(list.find(SEPARATOR, start), list.size());
        auto entry = list.substr(start, end - start);
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') // Windows: the one in quotes
            entry = entry.substr(1, entry.size() - 2);
        if (isFullPath(entry))
            directories.emplace_back(entry);
    }
    return directories;
}

bool isFullPath(const std::filesystem::path& path) {
    const auto& text = path.native();
    const auto separator = [&text](std::size_t i) {
        return i < text.size() && (text[i] == '/' || text[i] == std::filesystem::path::preferred_separator);
    };
    return path.is_absolute() || (separator(0) && separator(1) && text.size() > 2 && !separator(2));
}

std::vector<std::string> exportNames(const DriverFunctionName& function) {
    const std::string name(function.name);
    const std::string decorated = name + "@" + std::to_string(function.argumentBytes);
    return HOST_HAS_STDCALL ? std::vector<std::string>{name, "_" + decorated, decorated}
                            : std::vector<std::string>{name};
}

DriverBinding bindDriver(const SearchInputs& inputs) {
    std::string missing;
    std::vector<std::filesystem::path> copies;
    for (const DriverPlace& place : driverPlaces(inputs)) {
        if (const auto why = place.bySearch ? std::nullopt : missingFile(place.file)) {
            missing += "  " + describe(place) + ": " + *why + "\n";
            continue;
        }
        markDriverStep(DriverStep::Loading); // its initialisers run, and threads of its own may start
        auto loaded = loadLibrary(place);
        markDriverStep(DriverStep::Loaded);
        if (auto* library = std::get_if<HostLibrary>(&loaded))
            return resolved(std::move(*library),
                            describe({place.bySearch ? library->file : place.file, place.why}));
        const LoadRefusal& refusal = std::get<LoadRefusal>(loaded);
        if (!place.bySearch)
            return refused(describe(place), "cannot be loaded: " + refusal.reason + "\n" +
                                                (refusal.otherWordSize ? HOST_WORDS.otherWordSize : ""));
        missing += "  " + describe(place) + ": not found (" + refusal.reason + ")\n";
        copies = versionedCopies(inputs);
        for (const auto& copy : copies)
            missing += "  " + displayPath(copy) +
                       ": a copy under a versioned name, which the system's search does not take for " +
                       DRIVER_FILE_NAME + "\n";
    }
    return noneFound(inputs, std::move(missing), copies);
}

std::optional<std::filesystem::path> simulatedBoardBeside(const std::filesystem::path& programDirectory) {
    // The build tree's and the zips' simulated-board/, the Linux package's private directory.
    for (const std::filesystem::path beside : {"../simulated-board", "../" DSK_PRIVATE_LIBDIR})
        if (auto file = (programDirectory / beside / DRIVER_FILE_NAME).lexically_normal(); !missingFile(file))
            return file;
    return std::nullopt;
}

std::string searchOrderHelp(SearchInputs inputs) {
    std::string text = "The driver library is loaded, when the board is opened, from the file named by\n"
                       "HOSTLOAD_DRIVER alone when it is set and not empty (a relative path is taken\n"
                       "from the current directory), else from the first of these places that holds it:\n";
    inputs.namedFile.reset();
    for (const DriverPlace& place : driverPlaces(inputs))
        text += "  - " + describe(place) + "\n";
    return text + "The current directory is never searched, for the driver or for a library it needs.\n"
                  "hostload --version shows the library a run would load, and whether it can be used.\n";
}

} // namespace hostload
