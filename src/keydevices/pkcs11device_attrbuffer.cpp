/*
 * Makes the buffer for an attribute value; a length above kMaxAttributeLength and a failed
 * allocation both end in the same reported E_P11D_NO_MEMORY exception.
 */
#include <new>

#include "src/keydevices/pkcs11device.h"
#include "src/keydevices/pkcs11device_template.h"

P11Buffer allocateAttributeBuffer(PKCS11Device &device, const char *method, CK_ULONG length) {
    try {
        if (length <= kMaxAttributeLength) return P11Buffer(length);
    } catch (const std::bad_alloc &) {
    }
    device.reportError(method, "std::make_unique<char[]>(tmpObjBuffLen)", E_P11D_NO_MEMORY, 0);
    throw P11DeviceException(E_P11D_NO_MEMORY);
}
