/*
 * Tests the file side of the background downloads without servers or threads: reading and writing
 * progress times, choosing between the two progress files, naming cache folders, writing cache
 * files whole and importing them into the stores. For the import tests the fixture creates a
 * database and a CA, and its helper makes and registers cache folders. Each of those tests fills
 * the folders, calls importDownloadedCache and then checks which files have left the cache, since
 * a file that stays is one the next import can take up.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/stores/crldb.h"
#include "src/stores/dbconfig.h"
#include "src/stores/dbmanager.h"
#include "src/stores/localcrtdb.h"
#include "src/engine/net_threads.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::writeFile;

// Expected times are built in the local time zone, as the progress files hold local time. tm
// counts years from 1900 and months from 0, and tm_isdst -1 lets mktime decide about summer time.
// mktime also carries excess fields over: 23:59:61 on 31 December 2024 becomes 00:00:01 on 1
// January 2025.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

TEST(ProgressTime, ReadsOnlyTheFormatWithFieldsInRange) {
    const std::int64_t march7 = localTime(2024, 3, 7, 9, 5, 0);
    // Refused text gives 0. Fields may have one digit, a tab may stand between date and time and a
    // trailing carriage return is ignored, but other separators, a missing field or a value out of
    // range are refused. Seconds run to 61, so 61 passes and 62 does not.
    const struct {
        const char *text;
        std::int64_t expected;
    } cases[] = {
        {"2024.03.07 09:05:00", march7},
        {"2024.3.7\t9:5:0", march7},
        {"2024.03.07 09:05:00\r", march7},
        {"2024.12.31 23:59:61", localTime(2024, 12, 31, 23, 59, 61)},
        {"2024.13.07 09:05:00", 0},
        {"2024.00.07 09:05:00", 0},
        {"2024.03.32 09:05:00", 0},
        {"2024.03.07 24:05:00", 0},
        {"2024.03.07 09:60:00", 0},
        {"2024.03.07 09:05:62", 0},
        {"0.03.07 09:05:00", 0},
        {"2024-03-07 09:05:00", 0},
        {"2024.03.07T09:05:00", 0},
        {"2024.03.07 09:05", 0},
        {"99999999999999999999.03.07 09:05:00", 0},
        {"", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(parseProgressTime(c.text), c.expected) << c.text;
}

TEST(DownloadProgressFiles, TheLaterStateWins) {
    const std::string t1 = "2024.03.07 09:05:00\r\n";
    const std::string t2 = "2024.03.08 10:00:00\r\n";
    const std::int64_t time1 = localTime(2024, 3, 7, 9, 5, 0);
    const std::int64_t time2 = localTime(2024, 3, 8, 10, 0, 0);
    // The later time wins, and the record number decides between equal times: T2 with record 1
    // beats T1 with 0x63, which is 99. A file that breaks the format counts as absent, so the
    // other one is used even if its record is lower. If neither file counts, index, time and
    // record are 0.
    const struct {
        const char *name;
        const char *file0;  // null: no file
        const char *file1;
        int index;
        std::int64_t time;
        std::uint32_t record;
    } cases[] = {
        {"none", nullptr, nullptr, 0, 0, 0},
        {"equal times, higher record", "T1 0x00000010", "T1 0x00000011", 1, time1, 17},
        {"equal times, higher record first", "T1 0x00000011", "T1 0x00000010", 0, time1, 17},
        {"later time, lower record", "T2 0x00000001", "T1 0x00000063", 0, time2, 1},
        {"only the second", nullptr, "T1 0x0000002a", 1, time1, 42},
        {"month 13 does not count", "2024.13.07 09:05:00\r\n0x00000050", "T1 0x00000002", 1, time1, 2},
        {"record FFFFFFFF does not count", "T2 0xffffffff", nullptr, 0, 0, 0},
        {"no hex digits", "T2 0x", "T1 0x00000003", 1, time1, 3},
        {"no 0x", "T2 00000004", nullptr, 0, 0, 0},
        {"more than 8 digits", "T2 0x000000001", nullptr, 0, 0, 0},
        {"one line", "T2", nullptr, 0, 0, 0},
    };
    for (const auto &c : cases) {
        orvalis::test::TempDir dir;
        // Turns the short forms into file contents: "T1 0x00000010" loses its first three
        // characters and gets t1 in front, which puts the record on the second line. Text with
        // neither prefix, such as the month 13 case, is written as it stands.
        const auto expand = [&](const char *text) {
            std::string content = text;
            if (content.rfind("T1 ", 0) == 0) content = t1 + content.substr(3);
            else if (content.rfind("T2 ", 0) == 0) content = t2 + content.substr(3);
            else if (content == "T2") content = t2;
            return content;
        };
        if (c.file0) writeFile(dir.file("certyfikaty_czas0.txt"), expand(c.file0));
        if (c.file1) writeFile(dir.file("certyfikaty_czas1.txt"), expand(c.file1));
        const DownloadProgress progress = readDownloadProgress(dir.path().string());
        EXPECT_EQ(progress.index, c.index) << c.name;
        EXPECT_EQ(progress.time, c.time) << c.name;
        EXPECT_EQ(progress.record, c.record) << c.name;
    }
}

TEST(DownloadCacheDirectory, ReplacesTheUnsafeCharactersOfTheAddress) {
    // The colon, both slashes, question mark, pipe, asterisk and angle brackets each become one
    // '_', while '.' and '=' stay.
    EXPECT_EQ(downloadCacheDirectory("/var/db", kDownloadCrls, "http://crl.example.pl:8080/a?b=c|d*e<f>g\\h"),
              "/var/db/cache/CRL__http___crl.example.pl_8080_a_b=c_d_e_f_g_h");
    EXPECT_EQ(downloadCacheDirectory("/var/db/", kDownloadCertificates, "ldap://x"), "/var/db/cache/CRT__ldap___x");
    // Blanks before the database path and after the address are dropped: the last '_' stands for
    // the final slash, not for the blank.
    EXPECT_EQ(downloadCacheDirectory("  /var/db", kDownloadCertificates, "http://x/ "), "/var/db/cache/CRT__http___x_");
    // Addresses that differ only in replaced characters share one folder.
    EXPECT_EQ(downloadCacheDirectory("/d", kDownloadCrls, "http://a:b"),
              downloadCacheDirectory("/d", kDownloadCrls, "http|\\/a?b"));
}

TEST(CacheFiles, AreWrittenWholeOrNotAtAll) {
    orvalis::test::TempDir dir;
    const std::string crl = dir.file("ostatni.crl").string();
    ASSERT_TRUE(writeCacheFile(crl, {1, 2, 3}));
    ASSERT_TRUE(writeCacheFile(crl, {4, 5}));
    EXPECT_EQ(orvalis::test::readFileBytes(crl), (orvalis::test::Bytes{4, 5})) << "the newer file replaces the older";
    // The parent folder is missing and is not created, so the write fails.
    EXPECT_FALSE(writeCacheFile(dir.file("missing/0x00000001_1.crt").string(), {1}));
    int entries = 0;
    // ostatni.crl is the single entry expected; a leftover of the replaced or the failed write
    // would raise the count.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file stays";

    const std::int64_t march7 = localTime(2024, 3, 7, 9, 5, 0);
    EXPECT_EQ(formatProgressTime(march7), "2024.03.07 09:05:00");
    // Record 17 is written as eight hex digits, 0x00000011, and index 1 selects
    // certyfikaty_czas1.txt. With no other progress file there, reading returns the same three
    // values.
    ASSERT_TRUE(writeDownloadProgress(dir.path().string(), 1, march7, 17));
    const auto written = orvalis::test::readFileBytes(dir.file("certyfikaty_czas1.txt"));
    EXPECT_EQ(std::string(written.begin(), written.end()), "2024.03.07 09:05:00\r\n0x00000011");
    const DownloadProgress progress = readDownloadProgress(dir.path().string());
    EXPECT_EQ(progress.index, 1);
    EXPECT_EQ(progress.time, march7);
    EXPECT_EQ(progress.record, 17u);
}

// A file database and cache folders prepared as the downloads leave them.
class DownloadImport : public testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests can rely on
    // `manager`. The CA key is kept because the tests issue their certificates with it.
    void SetUp() override {
        DbConfig config;
        config.setParam("dbtype", "orvalis");
        config.setParam("db", dir.file("db").string());
        manager = std::make_unique<DbManager>(config);
        ASSERT_EQ(manager->createDb(), 1);
        const auto key = orvalis::test::opensslGenKey(dir.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
        caKey = key;
    }

    // Makes the folder and enters it in the registry itself, as these tests start no download
    // thread. The registry is one object for the process, and add is called with its mutex held.
    std::filesystem::path cacheFolder(int kind, const std::string &address) {
        const std::filesystem::path folder = downloadCacheDirectory(dir.file("db").string(), kind, address);
        std::filesystem::create_directories(folder);
        NetDownloadRegistry &registry = NetDownloadRegistry::instance();
        registry.mutex().lock();
        registry.add(kind, folder.string());
        registry.mutex().unlock();
        return folder;
    }

    // Declared first and so destroyed last: the directory outlives the manager whose database lies
    // in it.
    orvalis::test::TempDir dir;
    std::unique_ptr<DbManager> manager;
    std::filesystem::path caKey;
    orvalis::test::OpensslCert ca;
};

TEST_F(DownloadImport, CertificateAndCrlFilesReachTheStoresAndLeaveTheCache) {
    const auto certs = cacheFolder(kDownloadCertificates, "http://certs.example.pl/" + dir.path().filename().string());
    const auto crls = cacheFolder(kDownloadCrls, "http://crl.example.pl/" + dir.path().filename().string());
    const auto cert = orvalis::test::opensslIssued(dir.path(), "user", caKey, "Jan", "31", ca, "");
    writeFile(certs / "0x00000001_1.crt", cert.der);
    writeFile(certs / "0x00000002_1.crt", std::string("not a certificate"));
    writeFile(certs / "0x00000003_1.crt.part", cert.der);  // still being written
    orvalis::test::OpensslCrlIssuer issuer(dir.path(), ca);
    writeFile(crls / "ostatni.crl", issuer.issue());

    importDownloadedCache(*manager);

    EXPECT_FALSE(std::filesystem::exists(certs / "0x00000001_1.crt"));
    EXPECT_TRUE(std::filesystem::exists(certs / "0x00000002_1.crt")) << "an undecodable file stays for the next import";
    EXPECT_TRUE(std::filesystem::exists(certs / "0x00000003_1.crt.part"));
    EXPECT_FALSE(std::filesystem::exists(crls / "ostatni.crl"));

    SignedCertificate decoded;
    // A positive result means the certificate was decoded; its subject and issuer are the keys for
    // the store lookups below.
    ASSERT_GT(decoded.readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    LocalCertificateDb local;
    local.attach(*manager);
    ASNsequenceList<SignedCertificate> found;
    EXPECT_EQ(local.findBySubject(found, nullptr, decoded.tbsCertificate.subject, false), 1);
    std::list<std::unique_ptr<SignedCertRevList>> stored;
    EXPECT_EQ(Crldb(*manager).loadCrlsOfIssuer(decoded.tbsCertificate.issuer, stored), 0);
    EXPECT_EQ(stored.size(), 1u);

    // A certificate already stored is no error; a damaged CRL file goes all the same.
    writeFile(certs / "0x00000001_2.crt", cert.der);
    // Unlike the undecodable .crt file, which stays in the cache, a CRL file that cannot be
    // decoded is removed by the import.
    writeFile(crls / "ostatni.crl", std::string("\x30\x03\x02\x01", 4));
    importDownloadedCache(*manager);
    EXPECT_FALSE(std::filesystem::exists(certs / "0x00000001_2.crt"));
    EXPECT_FALSE(std::filesystem::exists(crls / "ostatni.crl"));
}

TEST_F(DownloadImport, AFileStillBeingWrittenIsNotImported) {
    const auto certs = cacheFolder(kDownloadCertificates, "http://partial.example.pl/" + dir.path().filename().string());
    const auto crls = cacheFolder(kDownloadCrls, "http://partial-crl.example.pl/" + dir.path().filename().string());
    const auto cert = orvalis::test::opensslIssued(dir.path(), "partial", caKey, "Olga", "33", ca, "");
    // The names writeCacheFile writes under until the file is complete.
    const std::string pending = "." + std::to_string(::getpid()) + ".tmp";
    // Both files hold complete data, so their names alone must keep them out of the import.
    writeFile(certs / ("0x00000001_1.crt" + pending), cert.der);
    orvalis::test::OpensslCrlIssuer issuer(dir.path(), ca);
    writeFile(crls / ("ostatni.crl" + pending), issuer.issue());

    importDownloadedCache(*manager);

    EXPECT_TRUE(std::filesystem::exists(certs / ("0x00000001_1.crt" + pending)));
    EXPECT_TRUE(std::filesystem::exists(crls / ("ostatni.crl" + pending)));
    SignedCertificate decoded;
    ASSERT_GT(decoded.readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    LocalCertificateDb local;
    local.attach(*manager);
    ASNsequenceList<SignedCertificate> found;
    // 3 is the answer for a subject with no stored certificate; the CRL lookup below instead
    // returns 0 with an empty list.
    EXPECT_EQ(local.findBySubject(found, nullptr, decoded.tbsCertificate.subject, false), 3);
    std::list<std::unique_ptr<SignedCertRevList>> stored;
    EXPECT_EQ(Crldb(*manager).loadCrlsOfIssuer(decoded.tbsCertificate.issuer, stored), 0);
    EXPECT_TRUE(stored.empty());
}

TEST_F(DownloadImport, ADatabaseFailureKeepsTheDownloadedCertificate) {
    const auto certs = cacheFolder(kDownloadCertificates, "http://kept.example.pl/" + dir.path().filename().string());
    const auto cert = orvalis::test::opensslIssued(dir.path(), "kept", caKey, "Anna", "32", ca, "");
    writeFile(certs / "0x00000001_1.crt", cert.der);
    DbConfig missing;
    missing.setParam("dbtype", "orvalis");
    missing.setParam("db", dir.file("no-such-db").string());
    DbManager broken(missing);
    // The database of `broken` was never created, so the certificate cannot be stored and its file
    // has to stay.
    importDownloadedCache(broken);
    EXPECT_TRUE(std::filesystem::exists(certs / "0x00000001_1.crt"));
    // The same file goes once the database works, so the failed import neither damaged it nor took
    // its folder out of the registry.
    importDownloadedCache(*manager);
    EXPECT_FALSE(std::filesystem::exists(certs / "0x00000001_1.crt"));
}

}  // namespace
