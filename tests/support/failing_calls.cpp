#include "failing_calls.h"

#include <cstdlib>

namespace test_support {

void failCall(ProcessOptions& options, const FailingCall& failing) {
    auto& environment = options.environment;
    environment["LD_PRELOAD"] = FAILING_CALLS_LIBRARY;
    // A sanitized program wants its runtime first among the libraries it
    // starts with; the preloaded one comes before it.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] =
        (sanitizer && *sanitizer ? std::string(sanitizer) + ":" : std::string()) + "verify_asan_link_order=0";
    environment["FAILING_CALL"] = failing.call;
    environment["FAILING_CALL_ERROR"] = std::to_string(failing.error);
    environment["FAILING_CALL_FILE"] = failing.file;
    environment["FAILING_CALL_FD"] = failing.descriptor < 0 ? "" : std::to_string(failing.descriptor);
    environment["FAILING_CALL_PASSING"] = failing.passing == 0 ? "" : std::to_string(failing.passing);
    environment["FAILING_CALL_FAILING"] = failing.failing == 0 ? "" : std::to_string(failing.failing);
}

} // namespace test_support
