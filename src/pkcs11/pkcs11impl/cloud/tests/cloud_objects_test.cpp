// The objects of remote tokens: certificate records checked against
// OpenSSL's reading of the same certificates, templates, handles, search and
// attribute reads.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/cloud_object_part.h"
#include "libx509/certificate.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace quenzelcloud;
using orvalis::test::Bytes;

namespace {

struct Pki {
    orvalis::test::TempDir dir;
    orvalis::test::OpensslCert ca, rsa, ec, ed;

    Pki()
    {
        using namespace orvalis::test;
        const auto caKey = opensslGenKey(dir.path(), "ca", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        ca = opensslSelfSigned(dir.path(), "ca", caKey, {});
        const std::string ski = "subjectKeyIdentifier = hash\n";
        const auto rsaKey = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        // Serial 255 is encoded with a leading zero octet.
        rsa = opensslIssued(dir.path(), "rsa", rsaKey, "Jan Testowy", "255", ca, ski);
        const auto ecKey = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ec = opensslIssued(dir.path(), "ec", ecKey, "Pieczęć Testowa", "4097", ca, ski);
        const auto edKey = opensslGenKey(dir.path(), "ed", {"ED25519"});
        ed = opensslIssued(dir.path(), "ed", edKey, "Ed", "7", ca, ski);
    }
};

const Pki &pki()
{
    static const Pki instance;
    return instance;
}

// What OpenSSL reads from a certificate.
struct OpensslView {
    Bytes serial, issuer, subject, keyId, modulus, exponent;
    bool rsa = false;
};

// The DER that an OpenSSL i2d function writes of `object`.
template <class T> Bytes i2dBytes(int (*i2d)(const T *, unsigned char **), const T *object)
{
    unsigned char *encoded = nullptr;
    const int length = i2d(object, &encoded);
    Bytes out(encoded, encoded + (length > 0 ? length : 0));
    OPENSSL_free(encoded);
    return out;
}

Bytes bignum(EVP_PKEY *key, const char *name)
{
    BIGNUM *value = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &value)) return {};
    Bytes out(static_cast<std::size_t>(BN_num_bytes(value)));
    BN_bn2bin(value, out.data());
    BN_free(value);
    return out;
}

OpensslView opensslView(const Bytes &der)
{
    const unsigned char *p = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    if (!x) throw std::runtime_error("OpenSSL does not read the certificate");
    OpensslView view;
    view.serial = i2dBytes(i2d_ASN1_INTEGER, X509_get_serialNumber(x.get()));
    view.issuer = i2dBytes(i2d_X509_NAME, X509_get_issuer_name(x.get()));
    view.subject = i2dBytes(i2d_X509_NAME, X509_get_subject_name(x.get()));
    const ASN1_OCTET_STRING *ski = X509_get0_subject_key_id(x.get());
    if (ski) view.keyId.assign(ski->data, ski->data + ski->length);
    EVP_PKEY *key = X509_get0_pubkey(x.get());
    view.rsa = EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
    if (view.rsa) {
        view.modulus = bignum(key, "n");
        view.exponent = bignum(key, "e");
    }
    return view;
}

SignedCertificate decoded(const Bytes &der)
{
    SignedCertificate certificate;
    EXPECT_GT(certificate.readFrom(der, 0), 0);
    return certificate;
}

// The first attribute of `type` in an object template.
std::optional<Bytes> attribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type)
{
    for (CK_ULONG i = 0; i < count; ++i)
        if (templ[i].type == type) {
            const auto *v = static_cast<const std::uint8_t *>(templ[i].pValue);
            return Bytes(v, v + templ[i].ulValueLen);
        }
    return std::nullopt;
}

