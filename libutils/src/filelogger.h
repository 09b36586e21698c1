#pragma once

// The logger pointer of a source file that logs: one per translation unit,
// taken before main, all pointing to the process-wide logger.

#include "libutils/src/logger.h"

namespace {
Logger *const fileLogger = getLogger();
}
