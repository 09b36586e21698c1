#pragma once

#include "libutils/src/vidid.h"

// The assertion of the secure-messaging code: VididException with
// "Assertion <text> failed in libsmartcard/sc_smctx".
#define SC_SM_ASSERT(cond, text)                                                   \
    do {                                                                           \
        if (!(cond)) ::vididAssertFailed(text, "libsmartcard/sc_smctx", __LINE__); \
    } while (0)
