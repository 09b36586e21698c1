/*
 * Makes up a label for a certificate from its subject name and returns it by the PKCS#11 rules for
 * one attribute entry. The name is taken from CKA_SUBJECT first, and from the certificate in
 * CKA_VALUE when that gives none. Attributes are read through readObjectAttributes, so session and
 * token objects are treated alike.
 */
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/pkcs11_app.h"
#include "libasn/asnobjid.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "src/pkcs11/pkcs11impl/token/session.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

namespace {

constexpr int kNameTextFlags = static_cast<int>(0x8C540120u);
constexpr std::size_t kMaxLabelCharacters = 255;
constexpr CK_ULONG kFirstReadSize = 32768;

// The label text of a name: its first common name with `cnOnly` when it has
// one, else the whole name on one line.
bool labelOfName(DistinguishedName &name, bool cnOnly, std::string &label)
{
    if (cnOnly) {
        const ASNobjectId cn("2.5.4.3");
        if (AttributeValue *value = name.findAttribute(cn)) {
            value->valueText(label, 0);
            return true;
        }
    }
    label = name.toString(kNameTextFlags);
    // The limit applies to the whole-name text: 300 bytes are cut to 255. A common name returned
    // above keeps the length valueText gave it.
    if (label.size() > kMaxLabelCharacters) label.resize(kMaxLabelCharacters);
    return true;
}

}  // namespace

CK_RV CPkcs11App::generateLabel(CPkcs11Session *owner, CPkcs11Token *token, bool ready, CK_OBJECT_HANDLE hObject,
                                CK_ATTRIBUTE *entry, bool cnOnly)
{
    bool found = false;
    std::string label;
    // Reads one attribute: 32 KiB first, then the length the object gave.
    auto readValue = [&](CK_ATTRIBUTE_TYPE type, std::vector<std::uint8_t> &value) -> CK_RV {
        value.assign(kFirstReadSize, 0);
        CK_ATTRIBUTE attribute{type, value.data(), kFirstReadSize};
        CK_RV rv = readObjectAttributes(owner, token, ready, hObject, &attribute, 1);
        // A second read is made just when the object reported a usable larger length. For 40000
        // bytes the buffer grows from 32768 to 40000. The upper bound keeps the length within the
        // int that readFrom takes.
        if (rv == CKR_BUFFER_TOO_SMALL && attribute.ulValueLen != CK_UNAVAILABLE_INFORMATION &&
            attribute.ulValueLen > kFirstReadSize && attribute.ulValueLen < 0x7FFFFFFF) {
            value.assign(attribute.ulValueLen, 0);
            attribute.pValue = value.data();
            rv = readObjectAttributes(owner, token, ready, hObject, &attribute, 1);
        }
        // An unavailable length may come with CKR_OK. The vector is then empty, which is why
        // callers test both the result and empty().
        if (rv != CKR_OK || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            value.clear();
            return rv;
        }
        value.resize(attribute.ulValueLen);
        return CKR_OK;
    };

    std::vector<std::uint8_t> value;
    CK_RV rv;
    try {
        rv = readValue(CKA_SUBJECT, value);
        if (rv == CKR_OK && !value.empty()) {
            DistinguishedName name;
            if (name.readFrom(value.data(), static_cast<int>(value.size()), 0) > 0)
                found = labelOfName(name, cnOnly, label);
        }
        if (!found && rv != CKR_BUFFER_TOO_SMALL) {
            rv = readValue(CKA_VALUE, value);
            if (rv == CKR_OK && !value.empty()) {
                SignedCertificate certificate;
                if (certificate.readFrom(value.data(), static_cast<int>(value.size()), 0) > 0)
                    found = labelOfName(certificate.tbsCertificate.subject, cnOnly, label);
            }
        }
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    // This concerns the internal buffer, not the caller's. Passed on unchanged, it would look to
    // getAttributesWithLabels like a label entry that is too small.
    if (rv == CKR_BUFFER_TOO_SMALL) return CKR_FUNCTION_FAILED;
    // A sensitive or absent attribute only means there is no name to use, and the label becomes
    // empty.
    if (rv != CKR_OK && rv != CKR_ATTRIBUTE_SENSITIVE && rv != CKR_ATTRIBUTE_TYPE_INVALID) return rv;

    if (!found) {
        entry->ulValueLen = 0;
        return CKR_OK;
    }
    const CK_ULONG length = static_cast<CK_ULONG>(label.size());
    // A null pValue asks for the length alone. No terminating zero is counted or written.
    if (!entry->pValue) {
        entry->ulValueLen = length;
        return CKR_OK;
    }
    if (entry->ulValueLen < length) {
        entry->ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_BUFFER_TOO_SMALL;
    }
    std::memcpy(entry->pValue, label.data(), length);
    entry->ulValueLen = length;
    return CKR_OK;
}
