// The container list kept on the card: the CSP data object read into the
// slot's cache, the list built from it and from the token's keys and
// certificates, written back, and entries completed from card objects.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "certstore/usercertstore.h"
#include "csp/device/cardcontainers.h"
#include "csp/device/ckrdescription.h"
#include "csp/device/csptrace.h"
#include "csp/device/pkcs11device.h"
#include "libasn/asnbitst.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libutils/src/ansicodec.h"
#include "libutils/src/memfile.h"
#include "libutils/src/utfcodec.h"
#include "libx509/certificate.h"

namespace csp {
namespace {

// Turns what a token stores into the provider's list of key containers and back again. A load
// decodes the data object into the slot's cached copy, makes a container from each record, then
// adds containers for certificates and public keys the list lacks. A save takes the reverse path
// and creates, updates, replaces or deletes the object. Card objects reach key entries through one
// shared reader, which also serves the methods that complete entries. The slot's record is the
// common state, and after result 1 `lastRv` must be read before another module call replaces it.
constexpr const char *kReadList = "PKCS11Device::readCspContainerList";
constexpr const char *kWriteList = "PKCS11Device::writeCspContainerList";
constexpr const char *kReadObject = "PKCS11Device::readKalvexCspDataObject_v11";
constexpr const char *kWriteObject = "PKCS11Device::writeKalvexCspDataObject_v11";

std::string bytesText(const std::vector<std::uint8_t> &v) { return std::string(v.begin(), v.end()); }
// The pointer borrows the string's buffer, so the string has to outlive the call that receives it
// and must not be changed meanwhile.
const std::uint8_t *u8(const std::string &s) { return reinterpret_cast<const std::uint8_t *>(s.data()); }

// A name from the record: plain ASCII byte for byte, other bytes as ANSI text.
std::string nameFromRecord(const std::vector<std::uint8_t> &bytes) {
    const std::string raw = bytesText(bytes);
    // The cast to unsigned matters: where char is signed, a byte such as 0xE9 is negative and
    // would pass the test as ASCII.
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return raw;
    std::string utf8;
    // If the conversion fails, the raw bytes become the name, so the record still yields a
    // container.
    if (ansiToUtf8String(raw.data(), static_cast<std::int32_t>(raw.size()), utf8)) return utf8;
    return raw;
}

// Counterpart of `nameFromRecord`. Only a name for which `utf8Check` answers 2 is converted to
// ANSI; the others, and a name whose conversion fails, are stored byte for byte.
std::string nameToRecord(const std::string &name) {
    if (utf8Check(name.data(), static_cast<std::int32_t>(name.size())) == 2) {
        std::string ansi;
        if (utf8ToAnsiString(name.data(), static_cast<std::int32_t>(name.size()), ansi)) return ansi;
    }
    return name;
}

// A four-byte (or native CK_ULONG) number of an attribute.
bool numberOf(const CK_ATTRIBUTE &a, unsigned long &out) {
    if (a.pValue == nullptr) return false;
    // CK_ULONG has 8 bytes on common 64-bit Unix systems and 4 on Windows, so the native size is
    // tried first and a 4-byte value is widened after it. Other lengths, including the
    // "unavailable" marker, are refused. memcpy is used because the value buffer is only a run of
    // bytes with no promised alignment.
    if (a.ulValueLen == sizeof(CK_ULONG)) {
        CK_ULONG v;
        std::memcpy(&v, a.pValue, sizeof v);
        out = v;
        return true;
    }
    if (a.ulValueLen == 4) {
        std::uint32_t v;
        std::memcpy(&v, a.pValue, 4);
        out = v;
        return true;
    }
    return false;
}

// Stricter than `returned`: the value must also be non-empty. PKCS#11 reports an attribute it
// can't give by setting the length to CK_UNAVAILABLE_INFORMATION, which would be a huge size if it
// were taken as a byte count.
bool hasValue(const CK_ATTRIBUTE *a) {
    return a != nullptr && a->pValue != nullptr && a->ulValueLen != 0 && a->ulValueLen != CK_UNAVAILABLE_INFORMATION;
}

// Accepts an empty value. `fillKeyEntry` relies on this difference: a label the token returns with
// length 0 overwrites the entry's label with an empty one, while an unavailable label leaves the
// entry as it was.
bool returned(const CK_ATTRIBUTE *a) { return a != nullptr && a->ulValueLen != CK_UNAVAILABLE_INFORMATION; }

std::string valueText(const CK_ATTRIBUTE *a) {
    if (!hasValue(a)) return std::string();
    return std::string(static_cast<const char *>(a->pValue), a->ulValueLen);
}

CK_ATTRIBUTE *findAttribute(CK_ATTRIBUTE *templ, std::size_t n, CK_ATTRIBUTE_TYPE type) {
    for (std::size_t k = 0; k < n; ++k)
        if (templ[k].type == type) return &templ[k];
    return nullptr;
}

// A template's values freed on every way out.
struct OwnedTemplate {
    // The module's values hang on these pointers and the destructor frees them, so the object must
    // not be copied: two copies would free the same buffers. `readKeyEntry` builds it directly in
    // its final place.
    std::vector<CK_ATTRIBUTE> entries;
    explicit OwnedTemplate(std::initializer_list<CK_ATTRIBUTE_TYPE> types) {
        for (CK_ATTRIBUTE_TYPE t : types) entries.push_back(CK_ATTRIBUTE{t, nullptr, 0});
    }
    ~OwnedTemplate() { freeAttributeValues(entries.data(), entries.size()); }
};

// The end of an enumeration of card objects.
bool endsEnumeration(CK_RV rv) {
    // These codes mean that the token, the session or the host has failed, so reading the next
    // object would be pointless. Other failures concern a single object, and
    // `findObjectContainers` skips just that one.
    return rv == CKR_HOST_MEMORY || rv == CKR_GENERAL_ERROR || rv == CKR_DEVICE_REMOVED || rv == CKR_SESSION_CLOSED ||
           rv == CKR_TOKEN_NOT_PRESENT || rv == CKR_TOKEN_NOT_RECOGNIZED;
}

// Builds the default name of a container that has no registered one, as token label, colon and
// GUID. For the label "Card" that is "Card:" followed by the GUID text made from the key
// identifier. When no 20-byte identifier can be computed, the name ends after the colon.
std::string guidNameOf(const std::string &tokenLabel, SubPubKeyInfo &key) {
    std::uint8_t id[20];
    std::string guid;
    if (keyIdentifierOf(key, id, 1) == 20) formatGuid(id, guid);
    return tokenLabel + ":" + guid;
}

}  // namespace

// Returns -1 for an ID that is not in the array and also for a null array. With duplicates the
// first position wins.
int indexOfSlotId(CK_SLOT_ID id, const CK_SLOT_ID *ids, std::size_t count) {
    for (std::size_t k = 0; k < count && ids != nullptr; ++k)
        if (ids[k] == id) return static_cast<int>(k);
    return -1;
}

// The result tells the cases apart: 1 decoded, -1 extension absent, -2 present but not decodable
// as the type of `out`. Callers compare with 1, so a malformed extension is handled like an absent
// one.
int getExtensionValue(SignedCertificate &certificate, const char *oid, ASNobject &out) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText(oid);
    if (extension == nullptr) return -1;
    return out.readFrom(extension->extnValue, 0) > 0 ? 1 : -2;
}

