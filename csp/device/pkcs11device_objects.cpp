// Key, object, signature, decryption and random operations of the device.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "csp/device/pkcs11device.h"
#include "labasic/lasecure.h"
#include "libasn/asnobjid.h"

namespace csp {
namespace {

// Templates store the address of these two values rather than a copy, so they live at namespace
// scope, where the pointers stay valid for as long as the module may read them.
constexpr CK_BBOOL kTrue = CK_TRUE;
constexpr CK_BBOOL kFalse = CK_FALSE;
constexpr int kBusyAttempts = 59;
constexpr CK_ULONG kFindBatch = 25;
// Up to this many entries readAttributes keeps its notes on the stack; a longer template makes it
// allocate them.
constexpr std::size_t kStackBookkeeping = 50;
// Values above this are not allocated.
constexpr CK_ULONG kMaxAttributeLength = 16UL << 20;

// Zero and negative values both give CK_FALSE. A caller for whom a negative value means "not
// specified" has to filter it out first, as Template::addTri does.
const CK_BBOOL *boolOf(int triState) { return triState >= 1 ? &kTrue : &kFalse; }

// Leading zero bytes of a big-endian integer skipped.
void stripped(const std::uint8_t *&p, std::size_t &n) {
    while (n > 0 && p != nullptr && *p == 0) ++p, --n;
}

// A template built entry by entry in the caller's frame.
struct Template {
    // add does not check this bound, so a new attribute has to be counted against it. The fullest
    // template here, an RSA private key with every optional part, has 13 general entries and 8 key
    // numbers, 21 in all.
    CK_ATTRIBUTE entries[32];
    std::size_t n = 0;
    // Only the pointer is kept. Whatever value points to must stay alive and unchanged until the
    // module call that uses the template has returned.
    void add(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
        setTemplateAttribute(entries, n++, type, value, length);
    }
    // A null text leaves the attribute out altogether, while a text of length zero still adds an
    // entry with length 0. The terminating zero is not counted in the length.
    void addText(CK_ATTRIBUTE_TYPE type, const char *text) {
        if (text != nullptr) add(type, text, static_cast<CK_ULONG>(std::strlen(text)));
    }
    // Null or empty bytes add nothing. In a creation template the module then decides about the
    // missing attribute; in a search template the attribute does not narrow the result.
    void addBytes(CK_ATTRIBUTE_TYPE type, const std::uint8_t *bytes, std::size_t length) {
        if (bytes != nullptr && length > 0) add(type, bytes, static_cast<CK_ULONG>(length));
    }
    // Three states: a negative value leaves the attribute out, 0 sends CK_FALSE and 1 or more
    // sends CK_TRUE. With -1 the choice is thus left to the module.
    void addTri(CK_ATTRIBUTE_TYPE type, int value) {
        if (value >= 0) add(type, boolOf(value), sizeof(CK_BBOOL));
    }
    CK_ULONG count() const { return static_cast<CK_ULONG>(n); }
};

// The start and end dates of a key, made once; appended where given.
struct KeyDates {
    // The date texts are built here and not in addTo because the template keeps pointers into the
    // strings. The object must therefore outlive the module call, and one object can serve both
    // templates of a key pair.
    KeyDates(const std::int64_t *startDate, const std::int64_t *endDate, bool longForm)
        : hasStart(startDate != nullptr), hasEnd(endDate != nullptr),
          start(hasStart ? makeKeyDate(*startDate, longForm) : std::string()),
          end(hasEnd ? makeKeyDate(*endDate, longForm) : std::string()) {}
    void addTo(Template &t) const {
        if (hasStart) t.add(CKA_START_DATE, start.data(), static_cast<CK_ULONG>(start.size()));
        if (hasEnd) t.add(CKA_END_DATE, end.data(), static_cast<CK_ULONG>(end.size()));
    }
    // The flags are declared before the strings because members are initialised in declaration
    // order and the strings' initialisers read the flags.
    bool hasStart, hasEnd;
    std::string start, end;
};

}  // namespace

// Fills entry i in place and returns it. The value is referenced, not copied, and the index is not
// checked. The const_cast is needed because CK_ATTRIBUTE has a single non-const pointer for both
// input and output.
CK_ATTRIBUTE *setTemplateAttribute(CK_ATTRIBUTE *templ, std::size_t i, CK_ATTRIBUTE_TYPE type, const void *value,
                                   CK_ULONG length) {
    templ[i].type = type;
    templ[i].pValue = const_cast<void *>(value);
    templ[i].ulValueLen = length;
    return &templ[i];
}

// Wipes the value before releasing it, since it may be key material. pValue must come from malloc,
// and ulValueLen must not exceed the allocated size, because it is the length that gets wiped.
// Pointer and length are reset afterwards, so a second call on the same entry does nothing.
void freeAttributeValue(CK_ATTRIBUTE &attribute) {
    // CK_UNAVAILABLE_INFORMATION is the largest CK_ULONG, a marker and not a length. Wiping that
    // many bytes would run far past the buffer, so such an entry is only freed.
    if (attribute.pValue != nullptr && attribute.ulValueLen != 0 && attribute.ulValueLen != CK_UNAVAILABLE_INFORMATION)
        laSecureZero(attribute.pValue, attribute.ulValueLen);
    std::free(attribute.pValue);
    attribute.pValue = nullptr;
    attribute.ulValueLen = 0;
}

void freeAttributeValues(CK_ATTRIBUTE *attributes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) freeAttributeValue(attributes[i]);
}

