// The driver library that hostload is linked against, behind BoardDriver.
// Only hostload's main binds it: everything else is handed a BoardDriver.
#pragma once

#include "board_driver.h"

namespace hostload {

BoardDriver& linkedDriver();

} // namespace hostload