bool hasLogonUsage(SignedCertificate &certificate) {
    ASNsequenceList<ASNobjectId> purposes(0x30);
    if (getExtensionValue(certificate, "2.5.29.37", purposes) != 1) return false;
    for (ListPosition pos = purposes.GetHeadPosition(); pos;) {
        ASNobjectId *purpose = purposes.GetNext(pos);
        if (*purpose == "1.3.6.1.4.1.311.20.2.2" || *purpose == "1.3.6.1.4.1.311.20.2.1") return true;
    }
    return false;
}

// Narrows the usages the caller allows by what the certificate says, then maps them to a kind. A
// logon certificate loses the signature usage without its key usage being looked at, so with
// `decrypt` true it becomes an exchange entry. If both usages end up false, the answer is
// kEntryBoth, just as when both are true.
std::uint32_t certificateKind(SignedCertificate &certificate, bool sign, bool decrypt) {
    if (hasLogonUsage(certificate)) {
        sign = false;
    } else {
        ASNbitstr usage;
        if (getExtensionValue(certificate, "2.5.29.15", usage) == 1) {
            auto any = [&](std::initializer_list<int> bits) {
                for (int bit : bits)
                    if (usage.getBit(bit) == 1) return true;
                return false;
            };
            if (!any({0, 1, 5, 6})) sign = false;
            if (!any({2, 3, 4, 7, 8})) decrypt = false;
        }
    }
    if (sign && !decrypt) return kEntrySignature;
    if (decrypt && !sign) return kEntryExchange;
    return kEntryBoth;
}

// Needs the token label and serial already set in `c`, because the name rule below compares with
// them; `readCspContainerList` calls `setContainerTokenInfo` first for that reason.
void containerFromRecord(CSPContainerObj_v11 &record, CspContainerInfo &c) {
    c.name = nameFromRecord(record.GetNameBytes());
    c.flags |= kContainerHasName;
    // A name equal to the token label would not tell two tokens with the same label apart, so the
    // serial is added: label "Card" and serial "0042" give "Card:0042". Without a serial the
    // container is left with no name. In both cases the bare label stays usable as an alias.
    if (const char *label = c.getTokenLabel(); label != nullptr && c.name == label) {
        const char *serial = c.getTokenSerial();
        if (serial != nullptr && *serial != '\0') {
            c.name = c.name + ":" + serial;
        } else {
            c.name.clear();
            c.flags &= ~kContainerHasName;
        }
        c.addAlias(label);
    }
    using F = CSPContainerObj_v11;
    // One key serves both purposes only if the two key IDs are equal and both certificate hashes
    // are present and equal. A record with equal IDs but without hashes is still read as two
    // separate entries.
    const bool sameKey = record.HasField(F::SignatureKeyId) && record.HasField(F::ExchangeKeyId) &&
                         record.GetField(F::SignatureKeyId) == record.GetField(F::ExchangeKeyId) &&
                         record.HasField(F::SignatureCertHash) && record.HasField(F::ExchangeCertHash) &&
                         record.GetField(F::SignatureCertHash) == record.GetField(F::ExchangeCertHash);
    c.firstEntry.setKind(kEntryUnassigned);
    c.secondEntry.setKind(kEntryUnassigned);
    auto fill = [&](CspKeyEntry &e, std::uint32_t kind, F::Field id, F::Field hash) {
        // A half without a key ID counts as absent, even if the record has a certificate hash for
        // it.
        if (!record.HasField(id)) {
            e.setKind(kEntryUnassigned);
            e.setCertificateState(kCertNone);
            return;
        }
        e.setKind(kind);
        e.setKeyId(bytesText(record.GetField(id)));
        if (record.HasField(hash)) {
            e.setCertificateState(kCertPresent);
            e.setCertHash(bytesText(record.GetField(hash)));
        } else {
            e.setCertificateState(kCertNone);
        }
    };
    if (sameKey) {
        // The second entry stays unassigned here. `containerToRecord` recognises this shape, a
        // first entry of kEntryBoth beside an unassigned second one, and writes the single key
        // into both halves again.
        fill(c.firstEntry, kEntryBoth, F::SignatureKeyId, F::SignatureCertHash);
    } else {
        fill(c.firstEntry, kEntrySignature, F::SignatureKeyId, F::SignatureCertHash);
        fill(c.secondEntry, kEntryExchange, F::ExchangeKeyId, F::ExchangeCertHash);
    }
    // Both flags are set even when a half was absent, so code that tests `hasSecondEntry` must
    // look at the kind as well.
    c.flags |= kContainerHasFirstEntry | kContainerHasSecondEntry;
    c.setOrigin(kOriginDataObject, false);
}

// Returns false when the container can't be expressed as a record: it has neither name nor
// entries, or an entry lacks its key ID or a certificate hash it should have. `record` may then be
// partly filled, so the caller has to discard it, as `writeCspContainerList` does.
bool CspContainerInfo::containerToRecord(CSPContainerObj_v11 &record) {
    using F = CSPContainerObj_v11;
    const bool hasName = (flags & kContainerHasName) && !name.empty();
    if (!hasFirstEntry() && !hasSecondEntry() && !hasName) return false;
    const std::string stored = nameToRecord(hasName ? name : std::string());
    if (!record.SetNameBytes(u8(stored), stored.size())) return false;
    CspKeyEntry *signing = nullptr, *exchange = nullptr;
    // A container with a single key for both uses points both halves at the same entry. That entry
    // is the first one, or the second if the usage bits are 8 and there is no first entry.
    // Otherwise each half is looked up by its kind and may be missing.
    if (usageBits() == 8 || (hasFirstEntry() && firstEntry.getKind() == kEntryBoth && hasSecondEntry() &&
                             secondEntry.getKind() == kEntryUnassigned)) {
        signing = exchange = usageBits() == 8 && !hasFirstEntry() ? &secondEntry : &firstEntry;
    } else {
        signing = findEntry(kEntrySignature);
        exchange = findEntry(kEntryExchange);
    }
    auto half = [&](CspKeyEntry *e, F::Field id, F::Field hash) {
        // Both fields are removed before anything else, so a half without an entry, or an entry
        // without a certificate, leaves no old value in the record.
        record.RemoveField(id);
        record.RemoveField(hash);
        if (e == nullptr) return true;
        if (!(e->flags & kEntryHasKeyId) || e->keyId.empty()) return false;
        if (!record.SetField(id, u8(e->keyId), e->keyId.size())) return false;
        if (e->getCertificateState() == kCertPresent) {
            std::string certificateHash;
            if (!e->getCertificateHash(certificateHash)) return false;
            if (!record.SetField(hash, u8(certificateHash), certificateHash.size())) return false;
        }
        return true;
    };
    if (!half(signing, F::SignatureKeyId, F::SignatureCertHash)) return false;
    if (!half(exchange, F::ExchangeKeyId, F::ExchangeCertHash)) return false;
    // The default mark is cleared here because this container can't know about the others;
    // `writeCspContainerList` sets it afterwards on one record at most.
    record.SetDefault(false);
    return true;
}