Bytes ulongBytes(CK_ULONG v)
{
    Bytes out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A slot's objects built as the manager builds them: the account
// certificate with its key objects, and optionally a CA certificate.
CloudSlotObjects slotObjects(const Bytes &accountDer, const std::string &devId, const Bytes *caDer = nullptr)
{
    CloudSlotObjects objects;
    const char *failure = nullptr;
    SignedCertificate account = decoded(accountDer);
    EXPECT_TRUE(objects.certificateInfo.fill(account, false, devId, &failure)) << failure;
    CloudSlotObjects::fillCertificateTemplate(objects.certificateTemplate, objects.certificateInfo);
    objects.certificateCount = CloudSlotObjects::kCertificateAttributes;
    objects.keyLabel = text(devId);
    objects.privateKeyCount = objects.fillKeyTemplate(objects.privateKeyTemplate, true);
    objects.publicKeyCount = objects.fillKeyTemplate(objects.publicKeyTemplate, false);
    if (caDer) {
        SignedCertificate ca = decoded(*caDer);
        EXPECT_TRUE(objects.caCertificateInfo.fill(ca, true, devId, &failure)) << failure;
        CloudSlotObjects::fillCertificateTemplate(objects.caCertificateTemplate, objects.caCertificateInfo);
        objects.caCertificateCount = CloudSlotObjects::kCertificateAttributes;
    }
    return objects;
}

std::vector<CK_OBJECT_HANDLE> takeAll(CloudSessionObjects &session)
{
    std::vector<CK_OBJECT_HANDLE> out(16);
    out.resize(session.takeFoundObjects(out.data(), out.size()));
    return out;
}

} // namespace

TEST(CloudCertificateInfo, FieldsAgreeWithOpenssl)
{
    for (const auto *cert : {&pki().rsa, &pki().ec}) {
        SCOPED_TRACE(cert->pem.substr(0, 40));
        const OpensslView view = opensslView(cert->der);
        SignedCertificate certificate = decoded(cert->der);
        CertificateInfo info;
        const char *failure = nullptr;
        ASSERT_TRUE(info.fill(certificate, false, "abc", &failure)) << failure;
        EXPECT_EQ(info.value, cert->der);
        EXPECT_EQ(info.serialNumber, view.serial);
        EXPECT_EQ(info.issuer, view.issuer);
        EXPECT_EQ(info.subject, view.subject);
        EXPECT_NE(info.issuer, info.subject);
        // openssl's "hash" key identifier is the same SHA-1 over the key bits.
        ASSERT_EQ(view.keyId.size(), 20u);
        EXPECT_EQ(info.id, view.keyId);
        EXPECT_EQ(info.keyType, view.rsa ? CKK_RSA : CKK_EC);
        EXPECT_EQ(info.modulus, view.modulus);
        EXPECT_EQ(info.publicExponent, view.exponent);
        EXPECT_EQ(std::string(info.label.begin(), info.label.end()),
                  "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D");
    }
    EXPECT_EQ(opensslView(pki().rsa.der).serial, (Bytes{0x02, 0x02, 0x00, 0xFF}));
    EXPECT_EQ(opensslView(pki().rsa.der).modulus.size(), 256u);
}

TEST(CloudCertificateInfo, CaLabelAndUnsupportedKey)
{
    SignedCertificate ca = decoded(pki().ca.der);
    CertificateInfo info;
    const char *failure = nullptr;
    ASSERT_TRUE(info.fill(ca, true, "abc", &failure));
    EXPECT_EQ(info.label, text("ca"));

    // An Ed25519 key is neither RSA nor EC: the fields before the key type
    // are written, the key type stays unknown.
    SignedCertificate ed = decoded(pki().ed.der);
    CertificateInfo edInfo;
    EXPECT_FALSE(edInfo.fill(ed, false, "abc", &failure));
    EXPECT_STREQ(failure, "Unsupported key type.");
    EXPECT_EQ(edInfo.value, pki().ed.der);
    EXPECT_EQ(edInfo.keyType, CK_UNAVAILABLE_INFORMATION);
}

TEST(CloudCertificateText, Forms)
{
    const std::string pem = pki().rsa.pem;
    const std::string body = [&] {
        std::string b;
        const auto start = pem.find('\n') + 1;
        for (std::size_t i = start; i < pem.find("-----END"); ++i)
            if (pem[i] != '\n' && pem[i] != '\r') b += pem[i];
        return b;
    }();
    struct Case {
        const char *name;
        std::string text;
        bool ok;
    } cases[] = {
        {"PEM", pem, true},
        {"PEM with CR LF and text around", "Zaświadczenie\r\n" + pem + "koniec", true},
        {"bare Base64 on one line", body, true},
        {"bare Base64 with line breaks", pem.substr(pem.find('\n') + 1, pem.find("-----END") - pem.find('\n') - 1),
         false},
        {"empty", "", false},
        {"not Base64", "-- kein Zertifikat --", false},
        {"Base64 of something else", "TWFu", false},
        {"PEM without end marker", pem.substr(0, pem.find("-----END")), false},
        {"truncated body", "-----BEGIN CERTIFICATE-----\n" + body.substr(0, body.size() / 2) +
                               "\n-----END CERTIFICATE-----\n",
         false},
    };
    for (const Case &c : cases) {
        SignedCertificate certificate;
        EXPECT_EQ(decodeCertificateText(c.text, certificate), c.ok) << c.name;
        if (c.ok) {
            std::vector<std::uint8_t> der;
            certificate.encode(der);
            EXPECT_EQ(der, pki().rsa.der) << c.name;
        }
    }
}

