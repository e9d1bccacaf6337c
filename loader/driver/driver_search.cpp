#include "driver/driver_search.h"

#include "driver/library_word_size.h"
#include "host/file_calls.h"

namespace hostload {
namespace {

// Why a place holds no library file, in the host's own words when it
// cannot be looked at; nothing when it holds one. Only a regular file is
// taken: a FIFO would hang the load, a directory is no library.
std::optional<PlaceOutcome> missingFile(const std::filesystem::path& file) {
    const PathLook look = lookAt(file);
    if (look.error != 0)
        return NoFile{errorText(look.error)};
    if (look.kind != FileKind::Regular)
        return NotARegularFile{};
    return std::nullopt;
}

HoldsLibrary holdsLibrary(const SearchInputs& inputs, const std::filesystem::path& file) {
    return {inputs.simulatedBoard && sameFile(*inputs.simulatedBoard, file)};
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
                const std::filesystem::path file = library->file();
                done.findings.push_back({{place.origin, file}, holdsLibrary(inputs, file)});
                done.library.emplace(std::move(*library));
                done.found = true;
                return done;
            }
            done.findings.push_back({place, NoFile{std::get<std::string>(loaded)}});
            continue;
        }
        if (auto missing = missingFile(place.file)) {
            done.findings.push_back({place, std::move(*missing)});
            continue;
        }
        done.findings.push_back({place, holdsLibrary(inputs, place.file)});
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

std::vector<PlaceFinding> findDriver(const SearchInputs& inputs) { return search(inputs).findings; }

std::vector<std::string> exportNames(const DriverFunctionName& function, bool stdcallForms) {
    const std::string name(function.name);
    if (!stdcallForms)
        return {name};
    const std::string decorated = name + "@" + std::to_string(function.argumentBytes);
    return {name, std::string("_").append(decorated), decorated};
}

std::variant<BoundLibrary, std::vector<PlaceFinding>> bindDriver(const SearchInputs& inputs) {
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

    BoundLibrary bound{std::move(*found.library), {}};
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
    return bound;
}

} // namespace hostload