void traceContainerRecord(int level, const char *function, CSPContainerObj_v11 &record, const char *prefix) {
    // Tested before the hex texts are built, so a log level that drops the message costs almost
    // nothing. Only the low byte of `level` takes part in the comparison.
    if (getLogLevel() < (level & 0xFF)) return;
    using F = CSPContainerObj_v11;
    auto part = [&](F::Field id, F::Field hash) {
        if (!record.HasField(id)) return std::string("not present");
        std::string text, hex;
        const std::vector<std::uint8_t> idBytes = record.GetField(id);
        bytesToHexText(idBytes.data(), idBytes.size(), text, " ");
        if (record.HasField(hash)) {
            const std::vector<std::uint8_t> hashBytes = record.GetField(hash);
            bytesToHexText(hashBytes.data(), hashBytes.size(), hex, " ");
            text += ", cert hash: " + hex;
        } else {
            text += " (no certificate)";
        }
        return text;
    };
    const std::string name = bytesText(record.GetNameBytes());
    logMessage(level, function, "%s'%s': Signing key: %s; Encryption key: %s", prefix != nullptr ? prefix : "",
               name.c_str(), part(F::SignatureKeyId, F::SignatureCertHash).c_str(),
               part(F::ExchangeKeyId, F::ExchangeCertHash).c_str());
}

// Moves the values of a read template into the matching entry of `c`. A `cls` or `keyType` of -1
// switches that check off; otherwise a class or type of unreadable size, or one that differs,
// makes it return false. A false result can also come after the origin, the kind or the entry
// flags were changed, so `findObjectContainers` resets the container before using it again.
bool fillKeyEntry(CK_ATTRIBUTE *templ, std::size_t n, CspContainerInfo &c, std::uint32_t kind, long cls,
                  long keyType) {
    CK_ATTRIBUTE *classAttr = findAttribute(templ, n, CKA_CLASS);
    CK_ATTRIBUTE *keyTypeAttr = findAttribute(templ, n, CKA_KEY_TYPE);
    CK_ATTRIBUTE *label = findAttribute(templ, n, CKA_LABEL);
    CK_ATTRIBUTE *id = findAttribute(templ, n, CKA_ID);
    CK_ATTRIBUTE *subject = findAttribute(templ, n, CKA_SUBJECT);
    CK_ATTRIBUTE *signAttr = findAttribute(templ, n, CKA_SIGN);
    CK_ATTRIBUTE *decryptAttr = findAttribute(templ, n, CKA_DECRYPT);
    CK_ATTRIBUTE *modulus = findAttribute(templ, n, CKA_MODULUS);
    CK_ATTRIBUTE *exponent = findAttribute(templ, n, CKA_PUBLIC_EXPONENT);
    CK_ATTRIBUTE *value = findAttribute(templ, n, CKA_VALUE);
    unsigned long objectClass = 0;
    if (classAttr != nullptr) {
        if (!numberOf(*classAttr, objectClass)) return false;
        if (cls != -1 && objectClass != static_cast<unsigned long>(cls)) return false;
    } else if (cls != -1) {
        objectClass = static_cast<unsigned long>(cls);
    }
    if (keyTypeAttr != nullptr) {
        unsigned long type = 0;
        if (!numberOf(*keyTypeAttr, type)) return false;
        if (keyType != -1 && type != static_cast<unsigned long>(keyType)) return false;
    }
    const bool isCertificate = objectClass == CKO_CERTIFICATE;
    c.setOrigin(isCertificate ? kOriginCertificate : objectClass == CKO_PUBLIC_KEY ? kOriginPublicKey
                                                                                   : kOriginPrivateKey,
                true);
    // The certificate decoded first: its usages may decide the kind.
    SignedCertificate certificate;
    bool certificateDecoded = false;
    // A value is decoded as a certificate only for a certificate object or when the template
    // didn't ask for the class. A failed decoding is no error: the entry then simply gets no
    // certificate.
    if (returned(value) && hasValue(value) && (isCertificate || classAttr == nullptr))
        certificateDecoded = certificate.readFrom(static_cast<const std::uint8_t *>(value->pValue),
                                                  static_cast<int>(value->ulValueLen), 0) > 0;
    if (kind == kEntryUnassigned) {
        // A private key's own CKA_SIGN and CKA_DECRYPT narrow the kind, and a missing value counts
        // as allowed. With sign true and decrypt false the result is kEntrySignature. A public key
        // has neither attribute in its template and so becomes kEntryBoth, and a certificate's
        // kind follows from its usages.
        bool sign = true, decrypt = true;
        if (objectClass == CKO_PRIVATE_KEY) {
            if (hasValue(signAttr)) sign = isNonZero(signAttr->pValue, signAttr->ulValueLen);
            if (hasValue(decryptAttr)) decrypt = isNonZero(decryptAttr->pValue, decryptAttr->ulValueLen);
        }
        if (certificateDecoded) {
            kind = certificateKind(certificate, sign, decrypt);
        } else {
            kind = sign && !decrypt ? kEntrySignature : decrypt && !sign ? kEntryExchange : kEntryBoth;
        }
    }
    CspKeyEntry *entry = c.findEntry(kind);
    // With no entry of this kind yet, one is put into use: an exchange key takes the second place,
    // the other kinds take the first. `readKeyEntry` and the completion methods later look the
    // entry up by the same kind.
    if (entry == nullptr) {
        if (kind == kEntryExchange) {
            entry = &c.secondEntry;
            c.flags |= kContainerHasSecondEntry;
        } else {
            entry = &c.firstEntry;
            c.flags |= kContainerHasFirstEntry;
        }
    }
    entry->setKind(kind);
    // When the template asks for both RSA parts, both must have come back. A modulus without its
    // exponent describes no usable key, so the object is refused.
    if (modulus != nullptr && exponent != nullptr) {
        if (!hasValue(modulus) || !hasValue(exponent)) return false;
        if (!entry->setRsaPublicKey(static_cast<const std::uint8_t *>(modulus->pValue), modulus->ulValueLen,
                                    static_cast<const std::uint8_t *>(exponent->pValue), exponent->ulValueLen))
            return false;
    }
    if (returned(label)) {
        // Certificate and key keep separate labels and IDs in the entry, because the two card
        // objects may carry different ones. Completion searches certificates by the certificate ID
        // and keys by the key ID.
        if (isCertificate)
            entry->setCertLabel(valueText(label));
        else
            entry->setLabel(valueText(label));
    }
    if (returned(id)) {
        if (isCertificate)
            entry->setCertId(valueText(id));
        else
            entry->setKeyId(valueText(id));
    }
    if (!isCertificate && hasValue(subject)) {
        DistinguishedName name;
        // A subject that does not decode is left out and the key itself is still accepted.
        if (name.readFrom(static_cast<const std::uint8_t *>(subject->pValue), static_cast<int>(subject->ulValueLen),
                          0) > 0) {
            entry->subject = name;
            entry->flags |= kEntryHasSubject;
        }
    }
    if (certificateDecoded) {
        entry->certificate = certificate;
        entry->flags |= kEntryHasCertificate;
        // The certificate hash and the key hash are derived here so that the entry can later be
        // matched with key objects that have no certificate, by comparing key hashes in
        // `mergeFromFound`.
        setCertHashFromCertificate(*entry);
        std::uint8_t keyId[20];
        if (keyIdentifierOf(entry->certificate.tbsCertificate.subjectPublicKeyInfo, keyId, 1) == 20)
            entry->setKeyHash(std::string(reinterpret_cast<char *>(keyId), 20));
    }
    return true;
}

// --- the data object ---

