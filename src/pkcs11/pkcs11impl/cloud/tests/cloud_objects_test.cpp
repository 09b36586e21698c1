// The objects of remote tokens: certificate records checked against
// OpenSSL's reading of the same certificates, templates, handles, search and
// attribute reads; the manager's object calls on a remote-token file.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/cloud_manager.h"
#include "cloud/cloud_object_part.h"
#include "libutils/src/base64.h"
#include "libutils/src/tlists.h"
#include "libx509/certificate.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace quenzelcloud;
using orvalis::test::Bytes;

namespace {

// A self-signed RSA CA and three certificates issued by it, with RSA, P-256 and Ed25519 keys. The
// first two key types are accepted by `CertificateInfo::fill`; the Ed25519 one is there for the
// refusal. `dir` is declared before the certificates because the constructor writes every key and
// certificate into it.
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
    // Built on the first call and then shared, so the keys are generated once per process.
    // Serials, key ids and DER therefore stay the same between tests, and a test that needs
    // altered bytes must work on its own copy.
    static const Pki instance;
    return instance;
}

// What OpenSSL reads from a certificate.
struct OpensslView {
    // `serial`, `issuer` and `subject` are whole DER elements with tag and length, while `keyId`
    // is the bare content of the extension. `modulus` and `exponent` are unsigned big-endian
    // numbers without a leading zero, and stay empty for a key that is not RSA.
    Bytes serial, issuer, subject, keyId, modulus, exponent;
    bool rsa = false;
};

// The DER that an OpenSSL i2d function writes of `object`.
template <class T> Bytes i2dBytes(int (*i2d)(const T *, unsigned char **), const T *object)
{
    // Starting from a null pointer makes the i2d function allocate the buffer itself and leave the
    // pointer at its start, so it has to be released with OPENSSL_free. A negative length, meaning
    // failure, gives an empty result.
    unsigned char *encoded = nullptr;
    const int length = i2d(object, &encoded);
    Bytes out(encoded, encoded + (length > 0 ? length : 0));
    OPENSSL_free(encoded);
    return out;
}

Bytes bignum(EVP_PKEY *key, const char *name)
{
    // With a null BIGNUM on entry OpenSSL allocates one, which belongs to this function and is
    // freed below. A key without the named parameter gives an empty result.
    BIGNUM *value = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &value)) return {};
    // BN_num_bytes counts the magnitude alone, so a 2048-bit modulus takes 256 bytes, without the
    // zero octet that a DER INTEGER would put in front of a set top bit.
    Bytes out(static_cast<std::size_t>(BN_num_bytes(value)));
    BN_bn2bin(value, out.data());
    BN_free(value);
    return out;
}

OpensslView opensslView(const Bytes &der)
{
    // d2i_X509 moves the pointer it is given past the bytes it has read, so it gets a separate
    // variable.
    const unsigned char *p = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    if (!x) throw std::runtime_error("OpenSSL does not read the certificate");
    OpensslView view;
    view.serial = i2dBytes(i2d_ASN1_INTEGER, X509_get_serialNumber(x.get()));
    view.issuer = i2dBytes(i2d_X509_NAME, X509_get_issuer_name(x.get()));
    view.subject = i2dBytes(i2d_X509_NAME, X509_get_subject_name(x.get()));
    // The get0 results here and below still belong to the X509 and must not be freed. Their
    // contents are copied into `view` before `x` goes out of scope. A certificate without the
    // extension leaves `keyId` empty.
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
    // The reader returns a positive number on success. EXPECT records a failure without leaving
    // the function, so the caller still receives a certificate object, and its later checks run on
    // whatever was read.
    EXPECT_GT(certificate.readFrom(der, 0), 0);
    return certificate;
}

// The first attribute of `type` in an object template.
std::optional<Bytes> attribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type)
{
    for (CK_ULONG i = 0; i < count; ++i)
        if (templ[i].type == type) {
            // The value is copied out, so the result does not depend on the template's lifetime.
            // An entry of length zero gives an empty `Bytes`, whereas a missing entry gives
            // nullopt; the EC key checks rely on that difference.
            const auto *v = static_cast<const std::uint8_t *>(templ[i].pValue);
            return Bytes(v, v + templ[i].ulValueLen);
        }
    return std::nullopt;
}

