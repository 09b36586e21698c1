// Write access of records without object flags.
#include "libpkcs15/scpkcs15listaccess.h"

#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libsmartcard/sc_profile.h"

namespace {

constexpr std::uint16_t kPinCondition = 0xC000;
constexpr std::uint8_t kNoReference = 0xFF;

}  // namespace

std::uint16_t scPkcs15ListPinCondition(SCPkcs15PathObjectInfo &list)
{
    const auto *pin = static_cast<const SCPkcs15PinObject *>(list.GetAuthObject());
    if (pin != nullptr) {
        auto &reference = const_cast<ASNinteger &>(pin->typeAttributes.pinReference);
        if (!pin->typeAttributes.wasPinReference || reference.significantLength() > 2)
            return 0;
        return static_cast<std::uint16_t>(kPinCondition + (reference.toUint64() & 0x3FFF));
    }
    SCPkcs15AppInterface *app = list.GetPkcs15App();
    SCCardProfile *refs = app != nullptr ? app->GetSecurityReferences() : nullptr;
    if (refs == nullptr || refs->GetUserPinRef() == kNoReference)
        return 0;
    return static_cast<std::uint16_t>(kPinCondition + refs->GetUserPinRef());
}

ScStatus scPkcs15ReadOnlyWithoutFlags(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo *value,
                                      bool onlyExisting)
{
    const std::uint16_t pin = scPkcs15ListPinCondition(list);
    if (!list.CanWrite(pin, nullptr))
        return 1;
    if (value == nullptr || (onlyExisting && !value->Exists()))
        return 0;
    return value->CanWrite(pin, nullptr) ? 0 : 1;
}
