#include "driver/driver_messages.h"

#include "driver/host_words.h"
#include "host/shown_path.h"

#include <sstream>

namespace hostload {
namespace {

constexpr unsigned HOST_WORD_BITS = sizeof(void*) * 8;

// "FILE, named by HOSTLOAD_DRIVER", "FILE, beside hostload.exe", ...
std::string describePlace(const DriverPlace& place) {
    std::string file = displayPath(place.file);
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

// Why a place held no library, after its description.
std::string whyNone(const PlaceFinding& finding) {
    if (const auto* none = std::get_if<NoFile>(&finding.outcome))
        return finding.place.origin == DriverOrigin::SystemSearch ? "not found (" + none->reason + ")"
                                                                  : none->reason;
    return "not a regular file";
}

void listPlaces(std::ostream& out, const SearchInputs& inputs, const std::vector<PlaceFinding>& findings) {
    if (!inputs.namedFile)
        out << "  " << DRIVER_VARIABLE << ": not set\n";
    for (const PlaceFinding& finding : findings)
        out << "  " << describePlace(finding.place) << ": " << whyNone(finding) << "\n";
    if (!inputs.namedFile)
        out << HOST_WORDS.skipped;
}

void tellWhereTheSimulatedBoardIs(std::ostream& out, const SearchInputs& inputs) {
    if (inputs.simulatedBoard)
        out << "For a run without a board, name the simulated board: " << HOST_WORDS.setVariable
            << displayPath(*inputs.simulatedBoard) << "\n";
    else
        out << "No simulated board is installed with this " << HOST_WORDS.program << ".\n";
}

void notFound(std::ostream& out, const SearchInputs& inputs, const std::vector<PlaceFinding>& findings) {
    out << "no driver library for the board was found; hostload looked for it here"
        << (inputs.namedFile ? ":\n" : ", in this order:\n");
    listPlaces(out, inputs, findings);
    if (inputs.namedFile)
        out << "Correct " << DRIVER_VARIABLE
            << ", or unset it to search the usual places (hostload --help lists them).\n";
    else
        out << "Install the board's driver library in one of these places, or name its file in "
            << DRIVER_VARIABLE << ".\n";
    tellWhereTheSimulatedBoardIs(out, inputs);
}

void cannotLoad(std::ostream& out, const DriverPlace& place, const WillNotLoad& failure) {
    out << "the driver " << HOST_WORDS.library << " " << describePlace(place)
        << ", cannot be loaded: " << failure.reason << "\n";
    if (failure.wordBits != 0 && failure.wordBits != HOST_WORD_BITS)
        out << "It is a " << failure.wordBits << "-bit " << HOST_WORDS.library << " and this "
            << HOST_WORDS.program << " is " << HOST_WORD_BITS
            << "-bit: " << otherWordSizeAdvice(failure.wordBits, HOST_WORD_BITS) << "\n";
}

void lacking(std::ostream& out, const DriverPlace& place, const LacksFunctions& lacks) {
    out << "the driver " << HOST_WORDS.library << " " << describePlace(place)
        << ", lacks functions that hostload calls:\n";
    for (const auto& names : lacks.namesTried) {
        out << "  " << names.front() << " (looked up as ";
        for (std::size_t i = 0; i < names.size(); ++i)
            out << (i ? ", " : "") << names[i];
        out << ")\n";
    }
    out << "It is not the board's driver, or not a version of it that hostload can use: name the board's "
           "driver "
        << HOST_WORDS.library << " in " << DRIVER_VARIABLE << ".\n";
}

} // namespace

std::string bindingFailure(const SearchInputs& inputs, const std::vector<PlaceFinding>& findings) {
    std::ostringstream out;
    const PlaceFinding* last = findings.empty() ? nullptr : &findings.back();
    if (const auto* failure = last ? std::get_if<WillNotLoad>(&last->outcome) : nullptr)
        cannotLoad(out, last->place, *failure);
    else if (const auto* lacks = last ? std::get_if<LacksFunctions>(&last->outcome) : nullptr)
        lacking(out, last->place, *lacks);
    else
        notFound(out, inputs, findings);
    return out.str();
}

std::string driverChoice(const SearchInputs& inputs, const std::vector<PlaceFinding>& findings) {
    std::ostringstream out;
    if (!findings.empty())
        if (const auto* found = std::get_if<HoldsLibrary>(&findings.back().outcome)) {
            out << "driver library: " << describePlace(findings.back().place)
                << (found->simulatedBoard ? " (the simulated board: no hardware is touched)" : "") << "\n";
            return out.str();
        }
    out << "driver library: none found; hostload looked for it here, in this order:\n";
    listPlaces(out, inputs, findings);
    tellWhereTheSimulatedBoardIs(out, inputs);
    return out.str();
}

std::string searchOrderHelp(const SearchInputs& inputs) {
    std::string text = "The board's driver library is loaded when the board is opened, from the first\n"
                       "of these places that holds it:\n"
                       "  - the file named by HOSTLOAD_DRIVER, under any name, when the variable is set\n"
                       "    and not empty: then that file alone (a relative path is taken from the\n"
                       "    current directory);\n";
    if (!inputs.builtIn.empty())
        text += "  - " + displayPath(inputs.builtIn) + ", the path built into this hostload;\n";
    return text + HOST_WORDS.hostPlaces + "hostload --version shows the library that a run would load.\n";
}

std::string displayPath(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return shownPath(std::string(text.begin(), text.end()));
}

} // namespace hostload