Bytes ulongBytes(CK_ULONG v)
{
    // PKCS #11 passes numeric attributes as a CK_ULONG in the host's own size and byte order, so
    // the expected value is a plain memory copy and not a big-endian encoding.
    Bytes out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A slot's objects built as the manager builds them: the account
// certificate with its key objects, and optionally a CA certificate.
CloudSlotObjects slotObjects(const Bytes &accountDer, const std::string &devId, const Bytes *caDer = nullptr)
{
    // The order matters. The templates point into `certificateInfo` and `keyLabel`, so both are
    // filled before the templates that refer to them; assigning `keyLabel` after `fillKeyTemplate`
    // could leave the label entries pointing at old storage.
    CloudSlotObjects objects;
    const char *failure = nullptr;
    SignedCertificate account = decoded(accountDer);
    EXPECT_TRUE(objects.certificateInfo.fill(account, false, devId, &failure)) << failure;
    CloudSlotObjects::fillCertificateTemplate(objects.certificateTemplate, objects.certificateInfo);
    objects.certificateCount = CloudSlotObjects::kCertificateAttributes;
    objects.keyLabel = text(devId);
    objects.privateKeyCount = objects.fillKeyTemplate(objects.privateKeyTemplate, true);
    objects.publicKeyCount = objects.fillKeyTemplate(objects.publicKeyTemplate, false);
    // Without `caDer` the CA fields are left as a new record has them, and a search on such a slot
    // finds no CA certificate.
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
    // Sixteen places are more than the five kinds of object a slot can show in these tests, so one
    // call drains the pending handles. The vector is then cut to the number really delivered.
    std::vector<CK_OBJECT_HANDLE> out(16);
    out.resize(session.takeFoundObjects(out.data(), out.size()));
    return out;
}

} // namespace

TEST(CloudCertificateInfo, FieldsAgreeWithOpenssl)
{
    // One RSA and one EC certificate, so that both key type branches of `fill` run. For the EC one
    // `modulus` and `publicExponent` are compared with empty values, which also proves that
    // nothing was written there.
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
        // The two names must differ, or a record with issuer and subject swapped would still pass
        // the comparisons above.
        EXPECT_NE(info.issuer, info.subject);
        // openssl's "hash" key identifier is the same SHA-1 over the key bits.
        ASSERT_EQ(view.keyId.size(), 20u);
        EXPECT_EQ(info.id, view.keyId);
        EXPECT_EQ(info.keyType, view.rsa ? CKK_RSA : CKK_EC);
        EXPECT_EQ(info.modulus, view.modulus);
        EXPECT_EQ(info.publicExponent, view.exponent);
        // For an account certificate the label is the SHA-1 digest of the device id, here "abc",
        // written as upper-case hex pairs with spaces between them.
        EXPECT_EQ(std::string(info.label.begin(), info.label.end()),
                  "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D");
    }
    // Checks the fixture itself: tag 02, length 2, then 00 FF. The zero is needed because FF alone
    // has its top bit set and would read as a negative number. Without this shape the serial
    // comparison would not cover the padded case.
    EXPECT_EQ(opensslView(pki().rsa.der).serial, (Bytes{0x02, 0x02, 0x00, 0xFF}));
    EXPECT_EQ(opensslView(pki().rsa.der).modulus.size(), 256u);
}

TEST(CloudCertificateInfo, CaLabelAndUnsupportedKey)
{
    SignedCertificate ca = decoded(pki().ca.der);
    CertificateInfo info;
    const char *failure = nullptr;
    // With the second argument true the label is the fixed text "ca", and the device id passed
    // along does not show in it.
    ASSERT_TRUE(info.fill(ca, true, "abc", &failure));
    EXPECT_EQ(info.label, text("ca"));

    // An Ed25519 key is neither RSA nor EC: the fields before the key type
    // are written, the key type stays unknown.
    SignedCertificate ed = decoded(pki().ed.der);
    // A fresh record, so that the values checked after the refusal cannot be left over from the CA
    // filled above.
    CertificateInfo edInfo;
    EXPECT_FALSE(edInfo.fill(ed, false, "abc", &failure));
    EXPECT_STREQ(failure, "Unsupported key type.");
    EXPECT_EQ(edInfo.value, pki().ed.der);
    EXPECT_EQ(edInfo.keyType, CK_UNAVAILABLE_INFORMATION);
}

