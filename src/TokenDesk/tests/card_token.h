#pragma once

// The card tests' token: the present token of a loaded module whose label
// starts with a prefix.

#include <QString>

#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"

inline Token *FindPresentToken(ModuleItem &module, const QString &labelPrefix)
{
    for (ListPosition pos = module.readers.GetHeadPosition(); pos;) {
        Slot *slot = module.readers.GetNext(pos);
        for (ListPosition at = slot->tokens.GetHeadPosition(); at;) {
            Token *candidate = slot->tokens.GetNext(at);
            if (candidate->IsPresent() && candidate->label.startsWith(labelPrefix))
                return candidate;
        }
    }
    return nullptr;
}