// Gives a first guess for the buffer, so that many attributes can be read with one module call
// instead of a size query followed by a read. It is not a limit: the readers ask again with the
// real size when the guess is too small.
std::size_t defaultAttributeSize(CK_ATTRIBUTE_TYPE type) {
    switch (type) {
    case CKA_CLASS: case CKA_CERTIFICATE_TYPE: case CKA_KEY_TYPE: case CKA_START_DATE: case CKA_END_DATE:
    case CKA_MODULUS_BITS: case CKA_PRIME_BITS: case CKA_SUBPRIME_BITS: case CKA_VALUE_BITS: case CKA_VALUE_LEN:
    case CKA_KEY_GEN_MECHANISM:
        return 4;
    case CKA_TOKEN: case CKA_PRIVATE: case CKA_EXTRACTABLE: case CKA_LOCAL: case CKA_NEVER_EXTRACTABLE:
    case CKA_ALWAYS_SENSITIVE: case CKA_MODIFIABLE:
        return 1;
    default:
        // The PKCS#11 type numbers from CKA_SENSITIVE to CKA_DERIVE are consecutive and stand for
        // boolean flags such as encrypt, decrypt, sign and verify, so one range test covers them
        // all.
        if (type >= CKA_SENSITIVE && type <= CKA_DERIVE) return 1;
        return 4096;
    }
}

// Formats the time in UTC, so the result does not depend on the machine's time zone. For 0 seconds
// the short form is "19700101" and the long form "19700101000000". The short form has the eight
// digits of a PKCS#11 CK_DATE. A time that gmtime_r cannot convert gives an empty string.
std::string makeKeyDate(std::int64_t seconds, bool longForm) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (gmtime_r(&t, &utc) == nullptr) return std::string();
    // tm_year counts from 1900. The remainder keeps the year at four digits, so the text has a
    // fixed length of 8 or 14 characters.
    const unsigned year = static_cast<unsigned>((utc.tm_year + 1900) % 10000);
    char text[32];
    if (longForm)
        std::snprintf(text, sizeof text, "%.4u%.2u%.2u%.2u%.2u%.2u", year, static_cast<unsigned>(utc.tm_mon + 1),
                      static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_hour),
                      static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec));
    else
        std::snprintf(text, sizeof text, "%.4u%.2u%.2u", year, static_cast<unsigned>(utc.tm_mon + 1),
                      static_cast<unsigned>(utc.tm_mday));
    return text;
}

// Runs call until it returns something other than CKR_OPERATION_ACTIVE, which the module reports
// while another operation of the same kind is open on the session. The last result is returned and
// has also gone through store, so after 59 busy attempts the caller sees CKR_OPERATION_ACTIVE. It
// suits the Init calls, which can be repeated because a refused one has started nothing.
template <typename Call>
CK_RV PKCS11Device::retryBusy(Call call) {
    CK_RV rv = CKR_OK;
    for (int attempt = 1; attempt <= kBusyAttempts; ++attempt) {
        rv = store(call());
        if (rv != CKR_OPERATION_ACTIVE) return rv;
        // The pause grows with each attempt: 10, 20 and so on up to 580 after the 58th. None
        // follows the last attempt, as nothing would be tried after it. Without a sleeper the
        // attempts follow one another directly.
        if (attempt < kBusyAttempts && sleeper) sleeper(static_cast<unsigned>(attempt * 10));
    }
    return rv;
}

// Builds one template for each half and lets the module generate both keys in one call. Label, id,
// subject and dates go into both templates, so either half can later be found by the same
// criteria. The tri-state arguments leave their attribute out when negative, except extractable.
int PKCS11Device::generateKeyPair(std::uint32_t i, CK_OBJECT_HANDLE &privateKey, CK_OBJECT_HANDLE &publicKey,
                                  CK_ULONG modulusBits, const std::uint8_t *exponent, std::size_t exponentLength,
                                  int sign, int decrypt, const char *label, const std::uint8_t *id,
                                  std::size_t idLength, const std::uint8_t *subject, std::size_t subjectLength,
                                  int publicOnToken, int extractable, int sensitive, int isPrivate,
                                  const std::int64_t *startDate, const std::int64_t *endDate, bool longForm) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY, privateClass = CKO_PRIVATE_KEY;
    const CK_KEY_TYPE rsa = CKK_RSA;
    const KeyDates dates(startDate, endDate, longForm);
    Template pub;
    pub.add(CKA_CLASS, &publicClass, sizeof publicClass);
    pub.add(CKA_KEY_TYPE, &rsa, sizeof rsa);
    // Only the public half may be left off the token; the private template always asks for a token
    // object.
    pub.addTri(CKA_TOKEN, publicOnToken);
    pub.addText(CKA_LABEL, label);
    pub.addBytes(CKA_ID, id, idLength);
    pub.addBytes(CKA_SUBJECT, subject, subjectLength);
    pub.add(CKA_MODULUS_BITS, &modulusBits, sizeof modulusBits);
    pub.addBytes(CKA_PUBLIC_EXPONENT, exponent, exponentLength);
    dates.addTo(pub);
    Template prv;
    prv.add(CKA_CLASS, &privateClass, sizeof privateClass);
    prv.add(CKA_KEY_TYPE, &rsa, sizeof rsa);
    prv.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    prv.addTri(CKA_PRIVATE, isPrivate);
    prv.addTri(CKA_SENSITIVE, sensitive);
    // Sent in every case, unlike the tri-state attributes around it: a negative value means not
    // extractable here rather than leaving the choice to the module.
    prv.add(CKA_EXTRACTABLE, boolOf(extractable), sizeof(CK_BBOOL));
    prv.addText(CKA_LABEL, label);
    prv.addBytes(CKA_ID, id, idLength);
    prv.addBytes(CKA_SUBJECT, subject, subjectLength);
    prv.addTri(CKA_DECRYPT, decrypt);
    prv.addTri(CKA_SIGN, sign);
    dates.addTo(prv);
    CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    // The module takes the public template and the public handle first, while this method's own
    // parameters have the private handle first. Swapping the two handles would compile without
    // complaint.
    if (store(module.functions().C_GenerateKeyPair(sessions[i], &mechanism, pub.entries, pub.count(), prv.entries, prv.count(),
                                          &publicKey, &privateKey)) != CKR_OK)
        return kP11Failed;
    return kP11Ok;
}

