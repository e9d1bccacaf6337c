// What a signal that ends the run must not leave behind: the temporary file
// that holds part of a new text, and part of a text written into the boot
// text itself. The handler makes only calls that a signal handler may make,
// on values that are set before it can need them.
#pragma once

#include <string>

namespace secdump {

// Catches every signal whose default action ends the process (one that was
// ignored when the program started stays ignored, as under nohup), and
// ignores SIGXFSZ, so that a file-size limit fails a write, which is
// reported, instead of stopping the run where it stands.
void catchEndingSignals();

// Until forgotten, such a signal first removes this file...
#ifdef _WIN32
void removeOnSignal(const std::string& path);
#else
void removeOnSignal(int directory, const std::string& name); // relative to the directory's descriptor
#endif
void forgetRemoval();

// ...and empties the file open as `descriptor`.
void emptyOnSignal(int descriptor);
void forgetEmptying(); // before the descriptor is closed, whose number may be reused

} // namespace secdump
