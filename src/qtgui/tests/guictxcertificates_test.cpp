// The GUI context's certificate texts without a token: the signer's name
// from the subject of the user's certificate, remote-service error texts,
// the days a certificate has left, and the collected report texts.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/qtgui/certificateexpiry.h"
#include "src/qtgui/orvguictx.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// A self-signed P-256 certificate with the subject `subject` (openssl's
// "/A=v/B=w" form), valid from 2020 to `notAfter` ("YYYYMMDDHHMMSSZ").
Bytes certificateWithSubject(const TempDir &dir, const std::string &name, const std::string &subject,
                             const std::string &notAfter = "20991231235959Z")
{
    // The key, the DER file and the CA folder are all named after `name`, so calls that share one
    // TempDir need different names or they overwrite each other's files.
    const auto key = opensslGenKey(dir.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto ca = dir.path() / (name + "-ca");
    std::filesystem::create_directories(ca);
    // `openssl ca` refuses to run without its database and serial files, so an empty index and a
    // first serial number are put there beforehand.
    writeFile(ca / "index.txt", std::string());
    writeFile(ca / "serial", std::string("1000\n"));
    // The policy also filters: `openssl ca` silently drops any subject item whose type is not
    // listed here. A test with a new kind of name item needs a line for it in [p], or the item
    // will be missing from the certificate.
    writeFile(ca / "ca.cnf", "[ca]\ndefault_ca = d\n[d]\ndir = " + ca.string() +
                                 "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\nserial = $dir/serial\n"
                                 "default_md = sha256\npolicy = p\nunique_subject = no\n[p]\ncountryName = optional\n"
                                 "organizationName = optional\norganizationalUnitName = optional\n"
                                 "commonName = optional\ngivenName = optional\nsurname = optional\n");
    const std::string csr = (ca / "c.csr").string(), pem = (ca / "c.pem").string();
    const std::string der = dir.file(name + ".der").string();
    runChecked({"openssl", "req", "-new", "-utf8", "-key", key.string(), "-subj", subject, "-out", csr});
    // The `ca` command is used because it takes an explicit start and end date, which lets the
    // expiry test know the last second of validity exactly. With -selfsign the request is signed
    // by the same key that made it.
    runChecked({"openssl", "ca", "-batch", "-utf8", "-config", (ca / "ca.cnf").string(), "-selfsign", "-keyfile",
                key.string(), "-in", csr, "-startdate", "20200101000000Z", "-enddate", notAfter, "-notext", "-out",
                pem});
    runChecked({"openssl", "x509", "-in", pem, "-outform", "DER", "-out", der});
    return readFileBytes(der);
}

// Copies by range, so zero bytes inside the DER data survive; a C string would end at the first
// one.
std::string asString(const Bytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// An engine context whose signing certificate is `der`, and a GUI context on it.
struct NamedSigner {
    ORVctx engine;
    OrvGuiCtx gui;

    explicit NamedSigner(const Bytes &der)
    {
        // The managers get their way back to the engine by hand, and the certificate is placed
        // straight into the key manager, so no key store is opened to find it.
        engine.cfgManager.setContext(&engine);
        EXPECT_EQ(engine.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
        engine.keyManager.setContext(&engine);
        SignedCertificate *read = nullptr;
        EXPECT_EQ(orvAllocateCertFromMem(der.data(), int(der.size()), &read), 0);
        // The key manager holds shared pointers, while an object allocated by the engine goes back
        // through orvDeleteObject. A copy is therefore made for sharing and the allocated one is
        // released at once.
        auto certificate = std::make_shared<SignedCertificate>(*read);
        orvDeleteObject(read);
        engine.keyManager.sgnCert = certificate;
        engine.keyManager.encCert = certificate;
        // Marks the engine as started although no start was run; only the fields set here are
        // filled in.
        engine.initialised = 1;
        gui.coreCtx = &engine;
    }
    // The engine is a member here and gui does not own it. Members are destroyed in reverse order,
    // gui first, so the pointer is cleared to keep gui's destructor away from the engine.
    ~NamedSigner() { gui.coreCtx = nullptr; }
};

}  // namespace

TEST(SignerName, TakesTheCommonNameThenTheGivenNameThenTheSurname)
{
    EnsureTestApplication();
    TempDir dir;
    struct Case {
        const char *subject;
        const char *name;
        QMap<QString, QString> parts;
    };
    // Country, organisation and unit do not appear in the parts, so the fourth case expects an
    // empty map and an empty name. Without a common name the given name stands alone: "Łucja", not
    // "Łucja Żak". A surname by itself comes with a leading space, and the comparison is exact.
    const Case cases[] = {
        {"/GN=Jan/SN=Kowalski/CN=Jan Kowalski", "Jan Kowalski",
         {{"OID_DN_COMMON", "Jan Kowalski"}, {"OID_DN_GIVEN_NAME", "Jan"}, {"OID_DN_SURNAME", "Kowalski"}}},
        {"/O=Urząd/GN=Łucja/SN=Żak", "Łucja", {{"OID_DN_GIVEN_NAME", "Łucja"}, {"OID_DN_SURNAME", "Żak"}}},
        {"/C=PL/SN=Wiśniewska", " Wiśniewska", {{"OID_DN_SURNAME", "Wiśniewska"}}},
        {"/O=Orvalis/OU=Test", "", {}},
        // A later item of the same type replaces an earlier one.
        {"/CN=first/CN=second", "second", {{"OID_DN_COMMON", "second"}}},
    };
    int i = 0;
    for (const Case &c : cases) {
        // The running number gives each certificate its own files, s0 to s4, in the shared folder.
        NamedSigner signer(certificateWithSubject(dir, "s" + std::to_string(i++), c.subject));
        EXPECT_EQ(signer.gui.subjectNameParts(false), c.parts) << c.subject;
        EXPECT_EQ(signer.gui.signerName(false), QString::fromUtf8(c.name)) << c.subject;
    }
}

// Covers two stages of absence: an engine that holds no certificate, and then no engine at all.
// Both give an empty name rather than a failure.
TEST(SignerName, IsEmptyWithoutAUserCertificate)
{
    EnsureTestApplication();
    ORVctx engine;
    OrvGuiCtx gui;
    gui.coreCtx = &engine;
    EXPECT_TRUE(gui.subjectNameParts(false).isEmpty());
    EXPECT_EQ(gui.signerName(false), QString());
    gui.coreCtx = nullptr;
    EXPECT_EQ(gui.signerName(false), QString());
}

// Codes with a text of their own give just that text; others give the number after a fixed prefix,
// with the sign kept, as -7 shows.
TEST(ServiceErrorText, TableTextOrTheCode)
{
    EnsureTestApplication();
    OrvGuiCtx gui;
    EXPECT_EQ(gui.serviceErrorText(30), QString::fromUtf8("Nie znaleziono konta"));
    EXPECT_EQ(gui.serviceErrorText(37), QString::fromUtf8("Upłynął okres ważności certyfikatu"));
    // 35 has no text of its own.
    EXPECT_EQ(gui.serviceErrorText(35), QString::fromUtf8("Kod błędu: 35"));
    EXPECT_EQ(gui.serviceErrorText(-7), QString::fromUtf8("Kod błędu: -7"));
}

// notAfter 2030-06-15 00:30:00 UTC; the days counted are calendar days.
TEST(CertificateExpiry, CountsCalendarDaysInUtc)
{
    TempDir dir;
    const std::string der = asString(certificateWithSubject(dir, "e", "/CN=expiring", "20300615003000Z"));
    const std::int64_t notAfter = 1907713800;  // 2030-06-15 00:30:00 UTC
    struct Case {
        std::int64_t now;
        int days;
    };
    // The certificate ends half an hour after midnight, so small steps cross a date. Forty minutes
    // before the end is still 14 June and counts 1, though far less than 24 hours remain; twenty
    // minutes before is 15 June and counts 0. So 0 means the last day but still valid, while the
    // final second itself already gives -1.
    const Case cases[] = {
        {notAfter - 40 * 60, 1},                  // 2030-06-14 23:50: tomorrow by the calendar
        {notAfter - 20 * 60, 0},                  // 00:10 the same day
        {notAfter - 15 * 86400, 15},              // 2030-05-31 00:30
        {notAfter - 15 * 86400 - 31 * 60, 16},    // 2030-05-30 23:59
        {notAfter - 16 * 86400 + 60, 16},         // 2030-05-30 00:31
        {notAfter, -1},                           // expires this second
        {notAfter + 86400, -1},                   // already expired
    };
    for (const Case &c : cases)
        EXPECT_EQ(daysUntilExpiry(der, c.now), c.days) << c.now;
    // Together these two lines fix the warning limit: 15 days left is below it and 16 is not, so
    // the limit is 16.
    EXPECT_LT(daysUntilExpiry(der, notAfter - 15 * 86400), kExpiryWarningDays);
    EXPECT_GE(daysUntilExpiry(der, notAfter - 16 * 86400), kExpiryWarningDays);
}

// Empty data, data that breaks off after three bytes and plain filler all give -1, the same answer
// as an expired certificate. The number alone cannot tell a caller which of the two it was.
TEST(CertificateExpiry, NoDaysForBytesThatAreNoCertificate)
{
    EXPECT_EQ(daysUntilExpiry(std::string(), 0), -1);
    EXPECT_EQ(daysUntilExpiry(std::string("\x30\x82\x01", 3), 0), -1);
    EXPECT_EQ(daysUntilExpiry(std::string(300, '\xff'), 0), -1);
}

// The two texts are collected separately: the argument of appendReport goes to resultDetail, and
// what the engine wrote to its buffer goes to reportText. resultText joins them with one line
// break, which is why it is "\n" while both are empty.
TEST(ReportTexts, NotesAndTheEngineReportJoined)
{
    EnsureTestApplication();
    ORVctx engine;
    OrvGuiCtx gui;
    gui.coreCtx = &engine;
    EXPECT_EQ(gui.resultText(), QStringLiteral("\n"));

    // Nothing reported yet: an empty text appends nothing.
    gui.appendReport(QString());
    EXPECT_TRUE(gui.reportText.isEmpty());

    // Notes are joined with nothing between them; the break before "druga" comes from the end of
    // the first note.
    gui.appendReport(QStringLiteral("<I>uwaga</I>\n"));
    gui.appendReport(QStringLiteral("druga"));
    EXPECT_EQ(gui.resultDetail, QStringLiteral("<I>uwaga</I>\ndruga"));

    const std::string xml = "<?xml version=\"1.0\"?><Raport><E>błąd</E><I>Skrot SHA256 z dokumentu: ĄĘ</I></Raport>";
    engine.reportBuffer.Write(int(xml.size()), xml.data());
    // An empty note still makes the call fetch the engine's report, so this adds to reportText and
    // leaves resultDetail as it was.
    gui.appendReport(QString());
    // Written again with automatic formatting: each element on a line of its own.
    EXPECT_EQ(gui.reportText.toStdString(), QString::fromUtf8("<?xml version=\"1.0\"?>\n<Raport>\n    <E>błąd</E>\n"
                                                "    <I>Skrot SHA256 z dokumentu: ĄĘ</I>\n</Raport>\n").toStdString());
    EXPECT_EQ(gui.resultText(), gui.reportText + "\n" + gui.resultDetail);
    gui.coreCtx = nullptr;
}

// A report with text after its root element (as orvAddTextToReport leaves
// it), or cut short, is no well-formed XML: it is kept as the engine gave it.
TEST(ReportTexts, AReportThatIsNoWellFormedXmlIsKeptAsItIs)
{
    EnsureTestApplication();
    {
        // The inner block has its own engine and context, so the second half starts with an empty
        // report buffer.
        ORVctx engine;
        OrvGuiCtx gui;
        gui.coreCtx = &engine;
        const std::string line = "Skrot SHA256 z dokumentu: ĄĘ";
        orvAddTextToReport(&engine, line.c_str(), int(line.size()));
        gui.appendReport(QString());
        // Only the end is compared, because the test does not fix what the engine puts before the
        // added line.
        EXPECT_TRUE(gui.reportText.endsWith(QString::fromStdString(line))) << gui.reportText.toStdString();
        gui.coreCtx = nullptr;
    }
    ORVctx engine;
    OrvGuiCtx gui;
    gui.coreCtx = &engine;
    // Neither element is closed, so the text cannot be parsed and has to come back unchanged, with
    // no reformatting.
    const std::string raw = "<Raport><E>przerwany zapis";
    engine.reportBuffer.Write(int(raw.size()), raw.data());
    gui.appendReport(QString());
    EXPECT_EQ(gui.reportText, QString::fromStdString(raw));
    gui.coreCtx = nullptr;
}
