// The PDF verification report over files signed by openssl for the test PKI
// and verified by the engine, with the result tree's root built as the
// verification builds it: the markup per signature, the PDF read back by
// pdftotext, each page kept as a PNG (pdftoppm -r 100) in SCREENSHOT_DIR.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSharedPointer>
#include <QStringList>
#include <QTreeWidgetItem>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/core/orvclock.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/pdfraportgenerator.h"
#include "src/qtgui/pdfraportmarkup.h"
#include "src/qtgui/resulttree.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"

inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

namespace fs = std::filesystem;
using verifypki::Bytes;
using verifypki::ContextOptions;
using verifypki::ContextPtr;
using verifypki::Issued;
using verifypki::kCades;
using verifypki::kDay;
using verifypki::kHour;

const Bytes kContent = {'U', 'm', 'o', 'w', 'a', ' ', 'n', 'r', ' ', '1', '2'};
const std::vector<std::string> kAttachedCades = verifypki::joined({verifypki::kAttached, kCades});
const QString kTitle = QString::fromUtf8("Raport z weryfikacji podpisu elektronicznego");
constexpr const char *kPin = "Raport-1234";

// stamptime.py TOKEN OUT CERT KEY TIME: the token's TSTInfo with its genTime
// set to TIME (yyyymmddHHMMSS, UTC), signed again by CERT and KEY.
constexpr char kStampTimeScript[] = R"PY(
import datetime, subprocess, sys
from asn1crypto import cms, tsp
token = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
info = tsp.TSTInfo.load(token['content']['encap_content_info']['content'].contents)
info['gen_time'] = datetime.datetime.strptime(sys.argv[5], '%Y%m%d%H%M%S').replace(tzinfo=datetime.timezone.utc)
signed = subprocess.run(['openssl', 'cms', '-sign', '-binary', '-nodetach', '-cades', '-nosmimecap', '-md', 'sha256',
                         '-econtent_type', '1.2.840.113549.1.9.16.1.4', '-signer', sys.argv[3], '-inkey', sys.argv[4],
                         '-outform', 'DER'], input=info.dump(force=True), check=True, capture_output=True).stdout
open(sys.argv[2], 'wb').write(signed)
)PY";

// The engine clock moved by `seconds` for the life of the object.
class EngineClock {
public:
    explicit EngineClock(std::int64_t seconds)
    {
        crlpeers::clockShift = seconds;
        orvSetClock(crlpeers::shiftedClock);
    }
    ~EngineClock()
    {
        orvSetClock(nullptr);
        crlpeers::clockShift = 0;
    }
    EngineClock(const EngineClock &) = delete;
    EngineClock &operator=(const EngineClock &) = delete;
};

// A signed file verified by the engine: the context, the task record
// holding the message information, and the result tree's root over it.
struct Verified {
    ContextPtr ctx;
    QSharedPointer<OVTaskParam> task;
    std::unique_ptr<QTreeWidgetItem> root;
};

struct Report {
    QString html;
    QString text;  // pdftotext of the PDF
    QString flat;  // the same with every run of white space as one blank
    QStringList lines;  // its non-empty lines, trimmed
};