TEST(CloudCertificateText, Forms)
{
    const std::string pem = pki().rsa.pem;
    // The Base64 of the PEM joined into one line: the BEGIN line is skipped, copying stops at the
    // END marker, and CR and LF are dropped. The bare and the truncated cases are built from it.
    const std::string body = [&] {
        std::string b;
        const auto start = pem.find('\n') + 1;
        for (std::size_t i = start; i < pem.find("-----END"); ++i)
            if (pem[i] != '\n' && pem[i] != '\r') b += pem[i];
        return b;
    }();
    // `ok` is the expected result of `decodeCertificateText`. Bare Base64 is accepted on one line
    // but refused with line breaks, while inside PEM markers the line breaks are fine. A BEGIN
    // marker without its END marker is refused as well.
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
        // A new object per case, so that a refused text cannot appear to succeed through the
        // certificate of the case before. Accepted forms must encode back to exactly the original
        // DER, whatever surrounded them.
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
    // The number of key entries depends on the key type, 24 for RSA and 6 for EC, and is the same
    // for the private and the public object. Lookups must stay within that count, which is why it
    // is asserted before the entries are read.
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
    // The private and the public object carry the same values for these four attributes, so even
    // the public key reports CKA_SIGN as true.
    for (const auto *t : {prv, pub}) {
        EXPECT_EQ(attribute(t, 24, CKA_SIGN), Bytes{CK_TRUE});
        EXPECT_EQ(attribute(t, 24, CKA_DECRYPT), Bytes{CK_FALSE});
        EXPECT_EQ(attribute(t, 24, CKA_KALVEX_CLOUD_OBJECT), Bytes{CK_TRUE});
        EXPECT_EQ(attribute(t, 24, CKA_KALVEX_QUALIFIED_OBJECT), Bytes{CK_FALSE});
    }

    const CloudSlotObjects ec = slotObjects(pki().ec.der, "abc");
    ASSERT_EQ(ec.privateKeyCount, 6u);
    EXPECT_EQ(attribute(ec.privateKeyTemplate, 6, CKA_KEY_TYPE), ulongBytes(CKK_EC));
    // The entry is absent from the EC template, not present with an empty value: `attribute`
    // returns nullopt here.
    EXPECT_FALSE(attribute(ec.publicKeyTemplate, 6, CKA_MODULUS));
    EXPECT_FALSE(attribute(ec.publicKeyTemplate, 6, CKA_PUBLIC_EXPONENT));

    // The certificate object: 14 entries, the label of the device id.
    EXPECT_EQ(attribute(ec.certificateTemplate, 14, CKA_VALUE), pki().ec.der);
    EXPECT_EQ(attribute(ec.certificateTemplate, 14, CKA_CERTIFICATE_TYPE), ulongBytes(CKC_X_509));
    // Twenty digest bytes give 40 hex digits and 19 spaces between them, 59 characters in all.
    EXPECT_EQ(attribute(ec.certificateTemplate, 14, CKA_LABEL)->size(), 59u);
}

TEST(CloudObjectTemplates, CopiesAndMovesPointAtTheirOwnValues)
{
    // The templates hold raw pointers into vectors of the same record. A memberwise copy would
    // keep pointing into its source, so copying and moving, by construction as well as by
    // assignment, must set the pointers anew.
    std::vector<CloudSlotObjects> slots;
    {
        // The inner scope destroys the source, so a copy still pointing into it would be left with
        // released memory.
        CloudSlotObjects original = slotObjects(pki().rsa.der, "dev-1", &pki().ca.der);
        slots.push_back(original);
        slots.push_back(std::move(original));
    }
    // Growing the vector moves the records again.
    for (int i = 0; i < 8; ++i) slots.push_back(slots[0]);
    // Covers the remaining two ways: copy assignment into a record that already exists, then a
    // move out of it. Together with the two records from the scope and the eight copies this makes
    // eleven to check.
    CloudSlotObjects assigned;
    assigned = slots.back();
    slots.push_back(std::move(assigned));
    for (const CloudSlotObjects &s : slots) {
        // The indexes are positions in the templates: 11 is the certificate value, 4 the key label
        // and 6 the modulus of an RSA public key. Comparing addresses shows where a pointer leads,
        // which equal contents alone would not. Reordering the template entries means changing
        // these numbers too.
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
    // This slot has every kind of object: account certificate, both keys, CA certificate and data
    // object.
    CloudSlotObjects slot = slotObjects(pki().rsa.der, "abc", &pki().ca.der);
    slot.dataObject[CKA_CLASS] = ulongBytes(CKO_DATA);
    slot.dataObject[CKA_LABEL] = text("dane");
    CloudSessionObjects session;

    // The second argument tells whether the user is logged in; null with a count of 0 is the empty
    // template, which matches every visible object.
    session.findObjects(slot, false, nullptr, 0);
    EXPECT_EQ(takeAll(session), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3, 4}));
    // Handle h stands for `objectKinds[h - 1]`: a kind is appended when a search first finds it,
    // so 1 is the certificate and 4 the data object.
    EXPECT_EQ(session.objectKinds, (std::vector<CloudObjectKind>{CERTIFICATE, PUBLIC_KEY, CA_CERTIFICATE, DATA_OBJECT}));

    // After login the private key gets the next handle; earlier ones keep theirs.
    session.findObjects(slot, true, nullptr, 0);
    // Results come in the order in which the objects are visited, not by number. The private key
    // is visited before the data object but was numbered after it, hence 5 ahead of 4.
    EXPECT_EQ(takeAll(session), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3, 5, 4}));
    CloudObjectKind kind{};
    ASSERT_TRUE(session.kindOf(5, &kind));
    EXPECT_EQ(kind, PRIVATE_KEY);
    // Handles start at 1, so 0 is never valid, and 6 lies one past the five kinds numbered so far.
    EXPECT_FALSE(session.kindOf(0, &kind));
    EXPECT_FALSE(session.kindOf(6, &kind));

    // Another session numbers the objects on its own.
    CloudSessionObjects other;
    CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    CK_ATTRIBUTE byClass[] = {{CKA_CLASS, &privateClass, sizeof privateClass}};
    // An object that the template leaves out gets no number, so the private key is handle 1 in
    // this session and 5 in the other.
    other.findObjects(slot, true, byClass, 1);
    EXPECT_EQ(takeAll(other), (std::vector<CK_OBJECT_HANDLE>{1}));
    EXPECT_EQ(other.objectKinds, (std::vector<CloudObjectKind>{PRIVATE_KEY}));
    // The session already has a handle for the private key, yet a search without login must not
    // return it.
    other.findObjects(slot, false, byClass, 1);
    EXPECT_TRUE(takeAll(other).empty());
}