// Imports an existing RSA key as a token object. The eight key numbers are always added, whereas
// the descriptive attributes appear only when given.
int PKCS11Device::createRsaPrivateKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const RsaPrivateValues &values,
                                      int decrypt, int sign, const char *label, const std::uint8_t *id,
                                      std::size_t idLength, const std::uint8_t *subject, std::size_t subjectLength,
                                      int extractable, int sensitive, int isPrivate, const std::int64_t *startDate,
                                      const std::int64_t *endDate, bool longForm) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    // Works on a copy of the struct so that stripping moves only these pointers and lengths. The
    // caller's struct stays as it was, and the bytes themselves are not copied and must remain
    // valid until the call returns.
    RsaPrivateValues v = values;
    // DER integers carry a leading zero byte when their top bit is set, and PKCS#11 expects big
    // integers without it. A 1024-bit modulus given as 129 bytes starting with 00 thus goes out as
    // 128 bytes, which matters because modules derive the key size from this length.
    stripped(v.modulus, v.modulusLength);
    stripped(v.publicExponent, v.publicExponentLength);
    stripped(v.privateExponent, v.privateExponentLength);
    stripped(v.prime1, v.prime1Length);
    stripped(v.prime2, v.prime2Length);
    stripped(v.exponent1, v.exponent1Length);
    stripped(v.exponent2, v.exponent2Length);
    stripped(v.coefficient, v.coefficientLength);
    const CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
    const CK_KEY_TYPE rsa = CKK_RSA;
    const KeyDates dates(startDate, endDate, longForm);
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.add(CKA_KEY_TYPE, &rsa, sizeof rsa);
    t.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    t.addTri(CKA_PRIVATE, isPrivate);
    t.addTri(CKA_EXTRACTABLE, extractable);
    t.addTri(CKA_SENSITIVE, sensitive);
    t.addText(CKA_LABEL, label);
    t.addBytes(CKA_ID, id, idLength);
    t.addBytes(CKA_SUBJECT, subject, subjectLength);
    t.addTri(CKA_DECRYPT, decrypt);
    t.addTri(CKA_SIGN, sign);
    dates.addTo(t);
    t.add(CKA_MODULUS, v.modulus, static_cast<CK_ULONG>(v.modulusLength));
    t.add(CKA_PUBLIC_EXPONENT, v.publicExponent, static_cast<CK_ULONG>(v.publicExponentLength));
    t.add(CKA_PRIVATE_EXPONENT, v.privateExponent, static_cast<CK_ULONG>(v.privateExponentLength));
    t.add(CKA_PRIME_1, v.prime1, static_cast<CK_ULONG>(v.prime1Length));
    t.add(CKA_PRIME_2, v.prime2, static_cast<CK_ULONG>(v.prime2Length));
    t.add(CKA_EXPONENT_1, v.exponent1, static_cast<CK_ULONG>(v.exponent1Length));
    t.add(CKA_EXPONENT_2, v.exponent2, static_cast<CK_ULONG>(v.exponent2Length));
    t.add(CKA_COEFFICIENT, v.coefficient, static_cast<CK_ULONG>(v.coefficientLength));
    if (store(module.functions().C_CreateObject(sessions[i], t.entries, t.count(), &handle)) != CKR_OK) return kP11Failed;
    return kP11Ok;
}

int PKCS11Device::createRsaPublicKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const std::uint8_t *modulus,
                                     std::size_t modulusLength, const std::uint8_t *exponent,
                                     std::size_t exponentLength, int encrypt, int verify, const char *label,
                                     const std::uint8_t *id, std::size_t idLength, const std::uint8_t *subject,
                                     std::size_t subjectLength, const std::int64_t *startDate,
                                     const std::int64_t *endDate, bool longForm) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    // Pointer and length are parameters passed by value, so the caller's variables do not move.
    stripped(modulus, modulusLength);
    stripped(exponent, exponentLength);
    const CK_OBJECT_CLASS cls = CKO_PUBLIC_KEY;
    const CK_KEY_TYPE rsa = CKK_RSA;
    const KeyDates dates(startDate, endDate, longForm);
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.add(CKA_KEY_TYPE, &rsa, sizeof rsa);
    t.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    // A public object can be found and read without a login.
    t.add(CKA_PRIVATE, &kFalse, sizeof kFalse);
    t.addText(CKA_LABEL, label);
    t.addBytes(CKA_ID, id, idLength);
    t.addBytes(CKA_SUBJECT, subject, subjectLength);
    // A public key takes the public usages; tokens refuse the private-key
    // attributes (sensitive, extractable, decrypt, sign) on it.
    t.addTri(CKA_ENCRYPT, encrypt);
    t.addTri(CKA_VERIFY, verify);
    dates.addTo(t);
    t.add(CKA_MODULUS, modulus, static_cast<CK_ULONG>(modulusLength));
    t.add(CKA_PUBLIC_EXPONENT, exponent, static_cast<CK_ULONG>(exponentLength));
    if (store(module.functions().C_CreateObject(sessions[i], t.entries, t.count(), &handle)) != CKR_OK) return kP11Failed;
    return kP11Ok;
}