class PdfReport : public verifypki::VerifyPkiSuite<> {
protected:
    static void SetUpTestSuite()
    {
        VerifyPkiSuite::SetUpTestSuite();
        markupSigner = new Issued(pki->issue("markup", "<img src=\":\\/images\\/images\\/app_icon.png\">",
                                             {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                             verifypki::kSignerKeyUsage, pki->ca));
    }
    static void TearDownTestSuite()
    {
        delete markupSigner;
        markupSigner = nullptr;
        VerifyPkiSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        EnsureTestApplication();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    }

    // Verifies the attached signature `der` (saved as "<name>.p7m") with an
    // offline context of the PKI after `prepare`, its countersignatures
    // with it as the verification of the result tree does.
    Verified verify(const std::string &name, const Bytes &der, ContextOptions options = {.networkOff = true},
                    const std::function<void(ORVctx &)> &prepare = {})
    {
        Verified verified;
        verified.ctx = pki->context(options);
        if (prepare)
            prepare(*verified.ctx);
        const std::string in = pki->file(name + ".p7m"), out = pki->file(name + ".txt");
        verifypki::writeFile(in, der);
        verified.task = QSharedPointer<OVTaskParam>::create();
        verified.task->inputPath = QString::fromStdString(in);
        verified.task->existingProtectionType = 1;
        MsgInfo *info = nullptr;
        EXPECT_LE(orvUnprotectMessageFile(verified.ctx.get(), in.c_str(), out.c_str(), &info), 10)
            << orvalis::test::reportText(*verified.ctx);
        verified.task->messageInfo = info;
        int count = 0;
        orvGetMessageSignatureCount(info, &count);
        for (int i = 0; i < count; ++i) {
            SigInfo *signature = nullptr;
            if (orvGetMessageSignature(info, i, &signature) == 0)
                verifyCountersignatures(*verified.ctx, signature);
        }
        verified.root = std::make_unique<QTreeWidgetItem>(static_cast<int>(ResultTree::RootItem));
        verified.root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(verified.task));
        return verified;
    }
    static void verifyCountersignatures(ORVctx &ctx, SigInfo *signature)
    {
        int count = 0;
        orvGetCounterSignatureCount(signature, &count);
        for (int i = 0; i < count; ++i) {
            SigInfo *counter = nullptr;
            ASSERT_EQ(orvGetCounterSignature(signature, i, &counter), 0);
            orvVerifyCounterSignature(&ctx, counter);
            verifyCountersignatures(ctx, counter);
        }
    }

    // The report of `verified` as markup and as the text of its PDF, whose
    // pages are kept as "<name>-<page>.png".
    Report report(const Verified &verified, const std::string &name)
    {
        PdfRaportGenerator generator(PdfRaportGenerator::SignatureReport);
        generator.title = kTitle;
        Report made;
        made.html = generator.generateHtml(verified.root.get());
        EXPECT_EQ(made.html, generator.body);
        const std::string pdf = std::string(SCREENSHOT_DIR) + "/report-" + name + ".pdf";
        generator.createPdf(QString::fromStdString(pdf), false);
        orvalis::test::runChecked({"pdftoppm", "-r", "100", "-png", pdf, std::string(SCREENSHOT_DIR) + "/report-" + name});
        const std::string text = orvalis::test::runChecked({"pdftotext", "-enc", "UTF-8", pdf, "-"});
        // The printed "fi" is a ligature.
        made.text = QString::fromStdString(text).normalized(QString::NormalizationForm_KC);
        made.flat = made.text.simplified();
        for (const QString &line : made.text.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                made.lines << trimmed;
        }
        return made;
    }

    // `der` with a signature timestamp of the PKI's authority whose time is
    // `when` (UTC, whole seconds).
    Bytes stampedAt(const Bytes &der, const QDateTime &when)
    {
        verifypki::writeFile(pki->file("token.der"), pki->timeStampToken(pki->signatureValue(der)));
        verifypki::writeFile(pki->file("stamptime.py"), std::string(kStampTimeScript));
        orvalis::test::runChecked({"/usr/bin/python3", pki->file("stamptime.py"), pki->file("token.der"),
                                   pki->file("token.timed"), pki->tsa.certPem.string(), pki->tsa.keyPem.string(),
                                   when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString()});
        verifypki::writeFile(pki->file("stamped.in"), der);
        orvalis::test::runChecked({"/usr/bin/python3", pki->file("cmsedit.py"), "timestamp", pki->file("stamped.in"), "0",
                                   pki->file("token.timed"), pki->file("stamped.out")});
        return verifypki::readFileBytes(pki->file("stamped.out"));
    }

    static inline Issued *markupSigner = nullptr;
};