TEST(CloudObjectTemplates, KeyObjectsOfBothKeyTypes)
{
    const CloudSlotObjects rsa = slotObjects(pki().rsa.der, "abc");
    ASSERT_EQ(rsa.privateKeyCount, 24u);
    ASSERT_EQ(rsa.publicKeyCount, 24u);
    const auto *prv = rsa.privateKeyTemplate;
    const auto *pub = rsa.publicKeyTemplate;
    EXPECT_EQ(attribute(prv, 24, CKA_CLASS), ulongBytes(CKO_PRIVATE_KEY));
    EXPECT_EQ(attribute(pub, 24, CKA_CLASS), ulongBytes(CKO_PUBLIC_KEY));
    EXPECT_EQ(attribute(prv, 24, CKA_PRIVATE), Bytes{CK_TRUE});
    EXPECT_EQ(attribute(pub, 24, CKA_PRIVATE), Bytes{CK_FALSE});
    EXPECT_EQ(attribute(prv, 24, CKA_LABEL), text("abc"));
    EXPECT_EQ(attribute(prv, 24, CKA_KEY_TYPE), ulongBytes(CKK_RSA));
    EXPECT_EQ(attribute(pub, 24, CKA_MODULUS), opensslView(pki().rsa.der).modulus);
    EXPECT_EQ(attribute(pub, 24, CKA_ID), rsa.certificateInfo.id);
    for (const auto *t : {prv, pub}) {
        EXPECT_EQ(attribute(t, 24, CKA_SIGN), Bytes{CK_TRUE});
        EXPECT_EQ(attribute(t, 24, CKA_DECRYPT), Bytes{CK_FALSE});
        EXPECT_EQ(attribute(t, 24, CKA_KALVEX_CLOUD_OBJECT), Bytes{CK_TRUE});
        EXPECT_EQ(attribute(t, 24, CKA_KALVEX_QUALIFIED_OBJECT), Bytes{CK_FALSE});
    }

    const CloudSlotObjects ec = slotObjects(pki().ec.der, "abc");
    ASSERT_EQ(ec.privateKeyCount, 6u);
    EXPECT_EQ(attribute(ec.privateKeyTemplate, 6, CKA_KEY_TYPE), ulongBytes(CKK_EC));
    EXPECT_FALSE(attribute(ec.publicKeyTemplate, 6, CKA_MODULUS));
    EXPECT_FALSE(attribute(ec.publicKeyTemplate, 6, CKA_PUBLIC_EXPONENT));

    // The certificate object: 14 entries, the label of the device id.
    EXPECT_EQ(attribute(ec.certificateTemplate, 14, CKA_VALUE), pki().ec.der);
    EXPECT_EQ(attribute(ec.certificateTemplate, 14, CKA_CERTIFICATE_TYPE), ulongBytes(CKC_X_509));
    EXPECT_EQ(attribute(ec.certificateTemplate, 14, CKA_LABEL)->size(), 59u);
}

TEST(CloudObjectTemplates, CopiesAndMovesPointAtTheirOwnValues)
{
    std::vector<CloudSlotObjects> slots;
    {
        CloudSlotObjects original = slotObjects(pki().rsa.der, "dev-1", &pki().ca.der);
        slots.push_back(original);
        slots.push_back(std::move(original));
    }
    // Growing the vector moves the records again.
    for (int i = 0; i < 8; ++i) slots.push_back(slots[0]);
    CloudSlotObjects assigned;
    assigned = slots.back();
    slots.push_back(std::move(assigned));
    for (const CloudSlotObjects &s : slots) {
        EXPECT_EQ(s.certificateTemplate[11].pValue, s.certificateInfo.value.data());
        EXPECT_EQ(s.caCertificateTemplate[11].pValue, s.caCertificateInfo.value.data());
        EXPECT_EQ(s.privateKeyTemplate[4].pValue, s.keyLabel.data());
        EXPECT_EQ(s.publicKeyTemplate[6].pValue, s.certificateInfo.modulus.data());
        EXPECT_EQ(attribute(s.privateKeyTemplate, s.privateKeyCount, CKA_LABEL), text("dev-1"));
        EXPECT_EQ(attribute(s.caCertificateTemplate, 14, CKA_VALUE), pki().ca.der);
    }
}