// The encoded certificate and its subject are required; id, issuer, label and serial number are
// added only when given. The module is handed the fields as they are, so the caller has to take
// subject, issuer and serial from the same certificate: nothing here compares them with value.
int PKCS11Device::createCertificate(std::uint32_t i, CK_OBJECT_HANDLE &handle, const std::uint8_t *value,
                                    std::size_t valueLength, const std::uint8_t *subject, std::size_t subjectLength,
                                    const char *label, const std::uint8_t *id, std::size_t idLength,
                                    const std::uint8_t *issuer, std::size_t issuerLength, const std::uint8_t *serial,
                                    std::size_t serialLength) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    // Tested after the session, so with both a bad session and missing data the caller gets the
    // session's error.
    if (value == nullptr || valueLength == 0 || subject == nullptr || subjectLength == 0) return kP11BadParams;
    const CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
    const CK_CERTIFICATE_TYPE x509 = CKC_X_509;
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    t.add(CKA_CERTIFICATE_TYPE, &x509, sizeof x509);
    t.add(CKA_SUBJECT, subject, static_cast<CK_ULONG>(subjectLength));
    t.addBytes(CKA_ID, id, idLength);
    t.addBytes(CKA_ISSUER, issuer, issuerLength);
    t.addText(CKA_LABEL, label);
    t.addBytes(CKA_SERIAL_NUMBER, serial, serialLength);
    t.add(CKA_VALUE, value, static_cast<CK_ULONG>(valueLength));
    if (store(module.functions().C_CreateObject(sessions[i], t.entries, t.count(), &handle)) != CKR_OK) return kP11Failed;
    return kP11Ok;
}

int PKCS11Device::createDataObject(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, bool modifiable,
                                   bool isPrivate, const char *application, const std::uint8_t *value,
                                   std::size_t valueLength, const std::uint8_t *oid, std::size_t oidLength) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_OBJECT_CLASS cls = CKO_DATA;
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    t.add(CKA_PRIVATE, isPrivate ? &kTrue : &kFalse, sizeof(CK_BBOOL));
    t.add(CKA_MODIFIABLE, modifiable ? &kTrue : &kFalse, sizeof(CK_BBOOL));
    t.addText(CKA_LABEL, label);
    t.addText(CKA_APPLICATION, application);
    t.addBytes(CKA_VALUE, value, valueLength);
    // When an oid is given, this must stay the last entry. The second attempt below sends one
    // entry fewer, which leaves out exactly this attribute for a module that does not know its
    // type.
    t.addBytes(CKA_OBJECT_ID, oid, oidLength);
    CK_RV rv = store(module.functions().C_CreateObject(sessions[i], t.entries, t.count(), &handle));
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID)
        rv = store(module.functions().C_CreateObject(sessions[i], t.entries, t.count() - 1, &handle));
    return rv == CKR_OK ? kP11Ok : kP11Failed;
}

// Gives the PIN for a single use of a key that demands it again for each operation. It has to come
// after the Init call and before the operation itself. A null pin with length 0 asks for entry on
// the reader's own keypad.
int PKCS11Device::contextLogin(CK_SESSION_HANDLE session, const std::uint8_t *pin, std::size_t pinLength) {
    const CK_RV rv = store(module.functions().C_Login(session, CKU_CONTEXT_SPECIFIC, const_cast<CK_UTF8CHAR_PTR>(pin),
                                             static_cast<CK_ULONG>(pinLength)));
    // A module may answer that no operation is waiting for such a login. That is not counted as a
    // failure, and the caller goes on to the operation, whose own result then decides.
    return rv == CKR_OK || rv == CKR_OPERATION_NOT_INITIALIZED ? kP11Ok : kP11Failed;
}

// Signs with plain RSA PKCS#1 padding; the module does not hash, so data must already be what is
// to be padded. A call with a null signature only asks for the length and leaves the operation
// open, and activeSignKey remembers this so that the next call with the same key goes straight on
// to C_Sign.
int PKCS11Device::sign(std::uint32_t i, CK_OBJECT_HANDLE key, const std::uint8_t *data, std::size_t length,
                       std::uint8_t *signature, CK_ULONG &signatureLength, const std::uint8_t *pin,
                       std::size_t pinLength, bool keypad) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_SESSION_HANDLE session = sessions[i];
    // Zero stands for no open operation. A second C_SignInit for the same key would be refused as
    // already active, so it is skipped when the length query or a too small buffer has left the
    // operation open.
    if (activeSignKey == 0 || activeSignKey != key) {
        CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
        if (retryBusy([&] { return module.functions().C_SignInit(session, &mechanism, key); }) != CKR_OK) return kP11Failed;
        activeSignKey = key;
    }
    if ((pin != nullptr || keypad) && contextLogin(session, pin, pin != nullptr ? pinLength : 0) != kP11Ok) {
        // The open operation is ended; the login's value stays in lastRv.
        CK_ULONG ignored = signatureLength;
        module.functions().C_Sign(session, const_cast<CK_BYTE_PTR>(data), static_cast<CK_ULONG>(length), signature, &ignored);
        activeSignKey = 0;
        return kP11Failed;
    }
    // The module overwrites signatureLength, so the size of the caller's buffer has to be noted
    // before the call.
    const CK_ULONG capacity = signatureLength;
    const CK_RV rv = store(module.functions().C_Sign(session, const_cast<CK_BYTE_PTR>(data), static_cast<CK_ULONG>(length),
                                            signature, &signatureLength));
    if (rv == CKR_OK) {
        // A module claiming more than the buffer holds is not believed.
        if (signature != nullptr && signatureLength > capacity) {
            activeSignKey = 0;
            store(CKR_GENERAL_ERROR);
            return kP11Failed;
        }
        // With a real buffer the signature has been made and the module has closed the operation.
        // After a length query it is still open, so the key stays noted.
        if (signature != nullptr) activeSignKey = 0;
        return kP11Ok;
    }
    if (rv == CKR_TOKEN_NOT_PRESENT) {
        activeSignKey = 0;
        return kP11TokenNotPresent;
    }
    // CKR_BUFFER_TOO_SMALL is the one error that leaves the operation open in PKCS#11, so the
    // caller can repeat with a larger buffer. Any other error ends it, and keeping the key would
    // make the next call skip an Init it needs.
    if (rv != CKR_BUFFER_TOO_SMALL) activeSignKey = 0;
    return kP11Failed;
}

