// Windows hands the arguments over in UTF-16 (wmain, -municode); hostload
// holds them as UTF-8 from here to each file call.
#include "host/wide_text_win32.h"
#include "hostload_main.h"

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::string> arguments = hostload::utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return hostloadMain(argc, pointers.data());
}
