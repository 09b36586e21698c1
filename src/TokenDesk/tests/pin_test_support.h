#pragma once

// What the PIN dialog tests share: a prompter that keeps the messages, the
// token node of a loaded module found by its label, a login with a PIN text.

#include <cstdint>
#include <string>
#include <vector>

#include "src/TokenDesk/pindialogmodel.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"

namespace pintest {

// Keeps the texts shown and answers with `answer`.
struct RecordingPrompter : DialogPrompter {
    int answer = IDOK;
    std::vector<CString> texts;
    int Message(const CString &text, const CString &, unsigned) override
    {
        texts.push_back(text);
        return answer;
    }
};

// The present token whose label starts with `label`, null when none.
inline Token *FindPresentToken(const ModuleItem &module, const CString &label)
{
    for (ListPosition pos = module.readers.GetHeadPosition(); pos;) {
        const Slot *slot = module.readers.GetNext(pos);
        for (ListPosition at = slot->tokens.GetHeadPosition(); at;)
            if (Token *token = slot->tokens.GetNext(at); token->IsPresent() && token->DecodedLabel().startsWith(label))
                return token;
    }
    return nullptr;
}

// Logged out first, then in as the user with the PIN's bytes.
inline CK_RV LoginWith(Token *token, const char *pin)
{
    token->Logout();
    const std::string text(pin);
    return token->Login(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), CKU_USER);
}

}  // namespace pintest