int PKCS11Device::readKalvexCspDataObject_v11(std::uint32_t i, CSPDataObj_v11 *out) {
    if (i >= slotCount || slots.size() <= i) return kP11BadIndex;
    SlotRecord &r = *slots[i];
    // The card is read only while `dataObjectRead` is 0; later calls answer from the slot's copy.
    // `readCspContainerList` clears the flag to force a new read.
    if (!r.dataObjectRead) {
        logMessage(kLogDebug, kReadObject, "Reading CSP data object for slot %ld", static_cast<long>(i));
        int result = findCspDataObject(i, r.dataObjectHandle);
        // Absence is an ordinary answer with a result of its own, since a token without the object
        // can still have keys and certificates to list.
        if (result == kP11NotFound) {
            logMessage(kLogDebug, kReadObject, "CSP data object not found for slot %ld", static_cast<long>(i));
            return result;
        }
        if (result != kP11Ok) {
            logMessage(kLogError, kReadObject, "Error reading CSP data object %ld: %s", static_cast<long>(i),
                       getErrorText(result));
            return result;
        }
        std::uint8_t *value = nullptr;
        CK_ULONG length = 0;
        result = getAttributeValue(i, r.dataObjectHandle, CKA_VALUE, value, length);
        if (result != kP11Ok) {
            logMessage(kLogError, kReadObject, "Error reading CSP data object %ld: %s", static_cast<long>(i),
                       getErrorText(result));
            return result;
        }
        const int decoded = r.dataObject.Decode(value, length);
        CK_ATTRIBUTE owned{CKA_VALUE, value, length};
        // Released before the decoding result is looked at, so both outcomes free the value the
        // module returned.
        freeAttributeValue(owned);
        if (decoded < 1) {
            // A failed decoding may leave some containers behind, so the copy is emptied. The flag
            // stays 0 and the result is kP11NotFound, which lets the caller go on as if the card
            // had no data object.
            r.dataObject = CSPDataObj_v11();
            logMessage(kLogError, kReadObject,
                       "Invalid format of CSP data object for slot %d - ignoring it, treating as absent",
                       static_cast<int>(i));
            return kP11NotFound;
        }
        r.dataObjectRead = 1;
    }
    // The copy is encoded again just for the trace below; callers that need the records take them
    // through `out`, which may be null.
    std::vector<std::uint8_t> der;
    r.dataObject.Encode(der);
    if (out != nullptr) *out = r.dataObject;
    const int length = static_cast<int>(der.size());
    logMessageData(kLogDebug, kReadObject, "OK, CspDataObject v 1.1 contents: %s (%ld bytes)", der.data(), &length);
    return kP11Ok;
}

// Four cases follow from the handle and the number of containers n: handle and n > 0 updates the
// value; handle and n = 0 deletes the object; no handle and n = 0 does nothing; no handle and n >
// 0 creates one.
int PKCS11Device::writeKalvexCspDataObject_v11(std::uint32_t i, CSPDataObj_v11 &records) {
    if (i >= slotCount) return kP11BadIndex;
    if (slotIds.size() <= i || slots.size() <= i) return kP11NoSession;
    SlotRecord &r = *slots[i];
    // When the object hasn't been read, a handle has to be looked for first. Otherwise an object
    // already on the card would be missed and a second one created beside it.
    if (!r.dataObjectRead) {
        CK_OBJECT_HANDLE handle = 0;
        if (findCspDataObject(i, handle) == kP11Ok) r.dataObjectHandle = handle;
    }
    // The caller may pass the slot's own copy, in which case there is nothing to assign.
    if (&records != &r.dataObject) r.dataObject = records;
    r.dataObjectRead = 1;
    std::vector<std::uint8_t> der;
    if (!r.dataObject.Encode(der)) return kP11NoMemory;
    const int n = r.dataObject.GetContainerCount();
    // A new object with the encoding; its handle replaces the old one.
    auto create = [&]() {
        ASNobjectId oid;
        std::vector<std::uint8_t> oidDer;
        if (!oid.set(kCspDataOid) || oid.encode(oidDer) < 1) return kP11NoMemory;
        CK_OBJECT_HANDLE handle = 0;
        const int result = createDataObject(i, handle, kCspDataLabel, true, false, kCspDataApplication, der.data(),
                                            der.size(), oidDer.data(), oidDer.size());
        if (result == kP11Ok) r.dataObjectHandle = handle;
        return result;
    };
    if (r.dataObjectHandle != 0 && n > 0) {
        logMessage(kLogDebug, kWriteObject, "Updating existing CSP 1.1 data object, %d containers", n);
        const int result = setAttributeValue(i, r.dataObjectHandle, CKA_VALUE, der.data(), der.size());
        // `lastRv` is meaningful only after kP11Failed, so the result is tested first. Success and
        // failures other than a read-only value end here.
        if (result != kP11Failed || lastRv != CKR_ATTRIBUTE_READ_ONLY) return result;
        // A token that keeps the value read-only gets the list as a new
        // object; the old one goes once the new one is there.
        const CK_OBJECT_HANDLE old = r.dataObjectHandle;
        logMessage(kLogDebug, kWriteObject, "CSP 1.1 data object is read-only, replacing it");
        // The new object is created before the old one is destroyed, so a failure in between
        // leaves the old list on the card. That the old object could not be deleted is only
        // logged, because the new list is already stored.
        if (const int made = create(); made != kP11Ok) {
            r.dataObjectHandle = old;
            return made;
        }
        if (destroyObject(i, old) != kP11Ok)
            logMessage(kLogWarn, kWriteObject, "The replaced CSP 1.1 data object could not be deleted: %s",
                       ckrDescription(lastRv));
        return kP11Ok;
    }
    if (r.dataObjectHandle != 0) {
        logMessage(kLogDebug, kWriteObject, "Deleting existing CSP 1.1 data object, no containers");
        const int result = destroyObject(i, r.dataObjectHandle);
        if (result == kP11Ok) r.dataObjectHandle = 0;
        return result;
    }
    if (n == 0) return kP11Ok;
    logMessage(kLogDebug, kWriteObject, "Creating new CSP 1.1 data object, %d containers", n);
    return create();
}

// --- the container list ---

int PKCS11Device::loadContainerList(std::uint32_t i) {
    if (i >= slotCount) return kP11BadIndex;
    SlotRecord &r = *slots[i];
    r.containers.clear();
    r.containersState = 0;
    const int result = readCspContainerList(i, r.containers);
    r.containersState = result == kP11Ok ? 1 : 2;
    return result;
}

// The list belongs to the slot's record and the pointer is only lent. It is null for a bad index,
// and `state` is left untouched then.
CspContainerInfoList *PKCS11Device::getContainerList(std::uint32_t i, std::uint32_t *state) {
    if (i >= slotCount) return nullptr;
    if (state != nullptr) *state = slots[i]->containersState;
    return &slots[i]->containers;
}

int PKCS11Device::saveContainerList(std::uint32_t i) {
    if (i >= slotCount) return kP11BadIndex;
    return writeCspContainerList(i, slots[i]->containers);
}

