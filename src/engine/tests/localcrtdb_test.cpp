/*
 * Checks the local certificate database against certificates issued by openssl: insertion, the
 * searches by each kind of key, and the result codes. The fixture makes a CA and three issued
 * certificates and attaches an empty file database to the object under test; a test that needs the
 * certificates stored calls `insertAll` first. Found certificates are encoded again and compared
 * byte by byte with the DER openssl wrote, so a search has to return the right certificate and
 * keep it intact. The codes seen throughout are 1 for success or a match, 3 for no match, 5 for a
 * certificate already stored and 0 for a failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnoids.h"
#include "libx509/dn.h"
#include "src/stores/dbmanager.h"
#include "src/stores/localcrtdb.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::OpensslCert;

// A file database with a few openssl certificates, and the queries over it.
class LocalDb : public ::testing::Test {
protected:
    // The CA, `altName` and `damaged` share one key, while `signing` has its own. A search by the
    // key identifier of `signing` can therefore match one certificate only.
    void SetUp() override {
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
        const std::string ski = "subjectKeyIdentifier = hash\n";
        const auto own = orvalis::test::opensslGenKey(dir.path(), "o", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        signing = issue("signing", own, "Jan Kowalski/emailAddress=jan@example.pl", "11",
                        ski + "keyUsage = digitalSignature");
        // The address is only in the alternative name, not in the subject, so finding it by e-mail
        // shows that the extension is searched too.
        altName = issue("alt", key, "Anna", "12", ski + "subjectAltName = email:Anna.Nowak@example.pl");
        // The extension carries the key usage OID but a value that does not decode as a key usage,
        // which is a different case from having no key usage at all.
        damaged = issue("damaged", key, "Ewa", "13", ski + "2.5.29.15 = DER:0500");

        DbConfig config;
        config.setParam("dbtype", "orvalis");
        config.setParam("db", dir.file("db").string());
        manager = std::make_unique<DbManager>(config);
        ASSERT_EQ(manager->createDb(), 1);
        // Attached only once the database has been created; the assertion above ends the setup
        // otherwise.
        db.attach(*manager);
    }

    OpensslCert issue(const std::string &name, const std::filesystem::path &key, const std::string &subject,
                      const std::string &serial, const std::string &extensions) {
        return orvalis::test::opensslIssued(dir.path(), name, key, subject, serial, ca, extensions);
    }

    static std::unique_ptr<SignedCertificate> decoded(const OpensslCert &cert) {
        auto certificate = std::make_unique<SignedCertificate>();
        EXPECT_GT(certificate->readFrom(cert.der, 0), 0);
        return certificate;
    }

    // `GetNext` returns the element at `pos` and moves `pos` on, so the loop ends when it becomes
    // null. The order of the list is kept, and an empty list gives an empty vector.
    static std::vector<Bytes> encodings(ASNsequenceList<SignedCertificate> &results) {
        std::vector<Bytes> out;
        for (ListPosition pos = results.GetHeadPosition(); pos;) {
            Bytes der;
            EXPECT_GT(results.GetNext(pos)->encode(der), 0);
            out.push_back(der);
        }
        return out;
    }

    void insertAll() {
        for (const OpensslCert *cert : {&ca, &signing, &altName, &damaged}) {
            auto certificate = decoded(*cert);
            ASSERT_EQ(db.insertCertificate(*certificate), 1) << cert->certPem;
        }
    }

    orvalis::test::TempDir dir;
    OpensslCert ca, signing, altName, damaged;
    std::unique_ptr<DbManager> manager;
    // Declared after `manager`, so it is destroyed first and does not outlive the database it is
    // attached to.
    LocalCertificateDb db;
};

TEST_F(LocalDb, InsertsOnceAndFindsByEveryKey) {
    insertAll();
    auto certificate = decoded(signing);
    // A second insertion of the same certificate is answered with 5 and adds nothing: the searches
    // below still find it once.
    EXPECT_EQ(db.insertCertificate(*certificate), 5);

    ASNsequenceList<SignedCertificate> results;
    LocalCertificateDb::RecordIds ids;
    EXPECT_EQ(db.findBySubject(results, &ids, certificate->tbsCertificate.subject, false), 1);
    EXPECT_EQ(encodings(results), std::vector<Bytes>{signing.der});
    ASSERT_EQ(ids.size(), 1u);

    ASNsequenceList<SignedCertificate> bySerial;
    EXPECT_EQ(db.findBySerial(bySerial, nullptr, certificate->tbsCertificate.serialNumber), 1);
    EXPECT_EQ(encodings(bySerial), std::vector<Bytes>{signing.der});

    SignedCertificate out;
    std::uint32_t recordId = 0;
    EXPECT_EQ(db.findByIssuerAndSerial(out, &recordId, certificate->tbsCertificate.issuer,
                                       certificate->tbsCertificate.serialNumber),
              1);
    EXPECT_EQ(recordId, ids[0]);
    // The subject stands in the issuer's place. The serial number alone would match, so the answer
    // 3 shows that both parts have to fit.
    EXPECT_EQ(db.findByIssuerAndSerial(out, &recordId, certificate->tbsCertificate.subject,
                                       certificate->tbsCertificate.serialNumber),
              3);

    // The key identifier is the one openssl wrote as subjectKeyIdentifier.
    const std::string text = orvalis::test::runChecked(
        {"openssl", "x509", "-in", signing.certPem.string(), "-noout", "-ext", "subjectKeyIdentifier"});
    ASNoctstr keyId;
    ASSERT_TRUE(LocalCertificateDb::computeKeyId(*certificate, keyId));
    std::string hex;
    for (int i = 0; i < keyId.length; ++i) {
        char two[4];
        // Rebuilds openssl's notation, two upper-case digits for each byte with colons between
        // them: the bytes 0x0A and 0xF1 become `0A:F1`. The buffer has room for the two digits and
        // the terminating zero.
        std::snprintf(two, sizeof two, "%02X", keyId.valueData()[i]);
        hex += std::string(hex.empty() ? "" : ":") + two;
    }
    EXPECT_NE(text.find(hex), std::string::npos) << text << hex;
    ASNsequenceList<SignedCertificate> byKey;
    EXPECT_EQ(db.findByIssuerAndKeyId(byKey, nullptr, certificate->tbsCertificate.issuer, keyId, false), 1);
    EXPECT_EQ(encodings(byKey), std::vector<Bytes>{signing.der});
    // This issuer matches nothing, but `byKey` still holds the certificate from the search before.
    // The call answers 1 because of that earlier result, and the count stays at 1.
    EXPECT_EQ(db.findByIssuerAndKeyId(byKey, nullptr, certificate->tbsCertificate.subject, keyId, false), 1);
    EXPECT_EQ(byKey.GetCount(), 1);
}

TEST_F(LocalDb, DnFieldAndEmailSearches) {
    insertAll();
    ASNobjectId commonName;
    commonName.set("2.5.4.3");
    ASNobjectId unlisted;
    unlisted.set("2.5.4.99");
    // Values are compared whole and without regard to case: `JAN KOWALSKI` is found, while `Jan`
    // and `jan@example` are only beginnings of stored values and give 3. An attribute type the
    // database does not search by gives 0, not 3, although `Anna` is stored as a common name.
    const struct {
        const ASNobjectId *type;
        const char *value;
        int result;
        std::vector<Bytes> found;
    } cases[] = {
        {&oids::emailAddress, "jan@example.pl", 1, {signing.der}},
        {&oids::emailAddress, "JAN@EXAMPLE.PL", 1, {signing.der}},
        {&oids::emailAddress, "anna.nowak@example.pl", 1, {altName.der}},
        {&oids::emailAddress, "jan@example", 3, {}},
        {&commonName, "jan kowalski", 1, {signing.der}},
        {&commonName, "JAN KOWALSKI", 1, {signing.der}},
        {&commonName, "Jan", 3, {}},
        {&commonName, "Anna", 1, {altName.der}},
        {&unlisted, "Anna", 0, {}},
    };
    for (const auto &c : cases) {
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(db.findByDnField(results, nullptr, *c.type, c.value, false), c.result) << c.value;
        EXPECT_EQ(encodings(results), c.found) << c.value;
    }
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(db.findByEmail(results, nullptr, "Anna.Nowak@example.pl", false), 1);
}

TEST_F(LocalDb, EncryptionRuleAcceptsUndecodableKeyUsage) {
    insertAll();
    // The last argument of the search keeps only certificates usable for encryption. `signing` is
    // dropped because its key usage allows signatures alone; `altName` has no key usage and
    // `damaged` has one that cannot be decoded, and both are kept.
    const struct {
        const OpensslCert *cert;
        int forEncryption;
    } cases[] = {{&signing, 3}, {&damaged, 1}, {&altName, 1}};
    for (const auto &c : cases) {
        auto certificate = decoded(*c.cert);
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(db.findBySubject(results, nullptr, certificate->tbsCertificate.subject, true), c.forEncryption)
            << c.cert->certPem;
    }
}

TEST_F(LocalDb, EarlierResultsCountAndFailuresAreZero) {
    auto certificate = decoded(signing);
    ASNsequenceList<SignedCertificate> results;
    // Nothing has been inserted in this test, so the first search gives 3. With one certificate
    // already in the list the same search gives 1 and leaves the list as it was.
    EXPECT_EQ(db.findBySubject(results, nullptr, certificate->tbsCertificate.subject, false), 3);
    results.AddTail(new SignedCertificate(*certificate));
    EXPECT_EQ(db.findBySubject(results, nullptr, certificate->tbsCertificate.subject, false), 1);
    EXPECT_EQ(results.GetCount(), 1);

    // A database object that was never attached fails with 0 on searching and inserting, even
    // though `results` is not empty.
    LocalCertificateDb detached;
    EXPECT_EQ(detached.findBySubject(results, nullptr, certificate->tbsCertificate.subject, false), 0);
    EXPECT_EQ(detached.insertCertificate(*certificate), 0);

    std::filesystem::remove_all(dir.file("db"));
    // A directory now stands where the database expects its index file, so the file cannot be
    // opened or created. That is a failure, 0, and not an empty database, which would give 3.
    std::filesystem::create_directories(dir.file("db") / "certific.idx");
    EXPECT_EQ(db.findBySubject(results, nullptr, certificate->tbsCertificate.subject, false), 0);
    EXPECT_EQ(db.insertCertificate(*certificate), 0);
}

}  // namespace

namespace {

TEST_F(LocalDb, DamagedStoredCertificateEndsTheSearch) {
    // A damaged record filed under the same name before the good
    // certificate, which the store hands out first.
    const std::vector<std::uint8_t> damagedDer{0x30, 0x05, 0x02, 0x01, 0x01, 0x02};
    // Goes through the manager directly, because `insertCertificate` takes a decoded certificate
    // and these bytes do not decode. The name is filed in upper case, and the search for `Anna`
    // below still reaches it.
    ASSERT_EQ(manager->insertCert({1}, {2}, {3}, {4}, "", damagedDer, {{'n', "ANNA"}}, false), 1);
    auto good = decoded(altName);
    ASSERT_EQ(db.insertCertificate(*good), 1);
    ASNobjectId commonName;
    commonName.set("2.5.4.3");
    ASNsequenceList<SignedCertificate> results;
    LocalCertificateDb::RecordIds ids;
    // The good certificate is decoded first, then the damaged record ends the search with 0. The
    // caller therefore gets a failure code together with one certificate and its record id.
    EXPECT_EQ(db.findByDnField(results, &ids, commonName, "Anna", false), 0);
    // What was decoded before the damaged record stays.
    EXPECT_EQ(encodings(results), std::vector<Bytes>{altName.der});
    EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
