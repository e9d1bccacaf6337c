/*
 * Turns the search inputs into a driver library with its functions resolved, or into the text that
 * tells the user why there is none. The places are tried in order and the first that holds a
 * library ends the search: if that one will not load or lacks a function, no later place is tried.
 * bindDriver does the whole of this, while driverChoice runs the same search only to report where
 * it ended. Both use the same helpers for listing places, so the two reports agree.
 */
#include "driver_binding.h"

#include "file_calls.h"
#include "library_word_size.h"

#include <optional>
#include <sstream>
#include <system_error>

namespace hostload {
namespace {

#ifdef _WIN32
constexpr const char* PROGRAM = "hostload.exe";
constexpr const char* LIBRARY_KIND = "DLL";
constexpr const char* SET_VARIABLE = "set HOSTLOAD_DRIVER=";
#else
constexpr const char* PROGRAM = "hostload";
constexpr const char* LIBRARY_KIND = "library";
constexpr const char* SET_VARIABLE = "HOSTLOAD_DRIVER=";
#endif
constexpr unsigned HOST_WORD_BITS = sizeof(void*) * 8;

// Where the search stopped: the place that holds a library file, and, when
// the system's search found it, the library that search loaded.
struct Located {
    DriverPlace place;
    // Empty when the place was only looked at as a file; bindDriver then loads it itself.
    std::optional<HostLibrary> library;
};
// Nothing found; why the system's search found nothing, when there is one.
struct NotLocated {
    // Stays empty when no system search was made, as on Windows.
    std::string searchReason;
};

// Why a place holds no library file, in the host's own words when it
// cannot be looked at; empty when it holds one. Only a regular file is
// taken: a FIFO would hang the load, a directory is no library.
std::string missingFileReason(const std::filesystem::path& file) {
    const PathLook look = lookAt(file);
    if (look.error != 0)
        return errorText(look.error);
    return look.kind == FileKind::Regular ? std::string() : "not a regular file";
}

std::variant<Located, NotLocated> locate(const std::vector<DriverPlace>& places) {
    NotLocated none;
    for (const DriverPlace& place : places) {
        if (place.origin == DriverOrigin::SystemSearch) {
#ifndef _WIN32
            // Here the search is itself a load, so the library found is kept in the result and
            // need not be loaded a second time.
            auto loaded = HostLibrary::loadBySearch(place.file.string());
            if (auto* library = std::get_if<HostLibrary>(&loaded)) {
                // The place is given the file the loader really took, so that messages can name
                // it. This has to come before the move below, which leaves the library without its
                // handle.
                DriverPlace found{place.origin, library->file()};
                return Located{found, std::move(*library)};
            }
            none.searchReason = std::get<std::string>(loaded);
#endif
            continue;
        }
        // Being a regular file is enough to stop here; whether it is a library that this host can
        // load shows only in bindDriver.
        if (missingFileReason(place.file).empty())
            return Located{place, std::nullopt};
    }
    return none;
}

// Meant for a search that found nothing: each place is looked at again for its reason, and the
// system's search, which is not repeated, gives the reason kept in `none`.
void listPlaces(std::ostream& out, const SearchInputs& inputs, const std::vector<DriverPlace>& places,
                const NotLocated& none) {
    if (!inputs.namedFile)
        out << "  " << DRIVER_VARIABLE << ": not set\n";
    for (const DriverPlace& place : places) {
        out << "  " << describePlace(place) << ": ";
        if (place.origin == DriverOrigin::SystemSearch)
            out << "not found (" << none.searchReason << ")\n";
        else
            out << missingFileReason(place.file) << "\n";
    }
#ifdef _WIN32
    if (!inputs.namedFile)
        out << "  (PATH's empty, \".\" and relative entries are skipped: the current directory is never "
               "searched)\n";
#endif
}

void tellWhereTheSimulatedBoardIs(std::ostream& out, const SearchInputs& inputs) {
    if (inputs.simulatedBoard)
        out << "For a run without a board, name the simulated board: " << SET_VARIABLE
            << displayPath(*inputs.simulatedBoard) << "\n";
    else
        out << "No simulated board is installed with this " << PROGRAM << ".\n";
}

std::string notFound(const SearchInputs& inputs, const std::vector<DriverPlace>& places,
                     const NotLocated& none) {
    std::ostringstream out;
    out << "no driver library for the board was found; hostload looked for it here"
        << (inputs.namedFile ? ":\n" : ", in this order:\n");
    listPlaces(out, inputs, places, none);
    if (inputs.namedFile)
        out << "Correct " << DRIVER_VARIABLE
            << ", or unset it to search the usual places (hostload --help lists them).\n";
    else
        out << "Install the board's driver library in one of these places, or name its file in "
            << DRIVER_VARIABLE << ".\n";
    tellWhereTheSimulatedBoardIs(out, inputs);
    return out.str();
}

// The loader's reason comes first, and the word size is added only when it was recognised and
// differs from the host's. A 32-bit library under a 64-bit hostload gets the extra advice; a
// damaged file, whose size reads as 0, does not.
std::string cannotLoad(const DriverPlace& place, const std::string& reason) {
    std::ostringstream out;
    out << "the driver " << LIBRARY_KIND << " " << describePlace(place) << ", cannot be loaded: " << reason
        << "\n";
    const unsigned bits = libraryWordBits(place.file);
    if (bits == 0 || bits == HOST_WORD_BITS)
        return out.str();
    out << "It is a " << bits << "-bit " << LIBRARY_KIND << " and this " << PROGRAM << " is "
        << HOST_WORD_BITS << "-bit: ";
#ifdef _WIN32
    out << "use the hostload.exe of dsk-boot-tools-" DSK_VERSION "-win" << bits << ".zip with it.\n";
#else
    out << "use a " << HOST_WORD_BITS << "-bit build of the driver, or a hostload built for " << bits
        << " bits.\n";
#endif
    return out.str();
}

// Each inner list holds the names tried for one function, the plain one first. None may be empty,
// since front() is taken from it; exportNames gives at least one name.
std::string lacking(const DriverPlace& place, const std::vector<std::vector<std::string>>& missing) {
    std::ostringstream out;
    out << "the driver " << LIBRARY_KIND << " " << describePlace(place)
        << ", lacks functions that hostload calls:\n";
    for (const auto& names : missing) {
        out << "  " << names.front() << " (looked up as ";
        for (std::size_t i = 0; i < names.size(); ++i)
            out << (i ? ", " : "") << names[i];
        out << ")\n";
    }
    out << "It is not the board's driver, or not a version of it that hostload can use: name the board's "
           "driver "
        << LIBRARY_KIND << " in " << DRIVER_VARIABLE << ".\n";
    return out.str();
}

// Compares the files themselves, not their spelling, so a link or another path to the simulated
// board is recognised too. With the error code passed, a file that cannot be looked at gives false
// and no exception.
bool isTheSimulatedBoard(const SearchInputs& inputs, const std::filesystem::path& file) {
    std::error_code error;
    return inputs.simulatedBoard && std::filesystem::equivalent(*inputs.simulatedBoard, file, error);
}

} // namespace

// The plain name comes first and is the only one without the stdcall forms. With them, a function
// f taking 8 bytes of arguments is tried as f, _f@8 and f@8.
std::vector<std::string> exportNames(const DriverFunctionName& function, bool stdcallForms) {
    const std::string name(function.name);
    if (!stdcallForms)
        return {name};
    const std::string decorated = name + "@" + std::to_string(function.argumentBytes);
    return {name, std::string("_").append(decorated), decorated};
}

std::variant<BoundLibrary, std::string> bindDriver(const SearchInputs& inputs) {
    const auto places = driverPlaces(inputs);
    auto search = locate(places);
    if (const auto* none = std::get_if<NotLocated>(&search))
        return notFound(inputs, places, *none);
    auto& located = std::get<Located>(search);
    // A library from the system's search is loaded already; one that was found as a file is loaded
    // now, from exactly that path.
    if (!located.library) {
        auto loaded = HostLibrary::load(located.place.file);
        if (const auto* reason = std::get_if<std::string>(&loaded))
            return cannotLoad(located.place, *reason);
        located.library.emplace(std::move(std::get<HostLibrary>(loaded)));
    }

    // From here `bound` owns the library, and the addresses stored in it hold only while it stays
    // loaded. If a function turns out to be missing, leaving this method unloads the library
    // again.
    BoundLibrary bound{std::move(*located.library), {}};
    std::vector<std::vector<std::string>> missing; // the names tried for each
    // The addresses are stored in the order of DRIVER_FUNCTIONS, and LibraryDriver picks them by
    // the value of DriverFunction, so the two orders must match. The loop goes on after a missing
    // function so that the message can list them all.
    for (std::size_t i = 0; i < DRIVER_FUNCTION_COUNT; ++i) {
        const auto names = exportNames(DRIVER_FUNCTIONS[i]);
        // The first name that resolves is taken. When none does, the slot is left null, which the
        // test below relies on.
        for (const auto& name : names)
            if ((bound.functions[i] = bound.library.symbol(name)))
                break;
        if (!bound.functions[i])
            missing.push_back(names);
    }
    if (!missing.empty())
        return lacking(located.place, missing);
    return bound;
}

// Reports the place without resolving any function, so a file named here may still be refused by
// bindDriver. A library that the system's search loaded on the way is let go on return.
std::string driverChoice(const SearchInputs& inputs) {
    const auto places = driverPlaces(inputs);
    const auto search = locate(places);
    std::ostringstream out;
    if (const auto* located = std::get_if<Located>(&search)) {
        out << "driver library: " << describePlace(located->place)
            << (isTheSimulatedBoard(inputs, located->place.file)
                    ? " (the simulated board: no hardware is touched)"
                    : "")
            << "\n";
        return out.str();
    }
    out << "driver library: none found; hostload looked for it here, in this order:\n";
    listPlaces(out, inputs, places, std::get<NotLocated>(search));
    tellWhereTheSimulatedBoardIs(out, inputs);
    return out.str();
}

} // namespace hostload