TEST(CloudObjectSearch, HandlesBeforeAndAfterLogin)
{
    CloudSlotObjects slot = slotObjects(pki().rsa.der, "abc", &pki().ca.der);
    slot.dataObject[CKA_CLASS] = ulongBytes(CKO_DATA);
    slot.dataObject[CKA_LABEL] = text("dane");
    CloudSessionObjects session;

    session.findObjects(slot, false, nullptr, 0);
    EXPECT_EQ(takeAll(session), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3, 4}));
    EXPECT_EQ(session.objectKinds, (std::vector<CloudObjectKind>{CERTIFICATE, PUBLIC_KEY, CA_CERTIFICATE, DATA_OBJECT}));

    // After login the private key gets the next handle; earlier ones keep theirs.
    session.findObjects(slot, true, nullptr, 0);
    EXPECT_EQ(takeAll(session), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3, 5, 4}));
    CloudObjectKind kind{};
    ASSERT_TRUE(session.kindOf(5, &kind));
    EXPECT_EQ(kind, PRIVATE_KEY);
    EXPECT_FALSE(session.kindOf(0, &kind));
    EXPECT_FALSE(session.kindOf(6, &kind));

    // Another session numbers the objects on its own.
    CloudSessionObjects other;
    CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    CK_ATTRIBUTE byClass[] = {{CKA_CLASS, &privateClass, sizeof privateClass}};
    other.findObjects(slot, true, byClass, 1);
    EXPECT_EQ(takeAll(other), (std::vector<CK_OBJECT_HANDLE>{1}));
    EXPECT_EQ(other.objectKinds, (std::vector<CloudObjectKind>{PRIVATE_KEY}));
    other.findObjects(slot, false, byClass, 1);
    EXPECT_TRUE(takeAll(other).empty());
}

TEST(CloudObjectSearch, TemplatesAndPendingHandles)
{
    const CloudSlotObjects noCa = slotObjects(pki().ec.der, "abc");
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_BYTE modulus[] = {1, 2, 3};
    CK_BBOOL yes = CK_TRUE;
    std::vector<std::uint8_t> label = noCa.certificateInfo.label;
    struct Case {
        const char *name;
        std::vector<CK_ATTRIBUTE> templ;
        std::vector<CK_OBJECT_HANDLE> handles;
    } cases[] = {
        // A type the certificate lacks does not stop it from matching.
        {"class and a modulus", {{CKA_CLASS, &certClass, sizeof certClass}, {CKA_MODULUS, modulus, 3}}, {1}},
        // Without a CA certificate only the account certificate is a certificate.
        {"certificates", {{CKA_CLASS, &certClass, sizeof certClass}}, {1}},
        {"cloud objects", {{CKA_KALVEX_CLOUD_OBJECT, &yes, 1}}, {1, 2}},
        {"certificate label", {{CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())}}, {1}},
        {"class of wrong length", {{CKA_CLASS, &certClass, 4}}, {}},
    };
    for (Case &c : cases) {
        CloudSessionObjects session;
        session.findObjects(noCa, false, c.templ.data(), static_cast<CK_ULONG>(c.templ.size()));
        EXPECT_EQ(takeAll(session), c.handles) << c.name;
    }

    // Pending handles come out one at a time, then none; a new search replaces them.
    CloudSessionObjects session;
    session.findObjects(noCa, true, nullptr, 0);
    session.findObjects(noCa, true, nullptr, 0);
    CK_OBJECT_HANDLE h = 0;
    std::vector<CK_OBJECT_HANDLE> seen;
    while (session.takeFoundObjects(&h, 1) == 1) seen.push_back(h);
    EXPECT_EQ(seen, (std::vector<CK_OBJECT_HANDLE>{1, 2, 3}));
    EXPECT_EQ(session.takeFoundObjects(&h, 1), 0u);
}

