#include "secdump_runner.h"

#include <cstring>
#include <filesystem>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace test_support {

ProcessOptions secdumpOptions(const std::string& answer, const std::string& workingDirectory) {
    ProcessOptions options;
    options.standardInput = answer;
    options.environment["TZ"] = "UTC0"; // read alike by POSIX and Windows runtimes
    options.workingDirectory = workingDirectory;
    return options;
}

ProcessResult runSecdump(const std::vector<std::string>& arguments, const std::string& answer,
                         const std::string& workingDirectory) {
    return runProcess(SECDUMP_EXE, arguments, secdumpOptions(answer, workingDirectory));
}

DumpRun dumpImage(const TempDir& dir, const std::vector<std::uint8_t>& imageBytes, const std::string& answer,
                  bool withBootText) {
    writeFile(dir.path() / "prog.out", imageBytes);
    std::vector<std::string> arguments;
    if (withBootText)
        arguments.push_back("-out");
    arguments.push_back("prog.out");
    auto process = runSecdump(arguments, answer, dir.path().string());
    DumpRun run{process.status, process.output, std::nullopt};
    if (std::filesystem::exists(dir.path() / "prog.out.c"))
        run.bootText = fromHostText(readFile(dir.path() / "prog.out.c"));
    return run;
}

DumpRun dumpImage(const coff_image::Image& image, const std::string& answer, bool withBootText) {
    TempDir dir;
    return dumpImage(dir, coff_image::build(image), answer, withBootText);
}

#ifdef _WIN32
std::string errorReasonText(int, unsigned long windowsError) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        windowsError, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    std::string narrow;
    for (const wchar_t c : text)
        narrow += static_cast<char>(c); // the system's English texts are ASCII
    return narrow + " (error " + std::to_string(windowsError) + ")";
}
std::string errorNumberText(int posixError, unsigned long windowsError) {
    return errorReasonText(posixError, windowsError);
}
#else
std::string errorReasonText(int posixError, unsigned long) { return std::strerror(posixError); }
std::string errorNumberText(int posixError, unsigned long) { return "errno = " + std::to_string(posixError); }
#endif

std::string answerFor(const coff_image::Image& image) {
    return image.layout == coff_image::Layout::Coff1 ? "1\n" : "2\n";
}

} // namespace test_support