// A fresh signature whose revocation data predate it, with no timestamp:
// the engine's "not fully verified" becomes conditionally correct, proven
// by the CRL's date; one block, no countersignature heading.
TEST_F(PdfReport, OneSignatureConditionallyCorrect)
{
    const Verified verified = verify("one", pki->sign(pki->rsa, kContent, kAttachedCades));
    const Report made = report(verified, "one-signature");

    ASSERT_FALSE(made.html.isEmpty());
    EXPECT_TRUE(made.html.startsWith(QStringLiteral("<body>")));
    EXPECT_TRUE(made.html.endsWith(QStringLiteral("</body>")));
    EXPECT_EQ(verified.task->lowestStatus, 4);
    EXPECT_TRUE(verified.task->conditionalResult);
    EXPECT_EQ(verified.task->signatureFormat, 1);
    EXPECT_EQ(verified.task->signatureForm, 4);
    EXPECT_TRUE(made.html.contains(QStringLiteral("<p class=\"success indentedText2\">Podpis poprawnie zweryfikowany")));
    EXPECT_TRUE(made.html.contains(QStringLiteral("<div class=\"indentedText1\"></div></div>")))
        << "the countersignature division is empty";

    ASSERT_FALSE(made.lines.isEmpty());
    EXPECT_TRUE(made.flat.startsWith(kTitle + QStringLiteral(" Data wygenerowania raportu: "))) << made.flat.toStdString();
    EXPECT_TRUE(made.lines.last().contains(QStringLiteral("KONIEC RAPORTU"))) << made.lines.last().toStdString();
    EXPECT_FALSE(made.flat.contains(QStringLiteral("Kontrasygnat")));
    const QString expectedDate = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(made.flat.contains(QString::fromUtf8("Data wygenerowania raportu: ") + expectedDate));
    EXPECT_TRUE(made.flat.contains(QStringLiteral("Plik: ") + verified.task->inputPath));
    QFile signedFile(verified.task->inputPath);
    ASSERT_TRUE(signedFile.open(QIODevice::ReadOnly));
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(signedFile.readAll(), QCryptographicHash::Sha256).toHex().toUpper());
    EXPECT_TRUE(made.flat.contains(QString::fromUtf8("Skrót SHA256 z pliku: ") + digest)) << made.text.toStdString();
    for (const char *line : {"Liczba podpisów: 1", "Podpis 1", "Status weryfikacji podpisu:", "Typ podpisu: CAdES-BES",
                             "Funkcja skrótu podpisu: SHA-256", "Rodzaj podpisu: niekwalifikowany", "Jan Kowalski",
                             "Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed ",
                             "Ważność podpisu zweryfikowana na dzień "})
        EXPECT_TRUE(made.flat.contains(QString::fromUtf8(line))) << line << "\n" << made.text.toStdString();
    EXPECT_FALSE(made.flat.contains(QStringLiteral("Znaczniki czasu")));
}

// The same kind of signature judged two hours ahead, with CRLs issued an
// hour from now: still older than the judged time (reason 11), but the
// CRL's date has not come yet, so the report keeps it yellow.
TEST_F(PdfReport, RevocationDateInTheFutureStaysIncomplete)
{
    const Bytes der = pki->sign(pki->rsa, kContent, kAttachedCades);
    EngineClock clock(2 * kHour);
    const Verified verified =
        verify("future-crl", der, {.installCrls = false, .networkOff = true}, [](ORVctx &ctx) {
            ASSERT_EQ(pki->installCrl(ctx, pki->crl(pki->root, kHour, 7 * kDay)), 0);
            ASSERT_EQ(pki->installCrl(ctx, pki->crl(pki->ca, kHour, 7 * kDay)), 0);
        });
    const Report made = report(verified, "future-crl");
    EXPECT_TRUE(made.html.contains(QStringLiteral("<p class=\"warning indentedText2\">Podpis nie w pełni zweryfikowany")))
        << made.html.toStdString();
    EXPECT_FALSE(made.html.contains(QStringLiteral("dowodową")));
    EXPECT_FALSE(verified.task->conditionalResult);
    EXPECT_EQ(verified.task->lowestStatus, 3);
}

