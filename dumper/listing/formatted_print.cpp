#include "listing/formatted_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace secdump {

void print(std::ostream& out, const char* format, ...) {
    char line[256]; // a line of the listing, or a message without a long path
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(length) < sizeof line) {
        out.write(line, length);
    } else {
        // Only an image path this long gets here.
        std::string longLine(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(longLine.data(), longLine.size(), format, again);
        out.write(longLine.data(), length);
    }
    va_end(again);
}

} // namespace secdump