TEST(CloudObjectSearch, TemplatesAndPendingHandles)
{
    const CloudSlotObjects noCa = slotObjects(pki().ec.der, "abc");
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_BYTE modulus[] = {1, 2, 3};
    CK_BBOOL yes = CK_TRUE;
    // A copy, because `noCa` is const and the `pValue` of a CK_ATTRIBUTE is a pointer to non-const
    // data.
    std::vector<std::uint8_t> label = noCa.certificateInfo.label;
    // `handles` is what a session that has not logged in should find, so 1 is the certificate and
    // 2 the public key; the private key never shows. In the last case the length given is 4 where
    // a CK_OBJECT_CLASS takes 8 bytes on a 64-bit Linux, and an entry matches only when the
    // lengths agree.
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
        // Numbering belongs to the session, so a new one per case keeps the expected handles
        // independent of the earlier cases.
        CloudSessionObjects session;
        session.findObjects(noCa, false, c.templ.data(), static_cast<CK_ULONG>(c.templ.size()));
        EXPECT_EQ(takeAll(session), c.handles) << c.name;
    }

    // Pending handles come out one at a time, then none; a new search replaces them.
    CloudSessionObjects session;
    // Two searches in a row without fetching in between: if the second one appended its results,
    // the loop below would see six handles instead of three.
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

    // A null `pValue` asks for the length alone; the caller then allocates and calls again.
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

    // With room to spare the length is lowered from n + 1 to the n bytes really written, so the
    // last byte of the buffer is left out of the comparison.
    CK_ATTRIBUTE larger[] = {{CKA_VALUE, buffer.data(), n + 1}};
    ASSERT_EQ(slot.copyObjectAttributes(CERTIFICATE, larger, 1), CKR_OK);
    EXPECT_EQ(larger[0].ulValueLen, n);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), pki().rsa.der);

    CK_BBOOL sign = CK_FALSE;
    // Three outcomes in one call: the certificate has no CKA_SIGN, so that entry is passed over;
    // the value needs n bytes and has n - 1, which ends the call; CKA_ID is not reached. The short
    // entry keeps the caller's length instead of getting the needed one.
    CK_ATTRIBUTE shortBuffer[] = {{CKA_SIGN, &sign, 1}, {CKA_VALUE, buffer.data(), n - 1}, {CKA_ID, nullptr, 0}};
    EXPECT_EQ(slot.copyObjectAttributes(CERTIFICATE, shortBuffer, 3), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortBuffer[1].ulValueLen, n - 1);
    EXPECT_EQ(shortBuffer[2].ulValueLen, 0u); // copying stopped before it

    // `sign` is still CK_FALSE from its definition, so reading CK_TRUE proves that the key's value
    // was written.
    CK_ATTRIBUTE keyQuery[] = {{CKA_SIGN, &sign, 1}};
    ASSERT_EQ(slot.copyObjectAttributes(PRIVATE_KEY, keyQuery, 1), CKR_OK);
    EXPECT_EQ(sign, CK_TRUE);

    CK_ULONG size = 0;
    ASSERT_TRUE(slot.objectSize(CERTIFICATE, &size));
    // The size of an object is the sum of the value lengths in its template. Types and entry
    // headers do not count.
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
    // Counted in UTF-8 bytes, not characters: 8 for the label plus 9 for the value, whose last two
    // letters take two bytes each, gives 17.
    EXPECT_EQ(size, 8u + text("wartość").size());

    // The label fills its 8 bytes exactly and has no room for a terminator. `value` is larger and
    // zeroed, which is what lets it be read as a C string below.
    char label[8] = {};
    char value[32] = {};
    CK_ATTRIBUTE_TYPE missing = 0;
    // One byte short: the entry is left as it was and the call goes on.
    CK_ATTRIBUTE reads[] = {{CKA_LABEL, label, 7}, {CKA_VALUE, value, sizeof value}};
    // Data objects differ here from certificates and keys, where a short buffer ends the call with
    // CKR_BUFFER_TOO_SMALL.
    ASSERT_EQ(slot.copyDataAttributes(reads, 2, &missing), CKR_OK);
    EXPECT_EQ(reads[0].ulValueLen, 7u);
    EXPECT_EQ(label[0], 0);
    EXPECT_EQ(reads[1].ulValueLen, text("wartość").size());
    EXPECT_EQ(std::string(value), "wartość");

    CK_ATTRIBUTE withMissing[] = {{CKA_LABEL, nullptr, 0}, {CKA_APPLICATION, nullptr, 0}, {CKA_VALUE, nullptr, 0}};
    // A type the data object lacks stops the call and is reported through `missing`. The entry
    // before it already has its length of 8, the one after it stays untouched.
    EXPECT_EQ(slot.copyDataAttributes(withMissing, 3, &missing), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(missing, CKA_APPLICATION);
    EXPECT_EQ(withMissing[0].ulValueLen, 8u);
    EXPECT_EQ(withMissing[2].ulValueLen, 0u);
}

