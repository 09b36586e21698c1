/*
 * Decides whether a PIN is the one for qualified signatures and searches an application for it.
 * Both public functions rest on the same small tests: PIN flags, file path, label text and card
 * type. IsQualifiedPin judges one object, while FindQualifiedPin goes through the PIN objects by
 * path and, on CosmopolIC, a second time with IsQualifiedPin.
 */
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15qualified.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libsmartcard/sc_card.h"

namespace {

// The downcast is unchecked, so the object must already be known as a PIN, through isPinObject or
// the class template of the search.
SCPkcs15PinObject &pinRecord(const ASNobject *pin) { return *static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pin)); }

bool isPinObject(SCPkcs15App &application, const ASNobject *pin)
{
    return pin && application.IsAuthObject(pin) &&
           static_cast<std::uint32_t>(application.GetObjectType(pin)) == SC_PKCS15_CLASS_PIN;
}

bool isOrdinary(const ASNobject *pin)
{
    return (pinRecord(pin).typeAttributes.pinFlags.toUint() & (PKCS15_PIN_UNBLOCKING_PIN | PKCS15_PIN_SO_PIN)) == 0;
}

bool inSignatureDirectory(const ASNobject *pin)
{
    ASNPkcs15PinAttributes &attributes = pinRecord(pin).typeAttributes;
    if (!attributes.wasPath) return false;
    unsigned short ids[3] = {};
    // The array has room for a third id, so a path that goes deeper than 3F00 DF01 is not taken
    // for a match.
    return attributes.path.getFileIds(ids, 3) == 2 && ids[0] == 0x3F00 && ids[1] == 0xDF01;
}

bool labelled(SCPkcs15App &application, const ASNobject *pin)
{
    SCPkcs15ObjectAttribute label(static_cast<std::int32_t>(SC_PKCS15_ATTR_LABEL));
    if (application.GetAttribute(pin, &label) < 0) return false;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = label.GetData(length);
    if (!bytes) return false;
    std::string text(reinterpret_cast<const char *>(bytes), length);
    // The parameter is unsigned because tolower is undefined for negative values, which bytes
    // above 0x7F would give as plain char. "Kwalifikowany" becomes "kwalifikowany" and matches the
    // stem.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("kwalifikowan") != std::string::npos || text.find("qualified") != std::string::npos;
}

std::uint32_t cardTypeOf(SCPkcs15App &application)
{
    SCCard *card = application.GetAppCard();
    const ScStatus type = card ? card->GetCardType(nullptr) : 0;
    // No card and a failed type query both give 0.
    return type > 0 ? static_cast<std::uint32_t>(type) : 0;
}

}  // namespace

bool IsQualifiedPin(SCPkcs15App &application, const ASNobject *pin)
{
    if (!isPinObject(application, pin) || !isOrdinary(pin)) return false;
    // Bit 0x80 marks a local reference: 0x81 qualifies at once, whereas 0x01 leaves the decision
    // to the label.
    if (inSignatureDirectory(pin) && (application.GetPinReference(pin) & 0x80) != 0) return true;
    return cardTypeOf(application) != SC_CARD_TYPE_SETCOS441 && labelled(application, pin);
}

ScStatus FindQualifiedPin(SCPkcs15App &application, ASNobject **pin)
{
    *pin = nullptr;
    SCPkcs15ObjectAttributeList templ;
    if (!templ.AddInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_CLASS), SC_PKCS15_CLASS_PIN)) return SC_E_NO_MEMORY;
    TypedPointerList<ASNobject> found(0);
    const ScStatus r = application.FindObjects(&templ, found, false);
    if (r < 0) return r;
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        ASNobject *candidate = found.GetNext(pos);
        // This pass doesn't test the reference bit, so it can pick a PIN that IsQualifiedPin would
        // refuse.
        if (isOrdinary(candidate) && inSignatureDirectory(candidate)) {
            *pin = candidate;
            return SC_OK;
        }
    }
    if (cardTypeOf(application) == SC_CARD_TYPE_COSMOPOLIC) {
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            ASNobject *candidate = found.GetNext(pos);
            // Ordinary PINs in the signature directory were already taken above, so a match here
            // comes from the label.
            if (IsQualifiedPin(application, candidate)) {
                *pin = candidate;
                return SC_OK;
            }
        }
    }
    return SC_E_PKCS15_PIN_NOT_FOUND;
}
