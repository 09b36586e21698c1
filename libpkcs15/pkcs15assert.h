#pragma once

#include "libutils/src/vidid.h"

// The precondition check of the PKCS#15 units: VididException with
// "Assertion <text> failed in <unit>" and the line.
#define PKCS15_ASSERT(cond, text, unit)                                 \
    do {                                                                \
        if (!(cond)) ::vididAssertFailed(text, unit, __LINE__);         \
    } while (0)
