#include "driver/driver_search.h"

#include "driver/library_word_size.h"
#include "host/file_calls.h"
#include "host/shown_path.h"

#include <algorithm>
#include <system_error>

namespace hostload {
namespace {

// Why a place holds no library file, in the host's own words when it
// cannot be looked at; nothing when it holds one. Only a regular file is
// taken: a FIFO would hang the load, a directory is no library.
std::optional<PlaceOutcome> missingFile(const std::filesystem::path& file) {
    const PathLook look = lookAt(file);
    if (look.error != 0)
        return NoFile{errorText(look.error), {}};
    if (look.kind != FileKind::Regular)
        return NotARegularFile{};
    return std::nullopt;
}

// The simulated board's line about itself, read up to its end, a line end
// or a length no such line reaches.
std::optional<std::string> simulatedBoardLine(const HostLibrary& library) {
    const auto* line = static_cast<const char*>(library.symbol(SIMULATED_BOARD_SYMBOL));
    if (!line)
        return std::nullopt;
    constexpr std::size_t MOST = 200;
    std::size_t length = 0;
    while (length < MOST && line[length] != '\0' && line[length] != '\n')
        ++length;
    return shownPath(std::string_view(line, length));
}

// The places looked at up to the first that holds a library file, and,
// when the system's search found it, the library that search loaded.
struct Search {
    std::vector<PlaceFinding> findings;
    std::optional<HostLibrary> library;
    bool found = false;
};

Search search(const SearchInputs& inputs) {
    Search done;
    for (const DriverPlace& place : driverPlaces(inputs)) {
        if (place.origin == DriverOrigin::SystemSearch) {
            auto loaded = HostLibrary::loadBySearch(place.file.string());
            if (auto* library = std::get_if<HostLibrary>(&loaded)) {
                done.findings.push_back({{place.origin, library->file()}, HoldsLibrary{}});
                done.library.emplace(std::move(*library));
                done.found = true;
                return done;
            }
            done.findings.push_back(
                {place, NoFile{std::get<std::string>(loaded),
                               versionedCopies(inputs.usualDirectories, place.file.string())}});
            continue;
        }
        if (auto missing = missingFile(place.file)) {
            done.findings.push_back({place, std::move(*missing)});
            continue;
        }
        done.findings.push_back({place, HoldsLibrary{}});
        done.found = true;
        return done;
    }
    return done;
}

} // namespace

std::vector<DriverPlace> driverPlaces(const SearchInputs& inputs) {
    if (inputs.namedFile)
        return {{DriverOrigin::NamedByVariable, *inputs.namedFile}};
    std::vector<DriverPlace> places;
    if (!inputs.builtIn.empty())
        places.push_back({DriverOrigin::BuiltIn, inputs.builtIn});
    addHostPlaces(inputs, places);
    return places;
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
        auto file = (programDirectory / candidate).lexically_normal();
        if (!missingFile(file))
            return file;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> versionedCopies(const std::vector<std::filesystem::path>& directories,
                                                   const std::string& name) {
    std::vector<std::filesystem::path> copies;
    const std::string prefix = name + ".";
    for (const auto& directory : directories) {
        std::vector<std::filesystem::path> here;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string file = entry->path().filename().string();
            if (file.size() > prefix.size() && file.starts_with(prefix) && !missingFile(entry->path()))
                here.push_back(entry->path());
        }
        std::sort(here.begin(), here.end());
        // /lib and /usr/lib are often one directory.
        for (auto& copy : here)
            if (std::none_of(copies.begin(), copies.end(),
                             [&copy](const std::filesystem::path& known) { return sameFile(known, copy); }))
                copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<std::string> exportNames(const DriverFunctionName& function, bool stdcallForms) {
    const std::string name(function.name);
    if (!stdcallForms)
        return {name};
    const std::string decorated = name + "@" + std::to_string(function.argumentBytes);
    return {name, std::string("_").append(decorated), decorated};
}

DriverBinding bindDriver(const SearchInputs& inputs) {
    Search found = search(inputs);
    if (!found.found)
        return std::move(found.findings);
    PlaceFinding& last = found.findings.back();
    if (!found.library) {
        auto loaded = HostLibrary::load(last.place.file);
        if (auto* reason = std::get_if<std::string>(&loaded)) {
            last.outcome = WillNotLoad{std::move(*reason), libraryWordBits(last.place.file)};
            return std::move(found.findings);
        }
        found.library.emplace(std::move(std::get<HostLibrary>(loaded)));
    }

    BoundLibrary bound{std::move(*found.library), {}, last.place, std::nullopt};
    LacksFunctions lacking;
    for (std::size_t i = 0; i < DRIVER_FUNCTION_COUNT; ++i) {
        auto names = exportNames(DRIVER_FUNCTIONS[i]);
        for (const auto& name : names)
            if ((bound.functions[i] = bound.library.symbol(name)))
                break;
        if (!bound.functions[i])
            lacking.namesTried.push_back(std::move(names));
    }
    if (!lacking.namesTried.empty()) {
        last.outcome = std::move(lacking);
        return std::move(found.findings);
    }
    bound.simulatedBoard = simulatedBoardLine(bound.library);
    return bound;
}

} // namespace hostload