// Copies the token's label and serial and the slot's description, with their fixed-length padding
// trimmed, into the container. Both lookups finish before the first setter runs, so a failure
// leaves the container unchanged.
int PKCS11Device::setContainerTokenInfo(std::uint32_t i, CspContainerInfo &c) {
    CK_SLOT_INFO slot{};
    CK_TOKEN_INFO token{};
    if (const int r = getSlotInfo(i, &slot, false); r != kP11Ok) return r;
    if (const int r = getTokenInfo(i, &token, false); r != kP11Ok) return r;
    c.setTokenLabel(trimmedFixedField(token.label, sizeof token.label));
    c.setTokenSerial(trimmedFixedField(token.serialNumber, sizeof token.serialNumber));
    c.setSlotDescription(trimmedFixedField(slot.slotDescription, sizeof slot.slotDescription));
    c.setSlotIndex(static_cast<int>(i));
    return kP11Ok;
}

// Adds a container that has a name but no key entries, for a key or certificate without a record.
// Its origin is kOriginTokenDefault, which `writeCspContainerList` does not select for saving. If
// the token information can't be read, the new container is removed again.
int PKCS11Device::appendFoundContainer(std::uint32_t i, CspContainerInfoList &target, const std::string &name,
                                       const char *errorText) {
    CspContainerInfo *c = target.addNew();
    if (c == nullptr) {
        logMessage(kLogFatal, kReadList, "Insufficient memory for new container info object!!!");
        return kP11NoMemory;
    }
    if (const int r = setContainerTokenInfo(i, *c); r != kP11Ok) {
        target.remove(c);
        logMessage(kLogError, kReadList, "%s: %s (0x%08lx)", errorText, getErrorText(r),
                   static_cast<unsigned long>(lastRv));
        return r;
    }
    c->setOrigin(kOriginTokenDefault, false);
    c->setName(name.c_str());
    return kP11Ok;
}

// Builds the list in three passes: records of the data object, certificates, then public keys. The
// order decides which wins, since a later pass skips what the list already has. `target` is added
// to and not cleared, and an error returns at once with the containers found so far left in it.
int PKCS11Device::readCspContainerList(std::uint32_t i, CspContainerInfoList &target) {
    if (i >= slotCount) {
        logMessage(kLogError, kReadList, "Invalid slot number: %ld", static_cast<long>(i));
        return kP11BadIndex;
    }
    SlotRecord &r = *slots[i];
    r.dataObjectRead = 0;
    const int read = readKalvexCspDataObject_v11(i, nullptr);
    if (read != kP11Ok && read != kP11NotFound) {
        logMessage(kLogError, kReadList, "Error reading CSP data object: %s (0x%08lx)", getErrorText(read),
                   static_cast<unsigned long>(lastRv));
        return read;
    }
    // Marks the slot and token information as stale, so that the containers don't get the label or
    // serial of a token that was in the slot before.
    r.slotInfoValid = 0;
    r.tokenInfoValid = 0;
    if (read == kP11Ok) {
        const int count = r.dataObject.GetContainerCount();
        // An object that exists but is empty ends the listing with success and no containers. A
        // missing object instead goes on to the certificates and public keys below.
        if (count == 0) {
            logMessage(kLogInfo, kReadList, "CSP data object was read and is empty - no containers");
            return kP11Ok;
        }
        CSPContainerObj_v11 *defaultRecord = r.dataObject.getDefaultContainer();
        for (int n = 1; n <= count; ++n) {
            CSPContainerObj_v11 *record = r.dataObject.GetContainer(n - 1);
            CspContainerInfo *c = target.addNew();
            if (c == nullptr) {
                logMessage(kLogFatal, kReadList, "Insufficient memory for new container info object!!!");
                return kP11NoMemory;
            }
            if (const int result = setContainerTokenInfo(i, *c); result != kP11Ok) {
                target.remove(c);
                logMessage(kLogError, kReadList, "Error reading token info for container %d: %s (0x%08lx)", n,
                           getErrorText(result), static_cast<unsigned long>(lastRv));
                return result;
            }
            containerFromRecord(*record, *c);
            // The default is found by comparing pointers, so `record` must be the object inside
            // the slot's copy and not a copy of it.
            c->setDefault(record == defaultRecord);
            if (getLogLevel() < kLogDebug) {
                const char *name = c->getName();
                logMessage(kLogInfo, kReadList, "Found container %d: %s%s", n, name != nullptr ? name : "<no name>",
                           c->isDefault() ? " (default)" : "");
            } else {
                char prefix[64];
                // The longest text, with "default " and a ten-digit number, has 34 characters, so
                // 64 bytes are ample.
                std::snprintf(prefix, sizeof prefix, "Found %scontainer %d", c->isDefault() ? "default " : "", n);
                traceContainerRecord(kLogDebug, kReadList, *record, prefix);
            }
        }
    }

    CspContainerInfoList certificates;
    if (const int result = findCertificateContainers(i, certificates); result != kP11Ok) {
        logMessage(kLogError, kReadList, "Error reading certificates to csp container: %s (0x%08lx)",
                   getErrorText(result), static_cast<unsigned long>(lastRv));
        return result;
    }
    for (const auto &t : certificates) {
        CspKeyEntry *e = t->findEntry(kEntryUnassigned);
        if (e == nullptr) {
            logMessage(kLogFatal, kReadList, "Certificate csp container has NULL keyInfo!!!");
            continue;
        }
        TBSCertificate &tbs = e->certificate.tbsCertificate;
        // A certificate with equal issuer and subject, such as a root certificate, gets no
        // container.
        if (tbs.issuer == tbs.subject) continue;
        std::uint8_t hash[20];
        if (!certificateHashOf(*e, hash)) continue;
        std::string trail;
        // The name the user's certificate store has for this certificate comes first, so that the
        // container appears under the name already registered. Without one, the name is made from
        // the token label and the key identifier.
        std::string name = lookupContainerNameByCertHash(hash, trail);
        if (name.empty()) {
            name = guidNameOf(t->tokenLabel, tbs.subjectPublicKeyInfo);
            logMessage(kLogInfo, kReadList,
                       "Adding container from certificates, certificate not registred.(%s) using default key "
                       "container name",
                       trail.c_str());
        }
        if (target.findContainer(name.c_str(), 0) != nullptr) {
            logMessage(kLogInfo, kReadList,
                       "Adding container from certificates - container skipped, container %s already added.",
                       name.c_str());
            continue;
        }
        if (const int result = appendFoundContainer(i, target, name, "Error reading token info for container");
            result != kP11Ok)
            return result;
        // Moves a logon certificate's container to the front of the list. The finder has already
        // moved such certificates forward one by one, so logon certificates read as A, B arrive
        // here as B, A, and the second round of moves ends with A, B again.
        if (hasLogonUsage(e->certificate)) target.moveLastToFront();
    }

    CspContainerInfoList publicKeys;
    if (const int result = findPublicKeyContainers(i, publicKeys); result != kP11Ok) {
        logMessage(kLogError, kReadList, "Error reading public keys to csp container: %s (0x%08lx)",
                   getErrorText(result), static_cast<unsigned long>(lastRv));
        return result;
    }
    for (const auto &t : publicKeys) {
        CspKeyEntry *e = t->findEntry(kEntryUnassigned);
        if (e == nullptr) {
            logMessage(kLogFatal, kReadList, "Public key csp container has NULL keyInfo!!!");
            continue;
        }
        // The name is formed by the same rule as for an unregistered certificate. A public key and
        // a certificate for the same key therefore give the same name, and the key is skipped
        // here.
        const std::string name = guidNameOf(t->tokenLabel, e->publicKeyInfo);
        if (target.findContainer(name.c_str(), 0) != nullptr) {
            logMessage(kLogInfo, kReadList,
                       "Adding container from public keys - container skipped, container %s already added.",
                       name.c_str());
            continue;
        }
        // Names alone don't show that a key is listed, because a record or the user's store may
        // have given its container another name. The key ID is therefore compared with the
        // containers already in the list.
        bool covered = false;
        for (const auto &c : target) {
            std::string identifier;
            if (c->firstEntry.getKind() == kEntrySignature)
                identifier = c->firstEntry.keyId;
            else if (CspKeyEntry *exchange = c->findEntry(kEntryExchange))
                identifier = exchange->keyId;
            if (identifier == e->keyId) {
                covered = true;
                break;
            }
        }
        if (covered) continue;
        if (const int result = appendFoundContainer(i, target, name, "Error reading token info for container");
            result != kP11Ok)
            return result;
    }
    return kP11Ok;
}