// Unlike sign, it keeps no note of an open operation: every call begins with its own
// C_DecryptInit. The PIN, when given, is presented between Init and the decryption.
int PKCS11Device::decrypt(std::uint32_t i, CK_OBJECT_HANDLE key, const std::uint8_t *data, std::size_t length,
                          std::uint8_t *out, CK_ULONG &outLength, const std::uint8_t *pin, std::size_t pinLength) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_SESSION_HANDLE session = sessions[i];
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    if (retryBusy([&] { return module.functions().C_DecryptInit(session, &mechanism, key); }) != CKR_OK) return kP11Failed;
    if (pin != nullptr && contextLogin(session, pin, pinLength) != kP11Ok) {
        CK_ULONG ignored = outLength;
        module.functions().C_Decrypt(session, const_cast<CK_BYTE_PTR>(data), static_cast<CK_ULONG>(length), out, &ignored);
        return kP11Failed;
    }
    const CK_ULONG capacity = outLength;
    if (store(module.functions().C_Decrypt(session, const_cast<CK_BYTE_PTR>(data), static_cast<CK_ULONG>(length), out,
                                  &outLength)) != CKR_OK)
        return kP11Failed;
    // The reported length is compared with the size noted before the call, since a caller trusting
    // a larger value would read beyond its buffer.
    if (out != nullptr && outLength > capacity) {
        store(CKR_GENERAL_ERROR);
        return kP11Failed;
    }
    return kP11Ok;
}

// The buffer is both input and output: its present content is first offered to the module as a
// seed and then overwritten with random bytes. It must therefore hold initialised data of the
// given length on entry.
int PKCS11Device::generateRandom(std::uint32_t i, std::uint8_t *buffer, std::size_t length) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_RV seeded = store(module.functions().C_SeedRandom(sessions[i], buffer, static_cast<CK_ULONG>(length)));
    // Many tokens take no seed from outside. That answer is accepted, because the module can still
    // generate from its own source.
    if (seeded != CKR_OK && seeded != CKR_RANDOM_SEED_NOT_SUPPORTED) return kP11Failed;
    if (store(module.functions().C_GenerateRandom(sessions[i], buffer, static_cast<CK_ULONG>(length))) != CKR_OK)
        return kP11Failed;
    return kP11Ok;
}

// --- searches ---

int PKCS11Device::findFirst(std::uint32_t i, CK_ATTRIBUTE *templ, CK_ULONG n, CK_ULONG most,
                           CK_OBJECT_HANDLE &handle, bool handOverWhenTooMany) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_SESSION_HANDLE session = sessions[i];
    if (retryBusy([&] { return module.functions().C_FindObjectsInit(session, templ, n); }) != CKR_OK) return kP11Failed;
    CK_OBJECT_HANDLE found[2] = {};
    CK_ULONG count = 0;
    const CK_RV rv = store(module.functions().C_FindObjects(session, found, most, &count));
    // The search is closed before the result is examined, so each return below leaves the session
    // free for the next search. The result is not passed to store, so it does not replace that of
    // C_FindObjects.
    module.functions().C_FindObjectsFinal(session);
    if (rv != CKR_OK) return kP11Failed;
    if (count > most) {
        store(CKR_GENERAL_ERROR);
        return kP11Failed;
    }
    if (count == 0) return kP11NotFound;
    // With several matches the first handle is passed on only if the caller asked for it; the
    // return value is kP11TooMany either way.
    if (count == 1 || handOverWhenTooMany) handle = found[0];
    return count > 1 ? kP11TooMany : kP11Ok;
}

// Criteria that are null or empty are left out, so with none given every object of the class
// matches.
int PKCS11Device::findKey(std::uint32_t i, CK_OBJECT_CLASS cls, CK_ULONG most, CK_OBJECT_HANDLE &handle,
                         const char *label, const std::uint8_t *id, std::size_t idLength, const std::uint8_t *subject,
                         std::size_t subjectLength) {
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.addText(CKA_LABEL, label);
    t.addBytes(CKA_ID, id, idLength);
    t.addBytes(CKA_SUBJECT, subject, subjectLength);
    return findFirst(i, t.entries, t.count(), most, handle, true);
}

int PKCS11Device::findPublicKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                                std::size_t idLength, const std::uint8_t *subject, std::size_t subjectLength) {
    // Asks for one match only, so several public keys with the same criteria simply give the first
    // one the module reports.
    return findKey(i, CKO_PUBLIC_KEY, 1, handle, label, id, idLength, subject, subjectLength);
}

