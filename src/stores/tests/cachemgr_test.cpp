/*
 * Runs CacheManager on a clock that the test moves, so lifetimes are checked to the second without
 * waiting. Unavailable servers, CRLs and query results are each expected to be present 300 seconds
 * after they were added and gone at 301. The certificates and CRLs are made with openssl in
 * temporary directories and compared by their DER or by value. The last test stands apart and
 * checks the encoding of the issuer and serial pair that serves as a query key.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/stores/cachemgr.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;

// A cache on a clock the test moves.
struct Clocked {
    std::int64_t time = 1'700'000'000;
    // The lambda holds the address of this object, so a copied or moved Clocked would still read
    // the time of the first one.
    CacheManager cache{[this] { return time; }};
};

TEST(CacheManagerServers, MarkedForExactlyTheLifetime) {
    Clocked c;
    const std::int64_t start = c.time;
    c.cache.markServerUnavailable("ocsp.example.pl", 80);
    EXPECT_TRUE(c.cache.isServerUnavailable("ocsp.example.pl", 80));
    // The port is part of the key, and the host is compared with regard to case.
    EXPECT_FALSE(c.cache.isServerUnavailable("ocsp.example.pl", 443));
    EXPECT_FALSE(c.cache.isServerUnavailable("OCSP.example.pl", 80));
    c.time = start + 200;
    // Had this call renewed the mark, the server would still be unavailable at start + 301.
    c.cache.markServerUnavailable("ocsp.example.pl", 80);  // keeps its first time
    c.time = start + 300;
    EXPECT_TRUE(c.cache.isServerUnavailable("ocsp.example.pl", 80));
    c.time = start + 301;
    EXPECT_FALSE(c.cache.isServerUnavailable("ocsp.example.pl", 80));
    // Once expired, a server can be marked anew with a full lifetime: from start + 301 to start +
    // 601 is again 300 seconds.
    c.cache.markServerUnavailable("ocsp.example.pl", 80);
    c.time = start + 601;
    EXPECT_TRUE(c.cache.isServerUnavailable("ocsp.example.pl", 80));

    // The 300-character host is expected to be filed under its first 255 characters, while the
    // lookup compares the whole name it is given. The long name therefore misses and its
    // 255-character prefix hits.
    const std::string longHost(300, 'h');
    c.cache.markServerUnavailable(longHost.c_str(), 80);
    EXPECT_FALSE(c.cache.isServerUnavailable(longHost.c_str(), 80));
    EXPECT_TRUE(c.cache.isServerUnavailable(longHost.substr(0, 255).c_str(), 80));
}

struct Crls {
    Crls() {
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
        orvalis::test::OpensslCrlIssuer issuer(dir.path() / "crls", ca);
        // Two CRLs of one issuer compete for the same search, so the tests can tell which of them
        // is handed out.
        first = issuer.issue();
        second = issuer.issue();
    }
    orvalis::test::TempDir dir;
    orvalis::test::OpensslCert ca;
    Bytes first, second;
};

SignedCertRevList decoded(const Bytes &der) {
    SignedCertRevList crl;
    // EXPECT instead of ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_GT(crl.readFrom(der, 0), 0);
    return crl;
}

// The DER of what findCrl appends, empty when it finds nothing.
Bytes found(CacheManager &cache, DistinguishedName &issuer, bool flaggedOnly) {
    std::list<std::unique_ptr<SignedCertRevList>> results;
    if (!cache.findCrl(issuer, results, flaggedOnly)) return {};
    // Even with several CRLs held for the issuer, one search may append only one.
    EXPECT_EQ(results.size(), 1u);
    Bytes der;
    EXPECT_GT(results.front()->encode(der), 0);
    return der;
}

TEST(CacheManagerCrls, OneItemPerSignatureOlderFirstFlagsApart) {
    Crls m;
    Clocked c;
    SignedCertRevList first = decoded(m.first);
    SignedCertRevList second = decoded(m.second);
    DistinguishedName &issuer = first.tbsCertList.issuer;
    const std::int64_t start = c.time;

    EXPECT_TRUE(found(c.cache, issuer, false).empty());
    c.cache.addCrl(first, false);
    c.cache.addCrl(first, false);
    c.time += 10;
    c.cache.addCrl(second, false);
    // Both CRLs are live here; the one added 10 seconds earlier is the one expected.
    EXPECT_EQ(found(c.cache, issuer, false), m.first);
    EXPECT_TRUE(found(c.cache, issuer, true).empty());

    // The second CRL is now held twice, flagged and not. Dropping the flagged ones must leave the
    // other copy, which the lookup at start + 301 finds.
    c.cache.addCrl(second, true);
    EXPECT_EQ(found(c.cache, issuer, true), m.second);
    c.cache.dropFlaggedCrls();
    EXPECT_TRUE(found(c.cache, issuer, true).empty());

    c.time = start + 300;
    EXPECT_EQ(found(c.cache, issuer, false), m.first);
    // The first CRL, added at start, has expired. The second was added at start + 10, so it lasts
    // through start + 310 and is gone at 311.
    c.time = start + 301;
    EXPECT_EQ(found(c.cache, issuer, false), m.second);
    c.time = start + 311;
    EXPECT_TRUE(found(c.cache, issuer, false).empty());

    DistinguishedName other;
    ASSERT_TRUE(other.parseText("CN=Other", -1, 0));
    // Everything has expired by now, so a fresh entry makes sure that the miss comes from the
    // other issuer and not from an empty cache.
    c.cache.addCrl(first, false);
    EXPECT_TRUE(found(c.cache, other, false).empty());
}

// A distinct e-mail query key.
void emailKey(ASNoctstr &key, int n) { key.setValue("user" + std::to_string(n) + "@example.pl"); }

TEST(CacheManagerQueries, HundredAndFirstEvictsTheOldest) {
    Clocked c;
    DistinguishedName name;
    ASSERT_TRUE(name.parseText("CN=Directory", -1, 0));
    ASNsequenceList<SignedCertificate> none;
    // Adds 101 queries, numbered 0 to 100, to a cache expected to hold 100. The number is stored
    // as the status, which later shows which entry answered.
    for (int n = 0; n <= 100; ++n) {
        ASNoctstr key;
        emailKey(key, n);
        c.cache.addQuery(CacheManager::kByEmail, name, key, none, n);
    }
    std::int32_t status = -1;
    ASNoctstr key;
    emailKey(key, 0);
    EXPECT_FALSE(c.cache.findQuery(CacheManager::kByEmail, name, key, none, status));
    // The oldest survivor, one from the middle and the newest.
    for (int n : {1, 50, 100}) {
        emailKey(key, n);
        ASSERT_TRUE(c.cache.findQuery(CacheManager::kByEmail, name, key, none, status)) << n;
        EXPECT_EQ(status, n);
    }
}

TEST(CacheManagerQueries, KeysByKindAndLifetime) {
    orvalis::test::TempDir dir;
    const auto certKey = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto cert = orvalis::test::opensslSelfSigned(dir.path(), "c", certKey, {});
    ASNsequenceList<SignedCertificate> results;
    auto *certificate = new SignedCertificate;
    ASSERT_GT(certificate->readFrom(cert.der, 0), 0);
    // The list takes over the certificate. The raw pointer, and `name` below which refers into it,
    // are good for as long as `results` lives.
    results.AddTail(certificate);

    Clocked c;
    const std::int64_t start = c.time;
    DistinguishedName &name = certificate->tbsCertificate.subject;
    ASNCertificateID id;
    id.issuer = certificate->tbsCertificate.issuer;
    // The serial need not be that of the certificate, since a lookup compares the query keys and
    // not the results.
    id.serialNumber.setUint64(4660);
    c.cache.addQuery(CacheManager::kByIssuerAndSerial, name, id, results, 0);
    c.cache.addQuery(CacheManager::kBySubject, name, name, results, 7);
    c.cache.addQuery(CacheManager::kBySubject, name, name, results, 8);  // kept: the first stays

    // A separate object with equal contents shows that keys are compared by value, not by address.
    ASNCertificateID same;
    same.issuer = certificate->tbsCertificate.issuer;
    same.serialNumber.setUint64(4660);
    ASNCertificateID otherSerial;
    otherSerial.issuer = certificate->tbsCertificate.issuer;
    otherSerial.serialNumber.setUint64(4661);
    DistinguishedName otherName;
    ASSERT_TRUE(otherName.parseText("CN=Other", -1, 0));

    std::int32_t status = -1;
    ASNsequenceList<SignedCertificate> out;
    EXPECT_TRUE(c.cache.findQuery(CacheManager::kByIssuerAndSerial, name, same, out, status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_TRUE(*out.GetHead() == *certificate);
    // Each miss differs from a stored query in one part: here the serial, next the name, and
    // further down the key of the subject search.
    EXPECT_FALSE(c.cache.findQuery(CacheManager::kByIssuerAndSerial, name, otherSerial, out, status));
    EXPECT_FALSE(c.cache.findQuery(CacheManager::kByIssuerAndSerial, otherName, same, out, status));
    EXPECT_TRUE(c.cache.findQuery(CacheManager::kBySubject, name, name, out, status));
    EXPECT_EQ(status, 7);
    EXPECT_FALSE(c.cache.findQuery(CacheManager::kBySubject, name, otherName, out, status));
    // findQuery appends to the list: the two hits added one certificate each and the misses none.
    EXPECT_EQ(out.GetCount(), 2);

    c.time = start + 300;
    EXPECT_TRUE(c.cache.findQuery(CacheManager::kBySubject, name, name, out, status));
    c.time = start + 301;
    EXPECT_FALSE(c.cache.findQuery(CacheManager::kBySubject, name, name, out, status));

    // A kind outside the known ones is refused with an exception.
    EXPECT_THROW(c.cache.addQuery(3, name, name, results, 0), VididException);
    // With 0 as the second argument the manager keeps nothing, so even a query added just before
    // is not found.
    CacheManager off({}, 0);
    off.addQuery(CacheManager::kBySubject, name, name, results, 0);
    EXPECT_FALSE(off.findQuery(CacheManager::kBySubject, name, name, out, status));
}

TEST(CertificateId, EncodesAndComparesIssuerAndSerial) {
    ASNCertificateID id;
    ASSERT_TRUE(id.issuer.parseText("CN=CA", -1, 0));
    id.serialNumber.setUint64(5);
    Bytes der;
    ASSERT_GT(id.encode(der), 0);
    ASNCertificateID back;
    ASSERT_GT(back.readFrom(der, 0), 0);
    EXPECT_TRUE(back == id);
    Bytes longer = der;
    // The encoding ends with the serial 5 as the three bytes 02 01 05, so three bytes before the
    // end is the place just ahead of it.
    longer.insert(longer.end() - 3, {0x05, 0x00});  // a NULL before the serial
    // Byte 1 is the length of the outer sequence, in the one-byte form for so short a content. It
    // grows by the two inserted bytes, so the extra element is the only thing wrong.
    longer[1] = static_cast<std::uint8_t>(longer[1] + 2);
    ASNCertificateID extra;
    EXPECT_LE(extra.readFrom(longer, 0), 0);
}

}  // namespace
