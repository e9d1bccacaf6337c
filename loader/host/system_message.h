// The system's own text for a Win32 error code, as hostload prints it.
#pragma once

#include <string>

namespace hostload {

// "TEXT (error N)", with `insert` put where the text names its first insert
// ("%1 is not a valid Win32 application."), control characters escaped;
// "error N" alone when the system has no text for it.
std::string systemMessage(unsigned long error, const std::wstring& insert = {});

} // namespace hostload