// ---- the manager's object operations on a remote-token file ----

namespace {

std::string base64Of(const Bytes &der)
{
    // The first call has no output buffer and returns the length of the text; the second one
    // writes into a string of exactly that size.
    std::string out(static_cast<std::size_t>(base64Encode(der.data(), static_cast<std::int32_t>(der.size()), nullptr)), '\0');
    base64Encode(der.data(), static_cast<std::int32_t>(der.size()), out.data());
    return out;
}

// A remote-token file with a zVera account (RSA, PEM, the sign service's CA
// certificate) and a jPelt account (EC, bare Base64, no seal CA); the
// manager has read it and built its slots 0 and 1.
class CloudObjectsManager : public ::testing::Test {
protected:
    // Session handles chosen by the test: `kSign` is opened on slot 0, the zVera account, and
    // `kSeal` on slot 1, the jPelt account.
    static constexpr CK_SESSION_HANDLE kSign = 11, kSeal = 12;

    void SetUp() override
    {
        path = dir.file("quenzelCloud.ini").string();
        orvalis::test::writeFile(path,
            "[KalvexCloud]\n"
            "URL = \"https://127.0.0.1:9/services\"\n"
            "[zVera]\n"
            "CA_CRT = \"" + base64Of(pki().ca.der) + "\"\n"
            "[[zVeraToken]]\n"
            "DEV_ID = \"abc\"\n"
            "CRT = \"\"\"\n" + pki().rsa.pem + "\"\"\"\n"
            "[[jPeltToken]]\n"
            "DEV_ID = \"seal-1\"\n"
            "PWD = \"00112233\"\n"
            "CRT = \"" + base64Of(pki().ec.der) + "\"\n");
        rebuild();
        // The sessions opened next refer to slots 0 and 1, so a wrong slot count ends the setup
        // here.
        ASSERT_EQ(manager.slots.size(), 2u);
        open(kSign, 0);
        open(kSeal, 1);
    }

    void rebuild()
    {
        // Both steps are needed for a change in the file to show: `reload` reads it into the
        // configuration and `getSlotList` builds the slots from that. Sessions and their handle
        // numbers outlive the rebuild.
        ASSERT_TRUE(manager.reload(path));
        manager.getSlotList(0);
    }

    void open(CK_SESSION_HANDLE h, CK_SLOT_ID slot)
    {
        // Sessions start in the public state, so the private key stays hidden until a test sets
        // `userType`.
        CK_STATE state = CKS_RW_PUBLIC_SESSION;
        manager.addSession(h, slot, state, CKF_SERIAL_SESSION | CKF_RW_SESSION, 0);
    }