int PKCS11Device::findPrivateKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label,
                                 const std::uint8_t *id, std::size_t idLength, const std::uint8_t *subject,
                                 std::size_t subjectLength) {
    // Asks for two, so that an ambiguous private key is reported as kP11TooMany, though the first
    // handle is still handed over.
    return findKey(i, CKO_PRIVATE_KEY, 2, handle, label, id, idLength, subject, subjectLength);
}

int PKCS11Device::findCertificate(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label,
                                  const std::uint8_t *id, std::size_t idLength, const std::uint8_t *issuer,
                                  std::size_t issuerLength, const std::uint8_t *serial, std::size_t serialLength) {
    const CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.addText(CKA_LABEL, label);
    t.addBytes(CKA_ID, id, idLength);
    t.addBytes(CKA_ISSUER, issuer, issuerLength);
    t.addBytes(CKA_SERIAL_NUMBER, serial, serialLength);
    // With several matching certificates the handle is not set: the caller gets kP11TooMany and
    // has to narrow the criteria.
    return findFirst(i, t.entries, t.count(), 2, handle, false);
}

int PKCS11Device::findDataObject(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label,
                                 const char *application, const char *oid) {
    // Holds the encoded identifier for the whole method, because the template points into it until
    // the search is done.
    std::vector<std::uint8_t> oidDer;
    if (oid != nullptr) {
        ASNobjectId identifier;
        // CKA_OBJECT_ID holds the DER encoding, so the text form is converted before the search.
        // Text that cannot be converted is reported as bad parameters before the session is looked
        // at.
        if (!identifier.set(oid) || identifier.encode(oidDer) < 1) return kP11BadParams;
    }
    const CK_OBJECT_CLASS cls = CKO_DATA;
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    t.addText(CKA_LABEL, label);
    t.addText(CKA_APPLICATION, application);
    if (!oidDer.empty()) t.add(CKA_OBJECT_ID, oidDer.data(), static_cast<CK_ULONG>(oidDer.size()));
    return findFirst(i, t.entries, t.count(), 2, handle, true);
}

int PKCS11Device::findCspDataObject(std::uint32_t i, CK_OBJECT_HANDLE &handle) {
    const int r = findDataObject(i, handle, kCspDataLabel, kCspDataApplication, nullptr);
    // Duplicates are acceptable here. findDataObject has already set handle to the first match
    // when it reports kP11TooMany, so the result can be turned into success.
    return r == kP11TooMany ? kP11Ok : r;
}

// Collects all matches into one malloc'ed array that the caller must release with free. handles is
// written only when something was found, so callers must go by count, which is 0 on failure and
// for an empty result alike.
int PKCS11Device::findObjects(std::uint32_t i, CK_OBJECT_HANDLE *&handles, CK_ULONG &count, CK_ATTRIBUTE *templ,
                              CK_ULONG templateLength) {
    int result = kP11Ok;
    count = 0;
    if (!checkSession(i, result)) return result;
    const CK_SESSION_HANDLE session = sessions[i];
    if (retryBusy([&] { return module.functions().C_FindObjectsInit(session, templ, templateLength); }) != CKR_OK)
        return kP11Failed;
    CK_OBJECT_HANDLE *collected = nullptr;
    CK_ULONG total = 0;
    for (;;) {
        CK_OBJECT_HANDLE batch[kFindBatch];
        CK_ULONG got = 0;
        const CK_RV rv = store(module.functions().C_FindObjects(session, batch, kFindBatch, &got));
        // got is checked against the batch size before it is used for adding and copying, so the
        // sum cannot overflow. A total above 65536 is refused, which also ends the loop for a
        // module that never stops delivering.
        if (rv != CKR_OK || got > kFindBatch || total + got > 65536) {
            if (rv == CKR_OK) store(CKR_GENERAL_ERROR);
            module.functions().C_FindObjectsFinal(session);
            std::free(collected);
            return kP11Failed;
        }
        if (got == 0) break;
        auto *grown = static_cast<CK_OBJECT_HANDLE *>(std::realloc(collected, (total + got) * sizeof *collected));
        // A failed realloc leaves the old block allocated, which is why the result went into a
        // separate pointer and collected still has to be freed.
        if (grown == nullptr) {
            module.functions().C_FindObjectsFinal(session);
            std::free(collected);
            return kP11NoMemory;
        }
        collected = grown;
        std::memcpy(collected + total, batch, got * sizeof *batch);
        total += got;
        // A batch that is not full is taken as the last one. 60 objects take three calls with 25,
        // 25 and 10; 50 objects also take three, the last returning none.
        if (got < kFindBatch) break;
    }
    module.functions().C_FindObjectsFinal(session);
    if (total > 0) {
        handles = collected;
        count = total;
    }
    return kP11Ok;
}

// Restricts the search to token objects of one class and type. One CK_ULONG serves for both key
// and certificate types, as PKCS#11 defines both as CK_ULONG.
int PKCS11Device::findTokenObjects(std::uint32_t i, CK_OBJECT_CLASS cls, CK_ATTRIBUTE_TYPE typeAttribute,
                                  CK_ULONG type, CK_OBJECT_HANDLE *&handles, CK_ULONG &count) {
    Template t;
    t.add(CKA_CLASS, &cls, sizeof cls);
    t.add(CKA_TOKEN, &kTrue, sizeof kTrue);
    t.add(typeAttribute, &type, sizeof type);
    return findObjects(i, handles, count, t.entries, t.count());
}

