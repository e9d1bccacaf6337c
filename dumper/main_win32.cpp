#include "host/wide_text.h"
#include "secdump_main.h"

#include <string>
#include <vector>

// Windows hands the command line over in UTF-16; held as UTF-8, each name
// reaches its file whatever the system's code page holds.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        arguments.push_back(secdump::utf8Text(argv[i]));
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return secdump::secdumpMain(argc, pointers.data());
}