// The verification date: the signature's own time when known (a verified
// timestamp's, also at a full minute), and the timestamp's wording when a
// timestamp gives none.
TEST_F(PdfReport, VerificationDates)
{
    {
        const Verified verified = verify("stamped", pki->addSignatureTimestamp(pki->sign(pki->rsa, kContent, kAttachedCades)));
        const Report made = report(verified, "timestamped");
        EXPECT_TRUE(made.flat.contains(QStringLiteral("Znaczniki czasu: 1"))) << made.text.toStdString();
        EXPECT_TRUE(made.flat.contains(QStringLiteral("Niekwalifikowany znacznik czasu ( "))) << made.text.toStdString();
        EXPECT_TRUE(made.flat.contains(QString::fromUtf8("Ważność podpisu zweryfikowana na dzień ") +
                                       QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
            << made.text.toStdString();
    }
    {
        // A time at a full minute is a time, not "no time".
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime fullMinute(now.date(), QTime(now.time().hour(), now.time().minute(), 0), Qt::UTC);
        const Verified verified = verify("full-minute", stampedAt(pki->sign(pki->rsa, kContent, kAttachedCades), fullMinute));
        const Report made = report(verified, "full-minute");
        EXPECT_TRUE(made.flat.contains(QString::fromUtf8("Ważność podpisu zweryfikowana na dzień ") +
                                       fullMinute.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                                       QStringLiteral(" (UTC)")))
            << made.text.toStdString();
    }
    {
        // The token's authority may not stamp: the token gives no time.
        const Issued &notStamping = pki->authority("no-eku", "");
        const Verified verified =
            verify("untimed", pki->addSignatureTimestamp(pki->sign(pki->rsa, kContent, kAttachedCades), 0, &notStamping));
        const Report made = report(verified, "untimed-timestamp");
        EXPECT_TRUE(made.flat.contains(QStringLiteral("Znaczniki czasu: 1"))) << made.text.toStdString();
        EXPECT_TRUE(made.html.contains(QString::fromUtf8(
            "<div class=\"indentedText1\">Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</div>")))
            << made.html.toStdString();
    }
}

// A name from the signed file is text: a signer called "<img src=...>"
// prints as those characters, and the PDF holds the logo as its only image.
TEST_F(PdfReport, SignerNameWithMarkupPrintsAsText)
{
    const Verified verified = verify("markup", pki->sign(*markupSigner, kContent, kAttachedCades));
    const Report made = report(verified, "markup-name");
    // pdftotext may break the long name at a line's end.
    EXPECT_TRUE(QString(made.flat).remove(QLatin1Char(' ')).contains(QStringLiteral("<imgsrc=\":/images/images/app_icon.png\">")))
        << made.text.toStdString();
    EXPECT_TRUE(made.html.contains(QStringLiteral("&lt;img src=&quot;:/images/images/app_icon.png&quot;&gt;")));
    const std::string images = orvalis::test::runChecked(
        {"pdfimages", "-list", std::string(SCREENSHOT_DIR) + "/report-markup-name.pdf"});
    int pictures = 0;
    for (const QString &row : QString::fromStdString(images).split(QLatin1Char('\n')))
        pictures += row.simplified().section(QLatin1Char(' '), 2, 2) == QStringLiteral("image");
    EXPECT_EQ(pictures, 1) << "the logo alone:\n" << images;
}

// A countersignature made by the engine over the signature: its heading,
// block, certificate line and name under the signature.
TEST_F(PdfReport, Countersignature)
{
    const std::string p12 = pki->file("counter.p12");
    orvalis::test::runChecked({"openssl", "pkcs12", "-export", "-inkey", pki->ec.keyPem.string(), "-in",
                               pki->ec.certPem.string(), "-certfile", pki->ca.certPem.string(), "-passout",
                               std::string("pass:") + kPin, "-out", p12});
    const Verified first = verify("to-countersign", pki->sign(pki->rsa, kContent, kAttachedCades));
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
    profile->dbConfig->setParam("dbtype", "w pamieci");
    profile->dbConfig->setParam("dbname", "raport-kontrasygnata");
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, p12), 0);
    ORVctx *signer = nullptr;
    ASSERT_EQ(orvInitEx(&signer, profile.release()), 0);
    ContextPtr signerCtx(signer);
    ASSERT_EQ(orvStorePINUtf8(signer, ORV_PIN_SIGN, kPin), 0);
    ASSERT_EQ(orvAuthenticateEx(signer, 0), 0);
    const std::string countersigned = pki->file("countersigned.p7m");
    ASSERT_EQ(orvCounterSignAllSignaturesFile(signer, first.task->messageInfo, first.task->inputPath.toUtf8().constData(),
                                              countersigned.c_str(), 0),
              0)
        << orvalis::test::reportText(*signer);

    const Verified verified = verify("countersigned", verifypki::readFileBytes(countersigned));
    const Report made = report(verified, "countersignature");
    for (const char *line : {"Kontrasygnaty: 1", "Kontrasygnata 1", "Certyfikat NIE jest certyfikatem kwalifikowanym",
                             "Anna Nowak", "Jan Kowalski"})
        EXPECT_TRUE(made.flat.contains(QString::fromUtf8(line))) << line << "\n" << made.text.toStdString();
    EXPECT_TRUE(made.html.contains(QStringLiteral("Kontrasygnata ")));
    EXPECT_LE(verified.task->lowestStatus, 4);
    EXPECT_TRUE(made.lines.last().contains(QStringLiteral("KONIEC RAPORTU")));
}

