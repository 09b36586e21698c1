// Operations of the application on one object: RSA signing and decryption
// with a private key, and an attribute change written back to the card
// with the record restored when it fails.
#include "libpkcs15/scpkcs15app.h"

#include "libpkcs15/objectattr.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/memfile.h"

namespace {

// Attribute values a list may refuse as not decodable while the others still apply.
bool toleratedRefusal(std::int32_t type)
{
    switch (static_cast<std::uint32_t>(type)) {
    case 0x00010101:  // subject of a private key
    case 0xFF000006:  // the subject alias
    case 0x01000202:  // subject, issuer and serial number of an X.509 certificate
    case 0x01000203:
    case 0x01000204:
        return true;
    default:
        return false;
    }
}

}  // namespace

ScStatus SCPkcs15App::ListOfKey(ASNobject *record, std::uint32_t objectClass, SCPkcs15PathObjectInfo *&list)
{
    list = FindObjectList(record);
    if (list == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const ScStatus type = list->GetObjectType(record);
    if (type < 0)
        return type;
    return static_cast<std::uint32_t>(type) == objectClass ? SC_OK : SC_E_PKCS15_WRONG_HANDLE_TYPE;
}

ScStatus SCPkcs15App::SignRsa(ASNobject *record, int mode, int hashAlgorithm, const std::uint8_t *data,
                              std::uint32_t dataLength, std::uint8_t *signature, std::uint32_t *signatureLength)
{
    SCPkcs15PathObjectInfo *list = nullptr;
    const ScStatus found = ListOfKey(record, SC_PKCS15_CLASS_RSA_PRIVATE_KEY, list);
    if (found != SC_OK)
        return found;
    return list->SignRsa(record, mode, hashAlgorithm, data, dataLength, signature, signatureLength);
}

ScStatus SCPkcs15App::DecryptRsa(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                                 std::uint8_t *out, std::uint32_t *outLength)
{
    SCPkcs15PathObjectInfo *list = nullptr;
    const ScStatus found = ListOfKey(record, SC_PKCS15_CLASS_RSA_PRIVATE_KEY, list);
    if (found != SC_OK)
        return found;
    return list->DecryptRsa(record, mode, data, dataLength, out, outLength);
}

ScStatus SCPkcs15App::SetObjectAttributes(ASNobject *record, const SCPkcs15ObjectAttributeList &attributes)
{
    SCPkcs15PathObjectInfo *list = FindObjectList(record);
    if (list == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if ((m_state & SC_PKCS15_APP_MODIFIABLE) == 0)
        return SC_E_WRITE_PROTECTED;
    if (list->IsReadOnly(record) != 0)
        return SC_E_PKCS15_OBJECT_READ_ONLY;
    if (attributes.IsEmpty())
        return SC_OK;
    MemFile saved;
    const ScStatus savedLength = list->EncodeRecord(record, saved);
    if (savedLength < 0)
        return savedLength;

    ScStatus rv = SC_OK;
    for (ListPosition position = attributes.GetHeadPosition(); position != nullptr;) {
        const SCPkcs15ObjectAttribute *attribute = attributes.GetNext(position);
        rv = list->SetAttribute(attribute, record);
        if (rv == SC_E_PKCS15_INVALID_ATTR_VALUE && toleratedRefusal(attribute->GetType())) {
            rv = SC_OK;
            continue;
        }
        if (rv != SC_OK)
            break;
    }
    if (rv == SC_OK) {
        rv = list->SaveObject(record);
        if (rv == SC_OK)
            return SC_OK;
    }
    // The record as it was before the call, also after memory ran out.
    saved.Seek(0);
    const ScStatus restored = list->DecodeRecord(record, saved, savedLength);
    if (rv == SC_E_NO_MEMORY)
        return rv;
    if (restored == SC_E_NO_MEMORY)
        return restored;
    if (rv == SC_E_FILE_LOST_NO_ROOM) {
        list->SetStateBits(SC_PKCS15_STATE_MODIFIED);
        if (list->SaveObject(record) == SC_OK)
            return SC_E_NO_SPACE_ON_CARD;
    }
    return rv;
}