// Encodes the list, writes it to the card and then makes it the slot's cached list.
// `containersState` is 0 from the start and becomes 1 only at the end, so an error on the way
// leaves the cache marked as not loaded.
int PKCS11Device::writeCspContainerList(std::uint32_t i, CspContainerInfoList &source) {
    if (i >= slotCount) {
        logMessage(kLogError, kWriteList, "Invalid slot number: %ld", static_cast<long>(i));
        return kP11BadIndex;
    }
    SlotRecord &r = *slots[i];
    r.containersState = 0;
    CSPDataObj_v11 records;
    bool defaultWritten = false;
    for (const auto &c : source) {
        // Containers whose origin has neither of these two bits are not written, for example those
        // made by `appendFoundContainer`.
        if (!(c->getOrigin() & (kOriginDataObject | kOriginNew))) continue;
        CSPContainerObj_v11 *record = records.AddContainer();
        if (record == nullptr) {
            logMessage(kLogError, kWriteList, "No memory for new CSPContainerObj object");
            return kP11NoMemory;
        }
        if (c->containerToRecord(*record)) {
            // The card's default container stays flagged as it (the first one only).
            if (c->isDefault() && !defaultWritten) {
                record->SetDefault(true);
                defaultWritten = true;
            }
            traceContainerRecord(kLogDebug, kWriteList, *record, "CSP Container added to CSP 1.1 data object");
            c->setOrigin(kOriginDataObject, true);
        } else {
            // The record was added before it could be checked, so a container that can't be
            // expressed is taken out again. The rest of the list is still saved.
            records.RemoveLastContainer();
            const char *name = c->getName();
            logMessage(kLogWarn, kWriteList, "Container '%s' is not consistent - won't be saved!!!",
                       name != nullptr ? name : "");
        }
    }
    if (const int result = writeKalvexCspDataObject_v11(i, records); result != kP11Ok) {
        logMessage(kLogError, kWriteList, "Error writing CSP data object for slot %d: %s (0x%08lx)",
                   static_cast<int>(i), getErrorText(result), static_cast<unsigned long>(lastRv));
        return result;
    }
    // The source may be the slot's own list, as in `saveContainerList`, and then there is nothing
    // to copy.
    if (&source != &r.containers && !CspContainerInfoList::copyContainerList(r.containers, source, true))
        return kP11NoMemory;
    r.containersState = 1;
    logMessage(kLogDebug, kWriteList, "Successfully saved CSP 1.1 data object on slot %d", static_cast<int>(i));
    return kP11Ok;
}

// --- card objects into entries ---

int PKCS11Device::readKeyEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind,
                               CK_OBJECT_CLASS cls) {
    // Class and type must stay the first two attributes, since they are read below as a[0] and
    // a[1]. The order of the others is free, because they are looked up by type.
    OwnedTemplate t = cls == CKO_PRIVATE_KEY
                          ? OwnedTemplate{CKA_CLASS, CKA_KEY_TYPE, CKA_LABEL, CKA_ID, CKA_SUBJECT, CKA_SIGN,
                                          CKA_DECRYPT, CKA_MODULUS, CKA_PUBLIC_EXPONENT}
                      : cls == CKO_PUBLIC_KEY
                          ? OwnedTemplate{CKA_CLASS, CKA_KEY_TYPE, CKA_LABEL, CKA_ID, CKA_SUBJECT, CKA_MODULUS,
                                          CKA_PUBLIC_EXPONENT}
                          : OwnedTemplate{CKA_CLASS, CKA_CERTIFICATE_TYPE, CKA_LABEL, CKA_ID, CKA_VALUE};
    CK_ATTRIBUTE *a = t.entries.data();
    const std::size_t n = t.entries.size();
    if (const int r = readAttributes(i, h, a, static_cast<CK_ULONG>(n)); r != kP11Ok) return r;
    unsigned long objectClass = 0, type = 0;
    if (!numberOf(a[0], objectClass) || a[0].ulValueLen == CK_UNAVAILABLE_INFORMATION || !numberOf(a[1], type) ||
        a[1].ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return kP11NoAttribute;
    // A missing RSA part is reported as kP11NoAttribute before class and type are compared; an
    // object of the wrong class or type gives kP11NotFound. `findObjectContainers` skips the
    // object in both cases, but the completion methods treat the results differently.
    if (cls != CKO_CERTIFICATE) {
        if (!hasValue(findAttribute(a, n, CKA_MODULUS)) || !hasValue(findAttribute(a, n, CKA_PUBLIC_EXPONENT)))
            return kP11NoAttribute;
        if (objectClass != cls || type != CKK_RSA) return kP11NotFound;
    } else if (objectClass != CKO_CERTIFICATE || type != CKC_X_509) {
        return kP11NotFound;
    }
    if (const int r = setContainerTokenInfo(i, c); r != kP11Ok) return r;
    if (!fillKeyEntry(a, n, c, kind, static_cast<long>(cls), -1)) return kP11NotFound;
    CspKeyEntry *entry = nullptr;
    // Finds the entry `fillKeyEntry` has just filled, to attach the object handle to it. When no
    // kind was asked for, the kind was chosen there, so the lookup is by kEntryUnassigned with the
    // first or second entry as a fallback.
    if (kind != kEntryUnassigned) {
        entry = c.findEntry(kind);
    } else {
        entry = c.findEntry(kEntryUnassigned);
        if (entry == nullptr) entry = c.hasFirstEntry() ? &c.firstEntry : &c.secondEntry;
    }
    if (entry == nullptr) return kP11NotFound;
    if (cls == CKO_PRIVATE_KEY) entry->setPrivateKeyHandle(h);
    if (cls == CKO_PUBLIC_KEY) entry->setPublicKeyHandle(h);
    if (cls == CKO_CERTIFICATE) {
        entry->setCertificateHandle(h);
        entry->setCertificateState(kCertPresent);
    }
    return kP11Ok;
}

int PKCS11Device::readPrivateKeyEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind) {
    return readKeyEntry(i, h, c, kind, CKO_PRIVATE_KEY);
}

int PKCS11Device::readPublicKeyEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind) {
    return readKeyEntry(i, h, c, kind, CKO_PUBLIC_KEY);
}

int PKCS11Device::readCertificateEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind) {
    return readKeyEntry(i, h, c, kind, CKO_CERTIFICATE);
}

