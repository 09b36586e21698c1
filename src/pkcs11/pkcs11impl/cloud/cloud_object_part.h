#pragma once

// The PKCS#11 objects of a remote token: what a slot record holds of its
// certificate, key, CA certificate and data objects, and what a session
// record holds of its object handles, search results and signature.

#include <cstdint>
#include <map>
#include <vector>
#include <string>

#include "pkcs11.h"

class SignedCertificate;

namespace quenzelcloud {

// The five objects a remote token can show.
enum CloudObjectKind : std::uint32_t {
    PRIVATE_KEY = 1,
    CERTIFICATE = 2,
    CA_CERTIFICATE = 3,
    PUBLIC_KEY = 4,
    DATA_OBJECT = 5,
};

// One decoded certificate and the constant values the templates point at.
struct CertificateInfo {
    CK_KEY_TYPE keyType = CK_UNAVAILABLE_INFORMATION; // CKK_RSA or CKK_EC once set
    std::vector<std::uint8_t> value;                   // DER of the certificate
    std::vector<std::uint8_t> serialNumber;            // DER of the serial INTEGER
    std::vector<std::uint8_t> issuer;                  // DER of the issuer Name
    std::vector<std::uint8_t> id;                      // SHA-1 of the subject key bits
    std::vector<std::uint8_t> subject;                 // DER of the subject Name
    std::vector<std::uint8_t> label;
    std::vector<std::uint8_t> modulus;                 // RSA only, no leading zeros
    std::vector<std::uint8_t> publicExponent;          // RSA only, no leading zeros
    CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    CK_BBOOL trueValue = CK_TRUE;
    CK_BBOOL falseValue = CK_FALSE;
    CK_CERTIFICATE_TYPE certificateType = CKC_X_509;
    CK_OBJECT_CLASS privateKeyClass = CKO_PRIVATE_KEY;
    CK_OBJECT_CLASS publicKeyClass = CKO_PUBLIC_KEY;

    // Fills the certificate fields from `certificate`: its encodings, key
    // identifier, key type and RSA values, and the label (the spaced hex of
    // SHA-1 over `devId` for an account certificate, "ca" for a CA one).
    // False with the failure's text; fields written before it keep their values.
    bool fill(SignedCertificate &certificate, bool isCa, const std::string &devId, const char **failure);
};

// A certificate text: the body between the PEM certificate markers, else the
// whole text as bare Base64, decoded as DER. False when it is no certificate.
bool decodeCertificateText(const std::string &text, SignedCertificate &certificate);

// The object part of a slot record. The templates do not own their values:
// they point into this record (its CertificateInfo records and keyLabel),
// so copying or moving it rebuilds the templates of the new record.
struct CloudSlotObjects {
    static constexpr CK_ULONG kCertificateAttributes = 14;
    static constexpr CK_ULONG kKeyRoom = 27;
    static constexpr CK_ULONG kRsaKeyAttributes = 24;
    static constexpr CK_ULONG kEcKeyAttributes = 6;

    CK_ATTRIBUTE certificateTemplate[kCertificateAttributes] = {};
    CertificateInfo certificateInfo;
    CK_ATTRIBUTE caCertificateTemplate[kCertificateAttributes] = {};
    CertificateInfo caCertificateInfo;
    CK_ATTRIBUTE privateKeyTemplate[kKeyRoom] = {};
    CK_ATTRIBUTE publicKeyTemplate[kKeyRoom] = {};
    // Attribute type -> value of the data object, ascending by type.
    std::map<CK_ATTRIBUTE_TYPE, std::vector<std::uint8_t>> dataObject;

    // The key objects' CKA_LABEL: the account's device id.
    std::vector<std::uint8_t> keyLabel;
    // Filled entries of each template (0: not built).
    CK_ULONG certificateCount = 0;
    CK_ULONG caCertificateCount = 0;
    CK_ULONG privateKeyCount = 0;
    CK_ULONG publicKeyCount = 0;

    CloudSlotObjects() = default;
    CloudSlotObjects(const CloudSlotObjects &other);
    CloudSlotObjects &operator=(const CloudSlotObjects &other);
    CloudSlotObjects(CloudSlotObjects &&other) noexcept;
    CloudSlotObjects &operator=(CloudSlotObjects &&other) noexcept;

    // Fills a 14-entry certificate template from `info`.
    static void fillCertificateTemplate(CK_ATTRIBUTE *templ, CertificateInfo &info);
    // Fills a key template from certificateInfo and keyLabel; the filled
    // entry count: 24 for an RSA key, 6 for any other.
    CK_ULONG fillKeyTemplate(CK_ATTRIBUTE *templ, bool privateKey);
    // The template of an object kind and its filled entries; null for the
    // data object and unknown kinds.
    const CK_ATTRIBUTE *objectTemplate(CloudObjectKind kind, CK_ULONG *count) const;

    // Total value length of an object; false for a kind without an object.
    bool objectSize(CloudObjectKind kind, CK_ULONG *size) const;
    // Answers the caller's template from a certificate or key object:
    // a null buffer or a zero length receives the length, a large enough
    // buffer the value; CKR_BUFFER_TOO_SMALL at the first buffer too small
    // (that entry and the rest untouched), CKR_OK otherwise.
    CK_RV copyObjectAttributes(CloudObjectKind kind, CK_ATTRIBUTE *templ, CK_ULONG count) const;
    // Answers the caller's template from the data object: a type the object
    // lacks ends the call with CKR_ATTRIBUTE_TYPE_INVALID (`*missing` names
    // it); a buffer too small is left untouched.
    CK_RV copyDataAttributes(CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE *missing) const;

    // Points the templates built so far at this record's values again (after
    // the values were replaced).
    void rebuildTemplates();
};

// The object fields of a session record.
struct CloudSessionObjects {
    // Sent with the next seal signature; set through CKA_KALVEX_OBJECT_DESCRIPTION.
    std::string description;
    // Object handle h of the session names entry h-1; each kind at most once.
    std::vector<CloudObjectKind> objectKinds;
    // Handles waiting for findObjects; the last one is also the last created object's.
    std::vector<CK_OBJECT_HANDLE> foundObjects;
    // The signature kept between the length query and the copy-out.
    std::vector<std::uint8_t> signature;

    // The kind a handle names; false for 0 and handles beyond objectKinds.
    bool kindOf(CK_OBJECT_HANDLE handle, CloudObjectKind *kind) const;
    // Gives `kind` its handle (the existing one, or the next) and appends the
    // handle to foundObjects.
    void registerFoundObject(CloudObjectKind kind);
    // Registers the objects of `slot` that match the template, in the order
    // certificate, public key, CA certificate (when there is one), private key
    // (when it is not private or `userLoggedIn`), data object (when not empty).
    // Pending handles are dropped first.
    void findObjects(const CloudSlotObjects &slot, bool userLoggedIn, const CK_ATTRIBUTE *templ, CK_ULONG count);
    // Moves up to `max` pending handles to `out` in their order; how many.
    CK_ULONG takeFoundObjects(CK_OBJECT_HANDLE *out, CK_ULONG max);
};

} // namespace quenzelcloud
