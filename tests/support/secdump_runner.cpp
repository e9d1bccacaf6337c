/*
 * Prepares and runs secdump for a test: the image goes to prog.out, the answer to standard input,
 * and the streams, status and any boot text come back in a DumpRun.
 */
#include "secdump_runner.h"

#include <filesystem>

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
    // A relative name works because the program runs in `dir`.
    arguments.push_back("prog.out");
    auto process = runSecdump(arguments, answer, dir.path().string());
    DumpRun run{process.status, process.output, process.errors, std::nullopt};
    // Without the file, bootText stays empty, which tells it apart from a file with no content.
    if (std::filesystem::exists(dir.path() / "prog.out.c"))
        run.bootText = fromHostText(readFile(dir.path() / "prog.out.c"));
    return run;
}

DumpRun dumpImage(const coff_image::Image& image, const std::string& answer, bool withBootText) {
    // Removed on return; the DumpRun holds its own strings and outlives it.
    TempDir dir;
    return dumpImage(dir, coff_image::build(image), answer, withBootText);
}

// Any layout other than Coff1 gets "2\n".
std::string answerFor(const coff_image::Image& image) {
    return image.layout == coff_image::Layout::Coff1 ? "1\n" : "2\n";
}

} // namespace test_support