// Appends a container to `target` for each readable object of the class. No objects at all is
// success with nothing added.
int PKCS11Device::findObjectContainers(std::uint32_t i, CspContainerInfoList &target, CK_OBJECT_CLASS cls) {
    if (i >= slotCount) return kP11BadIndex;
    CK_OBJECT_HANDLE *handles = nullptr;
    CK_ULONG count = 0;
    int result = kP11Ok;
    if (cls == CKO_PRIVATE_KEY)
        result = findPrivateKeys(i, handles, count);
    else if (cls == CKO_CERTIFICATE)
        result = findCertificates(i, handles, count);
    else
        result = findTokenObjects(i, CKO_PUBLIC_KEY, CKA_KEY_TYPE, CKK_RSA, handles, count);
    if (result == kP11NotFound) return kP11Ok;
    if (result != kP11Ok) return result;
    // The handle array comes from malloc and is freed on each return below.
    std::unique_ptr<CK_OBJECT_HANDLE, decltype(&std::free)> owned(handles, &std::free);
    // A container is allocated ahead and used again after a skipped object. With three objects of
    // which the second is unreadable, the container emptied after the second takes the third. One
    // still unused after the loop is removed, so no empty container stays in the list.
    CspContainerInfo *spare = nullptr;
    for (CK_ULONG k = 0; k < count; ++k) {
        if (spare == nullptr) {
            spare = target.addNew();
            if (spare == nullptr) return kP11NoMemory;
        }
        const int r = readKeyEntry(i, handles[k], *spare, kEntryUnassigned, cls);
        if (r == kP11Ok) {
            if (cls == CKO_CERTIFICATE) {
                CspKeyEntry *e = spare->findEntry(kEntryUnassigned);
                if (e != nullptr && hasLogonUsage(e->certificate)) target.moveLastToFront();
            }
            spare = nullptr;
            continue;
        }
        if (r == kP11Failed && endsEnumeration(lastRv)) {
            target.remove(spare);
            return kP11Failed;
        }
        if (r == kP11Failed || r == kP11NotFound || r == kP11NoAttribute) {
            *spare = CspContainerInfo();
            continue;
        }
        target.remove(spare);
        return r;
    }
    if (spare != nullptr) target.remove(spare);
    return kP11Ok;
}

int PKCS11Device::findPrivateKeyContainers(std::uint32_t i, CspContainerInfoList &target) {
    return findObjectContainers(i, target, CKO_PRIVATE_KEY);
}

int PKCS11Device::findPublicKeyContainers(std::uint32_t i, CspContainerInfoList &target) {
    return findObjectContainers(i, target, CKO_PUBLIC_KEY);
}

int PKCS11Device::findCertificateContainers(std::uint32_t i, CspContainerInfoList &target) {
    return findObjectContainers(i, target, CKO_CERTIFICATE);
}

// --- completion of entries ---

namespace {

// The properties by which two entries can be recognised as the same key or certificate. Labels and
// kinds are not among them, since different keys may share them.
constexpr std::uint32_t kIdentifyingMask =
    kEntryHasKeyId | kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasCertId | kEntryHasCertificate | kEntryHasCertHash;

bool holdsAny(const CspKeyEntry &e, std::uint32_t bits) { return (e.flags & bits) != 0; }

// The first entry of `found` that describes `entry`'s key merged into it.
bool mergeFromFound(CspKeyEntry &entry, CspContainerInfoList &found) {
    for (const auto &t : found) {
        for (CspKeyEntry *candidate : {t->hasFirstEntry() ? &t->firstEntry : nullptr,
                                       t->hasSecondEntry() ? &t->secondEntry : nullptr}) {
            if (candidate == nullptr) continue;
            if (entry.matches(*candidate, kIdentifyingMask) > 0)
                return entry.merge(*candidate, (candidate->flags & 0xFFFF) & ~kEntryHasKind);
        }
    }
    return false;
}

}  // namespace

// Works from the surest evidence to the weakest: the stored handle, then key hash, public key or
// certificate, and last the bare key ID. A negative slot index means the container is not bound to
// a slot yet; a different index is refused, because handles and IDs of another token mean nothing
// here.
int PKCS11Device::completePrivateKeyEntry(std::uint32_t i, CspContainerInfo &c, std::uint32_t kind) {
    if (kind == 0 || (c.getSlotIndex() >= 0 && c.getSlotIndex() != static_cast<int>(i))) return kP11BadParams;
    CspKeyEntry *e = c.findEntry(kind);
    if (e == nullptr) return kP11NoAttribute;
    if (const CK_OBJECT_HANDLE h = e->getPrivateKeyHandle(); h != 0) {
        const int r = readPrivateKeyEntry(i, h, c, kind);
        if (r == kP11Ok) return kP11Ok;
        // Only an invalid handle leads on to a search, since the object may have been replaced
        // under a new handle. Other errors are returned and the handle is kept.
        if (r != kP11Failed || lastRv != CKR_OBJECT_HANDLE_INVALID) return r;
        e->clearPrivateKeyHandle();
    }
    std::uint32_t identifying = kEntryHasKeyId | kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasCertificate;
    // The flag can be set with an empty ID, because a token may return an empty CKA_ID. An empty
    // ID identifies nothing, so it doesn't count.
    if (e->keyId.empty()) identifying &= ~kEntryHasKeyId;
    if (!holdsAny(*e, identifying)) {
        if (!holdsAny(*e, kEntryHasPublicHandle | kEntryHasCertId | kEntryHasCertificate | kEntryHasCertHash |
                              kEntryHasCertHandle))
            return kP11NoAttribute;
        // The entry has no data that identifies a private key, so it is first completed from its
        // certificate and, failing that, from its public key. For an entry with only a certificate
        // ID, reading that certificate yields the key hash, and the search below can then match
        // private keys by it.
        int r = completeCertificateEntry(i, c, kEntryUnassigned);
        if (r == kP11NoAttribute || r == kP11NotFound) {
            if (!(e->flags & kEntryHasPublicHandle)) return kP11NoAttribute;
            r = completePublicKeyEntry(i, c, kEntryUnassigned);
            if (r == kP11NoAttribute || r == kP11NotFound) return kP11NoAttribute;
        }
        if (r != kP11Ok) return r;
    }
    // With key data at hand, the private keys on the token are read and compared by content. This
    // costs more than a search by ID, but also finds a key whose ID differs from the recorded one.
    if (holdsAny(*e, kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasCertificate)) {
        CspContainerInfoList found;
        if (const int r = findPrivateKeyContainers(i, found); r != kP11Ok) return r;
        if (mergeFromFound(*e, found)) return kP11Ok;
        e->clearPrivateKeyHandle();
        return kP11NotFound;
    }
    CK_OBJECT_HANDLE handle = 0;
    const int r = findPrivateKey(i, handle, nullptr, u8(e->keyId), e->keyId.size(), nullptr, 0);
    // Several keys with the same ID leave the choice open, so the result is the same as for too
    // little data and none of them is picked.
    if (r == kP11TooMany) return kP11NoAttribute;
    if (r != kP11Ok) return r;
    if (readPrivateKeyEntry(i, handle, c, e->getKind()) != kP11Ok) return kP11NoAttribute;
    e->setPrivateKeyHandle(handle);
    return kP11Ok;
}