    // Runs a search and returns the handles it listed. They also stay pending in the session, so a
    // test can fetch them again through `manager.findObjects`.
    std::vector<CK_OBJECT_HANDLE> find(CK_SESSION_HANDLE h, std::vector<CK_ATTRIBUTE> templ = {})
    {
        IntegerNumberList list;
        EXPECT_EQ(manager.findObjectsInit(h, templ.data(), static_cast<CK_ULONG>(templ.size()), list), CKR_OK);
        std::vector<CK_OBJECT_HANDLE> out;
        // `GetNext` returns the element at `pos` and moves `pos` on; it becomes null after the
        // last one, which ends the loop.
        for (ListPosition pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
        return out;
    }

    Bytes read(CK_SESSION_HANDLE h, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, CK_RV expected = CKR_OK)
    {
        // The usual two calls: the first asks for the length, the second fills a buffer of that
        // size. When an error is expected it has to come from the first call, and nothing more is
        // read.
        CK_ATTRIBUTE query{type, nullptr, 0};
        EXPECT_EQ(manager.getAttributeValue_unlocked(h, object, &query, 1), expected);
        if (expected != CKR_OK) return {};
        Bytes value(query.ulValueLen);
        query.pValue = value.data();
        EXPECT_EQ(manager.getAttributeValue_unlocked(h, object, &query, 1), CKR_OK);
        return value;
    }

    // A reference to the live session, so tests can change its login state or slot directly. `at`
    // throws for a handle that was never opened.
    CloudSession &session(CK_SESSION_HANDLE h) { return manager.sessions.at(h); }

    // Members are destroyed in reverse order, so the directory outlives the manager that works on
    // a file in it.
    orvalis::test::TempDir dir;
    std::string path;
    CPkcs11ColudManager manager;
};

} // namespace

TEST_F(CloudObjectsManager, ObjectsOfBothServices)
{
    EXPECT_EQ(find(kSign), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3}));
    // The seal service has no CA certificate in the file.
    EXPECT_EQ(find(kSeal), (std::vector<CK_OBJECT_HANDLE>{1, 2}));

    EXPECT_EQ(read(kSign, 1, CKA_VALUE), pki().rsa.der);
    EXPECT_EQ(read(kSign, 3, CKA_VALUE), pki().ca.der);
    EXPECT_EQ(read(kSign, 3, CKA_LABEL), text("ca"));
    EXPECT_EQ(read(kSign, 2, CKA_LABEL), text("abc"));
    EXPECT_EQ(read(kSeal, 2, CKA_KEY_TYPE), ulongBytes(CKK_EC));
    EXPECT_EQ(read(kSeal, 2, CKA_LABEL), text("seal-1"));

    // A logged-in session also finds the private key, with the next handle.
    session(kSign).userType = CKU_USER;
    // Setting `userType` above stands in for a login, so no request to the service is needed. The
    // private key gets 4 because the first search already numbered three objects.
    EXPECT_EQ(find(kSign), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3, 4}));
    EXPECT_EQ(read(kSign, 4, CKA_CLASS), ulongBytes(CKO_PRIVATE_KEY));

    // Pending handles through findObjects, then none; findObjectsFinal drops them.
    find(kSign);
    CK_OBJECT_HANDLE h[2] = {};
    CK_ULONG n = 0;
    // Four handles are pending and two are fetched, so `findObjectsFinal` has two left to drop.
    ASSERT_EQ(manager.findObjects(kSign, h, 2, &n), CKR_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(h[1], 2u);
    ASSERT_EQ(manager.findObjectsFinal(kSign), CKR_OK);
    // Fetching after the search has ended is not an error for the manager: it returns CKR_OK with
    // a count of 0.
    ASSERT_EQ(manager.findObjects(kSign, h, 2, &n), CKR_OK);
    EXPECT_EQ(n, 0u);

    CK_ULONG size = 0;
    ASSERT_EQ(manager.getObjectSize(kSign, 1, &size), CKR_OK);
    EXPECT_GT(size, pki().rsa.der.size());
}