// Without a task record the report is what the body held; a record without
// a verification gives nothing and leaves the body as it was.
TEST_F(PdfReport, NothingToReport)
{
    PdfRaportGenerator generator;
    generator.body = QStringLiteral("przed");
    QTreeWidgetItem bare(static_cast<int>(ResultTree::RootItem));
    EXPECT_EQ(generator.generateHtml(&bare), QStringLiteral("przed"));
    QTreeWidgetItem unverified(static_cast<int>(ResultTree::RootItem));
    unverified.setData(0, ResultTree::roleTaskParam, QVariant::fromValue(QSharedPointer<OVTaskParam>::create()));
    EXPECT_EQ(generator.generateHtml(&unverified), QString());
    EXPECT_EQ(generator.body, QStringLiteral("przed"));
}

// The printed page around a body: the ten indentation classes, the title
// as the first heading, a closing dashed heading of the body dropped with
// the line breaks after it kept, the closing line last.
TEST(PdfReportMarkup, PageAroundTheBody)
{
    const QString sheet = PdfRaportMarkup::styleSheet();
    for (int level = 1; level <= 10; ++level)
        EXPECT_TRUE(sheet.contains(QStringLiteral(" .indentedText%1{ margin-left:%2em; } ").arg(level).arg(8 * level)))
            << level;
    EXPECT_LT(sheet.indexOf(QStringLiteral("indentedText10")), sheet.indexOf(QStringLiteral("indentedText1{")));

    const QString page = PdfRaportMarkup::pageMarkup(QStringLiteral("A & <b>"),
                                                     QStringLiteral("linia\ndruga\n----- Koniec raportu -----\n\n\n"));
    EXPECT_TRUE(page.startsWith(sheet + QStringLiteral("<body><img src=\":/images/images/dalmoro_logo.png\">"
                                                       "<h1 align=center>A &amp; &lt;b&gt;</h1><br>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<p>linia<br>druga</p>"))) << page.toStdString();
    EXPECT_TRUE(page.endsWith(QStringLiteral("<p align=center><br>------------------------ KONIEC RAPORTU "
                                             "------------------------</p></body>")));
    EXPECT_EQ(PdfRaportMarkup::pageMarkup(QString(), QStringLiteral("a\n-- Dalej --<br><br>")).count(QStringLiteral("<br>")),
              4)
        << "a heading followed by breaks keeps them";
}

// Labels of a name's lines in italics, its values as text.
TEST(PdfReportMarkup, NameLines)
{
    EXPECT_EQ(PdfRaportMarkup::nameLines(QString::fromUtf8("Nazwa powszechna: <b>Jan</b>\nOrganizacja: A&B\n")),
              QString::fromUtf8("<i>Nazwa powszechna:</i> &lt;b&gt;Jan&lt;/b&gt;\n<i>Organizacja:</i> A&amp;B\n"));
}

}  // namespace
