#pragma once

// EF(CDF): the certificates, trusted certificates or useful certificates
// of the application. Besides the attributes its records hold, the list
// answers values taken from the certificate itself (subject, issuer,
// serial number, public key, key hash, subject key identifier), parsing it
// when the record lacks them. A certificate in a file of its own is held
// by an SCPkcs15X509CertificateObject: the bytes of the file as one DER
// element, or as they are when they do not start with one.

#include <cstdint>
#include <vector>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15certificateattributes.h"
#include "libpkcs15/scpkcs15objectlist.h"

// Attribute ids of certificates.
constexpr std::uint32_t SC_PKCS15_CLASS_X509_CERTIFICATE = 0x01000200;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_FAMILY = 0x200;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_ID = 0x201;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_AUTHORITY = 0x202;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_IDENTIFIERS = 0x203;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_HASH = 0x204;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_TRUSTED_USAGE = 0x205;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_IMPLICIT_TRUST = 0x206;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_KEY_HASH = 0x280;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_SUBJECT_KEY_ID = 0x281;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_PUBLIC_KEY = 0x282;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_VALUE = 0x01000201;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_SUBJECT = 0x01000202;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_ISSUER = 0x01000203;
constexpr std::uint32_t SC_PKCS15_ATTR_CERT_SERIAL = 0x01000204;

class SCPkcs15X509CertificateObject : public SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15X509CertificateObject(SCCard *card);
    ~SCPkcs15X509CertificateObject() override;

    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    void ClearContents() override;
    void Reset(bool full) override;

    // The bytes of the file: the certificate's DER when parsed, else the raw bytes.
    ScStatus GetBytes(std::vector<std::uint8_t> &out);
    // A copy of one DER element becomes the certificate; false without memory.
    bool SetCertificate(ASNany &element);

    ASNany &Certificate() { return m_certificate; }
    bool IsParsed() const { return m_parsed; }
    const ASNobject *GetRecord() const { return m_pRecord; }
    void SetRecord(const ASNobject *record) { m_pRecord = record; }

private:
    void ReleaseRaw();

    ASNany m_certificate{0x30};
    bool m_parsed = false;
    std::vector<std::uint8_t> m_raw;
    const ASNobject *m_pRecord = nullptr;
};

class SCPkcs15CertificateList : public SCPkcs15ObjectList<ASNPkcs15X509CertificateObject> {
public:
    explicit SCPkcs15CertificateList(SCCard *card);
    ~SCPkcs15CertificateList() override;

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override;
    ScStatus GetObjectType(const ASNobject *record) override;
    ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create) override;
    ScStatus IsPrivate(const ASNobject *record) override;
    ScStatus IsReadOnly(const ASNobject *record) override;
    ScStatus SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record) override;
    ScStatus NewRecord(ASNobject **record, std::uint32_t objectClass) override;
    ASNPkcs15Path *GetRecordPath(ASNobject *record) override;
    ScStatus MapAttributeType(std::uint32_t id) override;

    ScStatus CreateValueObject(ASNobject *record);
    ScStatus AssignFilePath(ASNobject *record, const ASNPkcs15Path *path);
    ScStatus AttachFile(const std::uint16_t *ids, std::uint16_t count, ASNobject *record);
    ScStatus PrepareNewFile(ASNobject *record, int kind, std::uint64_t accessFlags, const SCCardProfile *secAttrs);

private:
    SCPkcs15X509CertificateObject *CertificateObject(const ASNPkcs15X509CertificateObject &record);
    // The certificate's bytes: from the record or its file.
    ScStatus CertificateBytes(ASNPkcs15X509CertificateObject &record, std::vector<std::uint8_t> &out);
    ScStatus GetCertificateValue(ASNPkcs15X509CertificateObject &record, SCPkcs15ObjectAttribute &attribute);
    ScStatus SetCertificateValue(ASNPkcs15X509CertificateObject &record, const SCPkcs15ObjectAttribute &attribute);
    // An answer from the certificate itself; `answer` stays on a failure to parse.
    ScStatus FromCertificate(ASNPkcs15X509CertificateObject &record, std::uint32_t id,
                             SCPkcs15ObjectAttribute &attribute, ScStatus answer);
    ScStatus GetRecordAttribute(ASNPkcs15X509CertificateObject &record, std::uint32_t id,
                                SCPkcs15ObjectAttribute &attribute);
    ScStatus SetRecordAttribute(ASNPkcs15X509CertificateObject &record, std::uint32_t id,
                                const SCPkcs15ObjectAttribute &attribute);
};
