// The descriptions of the signed attributes of a CMS signature.

#include <string>

#include "src/base/orvresultcodes.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signedattrtext.h"

// Hands out one signed attribute, picked by zero-based index, as a type code and a text in the
// chosen language; without signed attributes or with an index out of range, the outputs stay
// untouched.
int SignedAttributesPkcs7::getAttribute(int index, int &type, char *&text, int &size, int language) {
    if (!signedAttributesPresent || index < 0 || index >= attributes.GetCount()) return EORV_API_INV_PAR;
    ListPosition pos = attributes.FindIndex(index);
    Attribute *attribute = pos ? attributes.GetAt(pos) : nullptr;
    if (!attribute) return EORV_API_INV_PAR;
    int kind = 0;
    std::string description;
    describeSignedAttribute(*attribute, kind, description, language);
    return describe(kind, description, type, text, size);
}