TEST_F(CloudObjectsManager, SessionSlotAndHandleErrors)
{
    find(kSign); // handles 1-3
    const CK_SESSION_HANDLE unknown = 99;
    CK_ULONG n = 0;
    CK_OBJECT_HANDLE h = 0;
    CK_ATTRIBUTE query{CKA_LABEL, nullptr, 0};
    IntegerNumberList list;
    EXPECT_EQ(manager.findObjectsInit(unknown, nullptr, 0, list), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.findObjects(unknown, &h, 1, &n), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.findObjectsFinal(unknown), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.isValidObjectHandle(unknown, 1), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.getObjectSize(unknown, 1, &n), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.getAttributeValue_unlocked(unknown, 1, &query, 1), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.SetAttributeValue(unknown, 1, &query, 1), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.CreateObject(unknown, &query, 1, &h), CKR_SESSION_HANDLE_INVALID);

    // Expected results by object handle. 0 and 4 were never given out; 3 is the CA certificate,
    // which can be read, but its label cannot be set. The getter and the setter report an unknown
    // object with the session code, unlike the other two calls, and callers see that difference.
    struct Case {
        CK_OBJECT_HANDLE handle;
        CK_RV valid, size, get, set;
    } cases[] = {
        {0, CKR_KEY_HANDLE_INVALID, CKR_KEY_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID},
        {3, CKR_OK, CKR_OK, CKR_OK, CKR_FUNCTION_NOT_SUPPORTED},
        {4, CKR_KEY_HANDLE_INVALID, CKR_KEY_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(manager.isValidObjectHandle(kSign, c.handle), c.valid);
        EXPECT_EQ(manager.getObjectSize(kSign, c.handle, &n), c.size);
        // The getter writes the label's length into `query`, so it is cleared for the next handle.
        query.ulValueLen = 0;
        EXPECT_EQ(manager.getAttributeValue_unlocked(kSign, c.handle, &query, 1), c.get);
        EXPECT_EQ(manager.SetAttributeValue(kSign, c.handle, &query, 1), c.set);
    }

    // A session whose slot is gone: the search drops its pending handles first.
    find(kSign);
    // Slot 7 does not exist, while the session itself is still known. The calls below must fail at
    // the slot lookup, and they use the same code as for an unknown session.
    session(kSign).info.slotID = 7;
    EXPECT_EQ(manager.findObjectsInit(kSign, nullptr, 0, list), CKR_SESSION_HANDLE_INVALID);
    EXPECT_TRUE(session(kSign).objects.foundObjects.empty());
    EXPECT_EQ(manager.getObjectSize(kSign, 1, &n), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.CreateObject(kSign, &query, 1, &h), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(CloudObjectsManager, DescriptionIsTheOnlyAttributeOfKeysToSet)
{
    // The login has to come before the search, or the private key would get no handle.
    session(kSign).userType = CKU_USER;
    find(kSign); // 4 is the private key
    std::string description = "Faktura 7/2026";
    std::string label = "nowa";
    // The accepted attribute stands first and the refused one second, to show that a call that
    // fails can still have an effect.
    CK_ATTRIBUTE both[] = {{CKA_KALVEX_OBJECT_DESCRIPTION, description.data(), static_cast<CK_ULONG>(description.size())},
                           {CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())}};
    EXPECT_EQ(manager.SetAttributeValue(kSign, 4, both, 2), CKR_FUNCTION_NOT_SUPPORTED);
    // The entry before the refused one stays applied.
    EXPECT_EQ(session(kSign).objects.description, description);
    EXPECT_EQ(read(kSign, 4, CKA_LABEL), text("abc"));

    description = "druga";
    // `both[0]` still points at the buffer of `description`. The new text is shorter, so the
    // string keeps its storage and only the length has to follow, from 14 to 5.
    both[0].ulValueLen = static_cast<CK_ULONG>(description.size());
    EXPECT_EQ(manager.SetAttributeValue(kSign, 1, both, 1), CKR_OK);
    EXPECT_EQ(session(kSign).objects.description, "druga");
    // The description is kept per session, so setting it in one leaves the other empty. Handle 1
    // is the certificate, which accepts it as the private key does.
    EXPECT_TRUE(session(kSeal).objects.description.empty());
}

TEST_F(CloudObjectsManager, DataObjectIsSeenAfterTheNextRebuild)
{
    find(kSeal); // 1, 2
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    std::string label = "notatka", value = "zawartość";
    CK_ATTRIBUTE templ[] = {{CKA_CLASS, &dataClass, sizeof dataClass},
                            {CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())},
                            {CKA_VALUE, value.data(), static_cast<CK_ULONG>(value.size())}};
    CK_OBJECT_HANDLE created = 0;
    ASSERT_EQ(manager.CreateObject(kSeal, templ, 3, &created), CKR_OK);
    // Creation numbers the object at once, as the next after the two found before, although
    // searches do not return it yet.
    EXPECT_EQ(created, 3u);
    EXPECT_EQ(manager.isValidObjectHandle(kSeal, created), CKR_OK);
    // The slot's data object is read from the file only at the next rebuild.
    EXPECT_TRUE(find(kSeal, {templ[1]}).empty());

    rebuild();
    // The session keeps its numbering through the rebuild, so the object found now has the handle
    // that creation returned.
    EXPECT_EQ(find(kSeal, {templ[1]}), (std::vector<CK_OBJECT_HANDLE>{3}));
    EXPECT_EQ(read(kSeal, 3, CKA_VALUE), text(value));
    read(kSeal, 3, CKA_APPLICATION, CKR_ATTRIBUTE_TYPE_INVALID);
    // The other account has no data object.
    EXPECT_EQ(find(kSign), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3}));

    std::string changed = "inna treść";
    CK_ATTRIBUTE set[] = {{CKA_VALUE, changed.data(), static_cast<CK_ULONG>(changed.size())}};
    // Setting the value changes the file but not the slot in memory, so the old text is still read
    // until the rebuild. Afterwards handle 3 works without a new search, because it stands for the
    // kind of object and not for a stored copy.
    ASSERT_EQ(manager.SetAttributeValue(kSeal, 3, set, 1), CKR_OK);
    EXPECT_EQ(read(kSeal, 3, CKA_VALUE), text(value));
    rebuild();
    EXPECT_EQ(read(kSeal, 3, CKA_VALUE), text(changed));

    // Key material is never written into the file.
    const Bytes fileBefore = orvalis::test::readFileBytes(path);
    // Both classes must be refused before anything is written, which the byte comparison of the
    // whole file after the loop confirms.
    for (CK_OBJECT_CLASS keyClass : {CKO_PRIVATE_KEY, CKO_SECRET_KEY}) {
        std::string secret = "0123456789abcdef";
        CK_ATTRIBUTE key[] = {{CKA_CLASS, &keyClass, sizeof keyClass},
                              {CKA_VALUE, secret.data(), static_cast<CK_ULONG>(secret.size())}};
        EXPECT_EQ(manager.CreateObject(kSeal, key, 2, &created), CKR_ATTRIBUTE_VALUE_INVALID);
    }
    EXPECT_EQ(orvalis::test::readFileBytes(path), fileBefore);

    // An attribute the stored object does not hold cannot be set.
    CK_ATTRIBUTE other[] = {{CKA_APPLICATION, label.data(), static_cast<CK_ULONG>(label.size())}};
    EXPECT_EQ(manager.SetAttributeValue(kSeal, 3, other, 1), CKR_GENERAL_ERROR);
}

