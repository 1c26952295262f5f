// The host's wall clock in the form the PC's clock gives it.
#pragma once

#include "platform/console.hpp"

// The local date and time now; a leap second reads as second 59, which is
// as far as a DOS clock goes.
LocalTime HostLocalTime();