TEST(CloudObjectAttributes, CertificateAndKeyReads)
{
    CloudSlotObjects slot = slotObjects(pki().rsa.der, "abc");
    const CK_ULONG n = static_cast<CK_ULONG>(pki().rsa.der.size());

    CK_ATTRIBUTE query[] = {{CKA_VALUE, nullptr, 0}, {CKA_MODULUS, nullptr, 0}};
    ASSERT_EQ(slot.copyObjectAttributes(CERTIFICATE, query, 2), CKR_OK);
    EXPECT_EQ(query[0].ulValueLen, n);
    EXPECT_EQ(query[1].ulValueLen, 0u); // a type the certificate lacks is left as it was

    // A zero length with a buffer is a length query too.
    Bytes buffer(n + 1, 0xEE);
    CK_ATTRIBUTE zero[] = {{CKA_VALUE, buffer.data(), 0}};
    ASSERT_EQ(slot.copyObjectAttributes(CERTIFICATE, zero, 1), CKR_OK);
    EXPECT_EQ(zero[0].ulValueLen, n);
    EXPECT_EQ(buffer[0], 0xEE);

    CK_ATTRIBUTE larger[] = {{CKA_VALUE, buffer.data(), n + 1}};
    ASSERT_EQ(slot.copyObjectAttributes(CERTIFICATE, larger, 1), CKR_OK);
    EXPECT_EQ(larger[0].ulValueLen, n);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), pki().rsa.der);

    CK_BBOOL sign = CK_FALSE;
    CK_ATTRIBUTE shortBuffer[] = {{CKA_SIGN, &sign, 1}, {CKA_VALUE, buffer.data(), n - 1}, {CKA_ID, nullptr, 0}};
    EXPECT_EQ(slot.copyObjectAttributes(CERTIFICATE, shortBuffer, 3), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortBuffer[1].ulValueLen, n - 1);
    EXPECT_EQ(shortBuffer[2].ulValueLen, 0u); // copying stopped before it

    CK_ATTRIBUTE keyQuery[] = {{CKA_SIGN, &sign, 1}};
    ASSERT_EQ(slot.copyObjectAttributes(PRIVATE_KEY, keyQuery, 1), CKR_OK);
    EXPECT_EQ(sign, CK_TRUE);

    CK_ULONG size = 0;
    ASSERT_TRUE(slot.objectSize(CERTIFICATE, &size));
    CK_ULONG expected = 0;
    for (const CK_ATTRIBUTE &a : slot.certificateTemplate) expected += a.ulValueLen;
    EXPECT_EQ(size, expected);
    EXPECT_GT(size, n);
    ASSERT_TRUE(slot.objectSize(PRIVATE_KEY, &size));
    EXPECT_FALSE(slot.objectSize(static_cast<CloudObjectKind>(9), &size));
}

TEST(CloudObjectAttributes, DataObjectReads)
{
    CloudSlotObjects slot;
    slot.dataObject[CKA_LABEL] = text("etykieta");
    slot.dataObject[CKA_VALUE] = text("wartość");
    CK_ULONG size = 0;
    ASSERT_TRUE(slot.objectSize(DATA_OBJECT, &size));
    EXPECT_EQ(size, 8u + text("wartość").size());

    char label[8] = {};
    char value[32] = {};
    CK_ATTRIBUTE_TYPE missing = 0;
    // One byte short: the entry is left as it was and the call goes on.
    CK_ATTRIBUTE reads[] = {{CKA_LABEL, label, 7}, {CKA_VALUE, value, sizeof value}};
    ASSERT_EQ(slot.copyDataAttributes(reads, 2, &missing), CKR_OK);
    EXPECT_EQ(reads[0].ulValueLen, 7u);
    EXPECT_EQ(label[0], 0);
    EXPECT_EQ(reads[1].ulValueLen, text("wartość").size());
    EXPECT_EQ(std::string(value), "wartość");

    CK_ATTRIBUTE withMissing[] = {{CKA_LABEL, nullptr, 0}, {CKA_APPLICATION, nullptr, 0}, {CKA_VALUE, nullptr, 0}};
    EXPECT_EQ(slot.copyDataAttributes(withMissing, 3, &missing), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(missing, CKA_APPLICATION);
    EXPECT_EQ(withMissing[0].ulValueLen, 8u);
    EXPECT_EQ(withMissing[2].ulValueLen, 0u);
}
