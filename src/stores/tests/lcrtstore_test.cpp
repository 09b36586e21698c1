#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/lcrtstore.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::OpensslCert;

// The certificates of the tests, issued once by one openssl CA.
struct Certs {
    Certs() {
        const auto ec = orvalis::test::opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const auto rsa = orvalis::test::opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
        ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", ec, {});
        const std::string ski = "subjectKeyIdentifier = hash\n";
        signing = issue("signing", rsa, "Jan/emailAddress=jan@example.pl", "11", ski + "keyUsage = digitalSignature");
        encryption = issue("encryption", ec, "Anna/emailAddress=anna@example.pl/emailAddress=a.nowak@example.pl",
                           "12", ski + "keyUsage = keyEncipherment");
        data = issue("data", rsa, "Jan/emailAddress=jan@example.pl", "13", ski + "keyUsage = dataEncipherment");
        plain = issue("plain", ec, "Jan/emailAddress=jan@example.pl", "14", ski);
        damaged = issue("damaged", ec, "Jan/emailAddress=jan@example.pl", "15", ski + "2.5.29.15 = DER:0500");
    }

    OpensslCert issue(const std::string &name, const std::filesystem::path &key, const std::string &subject,
                      const std::string &serial, const std::string &extensions) {
        return orvalis::test::opensslIssued(dir.path(), name, key, subject, serial, ca, extensions);
    }

    orvalis::test::TempDir dir;
    OpensslCert ca, signing, encryption, data, plain, damaged;
};

const Certs &certs() {
    static const Certs made;
    return made;
}

std::shared_ptr<SignedCertificate> decoded(const OpensslCert &cert) {
    auto certificate = std::make_shared<SignedCertificate>();
    EXPECT_GT(certificate->readFrom(cert.der, 0), 0);
    return certificate;
}

Bytes encoded(ASNobject &object) {
    Bytes der;
    EXPECT_GT(object.encode(der), 0);
    return der;
}

// The subject key identifier as `openssl x509 -ext` prints it.
Bytes opensslKeyId(const OpensslCert &cert) {
    const std::string text = orvalis::test::runChecked(
        {"openssl", "x509", "-in", cert.certPem.string(), "-noout", "-ext", "subjectKeyIdentifier"});
    Bytes id;
    const std::string hex = "0123456789ABCDEF";
    int high = -1;
    for (char c : text.substr(text.find('\n'))) {
        const auto at = hex.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (at == std::string::npos) continue;
        if (high < 0) {
            high = static_cast<int>(at);
        } else {
            id.push_back(static_cast<std::uint8_t>(high * 16 + static_cast<int>(at)));
            high = -1;
        }
    }
    return id;
}

// Both stores, holding the same certificates in the same order.
struct Stores {
    explicit Stores(const std::vector<const OpensslCert *> &held) {
        for (const OpensslCert *cert : held) {
            local.add(decoded(*cert));
            auto *copy = new SignedCertificate(*decoded(*cert));
            list.AddTail(copy);
        }
    }
    std::vector<CertificateStore *> all() { return {&local, &list}; }

    LCertificateStore local;
    ListCertificateStore list;
};

std::vector<Bytes> encodings(ASNsequenceList<SignedCertificate> &results) {
    std::vector<Bytes> out;
    for (ListPosition pos = results.GetHeadPosition(); pos;) out.push_back(encoded(*results.GetNext(pos)));
    return out;
}

TEST(CertificateStores, KeyIdentifierIsOpensslsSubjectKeyIdentifier) {
    const Certs &c = certs();
    Stores stores({&c.signing, &c.encryption});
    for (const OpensslCert *cert : {&c.signing, &c.encryption}) {
        auto certificate = decoded(*cert);
        const Bytes keyId = opensslKeyId(*cert);
        ASSERT_EQ(keyId.size(), 20u);
        EXPECT_EQ(subjectKeyDigest(*certificate), keyId);
        for (CertificateStore *store : stores.all()) {
            ASNoctstr id;
            id.setValue(keyId.data(), 20);
            ASNsequenceList<SignedCertificate> results;
            EXPECT_EQ(store->findByIssuerAndKeyId(results, certificate->tbsCertificate.issuer, id, false), 0);
            EXPECT_EQ(encodings(results), std::vector<Bytes>{cert->der});
            id.setValue(keyId.data(), 16);
            EXPECT_EQ(store->findByIssuerAndKeyId(results, certificate->tbsCertificate.issuer, id, false), 14);
            id.setValue(keyId.data(), 20);
            EXPECT_EQ(store->findByIssuerAndKeyId(results, certificate->tbsCertificate.subject, id, false), 14);
            EXPECT_EQ(results.GetCount(), 1);
        }
    }
}

