// Runs the built secdump on an image made by the project's image writer.
#pragma once

#include "coff_image_writer.h"
#include "process_runner.h"
#include "temp_dir.h"

#include <optional>
#include <string>
#include <vector>

namespace test_support {

// What secdump prints before it reads the answer.
inline const std::string SECDUMP_PROMPT =
    "Which type of COFF output file format are you using?\n"
    "For v1.1 tools default format = COFF 1\n"
    "For v1.2 tools default format = COFF 2\n"
    "Enter '2' if using COFF2, enter '1' if using COFF1...followed by 'Enter'\n\n";

struct DumpRun {
    int status = 0;
    std::string output;
    std::string errors;
    std::optional<std::string> bootText; // prog.out.c, when it exists
};

// What runs secdump with this answer at its prompt, in this directory.
ProcessOptions secdumpOptions(const std::string& answer, const std::string& workingDirectory);
ProcessResult runSecdump(const std::vector<std::string>& arguments, const std::string& answer,
                         const std::string& workingDirectory);

// Writes the image as prog.out in `dir` and runs `secdump [-out] prog.out` there.
DumpRun dumpImage(const TempDir& dir, const std::vector<std::uint8_t>& imageBytes,
                  const std::string& answer = "2\n", bool withBootText = true);
DumpRun dumpImage(const coff_image::Image& image, const std::string& answer = "2\n",
                  bool withBootText = true);

// How secdump tells a host error after "cannot open file NAME.  ", given as
// the host numbers it: "errno = N" on POSIX; on Windows the system's own
// text and its code, as hostErrorText gives it, which is also how secdump
// tells a reason (after a read's offset, say) on every host
// (secdump_runner_posix.cpp, secdump_runner_win32.cpp).
std::string errorNumberText(int posixError, unsigned long windowsError);

// The answer that selects the image's own layout.
std::string answerFor(const coff_image::Image& image);

} // namespace test_support