int PKCS11Device::completePublicKeyEntry(std::uint32_t i, CspContainerInfo &c, std::uint32_t kind) {
    if (kind == 0 || (c.getSlotIndex() >= 0 && c.getSlotIndex() != static_cast<int>(i))) return kP11BadParams;
    CspKeyEntry *e = c.findEntry(kind);
    if (e == nullptr) return kP11NoAttribute;
    if (const CK_OBJECT_HANDLE h = e->getPublicKeyHandle(); h != 0) {
        const int r = readPublicKeyEntry(i, h, c, kind);
        if (r == kP11Ok) return kP11Ok;
        // An object that is no longer the expected RSA public key is treated like an invalid
        // handle: the handle is dropped and the search goes on. The private key method returns
        // that case to its caller instead.
        if (r == kP11NotFound || (r == kP11Failed && lastRv == CKR_OBJECT_HANDLE_INVALID))
            e->clearPublicKeyHandle();
        else
            return r;
    }
    std::uint32_t identifying =
        kEntryHasKeyId | kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasPrivateHandle | kEntryHasPublicHandle;
    if (e->keyId.empty()) identifying &= ~kEntryHasKeyId;
    if (!holdsAny(*e, identifying)) {
        std::uint32_t others = kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasCertId | kEntryHasCertificate |
                               kEntryHasCertHash;
        if (e->certId.empty()) others &= ~kEntryHasCertId;
        if (!holdsAny(*e, others)) return kP11NoAttribute;
        int r = completeCertificateEntry(i, c, kEntryUnassigned);
        if (r == kP11NoAttribute || r == kP11NotFound) {
            if (!holdsAny(*e, identifying | kEntryHasPrivateHandle)) return kP11NoAttribute;
            r = completePrivateKeyEntry(i, c, kEntryUnassigned);
            if (r == kP11NoAttribute || r == kP11NotFound) return kP11NoAttribute;
        }
        if (r != kP11Ok) return r;
    }
    if (holdsAny(*e, identifying & ~kEntryHasKeyId)) {
        CspContainerInfoList found;
        if (const int r = findPublicKeyContainers(i, found); r != kP11Ok) return r;
        if (mergeFromFound(*e, found)) return kP11Ok;
        e->clearPublicKeyHandle();
        return kP11NotFound;
    }
    CK_OBJECT_HANDLE handle = 0;
    const int r = findPublicKey(i, handle, nullptr, u8(e->keyId), e->keyId.size(), nullptr, 0);
    if (r == kP11TooMany) return kP11NoAttribute;
    if (r != kP11Ok) return r;
    if (readPublicKeyEntry(i, handle, c, e->getKind()) != kP11Ok) {
        // The read may have failed after other data was set, so no handle is left behind that was
        // not confirmed.
        e->clearPublicKeyHandle();
        return kP11NoAttribute;
    }
    e->setPublicKeyHandle(handle);
    return kP11Ok;
}

// Follows the same steps as the key methods and also keeps the certificate state in line:
// kCertPresent once the certificate was read, kCertNone when the handle proved stale or the
// comparison found no match. `containerToRecord` depends on this state to decide whether a hash is
// written.
int PKCS11Device::completeCertificateEntry(std::uint32_t i, CspContainerInfo &c, std::uint32_t kind) {
    if (kind == 0 || (c.getSlotIndex() >= 0 && c.getSlotIndex() != static_cast<int>(i))) return kP11BadParams;
    CspKeyEntry *e = c.findEntry(kind);
    if (e == nullptr) return kP11NoAttribute;
    if (const CK_OBJECT_HANDLE h = e->getCertificateHandle(); h != 0) {
        const int r = readCertificateEntry(i, h, c, kind);
        if (r == kP11Ok) {
            e->setCertificateState(kCertPresent);
            return kP11Ok;
        }
        if (r == kP11NotFound || (r == kP11Failed && lastRv == CKR_OBJECT_HANDLE_INVALID)) {
            e->clearCertificateHandle();
            e->setCertificateState(kCertNone);
        } else {
            return r;
        }
    }
    const std::uint32_t identifying =
        kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasCertId | kEntryHasCertificate | kEntryHasCertHash;
    // Without certificate or key data, the public key is completed first and then the private key,
    // since either can supply the key hash or public key that the certificates are compared with.
    if (!holdsAny(*e, identifying)) {
        std::uint32_t keys = kEntryHasKeyId | kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasPrivateHandle |
                             kEntryHasPublicHandle;
        if (e->keyId.empty()) keys &= ~kEntryHasKeyId;
        if (!holdsAny(*e, keys)) return kP11NoAttribute;
        int r = completePublicKeyEntry(i, c, kind);
        if (r == kP11NoAttribute || r == kP11NotFound) {
            if (!holdsAny(*e, keys)) return kP11NoAttribute;
            r = completePrivateKeyEntry(i, c, kEntryUnassigned);
            if (r == kP11NoAttribute || r == kP11NotFound) return kP11NoAttribute;
        }
        if (r != kP11Ok) return r;
    }
    if (holdsAny(*e, kEntryHasKeyHash | kEntryHasPublicKey | kEntryHasCertificate | kEntryHasCertHash)) {
        CspContainerInfoList found;
        if (const int r = findCertificateContainers(i, found); r != kP11Ok) return r;
        if (mergeFromFound(*e, found)) return kP11Ok;
        e->clearCertificateHandle();
        e->setCertificateState(kCertNone);
        return kP11NotFound;
    }
    // Reached when the certificate ID is the only identifying data left, so the token is searched
    // by CKA_ID. More than one hit is ambiguous and gives kP11NoAttribute.
    CK_OBJECT_HANDLE handle = 0;
    const int r = findCertificate(i, handle, nullptr, u8(e->certId), e->certId.size(), nullptr, 0, nullptr, 0);
    if (r == kP11TooMany) return kP11NoAttribute;
    if (r != kP11Ok) return r;
    if (readCertificateEntry(i, handle, c, e->getKind()) != kP11Ok) {
        e->clearCertificateHandle();
        return kP11NoAttribute;
    }
    e->setCertificateHandle(handle);
    e->setCertificateState(kCertPresent);
    return kP11Ok;
}

// --- the user's store ---

std::string lookupContainerNameByCertHash(const std::uint8_t *sha1, std::string &trail) {
    trail += "Opened a memory store|";
    const std::string folder = orvalis::platform::writableCertStoreFolder("MY");
    struct stat st {};
    orvalis::platform::WritableCertStore store;
    // The folder is checked before the store is opened, so a user without one gets an empty answer
    // here and `open` is not called.
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        orvalis::platform::WritableCertStore::open("MY", store) != 0) {
        trail += "Could not open the MY system store|";
        return std::string();
    }
    trail += "Opened the MY system store|";
    for (const std::vector<std::uint8_t> &der : store.certificates()) {
        std::uint8_t hash[20];
        sha1Of(der.data(), der.size(), hash);
        // The store is searched by hashing the encoded certificates one after another. The first
        // match decides: if it has no key link or an empty container name, the search ends without
        // looking further.
        if (std::memcmp(hash, sha1, 20) != 0) continue;
        trail += "The desired certificate was found|";
        orvalis::platform::CertKeyLink link;
        if (store.keyLink(der, link) != 0) {
            trail += "Could not find key info|";
            return std::string();
        }
        if (link.containerName.empty()) {
            trail += "The property was not retrieved|";
            return std::string();
        }
        return link.containerName;
    }
    trail += "Could not find the desired certificate|";
    return std::string();
}

}  // namespace csp