int PKCS11Device::findPrivateKeys(std::uint32_t i, CK_OBJECT_HANDLE *&handles, CK_ULONG &count) {
    return findTokenObjects(i, CKO_PRIVATE_KEY, CKA_KEY_TYPE, CKK_RSA, handles, count);
}

int PKCS11Device::findCertificates(std::uint32_t i, CK_OBJECT_HANDLE *&handles, CK_ULONG &count) {
    return findTokenObjects(i, CKO_CERTIFICATE, CKA_CERTIFICATE_TYPE, CKC_X_509, handles, count);
}

// --- attributes ---

int PKCS11Device::getAttributeValue(std::uint32_t i, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                                    std::uint8_t *&value, CK_ULONG &length) {
    int result = kP11Ok;
    value = nullptr;
    length = 0;
    if (!checkSession(i, result)) return result;
    const CK_SESSION_HANDLE session = sessions[i];
    CK_ULONG size = static_cast<CK_ULONG>(defaultAttributeSize(type));
    auto *buffer = static_cast<std::uint8_t *>(std::malloc(size));
    if (buffer == nullptr) return kP11NoMemory;
    CK_ATTRIBUTE a{type, buffer, size};
    CK_RV rv = store(module.functions().C_GetAttributeValue(session, object, &a, 1));
    if (rv == CKR_OK && a.ulValueLen != CK_UNAVAILABLE_INFORMATION && a.ulValueLen <= size) {
        if (a.ulValueLen == 0) {
            std::free(buffer);
            return kP11NoAttribute;
        }
        value = buffer;
        length = a.ulValueLen;
        return kP11Ok;
    }
    // The whole buffer is wiped, not just the reported length, because a failed read may have left
    // part of a value in it and the length cannot be relied on here.
    laSecureZero(buffer, size);
    std::free(buffer);
    if (rv == CKR_OK && a.ulValueLen == CK_UNAVAILABLE_INFORMATION) return kP11NoAttribute;
    if (rv != CKR_OK && rv != CKR_BUFFER_TOO_SMALL) return kP11Failed;
    CK_ULONG needed = a.ulValueLen;
    // Some modules put the needed size into ulValueLen, others only the unavailable marker. For
    // the marker, and for a success that claims more than the buffer holds, a query with a null
    // pointer asks for the size separately.
    if (rv == CKR_OK || needed == CK_UNAVAILABLE_INFORMATION) {
        CK_ATTRIBUTE probe{type, nullptr, 0};
        if (store(module.functions().C_GetAttributeValue(session, object, &probe, 1)) != CKR_OK) return kP11Failed;
        needed = probe.ulValueLen;
    }
    if (needed == 0 || needed == CK_UNAVAILABLE_INFORMATION) return kP11NoAttribute;
    if (needed > kMaxAttributeLength) return kP11NoMemory;
    buffer = static_cast<std::uint8_t *>(std::malloc(needed));
    if (buffer == nullptr) return kP11NoMemory;
    CK_ATTRIBUTE again{type, buffer, needed};
    // The size may differ from the one reported a moment ago, so the second read is checked
    // against the buffer as well.
    if (store(module.functions().C_GetAttributeValue(session, object, &again, 1)) != CKR_OK || again.ulValueLen > needed) {
        // lastRv is still CKR_OK only when the read succeeded but claimed too much. A general
        // error is then recorded, so that the failure does not leave a success code behind.
        if (lastRv == CKR_OK) store(CKR_GENERAL_ERROR);
        laSecureZero(buffer, needed);
        std::free(buffer);
        return kP11Failed;
    }
    value = buffer;
    length = again.ulValueLen;
    return kP11Ok;
}

