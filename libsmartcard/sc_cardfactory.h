#pragma once

#include "libsmartcard/sc_status.h"

#include <cstddef>
#include <cstdint>

class SCCard;
class SCReader;

// A driver's detect function: examines the card on the connected reader and
// either stores a new card object through `card` (result 0) or declines
// (SC_E_CARD_UNSUPPORTED, or a code carrying the card's status word).
using SCCardDetect = ScStatus (*)(SCReader &reader, SCCard **card);

// The ATR a detect function looks at: `length` holds the capacity on entry
// and the ATR's length on return; an ATR longer than the buffer is no card
// of the driver's (SC_E_CARD_UNSUPPORTED), other reader failures pass.
ScStatus scDetectionAtr(SCReader &reader, std::uint8_t *atr, std::uint32_t *length);

struct SCCardDriver {
    const char *name;
    SCCardDetect detect;
};

// The card object of the card on `reader`: the first driver of the fixed
// order that claims it, else (when allowed) the generic card; attached to
// the reader as owned.
ScStatus createCardForReader(SCReader *reader, SCCard **pNewCard, bool allowGeneric);
// The same search over the given drivers.
ScStatus createCardWithDrivers(SCReader *reader, SCCard **pNewCard, bool allowGeneric,
                               const SCCardDriver *drivers, std::size_t count);