TEST_F(CloudObjectsManager, CreatedCaCertificateIsShownAtOnce)
{
    find(kSeal); // 1, 2: no CA certificate yet
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    Bytes garbage = pki().ca.der;
    // Half of the DER: the outer length now promises more bytes than there are, so the value
    // cannot be read as a certificate. The refusal must leave the file byte for byte as it was.
    garbage.resize(garbage.size() / 2);
    CK_ATTRIBUTE bad[] = {{CKA_CLASS, &certClass, sizeof certClass},
                          {CKA_VALUE, garbage.data(), static_cast<CK_ULONG>(garbage.size())}};
    const Bytes before = orvalis::test::readFileBytes(path);
    CK_OBJECT_HANDLE created = 0;
    EXPECT_EQ(manager.CreateObject(kSeal, bad, 2, &created), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(orvalis::test::readFileBytes(path), before);

    Bytes ca = pki().ca.der;
    CK_ATTRIBUTE good[] = {{CKA_CLASS, &certClass, sizeof certClass},
                           {CKA_VALUE, ca.data(), static_cast<CK_ULONG>(ca.size())}};
    ASSERT_EQ(manager.CreateObject(kSeal, good, 2, &created), CKR_OK);
    EXPECT_EQ(created, 3u);
    // Unlike a data object, a created CA certificate is readable without a rebuild. The search
    // below finds it under the same handle instead of numbering it again.
    EXPECT_EQ(read(kSeal, 3, CKA_VALUE), ca);
    EXPECT_EQ(read(kSeal, 3, CKA_LABEL), text("ca"));
    EXPECT_EQ(find(kSeal), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3}));

    // The seal service's CA certificate went into [KalvexCloud] (no [jPelt]
    // table), so the next load gives it to the seal accounts.
    rebuild();
    // The file holds the certificate as Base64 of its DER, equal to the text the test encodes
    // itself.
    EXPECT_EQ(manager.config.getCaCrt(SEAL), base64Of(ca));
    EXPECT_EQ(find(kSeal), (std::vector<CK_OBJECT_HANDLE>{1, 2, 3}));
}
