#pragma once

// The token node of a loaded module looked up by its whole label (the
// prefix lookup is pintest::FindPresentToken).

#include <QString>

#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"

// The present token whose label, without its padding, is `label`, or null.
inline Token *FindTokenLabeled(ModuleItem &module, const QString &label)
{
    for (ListPosition pos = module.readers.GetHeadPosition(); pos;) {
        Slot *slot = module.readers.GetNext(pos);
        for (ListPosition at = slot->tokens.GetHeadPosition(); at;) {
            Token *candidate = slot->tokens.GetNext(at);
            if (candidate->IsPresent() && WithoutTrailingBlanks(candidate->label) == label)
                return candidate;
        }
    }
    return nullptr;
}
