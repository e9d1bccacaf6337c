/*
 * Turns the results of a driver search into the text a user reads, working from the inputs and
 * findings it is handed. The two reports on a binding both try the last finding first, as a
 * library that was found but will not do, and fall back to a list of the places looked at when
 * there was no such library. The helpers append whole lines to one stream, so the order of their
 * calls is the order of the message. Paths pass through a single conversion, which keeps them
 * printable.
 */
#include "driver/driver_messages.h"

#include "driver/host_words.h"
#include "host/shown_path.h"

#include <sstream>

namespace hostload {
namespace {

// The size of a pointer in this build, so 4 bytes give 32 and 8 bytes give 64; it is compared with
// the word size read from a library that failed to load.
constexpr unsigned HOST_WORD_BITS = sizeof(void*) * 8;

// "FILE, named by HOSTLOAD_DRIVER", "FILE, beside hostload.exe", ...
std::string describePlace(const DriverPlace& place) {
    std::string file = displayPath(place.file);
    // There is no default case, so a compiler that warns of unhandled enumerators can point at a
    // new origin without a wording. The return after the switch serves only a value outside the
    // enumeration.
    switch (place.origin) {
    case DriverOrigin::NamedByVariable:
        return file + ", named by " + DRIVER_VARIABLE;
    case DriverOrigin::BuiltIn:
        return file + ", the path built into this hostload";
    case DriverOrigin::BesideProgram:
        return file + ", beside hostload.exe";
    case DriverOrigin::SystemDirectory:
        return file + ", in the system directory";
    case DriverOrigin::Wow64Directory:
        return file + ", in the system directory of a 32-bit program (SysWOW64, where its System32 leads)";
    case DriverOrigin::WindowsDirectory:
        return file + ", in the Windows directory";
    case DriverOrigin::PathDirectory:
        return file + ", in a directory of PATH";
    // The file is the bare name when the search failed and the file it found when it succeeded;
    // the wording fits both.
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
    // Reached for NotARegularFile: places are listed only when none held a library, so the
    // outcomes of a held library do not come here.
    return "not a regular file";
}

// The copies under a versioned name that the system's search passed over.
const std::vector<std::filesystem::path>& versionedCopiesIn(const std::vector<PlaceFinding>& findings) {
    // Static, because a reference to it is returned. The other return refers into `findings`, so a
    // caller may use the result only while those live.
    static const std::vector<std::filesystem::path> none;
    for (const PlaceFinding& finding : findings)
        if (const auto* missing = std::get_if<NoFile>(&finding.outcome);
            missing && !missing->versionedCopies.empty())
            return missing->versionedCopies;
    return none;
}

void listPlaces(std::ostream& out, const SearchInputs& inputs, const std::vector<PlaceFinding>& findings) {
    // With the variable set, its file is the only place searched, so the lines about an unset
    // variable, a hidden copy and skipped places are left out.
    if (!inputs.namedFile)
        out << "  " << DRIVER_VARIABLE << ": not set\n";
    for (const PlaceFinding& finding : findings)
        out << "  " << describePlace(finding.place) << ": " << whyNone(finding) << "\n";
    for (const auto& copy : versionedCopiesIn(findings))
        out << "  " << displayPath(copy) << ": a copy under a versioned name, which the system's search does "
            << "not take for " << DRIVER_FILE_NAME << "\n";
    // This copy comes from the inputs, not the findings, because it was never one of the places
    // searched.
    if (!inputs.namedFile && !inputs.hiddenSystemCopy.empty())
        out << "  " << displayPath(inputs.hiddenSystemCopy)
            << ": there, in the 64-bit System32, which a 32-bit program does not see: put a 32-bit DLL in "
            << displayPath(inputs.systemDirectory) << " (a 64-bit one needs the 64-bit hostload.exe)\n";
    // No line end is added here, and further lines follow, so the host's text has to end its own.
    if (!inputs.namedFile)
        out << HOST_WORDS.skipped;
}

// How to mend a search that found nothing: a copy it passed over, or the places.
void tellHowToInstall(std::ostream& out, const std::vector<PlaceFinding>& findings) {
    const auto& copies = versionedCopiesIn(findings);
    if (copies.empty()) {
        out << "Install the board's driver library in one of these places, or name its file in "
            << DRIVER_VARIABLE << ".\n";
        return;
    }
    // The first copy is the lowest in name order from the earliest directory that has one. For
    // /usr/lib/libevmdsk54x.so.1 the command is "ln -s libevmdsk54x.so.1
    // /usr/lib/libevmdsk54x.so": the target is a bare file name because a relative link is
    // resolved from the link's own directory.
    const std::filesystem::path& copy = copies.front();
    out << "To use it, name it in " << DRIVER_VARIABLE << " (" << HOST_WORDS.setVariable << displayPath(copy)
        << "), or make the unversioned link to it: ln -s " << displayPath(copy.filename()) << " "
        << displayPath(copy.parent_path() / DRIVER_FILE_NAME) << "\n";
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
        tellHowToInstall(out, findings);
    tellWhereTheSimulatedBoardIs(out, inputs);
}

// Why a library will not do, after "the driver library PLACE, " in a load's
// refusal, after "usable: no, it " in --version's.
void cannotLoad(std::ostream& out, const WillNotLoad& failure) {
    out << "cannot be loaded: " << failure.reason << "\n";
    // Zero means the word size is unknown, and an equal size means the cause lies elsewhere; in
    // both cases the reason stands alone. A 32-bit library under a 64-bit hostload gets the extra
    // line.
    if (failure.wordBits != 0 && failure.wordBits != HOST_WORD_BITS)
        out << "It is a " << failure.wordBits << "-bit " << HOST_WORDS.library << " and this "
            << HOST_WORDS.program << " is " << HOST_WORD_BITS
            << "-bit: " << otherWordSizeAdvice(failure.wordBits, HOST_WORD_BITS) << "\n";
}

void lacking(std::ostream& out, const LacksFunctions& lacks) {
    out << "lacks functions that hostload calls:\n";
    // Each list comes from exportNames, which puts the plain name first and never returns an empty
    // list, so front() is valid. With the stdcall forms a line reads "evmdsk54x_open (looked up as
    // evmdsk54x_open, _evmdsk54x_open@16, evmdsk54x_open@16)".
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

// Why the library at the last place will not do, after `head`; false when
// no place held one.
bool willNotDo(std::ostream& out, const std::vector<PlaceFinding>& findings, const std::string& head) {
    // The search stops at the first place that holds a library, so only the last finding can say
    // that one will not do. Nothing is written before a match, not even `head`, so after false the
    // caller can start its own message on the same stream.
    const PlaceFinding* last = findings.empty() ? nullptr : &findings.back();
    if (const auto* failure = last ? std::get_if<WillNotLoad>(&last->outcome) : nullptr) {
        out << head;
        cannotLoad(out, *failure);
        return true;
    }
    if (const auto* lacks = last ? std::get_if<LacksFunctions>(&last->outcome) : nullptr) {
        out << head;
        lacking(out, *lacks);
        return true;
    }
    return false;
}

} // namespace

std::string bindingFailure(const SearchInputs& inputs, const std::vector<PlaceFinding>& findings) {
    std::ostringstream out;
    // The heading is built before willNotDo runs and can check for an empty list, so back() needs
    // its own guard here.
    if (!willNotDo(out, findings,
                   findings.empty() ? std::string()
                                    : "the driver " + std::string(HOST_WORDS.library) + " " +
                                          describePlace(findings.back().place) + ", "))
        notFound(out, inputs, findings);
    return out.str();
}

std::string driverChoice(const SearchInputs& inputs, const DriverBinding& binding) {
    std::ostringstream out;
    if (const auto* bound = std::get_if<BoundLibrary>(&binding)) {
        out << "driver library: " << describePlace(bound->place)
            << (bound->simulatedBoard ? " (" + *bound->simulatedBoard + ")" : std::string()) << "\n"
            << "usable: yes, it loads and has the nine functions that hostload calls (none was called)\n";
        return out.str();
    }
    // The variant has two alternatives and the bound one has returned above, so this get cannot
    // throw.
    const auto& findings = std::get<std::vector<PlaceFinding>>(binding);
    if (!findings.empty() &&
        willNotDo(out, findings,
                  "driver library: " + describePlace(findings.back().place) + "\nusable: no, it "))
        return out.str();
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
    // An empty path is left out here just as driverPlaces leaves it out of the search, so the help
    // matches what a run does.
    if (!inputs.builtIn.empty())
        text += "  - " + displayPath(inputs.builtIn) + ", the path built into this hostload;\n";
    return text + HOST_WORDS.hostPlaces +
           "hostload --version shows the library that a run would load, and whether it can\n"
           "be used.\n";
}

std::string displayPath(const std::filesystem::path& path) {
    // In C++20 u8string() yields char8_t elements, which do not convert to std::string, so they
    // are copied one by one. On Windows, string() would go through the code page and could lose
    // characters.
    const auto text = path.u8string();
    return shownPath(std::string(text.begin(), text.end()));
}

} // namespace hostload