TEST(CertificateStores, EncryptionUsageRules) {
    const Certs &c = certs();
    const struct {
        const OpensslCert *cert;
        bool bySubject;  // found by subject and key id with forEncryption
        bool byEmail;    // found by e-mail with forEncryption
        bool emailThrows;
    } cases[] = {
        {&c.signing, false, false, false},
        {&c.data, true, true, false},
        {&c.plain, true, true, false},
        {&c.damaged, false, false, true},
    };
    for (const auto &k : cases) {
        Stores stores({k.cert});
        auto certificate = decoded(*k.cert);
        EXPECT_EQ(encryptionUsage(*certificate) == EncryptionUsage::Usable, k.bySubject) << k.cert->certPem;
        for (CertificateStore *store : stores.all()) {
            ASNsequenceList<SignedCertificate> results;
            EXPECT_EQ(store->findBySubject(results, certificate->tbsCertificate.subject, false), 0);
            EXPECT_EQ(store->findBySubject(results, certificate->tbsCertificate.subject, true), k.bySubject ? 0 : 14)
                << k.cert->certPem;
            ASNoctstr id;
            const Bytes keyId = subjectKeyDigest(*certificate);
            id.setValue(keyId.data(), 20);
            EXPECT_EQ(store->findByIssuerAndKeyId(results, certificate->tbsCertificate.issuer, id, true),
                      k.bySubject ? 0 : 14);
            EXPECT_EQ(store->findByEmail(results, "jan@example.pl", false), 0);
            if (k.emailThrows) {
                EXPECT_THROW(store->findByEmail(results, "jan@example.pl", true), VididException);
            } else {
                EXPECT_EQ(store->findByEmail(results, "jan@example.pl", true), k.byEmail ? 0 : 14);
            }
        }
    }
}

TEST(CertificateStores, EmailComparesTheStoredValueLength) {
    const Certs &c = certs();
    Stores stores({&c.signing, &c.encryption});
    const struct {
        const char *query;
        std::vector<Bytes> found;
    } cases[] = {
        {"jan@example.pl", {c.signing.der}},
        {"jan@example.plus.more", {c.signing.der}},
        {"Jan@example.pl", {}},
        {"jan@example.p", {}},
        {"a.nowak@example.pl", {c.encryption.der}},
        {"anna@example.pl", {c.encryption.der}},
        {"", {}},
    };
    for (CertificateStore *store : stores.all()) {
        for (const auto &k : cases) {
            ASNsequenceList<SignedCertificate> results;
            EXPECT_EQ(store->findByEmail(results, k.query, false), k.found.empty() ? 14 : 0) << k.query;
            EXPECT_EQ(encodings(results), k.found) << k.query;
        }
    }
}

TEST(CertificateStores, CollectingSearchesAppendAndNeverRemove) {
    const Certs &c = certs();
    Stores stores({&c.signing, &c.data, &c.plain});
    Stores empty({});
    auto probe = decoded(c.signing);
    for (CertificateStore *store : empty.all()) {
        ASNsequenceList<SignedCertificate> results;
        results.AddTail(new SignedCertificate(*probe));
        SignedCertificate out;
        ASNoctstr id;
        EXPECT_EQ(store->findBySubject(results, probe->tbsCertificate.subject, false), 14);
        EXPECT_EQ(store->findByEmail(results, "jan@example.pl", false), 14);
        EXPECT_EQ(store->findByIssuerAndKeyId(results, probe->tbsCertificate.issuer, id, false), 14);
        EXPECT_EQ(store->findByIssuerAndSerial(out, probe->tbsCertificate.issuer, probe->tbsCertificate.serialNumber),
                  14);
        EXPECT_EQ(results.GetCount(), 1);
    }
    for (CertificateStore *store : stores.all()) {
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(store->findBySubject(results, probe->tbsCertificate.subject, false), 0);
        EXPECT_EQ(store->findBySubject(results, probe->tbsCertificate.subject, false), 0);
        EXPECT_EQ(encodings(results), (std::vector<Bytes>{c.signing.der, c.data.der, c.plain.der, c.signing.der,
                                                          c.data.der, c.plain.der}));
        auto wanted = decoded(c.data);
        SignedCertificate out;
        EXPECT_EQ(
            store->findByIssuerAndSerial(out, wanted->tbsCertificate.issuer, wanted->tbsCertificate.serialNumber), 0);
        EXPECT_EQ(encoded(out), c.data.der);
        EXPECT_EQ(store->findByIssuerAndSerial(out, wanted->tbsCertificate.subject,
                                               wanted->tbsCertificate.serialNumber),
                  14);
    }
}

TEST(CertificateStores, LocalStoreKeepsOneOfEqualCertificates) {
    LCertificateStore store;
    store.add(decoded(certs().signing));
    store.add(decoded(certs().signing));
    store.add(decoded(certs().plain));
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(store.findByEmail(results, "jan@example.pl", false), 0);
    EXPECT_EQ(encodings(results), (std::vector<Bytes>{certs().signing.der, certs().plain.der}));
}

TEST(CertificateStores, CollectedListEncodesAsASet) {
    ListCertificateStore store;
    store.AddTail(new SignedCertificate(*decoded(certs().signing)));
    const Bytes der = encoded(store);
    ASSERT_GT(der.size(), certs().signing.der.size());
    EXPECT_EQ(der[0], 0x31);
    EXPECT_EQ(Bytes(der.end() - static_cast<std::ptrdiff_t>(certs().signing.der.size()), der.end()),
              certs().signing.der);
}

TEST(MimeStatus, ReaderCodesToEngineResults) {
    const struct {
        int reader, status, result;
    } cases[] = {{0, 0, 0},   {4, 0, 0},   {1, 1, 0},   {2, 2, 0},   {3, 3, 0},   {100, 0, 94},  {101, 0, 59},
                 {102, 0, 59}, {103, 0, 62}, {108, 0, 100}, {112, 0, 92}, {5, 0, 89}, {-1, 0, 89}, {104, 0, 89}};
    for (const auto &c : cases) {
        int status = 77;
        EXPECT_EQ(mimeStatusToResult(status, c.reader), c.result) << c.reader;
        EXPECT_EQ(status, c.status) << c.reader;
    }
}

}  // namespace
