#pragma once

#include "labasic/laexception.h"

// Throws LaBadKeyLengthException with the four lengths and the site's REASON.
#define LA_THROW_BAD_KEY_LENGTH_REASON(reason, octets, minOctets, maxOctets, stepOctets, function)     \
    do {                                                                                              \
        LaBadKeyLengthException la_site_exception_((octets), (minOctets), (maxOctets), (stepOctets)); \
        la_site_exception_.setText(LA_SITE_TEXT(LaBadKeyLengthException, reason, function));         \
        throw la_site_exception_;                                                                     \
    } while (0)