// Reads several attributes with one call and then repairs single entries. Entries without a usable
// buffer get a malloc'ed one, which stays in templ for the caller to free, also after a failure.
// kP11Ok does not mean that each value was read: an entry may end with length 0 or
// CK_UNAVAILABLE_INFORMATION, so each length has to be checked.
int PKCS11Device::readAttributes(std::uint32_t i, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *templ, CK_ULONG count) {
    if (templ == nullptr || count == 0) return kP11BadParams;
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    const CK_SESSION_HANDLE session = sessions[i];
    // The module overwrites ulValueLen, so the real size of each buffer and whether it belongs to
    // the caller must be noted separately.
    struct Book {
        CK_ULONG capacity;
        bool supplied;
    };
    Book onStack[kStackBookkeeping];
    std::unique_ptr<Book[]> onHeap;
    Book *book = onStack;
    if (count > kStackBookkeeping) {
        onHeap.reset(new (std::nothrow) Book[count]);
        if (!onHeap) return kP11NoMemory;
        book = onHeap.get();
    }
    for (CK_ULONG k = 0; k < count; ++k) {
        CK_ATTRIBUTE &a = templ[k];
        // A pointer with length 0 or the unavailable marker does not count as a supplied buffer
        // and is replaced by a new one.
        if (a.pValue == nullptr || a.ulValueLen == 0 || a.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            const CK_ULONG size = static_cast<CK_ULONG>(defaultAttributeSize(a.type));
            a.pValue = std::malloc(size);
            if (a.pValue == nullptr) {
                a.ulValueLen = 0;
                return kP11NoMemory;
            }
            a.ulValueLen = size;
            book[k] = {size, false};
        } else {
            book[k] = {a.ulValueLen, true};
        }
    }
    const CK_RV rv = store(module.functions().C_GetAttributeValue(session, object, templ, count));
    if (rv == CKR_OK) {
        for (CK_ULONG k = 0; k < count; ++k)
            if (templ[k].ulValueLen != CK_UNAVAILABLE_INFORMATION && templ[k].ulValueLen > book[k].capacity) {
                store(CKR_GENERAL_ERROR);
                return kP11Failed;
            }
        return kP11Ok;
    }
    // With these three codes PKCS#11 still has the module process every entry of the template, so
    // the entries can be sorted out one by one. After other errors their content means nothing.
    if (rv != CKR_BUFFER_TOO_SMALL && rv != CKR_ATTRIBUTE_SENSITIVE && rv != CKR_ATTRIBUTE_TYPE_INVALID)
        return kP11Failed;
    CK_RV noted = CKR_OK;
    for (CK_ULONG k = 0; k < count; ++k) {
        CK_ATTRIBUTE &a = templ[k];
        // Frees only a buffer allocated here, never the caller's. Setting the capacity to 0 makes
        // the size test further down allocate a new one if a length turns up after all.
        auto release = [&] {
            if (!book[k].supplied) {
                std::free(a.pValue);
                a.pValue = nullptr;
                book[k].capacity = 0;
            }
        };
        CK_ULONG needed = a.ulValueLen;
        if (needed == 0) {
            release();
            a.pValue = book[k].supplied ? a.pValue : nullptr;
            continue;
        }
        if (needed == CK_UNAVAILABLE_INFORMATION) {
            release();
            if (!book[k].supplied) a.ulValueLen = 0;
            // The joint call returns a single code for all entries. Asking for this attribute
            // alone shows whether it is sensitive, unknown or merely larger than its buffer.
            CK_ATTRIBUTE probe{a.type, nullptr, 0};
            const CK_RV one = store(module.functions().C_GetAttributeValue(session, object, &probe, 1));
            if (one == CKR_ATTRIBUTE_SENSITIVE) {
                noted = CKR_ATTRIBUTE_SENSITIVE;
                a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
                if (!book[k].supplied) a.pValue = nullptr;
                continue;
            }
            if (one == CKR_ATTRIBUTE_TYPE_INVALID) {
                // Sensitive outranks unknown: once a sensitive attribute has been noted, a later
                // unknown one does not replace it, whatever the order in the template.
                if (noted != CKR_ATTRIBUTE_SENSITIVE) noted = CKR_ATTRIBUTE_TYPE_INVALID;
                a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
                if (!book[k].supplied) a.pValue = nullptr;
                continue;
            }
            if (one != CKR_OK) return kP11Failed;
            needed = probe.ulValueLen;
            if (needed == CK_UNAVAILABLE_INFORMATION || needed == 0) {
                a.ulValueLen = needed;
                continue;
            }
        }
        if (needed > book[k].capacity || a.pValue == nullptr) {
            if (needed > kMaxAttributeLength) return kP11NoMemory;
            if (!book[k].supplied) std::free(a.pValue);
            a.pValue = std::malloc(needed);
            // From here on the entry has a buffer allocated by this method, even if the caller had
            // supplied a smaller one. The caller's own buffer is not freed, and templ no longer
            // points to it, so the caller needs to keep its own pointer.
            book[k] = {needed, false};
            if (a.pValue == nullptr) {
                a.ulValueLen = 0;
                return kP11NoMemory;
            }
            CK_ATTRIBUTE one{a.type, a.pValue, needed};
            if (store(module.functions().C_GetAttributeValue(session, object, &one, 1)) != CKR_OK || one.ulValueLen > needed) {
                if (lastRv == CKR_OK) store(CKR_GENERAL_ERROR);
                // Restores the allocated size, so that freeAttributeValue later wipes the buffer
                // exactly and not by a length the module may have misreported.
                a.ulValueLen = needed;
                return kP11Failed;
            }
            a.ulValueLen = one.ulValueLen;
        } else {
            a.ulValueLen = needed;
        }
    }
    // The single queries have each overwritten the recorded result. This sets it to the most
    // important finding, or to CKR_OK if no attribute was sensitive or unknown.
    store(noted);
    return kP11Ok;
}

int PKCS11Device::setAttributeValue(std::uint32_t i, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                                    const void *value, std::size_t length) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    // The cast only satisfies the non-const field of CK_ATTRIBUTE; for C_SetAttributeValue the
    // value is input.
    CK_ATTRIBUTE a{type, const_cast<void *>(value), static_cast<CK_ULONG>(length)};
    return store(module.functions().C_SetAttributeValue(sessions[i], object, &a, 1)) == CKR_OK ? kP11Ok : kP11Failed;
}

int PKCS11Device::destroyObject(std::uint32_t i, CK_OBJECT_HANDLE object) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    // 0 is the invalid handle in PKCS#11, so it is refused without asking the module.
    if (object == 0) return kP11BadParams;
    return store(module.functions().C_DestroyObject(sessions[i], object)) == CKR_OK ? kP11Ok : kP11Failed;
}

// Both PINs are passed as bytes with explicit lengths and need no terminating zero. The rules for
// length and characters are left to the module, whose refusal comes back as kP11Failed with the
// exact code recorded by store.
int PKCS11Device::changePin(std::uint32_t i, const std::uint8_t *oldPin, std::size_t oldLength,
                            const std::uint8_t *newPin, std::size_t newLength) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    return store(module.functions().C_SetPIN(sessions[i], const_cast<CK_UTF8CHAR_PTR>(oldPin), static_cast<CK_ULONG>(oldLength),
                                    const_cast<CK_UTF8CHAR_PTR>(newPin), static_cast<CK_ULONG>(newLength))) == CKR_OK
               ? kP11Ok
               : kP11Failed;
}

}  // namespace csp
