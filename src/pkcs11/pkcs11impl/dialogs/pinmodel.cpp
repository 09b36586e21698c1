#include "src/pkcs11/pkcs11impl/dialogs/pinmodel.h"

#include <algorithm>
#include <cstring>

PinPromptModel::PinPromptModel(const P11PinRequest &request, CK_ULONG maxLength)
    : request_(request), maxLength_(int(std::min<CK_ULONG>(maxLength, kPinMaxTypedChars)))
{
    warningVisible_ = HasWarning();
}

bool PinPromptModel::CapsLockChanged(bool on)
{
    if (lastCaps_ && *lastCaps_ == on)
        return false;
    lastCaps_ = on;
    const bool warning = HasWarning() && !on;
    const bool changed = warning != warningVisible_ || on != capsVisible_;
    warningVisible_ = warning;
    capsVisible_ = !warning && on;
    return changed;
}

void PinPromptModel::HandOver(const char *pin, std::size_t pinLength, CK_BYTE *buffer, CK_ULONG *length)
{
    const std::size_t take = std::min<std::size_t>(pinLength, *length);
    std::memcpy(buffer, pin, take);
    *length = take;
}
