// Object search, attributes and object creation of the card manager's device.

#include <algorithm>
#include <new>

#include "libutils/src/memfile.h"
#include "radodevov/libasn/asnobjid.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11template.h"

namespace tokendesk {

namespace {

// These three texts are stored with each object WriteCspDataObject makes. A PKCS#11 search
// compares values byte for byte, so after a change here a search for the new label no longer
// matches objects already on a card.
constexpr const char *kCspObjectId = "1.3.6.1.4.1.32473.2.6.1";
constexpr const char *kCspLabel = "KALVEX CSP 1.1 data";
constexpr const char *kCspApplication = "KALVEX CSP 1.1";

// Picks a buffer that fits at the first attempt for most reads: the exact size for numbers and
// booleans, 4096 bytes for the rest. A wrong guess costs further calls, not the value, since
// GetAttribute repeats the read with the length the module reports.
CK_ULONG firstBufferSize(CK_ATTRIBUTE_TYPE type) {
    switch (type) {
        case CKA_CLASS:
        case CKA_CERTIFICATE_TYPE:
        case CKA_KEY_TYPE:
        case CKA_MODULUS_BITS:
        case CKA_VALUE_LEN:
            return sizeof(CK_ULONG);
        case CKA_TOKEN:
        case CKA_PRIVATE:
        case CKA_LOCAL:
        case CKA_MODIFIABLE:
            return 1;
        default:
            // CKA_ENCRYPT to CKA_DERIVE is the unbroken run of usage flags, with sign, verify,
            // wrap and their kin between, each a one-byte CK_BBOOL. A boolean outside the run and
            // the cases above, such as CKA_SENSITIVE, gets the large buffer and is cut down
            // afterwards.
            return type >= CKA_ENCRYPT && type <= CKA_DERIVE ? 1 : P11Device::kFirstAttributeBuffer;
    }
}

// True when a reported length stands for "nothing to read". Where CK_ULONG has 64 bits,
// CK_UNAVAILABLE_INFORMATION is 64 one bits, and a module that stores a 32-bit -1 leaves
// 0xFFFFFFFF instead; both are recognised. Zero counts too, so an attribute that exists but is
// empty is reported as E_P11D_NO_ATTRIBUTE.
bool noValue(CK_ULONG length) {
    return length == 0 || length == CK_UNAVAILABLE_INFORMATION || length == 0xFFFFFFFFUL;
}

// The search templates of the finders: class and CKA_TOKEN first.
AttributeTemplate classTemplate(CK_OBJECT_CLASS objectClass) {
    AttributeTemplate t;
    t.Ulong(CKA_CLASS, objectClass);
    t.Bool(CKA_TOKEN, true);
    return t;
}

// The key finders' template: class, then the key type, privacy, label and id asked for.
AttributeTemplate keyTemplate(CK_OBJECT_CLASS objectClass, long keyType, bool privateOnly, const char *label,
                              ByteView id) {
    AttributeTemplate t = classTemplate(objectClass);
    // -1 is the marker because 0 is a real type: CKK_RSA is 0, so a search for RSA keys must still
    // add the attribute.
    if (keyType != -1) t.Ulong(CKA_KEY_TYPE, static_cast<CK_ULONG>(keyType));
    // With privateOnly false the attribute is left out, not set to FALSE, so the search returns
    // private and public objects alike.
    if (privateOnly) t.Bool(CKA_PRIVATE, true);
    t.OptionalText(CKA_LABEL, label);
    t.Optional(CKA_ID, id);
    return t;
}

}  // namespace

// Runs one complete search, from init through batches to final, and fills found only after the
// whole search has succeeded; on any error it stays empty. PKCS#11 allows one active search per
// session, so every way out after C_FindObjectsInit also calls C_FindObjectsFinal; otherwise the
// next search would be refused.
std::int32_t P11Device::FindObjects(int slot, CK_ATTRIBUTE *tmpl, CK_ULONG count,
                                    std::vector<CK_OBJECT_HANDLE> &found) {
    found.clear();
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    const CK_SESSION_HANDLE session = sessionHandles_[static_cast<std::size_t>(slot)];
    std::vector<CK_OBJECT_HANDLE> buffer;
    try {
        // Allocated before the search starts, so running out of memory here leaves no search open.
        buffer.resize(kFindBatch);
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    lastRv_ = module_.functions().C_FindObjectsInit(session, tmpl, count);
    if (lastRv_ != CKR_OK) {
        // The result is deliberately not stored: lastRv_ keeps the error of the failed call, which
        // is the one GetErrorText should show. The other early exits do the same.
        module_.functions().C_FindObjectsFinal(session);
        return E_P11D_PKCS;
    }
    std::size_t total = 0;
    for (;;) {
        CK_ULONG batch = 0;
        // Writes behind the handles already collected. The buffer has kFindBatch free places at
        // this point in every round. With 60 matches the rounds bring 25, 25 and 10 while the
        // buffer grows to 25, 50 and 75.
        lastRv_ = module_.functions().C_FindObjects(session, buffer.data() + total, kFindBatch, &batch);
        if (lastRv_ != CKR_OK) {
            module_.functions().C_FindObjectsFinal(session);
            return E_P11D_PKCS;
        }
        // More than asked for: the handles past the batch were never written here.
        if (batch > static_cast<CK_ULONG>(kFindBatch)) {
            module_.functions().C_FindObjectsFinal(session);
            lastRv_ = CKR_GENERAL_ERROR;
            return E_P11D_PKCS;
        }
        total += batch;
        // A batch that is not full ends the search. With exactly 50 matches the third round
        // returns 0 and ends it, at the price of one extra call.
        if (batch != static_cast<CK_ULONG>(kFindBatch)) break;
        try {
            buffer.resize(total + kFindBatch);
        } catch (const std::bad_alloc &) {
            module_.functions().C_FindObjectsFinal(session);
            return E_P11D_NO_MEMORY;
        }
    }
    lastRv_ = module_.functions().C_FindObjectsFinal(session);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    if (total > 0) {
        try {
            // Copies only the first total handles; the rest of the buffer is zero filler from
            // resize, not results.
            found.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(total));
        } catch (const std::bad_alloc &) {
            return E_P11D_NO_MEMORY;
        }
    }
    return E_P11D_OK;
}

// Modules show private objects only after login, so an empty result with E_P11D_OK before Login
// does not prove that the card has no keys.
std::int32_t P11Device::FindPrivateKeys(int slot, std::vector<CK_OBJECT_HANDLE> &found, long keyType,
                                        bool privateOnly, const char *label, ByteView id, ByteView subject) {
    AttributeTemplate t = keyTemplate(CKO_PRIVATE_KEY, keyType, privateOnly, label, id);
    t.Optional(CKA_SUBJECT, subject);
    return FindObjects(slot, t.data(), t.size(), found);
}

std::int32_t P11Device::FindPublicKeys(int slot, std::vector<CK_OBJECT_HANDLE> &found, long keyType,
                                       bool privateOnly, const char *label, ByteView id, ByteView subject) {
    AttributeTemplate t = keyTemplate(CKO_PUBLIC_KEY, keyType, privateOnly, label, id);
    t.Optional(CKA_SUBJECT, subject);
    return FindObjects(slot, t.data(), t.size(), found);
}

// Here subject comes before id, the reverse of the key finders. Both are ByteViews, so a swap
// compiles and simply finds nothing.
std::int32_t P11Device::FindCertificates(int slot, std::vector<CK_OBJECT_HANDLE> &found, long certificateType,
                                         bool privateOnly, const char *label, ByteView subject, ByteView id,
                                         ByteView issuer, ByteView serial) {
    AttributeTemplate t = classTemplate(CKO_CERTIFICATE);
    // As with key types, 0 is a real value: CKC_X_509 is 0, and only -1 means any certificate
    // type.
    if (certificateType != -1) t.Ulong(CKA_CERTIFICATE_TYPE, static_cast<CK_ULONG>(certificateType));
    if (privateOnly) t.Bool(CKA_PRIVATE, true);
    t.OptionalText(CKA_LABEL, label);
    t.Optional(CKA_SUBJECT, subject);
    t.Optional(CKA_ID, id);
    t.Optional(CKA_ISSUER, issuer);
    t.Optional(CKA_SERIAL_NUMBER, serial);
    return FindObjects(slot, t.data(), t.size(), found);
}

std::int32_t P11Device::FindDataObjects(int slot, std::vector<CK_OBJECT_HANDLE> &found, bool privateOnly,
                                        const char *label) {
    AttributeTemplate t = classTemplate(CKO_DATA);
    if (privateOnly) t.Bool(CKA_PRIVATE, true);
    t.OptionalText(CKA_LABEL, label);
    return FindObjects(slot, t.data(), t.size(), found);
}

std::int32_t P11Device::FindSecretKeys(int slot, std::vector<CK_OBJECT_HANDLE> &found, long keyType,
                                       bool privateOnly, const char *label, ByteView id) {
    AttributeTemplate t = keyTemplate(CKO_SECRET_KEY, keyType, privateOnly, label, id);
    return FindObjects(slot, t.data(), t.size(), found);
}

// Reads one attribute of unknown length in at most three module calls: a try with a guessed
// buffer, a length query if the module gave no length, and a read with the exact size. A 12-byte
// label is done after the first call; a 6000-byte certificate needs the second read. value is
// cleared first and filled only on success.
std::int32_t P11Device::GetAttribute(int slot, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                                     std::vector<std::uint8_t> &value) {
    value.clear();
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    const CK_SESSION_HANDLE session = sessionHandles_[static_cast<std::size_t>(slot)];
    const CK_ULONG first = firstBufferSize(type);
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(first);
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    CK_ATTRIBUTE attribute{type, buffer.data(), first};
    lastRv_ = module_.functions().C_GetAttributeValue(session, object, &attribute, 1);
    // CKR_BUFFER_TOO_SMALL is the one failure that leads on. Others, such as a sensitive or
    // unknown attribute, end here with the module's code kept in lastRv_.
    if (lastRv_ != CKR_OK && lastRv_ != CKR_BUFFER_TOO_SMALL) return E_P11D_PKCS;
    // Modules following the standard answer a short buffer without the
    // length: it is asked for without a buffer.
    if (lastRv_ == CKR_BUFFER_TOO_SMALL && noValue(attribute.ulValueLen)) {
        attribute = CK_ATTRIBUTE{type, nullptr, 0};
        lastRv_ = module_.functions().C_GetAttributeValue(session, object, &attribute, 1);
        if (lastRv_ != CKR_OK) return E_P11D_PKCS;
        if (noValue(attribute.ulValueLen)) return E_P11D_NO_ATTRIBUTE;
        // The length query succeeded, but no value has been read yet. Setting the code back keeps
        // the CKR_OK branch below from returning the untouched first buffer as the value.
        lastRv_ = CKR_BUFFER_TOO_SMALL;
    }
    if (noValue(attribute.ulValueLen)) return E_P11D_NO_ATTRIBUTE;
    if (lastRv_ == CKR_OK && attribute.ulValueLen <= first) {
        // Can only shrink the buffer, so it allocates nothing and needs no try block.
        buffer.resize(attribute.ulValueLen);
        value = std::move(buffer);
        return E_P11D_OK;
    }
    // Too small, or a length past the buffer: once more with the length asked for.
    const CK_ULONG needed = attribute.ulValueLen;
    // The length comes from the module, so it is capped before memory is asked for: 16 MiB, or
    // 16777216 bytes, still passes and one byte more does not.
    if (needed > kMaxValueLength) return E_P11D_NO_MEMORY;
    try {
        buffer.assign(needed, 0);
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    attribute = CK_ATTRIBUTE{type, buffer.data(), needed};
    lastRv_ = module_.functions().C_GetAttributeValue(session, object, &attribute, 1);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    // The value may have become shorter between the two calls and is then cut to its new length. A
    // length beyond needed is refused, because resize would pad the result with zeros that the
    // module never wrote.
    if (noValue(attribute.ulValueLen) || attribute.ulValueLen > needed) return E_P11D_NO_ATTRIBUTE;
    buffer.resize(attribute.ulValueLen);
    value = std::move(buffer);
    return E_P11D_OK;
}

// Hands the caller's template to the module, which writes values and lengths into it. Even on
// E_P11D_PKCS some entries can be filled: PKCS#11 goes through the whole template and marks those
// it could not deliver by their ulValueLen.
std::int32_t P11Device::GetAttributes(int slot, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *tmpl, CK_ULONG count) {
    if (tmpl == nullptr || count == 0) return E_P11D_BAD_PARAMS;
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_GetAttributeValue(sessionHandles_[static_cast<std::size_t>(slot)], object, tmpl, count);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::SetAttribute(int slot, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, const void *value,
                                     CK_ULONG length) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    // The cast is needed because CK_ATTRIBUTE has a non-const pointer for both directions;
    // C_SetAttributeValue only reads through it.
    CK_ATTRIBUTE attribute{type, const_cast<void *>(value), length};
    lastRv_ = module_.functions().C_SetAttributeValue(sessionHandles_[static_cast<std::size_t>(slot)], object, &attribute, 1);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::DestroyObject(int slot, CK_OBJECT_HANDLE object) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    // 0 is CK_INVALID_HANDLE and never names an object. The check follows the guard, so without a
    // usable session the caller gets the session error first.
    if (object == 0) return E_P11D_BAD_PARAMS;
    lastRv_ = module_.functions().C_DestroyObject(sessionHandles_[static_cast<std::size_t>(slot)], object);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::GetObjectSize(int slot, CK_OBJECT_HANDLE object, CK_ULONG *size) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    if (object == 0) return E_P11D_BAD_PARAMS;
    lastRv_ = module_.functions().C_GetObjectSize(sessionHandles_[static_cast<std::size_t>(slot)], object, size);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

// Shared last step of the key, certificate and data object writers. The new handle is passed on
// only after success, and handle may be null. The template must stay alive during the call.
std::int32_t P11Device::CreateObject(int slot, CK_ATTRIBUTE *tmpl, CK_ULONG count, CK_OBJECT_HANDLE *handle) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    CK_OBJECT_HANDLE made = 0;
    lastRv_ = module_.functions().C_CreateObject(sessionHandles_[static_cast<std::size_t>(slot)], tmpl, count, &made);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    if (handle != nullptr) *handle = made;
    return E_P11D_OK;
}

std::int32_t P11Device::CreateDataObject(int slot, CK_OBJECT_HANDLE *handle, const char *label, bool modifiable,
                                         bool isPrivate, const char *application, ByteView value,
                                         ByteView objectId) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    AttributeTemplate t = classTemplate(CKO_DATA);
    t.Bool(CKA_PRIVATE, isPrivate);
    t.Bool(CKA_MODIFIABLE, modifiable);
    t.OptionalText(CKA_LABEL, label);
    t.OptionalText(CKA_APPLICATION, application);
    t.Optional(CKA_VALUE, value);
    // CKA_OBJECT_ID has to remain the last attribute added: the retry below removes it by
    // shortening the count by one.
    t.Optional(CKA_OBJECT_ID, objectId);
    const std::int32_t result = CreateObject(slot, t.data(), t.size(), handle);
    // Modules that do not know CKA_OBJECT_ID: the last attribute dropped.
    if (result == E_P11D_PKCS && lastRv_ == CKR_ATTRIBUTE_TYPE_INVALID)
        return CreateObject(slot, t.data(), t.size() - 1, handle);
    return result;
}

// Stores the content of encoded as a modifiable data object under the fixed label and application.
// The object identifier is turned into DER first, the form PKCS#11 requires for CKA_OBJECT_ID.
// Session errors show up only in CreateDataObject, after the encoding has succeeded.
std::int32_t P11Device::WriteCspDataObject(int slot, CK_OBJECT_HANDLE *handle, MemFile &encoded, bool isPrivate) {
    ASNobjectId oid;
    if (oid.set(kCspObjectId) != 1) return E_P11D_BAD_PARAMS;
    MemFile der;
    if (oid.write(der) < 0 || der.GetSize() <= 0) return E_P11D_NO_MEMORY;
    const std::int32_t size = encoded.GetSize();
    // An empty file becomes an absent ByteView, so GetPointer is not asked for a first byte that
    // does not exist.
    const ByteView value = size > 0 ? ByteView{encoded.GetPointer(0), static_cast<CK_ULONG>(size)} : ByteView{};
    // der and encoded own the bytes these views point to; both must stay alive and unchanged until
    // the call returns.
    return CreateDataObject(slot, handle, kCspLabel, true, isPrivate, kCspApplication, value,
                            ByteView{der.GetPointer(0), static_cast<CK_ULONG>(der.GetSize())});
}

std::int32_t P11Device::CreateCertificate(int slot, CK_OBJECT_HANDLE *handle, ByteView certificate,
                                          ByteView subject, const char *label, ByteView id, ByteView issuer,
                                          ByteView serial, int isPrivate, int modifiable) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    // An X.509 certificate object requires the subject and the value, so their absence is caught
    // here before the module is called. The id, issuer and serial number may be empty. None of
    // these fields is taken from the certificate: the caller has to pass values that match it, or
    // later searches by them will miss the object.
    if (certificate.empty() || subject.empty()) return E_P11D_BAD_PARAMS;
    AttributeTemplate t = classTemplate(CKO_CERTIFICATE);
    t.Ulong(CKA_CERTIFICATE_TYPE, CKC_X_509);
    t.Bytes(CKA_SUBJECT, subject);
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    t.Optional(CKA_ID, id);
    t.Optional(CKA_ISSUER, issuer);
    t.OptionalText(CKA_LABEL, label);
    t.Optional(CKA_SERIAL_NUMBER, serial);
    t.Bytes(CKA_VALUE, certificate);
    return CreateObject(slot, t.data(), t.size(), handle);
}

}  // namespace tokendesk
