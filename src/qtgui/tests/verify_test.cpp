// The verification result tree of files signed by other software: CMS
// signatures from `openssl cms -sign` (with signature timestamps from
// `openssl ts -reply`), XML signatures from `xmlsec1 --sign`; the statuses,
// the texts of the tree and what the task record keeps.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QMetaType>
#include <QTreeWidgetItem>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/tests/testfiles.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace ResultTree;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;
using testfiles::q;
using testfiles::signatureTemplate;
using testfiles::readText;
using testfiles::writeText;
using verifiedtree::childTexts;
using verifiedtree::childTypes;
using verifiedtree::dump;
using verifiedtree::iconIs;
using verifiedtree::Verified;

// Signs small documents with openssl and xmlsec1, verifies them through an OrvGuiCtx and compares
// the result tree, the task record and the report text with expected Polish texts and statuses.
// The fixture gives each test an engine with the network off, a folder and helpers leading from
// signed bytes to a file, a record and a Verified that owns the tree. Tests either let
// prepareFileTasks build the record or fill one by hand to reach a particular failure. The
// ResultTreeTexts tests need no engine and check the text, icon and type functions directly. This
// content is shared by the CMS tests, which compare it byte for byte.
const std::string kContent = "Treść dokumentu: zażółć gęślą jaźń\n";


// The `-r` form prints the digest first, so the leading 64 characters are the 32 bytes in hex.
// They are raised to upper case because the report writes its digest that way.
std::string upperSha256(const fs::path &file)
{
    std::string hex = runChecked({"openssl", "dgst", "-sha256", "-r", file.string()}).substr(0, 64);
    for (char &c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// value<>() gives a default-constructed status when the item has nothing under this role, so a
// wrong item shows up as a wrong status and not as a crash.
GuiSignatureStatus statusOf(const QTreeWidgetItem *item)
{
    return item->data(0, roleSignatureStatus).value<GuiSignatureStatus>();
}

// `engine` owns the engine and `ctx` borrows its raw pointer. Members are destroyed in reverse
// order: the context, then the engine, then the folder with the files.
class ForeignSignedFiles : public verifypki::VerifyPkiSuite<false, false> {
protected:
    void SetUp() override
    {
        // The icon checks turn resource images into pixmaps, which Qt allows only once a GUI
        // application object exists.
        EnsureTestApplication();
        engine = pki->context({.networkOff = true});
        ASSERT_TRUE(engine);
        // The mapping names format 0 for every file, yet the CMS tests expect format 1 in the
        // record, so that value has to come from the file and not from this setting.
        verifiedtree::useEngine(ctx, engine.get(), 0);
        // The content that the detached doc.txt.p7s is checked against; attached signatures carry
        // their own.
        writeText(dir.file("doc.txt"), kContent);
    }
    // Clears the borrowed pointer, so the context's destructor sees no engine; freeing it is left
    // to `engine`.
    void TearDown() override { ctx.coreCtx = nullptr; }

    fs::path cms(const std::string &name, const Bytes &der)
    {
        writeFile(dir.file(name), der);
        return dir.file(name);
    }
    Bytes cmsOf(const verifypki::Issued &signer, bool attached)
    {
        return pki->sign(signer, Bytes(kContent.begin(), kContent.end()),
                         attached ? verifypki::joined({verifypki::kAttached, verifypki::kCades}) : verifypki::kCades);
    }

    // `xmlsec1 --sign` of `templateText` in the test folder (relative URIs).
    fs::path xmlsecSign(const std::string &templateText, const std::string &name)
    {
        // The template file is rewritten by each call, so calls must follow one another; only the
        // signed output keeps a name of its own.
        writeText(dir.file("template.xml"), templateText);
        // `env -C` starts xmlsec1 inside the folder, where a reference such as "dane.txt" is
        // found. The certificate follows the key after a comma, which loads it together with the
        // key.
        runChecked({"env", "-C", dir.path().string(), "xmlsec1", "--sign", "--privkey-pem",
                    pki->rsa.keyPem.string() + "," + pki->rsa.certPem.string(), "--output",
                    dir.file(name).string(), dir.file("template.xml").string()});
        return dir.file(name);
    }

    // The verification record of `file`, prepared as the verification
    // wizard prepares it.
    QSharedPointer<OVTaskParam> task(const fs::path &file)
    {
        OVTaskList tasks;
        FailedFileList failed;
        EXPECT_TRUE(ctx.prepareFileTasks(ActionVerify, {q(file)}, tasks, failed));
        EXPECT_TRUE(failed.isEmpty()) << (failed.isEmpty() ? 0 : failed.first().second);
        // Null if nothing was prepared; the checks above record the failure but cannot leave a
        // function that returns a value.
        return tasks.isEmpty() ? QSharedPointer<OVTaskParam>() : tasks.first();
    }

    Verified verify(const QSharedPointer<OVTaskParam> &record) { return verifiedtree::verify(ctx, record); }
    // For tests that need no look at the record beforehand; it stays reachable as
    // Verified::record.
    Verified verify(const fs::path &file) { return verify(task(file)); }

    orvalis::test::TempDir dir;
    crlpeers::ContextPtr engine;
    OrvGuiCtx ctx;
};

// The tree of one signature, attached or detached, by signers the engine
// judges differently; the roles the file list and the report read.
TEST_F(ForeignSignedFiles, CmsSignaturesOfEachOutcome)
{
    const Bytes good = cmsOf(pki->rsa, true);
    Bytes tampered = good;
    // The content's last byte (the newline) inside the attached signature.
    const std::string text = "jaźń\n";
    const Bytes needle(text.begin(), text.end());
    // An attached signature stores the content unchanged, so its bytes can be found in the DER. In
    // UTF-8 the needle has 7 bytes (j, a, two for ź, two for ń, newline), and offset 6 is the
    // newline. Replacing one byte by one byte leaves the DER lengths right, so the file still
    // parses and only the digest is wrong.
    auto at = std::search(tampered.begin(), tampered.end(), needle.begin(), needle.end());
    ASSERT_NE(at, tampered.end());
    *(at + static_cast<long>(needle.size()) - 1) = '!';
    struct Case {
        const char *name;
        Bytes der;
        bool attached;
        int status;
        const char *line;
        const char *icon;
        const char *signer;
    };
    // Two good signatures with different key types, a revoked signer and altered content. The last
    // two share status 2 and the red pen; only the altered one pins the reason, while the revoked
    // case pins just the general sentence.
    const Case cases[] = {
        {"rsa.txt.p7m", good, true, 4, "Status weryfikacji podpisu: Podpis poprawnie zweryfikowany",
         ":/images/images/pen_green.png", "Jan Kowalski"},
        {"doc.txt.p7s", cmsOf(pki->ec, false), false, 4, "Status weryfikacji podpisu: Podpis poprawnie zweryfikowany",
         ":/images/images/pen_green.png", "Anna Nowak"},
        {"revoked.txt.p7m", cmsOf(pki->revoked, true), true, 2, "Status weryfikacji podpisu: Podpis niepoprawny. ",
         ":/images/images/pen_red.png", "Tomasz Unieważniony"},
        {"tampered.txt.p7m", tampered, true, 2,
         "Status weryfikacji podpisu: Podpis niepoprawny. Niezgodne skróty z podpisu i dokumentu.",
         ":/images/images/pen_red.png", "Jan Kowalski"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = cms(c.name, c.der);
        const QSharedPointer<OVTaskParam> record = task(file);
        ASSERT_TRUE(record);
        // One context serves all the cases, so the texts are emptied; otherwise a report from an
        // earlier case could satisfy the checks below.
        ctx.reportText.clear();
        ctx.resultDetail.clear();
        const Verified v = verify(record);
        ASSERT_LE(v.code, 10) << v.code << dump(v.root.get()).toStdString();
        ASSERT_TRUE(v.root);
        EXPECT_EQ(v.root->type(), RootItem);
        // Shared pointers compare by address: the root must hold this very record and not a copy
        // of it.
        EXPECT_EQ(v.root->data(0, roleTaskParam).value<QSharedPointer<OVTaskParam>>(), record);
        ASSERT_EQ(childTexts(v.root.get()), QStringList{"Liczba podpisów: 1"});
        QTreeWidgetItem *count = v.root->child(0);
        EXPECT_EQ(count->type(), SignatureCountItem);
        ASSERT_EQ(count->childCount(), 1);
        QTreeWidgetItem *signature = count->child(0);
        EXPECT_EQ(signature->type(), SignatureItem);
        // Only the beginning is compared, since a reason or a condition may follow it.
        EXPECT_TRUE(signature->text(0).startsWith(QString::fromUtf8(c.line))) << signature->text(0);
        EXPECT_EQ(statusOf(signature).status, c.status);
        // With a single signature the file's lowest status is that signature's own.
        EXPECT_EQ(record->lowestStatus, c.status);
        EXPECT_TRUE(iconIs(signature, QString::fromUtf8(c.icon)));
        EXPECT_EQ(signature->data(0, roleSignature).value<OrvalisObject>().kind(), OrvalisObject::Signature);
        EXPECT_NE(signature->data(0, roleSignature).value<OrvalisObject>().signature(), nullptr);
        EXPECT_NE(signature->data(0, roleName).value<OrvalisObject>().name(), nullptr);
        EXPECT_EQ(signature->data(0, roleSignatureForm).toInt(), record->signatureForm);
        EXPECT_GE(record->signatureForm, 4);
        EXPECT_LT(record->signatureForm, 112);

        // Details, the signer's name, the verification date: in this order.
        ASSERT_EQ(childTypes(signature), (QList<int>{DetailsItem, NameItem, VerificationDateItem}))
            << dump(signature).toStdString();
        EXPECT_EQ(signature->child(0)->text(0),
                  "Rodzaj podpisu: niekwalifikowany\nFunkcja skrótu podpisu: SHA-256. Funkcja skrótu dokumentu: "
                  "SHA-256")
            << signature->child(0)->text(0);
        EXPECT_EQ(signature->child(1)->text(0), "Podpisany przez: ");
        // The name stands somewhere in the subtree under this label, so the dump of the whole
        // branch is searched.
        EXPECT_TRUE(dump(signature->child(1)).contains(QString::fromUtf8(c.signer))) << dump(signature->child(1));
        // The moment in between is that of the run, so only the words around it can be compared.
        EXPECT_TRUE(signature->child(2)->text(0).startsWith("Ważność podpisu zweryfikowana na dzień "));
        EXPECT_TRUE(signature->child(2)->text(0).endsWith(" (UTC)"));

        EXPECT_EQ(record->signatureFormat, 1);
        EXPECT_EQ(record->messageInfo != nullptr, true);
        // The processing report holds the digest of the signed file.
        EXPECT_TRUE(ctx.resultDetail.contains(QString("<I>Skrot SHA256 z dokumentu: ") +
                                              QString::fromStdString(upperSha256(file)) + "</I>\n"))
            << ctx.resultDetail;
        EXPECT_TRUE(ctx.resultDetail.contains("<I>Liczba podpisów: 1\nPodpis numer: 1\nTyp podpisu: CAdES-BES\n"
                                              "Rodzaj podpisu: niekwalifikowany\n</I>"))
            << ctx.resultDetail;
        if (c.attached && c.status == 4) {
            // The signed content is written beside the signature.
            EXPECT_EQ(readText(record->outputPath.toStdString()), kContent);
        }
        if (c.der == tampered) {
            // The altered content is written only beside the verdict that
            // says it does not match (checked above).
            EXPECT_EQ(readText(record->outputPath.toStdString()), "Treść dokumentu: zażółć gęślą jaźń!");
        }
    }
}

// Two signers of one content: one item each, the file's lowest status the
// worse of them.
TEST_F(ForeignSignedFiles, TwoSignersGiveTheLowerStatus)
{
    // One SignedData with two signers, the first good and the second revoked.
    const Bytes der = pki->sign({&pki->rsa, &pki->revoked}, Bytes(kContent.begin(), kContent.end()),
                                verifypki::kAttached);
    const Verified v = verify(cms("two.txt.p7m", der));
    ASSERT_LE(v.code, 10) << v.code;
    QTreeWidgetItem *count = v.root->child(0);
    ASSERT_EQ(count->text(0), "Liczba podpisów: 2");
    ASSERT_EQ(count->childCount(), 2);
    QList<int> statuses{statusOf(count->child(0)).status, statusOf(count->child(1)).status};
    // Sorted first, so the test does not depend on the order in which the two signers are stored.
    // The file's status is then min(2, 4) = 2.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (QList<int>{2, 4}));
    EXPECT_EQ(v.record->lowestStatus, 2);
    EXPECT_TRUE(ctx.resultDetail.contains("Podpis numer: 2\n")) << ctx.resultDetail;
}

// A SignedData without signers (`openssl crl2pkcs7`): the root holds
// "Brak podpisów" alone and the status stays as constructed.
TEST_F(ForeignSignedFiles, NoSignatures)
{
    runChecked({"openssl", "crl2pkcs7", "-nocrl", "-certfile", pki->rsa.certPem.string(), "-outform", "DER", "-out",
                dir.file("certs.txt.p7m").string()});
    // Filled by hand, so the verification is reached without prepareFileTasks having to accept a
    // file that has no signature.
    QSharedPointer<OVTaskParam> record(new OVTaskParam);
    record->inputPath = q(dir.file("certs.txt.p7m"));
    record->outputPath = q(dir.file("certs.txt"));
    record->existingProtectionType = 1;
    const Verified v = verify(record);
    // Whether such a file is accepted is the engine's decision; when it refuses, there is no tree
    // to check and the test is skipped.
    if (v.code > 10)
        GTEST_SKIP() << "the engine refuses a SignedData without signers: " << v.code;
    EXPECT_EQ(childTexts(v.root.get()), QStringList{"Brak podpisów"});
    EXPECT_EQ(v.root->child(0)->type(), TextItem);
    EXPECT_EQ(v.record->lowestStatus, 1);
    EXPECT_EQ(v.code, 0);
}

// Failures before and during the engine's work still leave the root in the
// result event.
TEST_F(ForeignSignedFiles, FailuresKeepTheRoot)
{
    // The record says detached but names no output path, and no content lies beside lost.p7s. The
    // result is a negative code, unlike the refusals above 10, and a root without children.
    QSharedPointer<OVTaskParam> detached(new OVTaskParam);
    detached->inputPath = q(cms("lost.p7s", cmsOf(pki->rsa, false)));
    detached->existingProtectionType = 1;
    detached->detached = 1;
    const Verified missing = verify(detached);
    EXPECT_EQ(missing.code, -16);
    ASSERT_TRUE(missing.root);
    EXPECT_EQ(missing.root->childCount(), 0);

    // Plain text under a signature's name gets as far as the engine, which refuses it with a code
    // above 10; the record then holds no message information.
    writeText(dir.file("plain.txt.p7m"), "to nie jest podpis");
    QSharedPointer<OVTaskParam> plain(new OVTaskParam);
    plain->inputPath = q(dir.file("plain.txt.p7m"));
    plain->outputPath = q(dir.file("plain.txt"));
    plain->existingProtectionType = 1;
    const Verified refused = verify(plain);
    EXPECT_GT(refused.code, 10);
    ASSERT_TRUE(refused.root);
    EXPECT_EQ(refused.root->type(), RootItem);
    EXPECT_EQ(refused.record->messageInfo, nullptr);
}

// A signature timestamp: its group and item with the roles the report
// reads, and the verification date taken from it.
TEST_F(ForeignSignedFiles, SignatureTimestamp)
{
    const fs::path file = cms("stamped.txt.p7m", pki->addSignatureTimestamp(cmsOf(pki->rsa, true)));
    const Verified v = verify(file);
    ASSERT_LE(v.code, 10) << v.code << dump(v.root.get()).toStdString();
    QTreeWidgetItem *signature = v.root->child(0)->child(0);
    // The timestamp group has type SignatureItem, the same as a signature, so the type alone does
    // not tell them apart; its text and position do. It stands between the signer's name and the
    // verification date.
    ASSERT_EQ(childTypes(signature), (QList<int>{DetailsItem, NameItem, SignatureItem, VerificationDateItem}))
        << dump(signature).toStdString();
    QTreeWidgetItem *group = signature->child(2);
    EXPECT_EQ(group->text(0), "Znaczniki czasu: 1");
    ASSERT_EQ(group->childCount(), 1);
    QTreeWidgetItem *stamp = group->child(0);
    EXPECT_EQ(stamp->type(), TimeStampItem);
    const TimeStampStatus status = stamp->data(0, roleTimeStampStatus).value<TimeStampStatus>();
    EXPECT_EQ(status.status, 4) << stamp->text(0).toStdString();
    EXPECT_TRUE(iconIs(stamp, ":/images/images/clock_green.png"));
    const QDateTime time = stamp->data(0, roleTimeStampTime).toDateTime();
    ASSERT_TRUE(time.isValid());
    // The limit is 3600 * 26 = 93600 seconds. A time zone offset is at most 14 hours, so it cannot
    // fail the check, while a time left at zero or badly converted would.
    EXPECT_LT(std::abs(time.secsTo(QDateTime::currentDateTimeUtc().toLocalTime())), 3600 * 26);
    // The expected label is built from the time in the role, so the text and the stored value must
    // agree to the second.
    EXPECT_EQ(stamp->text(0), "Znacznik czasu ( " + time.toString("yyyy-MM-dd hh:mm:ss") + " (UTC) )");
    EXPECT_NE(stamp->data(0, roleTimeStampCertificate).value<OrvalisObject>().certificate(), nullptr);
    EXPECT_NE(stamp->data(0, roleName).value<OrvalisObject>().name(), nullptr);
    ASSERT_EQ(stamp->childCount(), 1);
    EXPECT_EQ(stamp->child(0)->text(0), "Wystawiony przez:");
    EXPECT_TRUE(dump(stamp->child(0)).contains("Orvalis Test TSA")) << dump(stamp->child(0));
    // With an accepted timestamp the line refers to it and shows no date of its own.
    EXPECT_EQ(signature->child(3)->text(0), "Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.");
}

// A timestamp the engine does not accept (its authority lacks the
// time-stamping purpose) is shown and named as left out of the
// verification.
TEST_F(ForeignSignedFiles, RefusedTimestampIsNamed)
{
    // An authority made without the time-stamping purpose; the stamp is otherwise attached to the
    // same kind of signature as in the previous test.
    const verifypki::Issued &notTsa = pki->authority("plain", "");
    const fs::path file = cms("refused.txt.p7m", pki->addSignatureTimestamp(cmsOf(pki->rsa, true), 0, &notTsa));
    const Verified v = verify(file);
    ASSERT_LE(v.code, 10) << v.code << dump(v.root.get()).toStdString();
    QTreeWidgetItem *signature = v.root->child(0)->child(0);
    ASSERT_GE(signature->childCount(), 3);
    QTreeWidgetItem *stamp = signature->child(2)->child(0);
    ASSERT_TRUE(stamp) << dump(signature).toStdString();
    const TimeStampStatus status = stamp->data(0, roleTimeStampStatus).value<TimeStampStatus>();
    // Statuses 1 and 2 both lead to the red clock, so either is accepted here.
    ASSERT_LT(status.status, 3) << stamp->text(0).toStdString();
    EXPECT_TRUE(stamp->text(0).contains("\nNie został uwzględniony przy weryfikacji podpisu\n")) << stamp->text(0);
    EXPECT_TRUE(iconIs(stamp, ":/images/images/clock_red.png"));
    // Not counted as a timestamp of the signature's date.
    EXPECT_TRUE(signature->child(3)->text(0).startsWith("Ważność podpisu zweryfikowana na dzień "));
}

// A verification time the user chose at a full hour is shown as that time,
// not as the current one.
TEST_F(ForeignSignedFiles, ChosenVerificationTimeAtFullHour)
{
    const fs::path file = cms("chosen.txt.p7m", cmsOf(pki->rsa, true));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Cuts the minutes and seconds, for example 14:37:22 to 14:00:00 UTC. The chosen time is thus
    // in the past by less than an hour.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0, 0), Qt::UTC);
    ctx.verifyAtTime = true;
    // The same instant expressed in local time; the tree is expected to show it in UTC again.
    ctx.verifyTime = hour.toLocalTime();
    // Called after both fields are set and before verifying, since this call is what hands the
    // choice to the engine.
    ASSERT_TRUE(ctx.setVerifyTime());
    const Verified v = verify(file);
    ASSERT_LE(v.code, 10) << v.code;
    QTreeWidgetItem *signature = v.root->child(0)->child(0);
    QTreeWidgetItem *date = signature->child(signature->childCount() - 1);
    EXPECT_EQ(date->type(), VerificationDateItem);
    // "HH:00:00" prints the hour and then literal zeros, as 0 has no meaning in a Qt date format.
    EXPECT_EQ(date->text(0), "Ważność podpisu zweryfikowana na dzień " + hour.toString("dd.MM.yyyy HH:00:00") +
                                 " (UTC)");
    // Turning the choice off goes through the same call, which must succeed for that as well.
    ctx.verifyAtTime = false;
    ASSERT_TRUE(ctx.setVerifyTime());
}

// XML signatures from xmlsec1: the enveloped, the enveloping one (whose
// object is written out) and the detached one (whose record names the
// signature file itself as its output, which stays as it was).
TEST_F(ForeignSignedFiles, XmlsecSignatures)
{
    // Has to exist before the detached signature is made, as xmlsec1 reads it to compute the
    // digest.
    writeText(dir.file("dane.txt"), kContent);
    const fs::path enveloped = xmlsecSign(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><faktura><kwota>12</kwota>" + signatureTemplate({""}) + "</faktura>",
        "enveloped.xml");
    // The object's text is the content in Base64 ("tekst obiektu").
    const fs::path enveloping = xmlsecSign(
        signatureTemplate({"#obj"}, "<Object Id=\"obj\">dGVrc3Qgb2JpZWt0dQ==</Object>"), "enveloping.xml");
    const fs::path detached = xmlsecSign(signatureTemplate({"dane.txt"}), "dane.txt.xml");
    for (const fs::path &file : {enveloped, enveloping, detached}) {
        SCOPED_TRACE(file.filename().string());
        // Kept for comparison after verifying. It matters most for the detached file, where output
        // path and input path are the same and writing any content would destroy the signature.
        const std::string before = readText(file);
        const QSharedPointer<OVTaskParam> record = task(file);
        ASSERT_TRUE(record);
        ASSERT_EQ(record->existingProtectionType, 4);
        const Verified v = verify(record);
        ASSERT_LE(v.code, 10) << v.code << dump(v.root.get()).toStdString();
        ASSERT_EQ(childTexts(v.root.get()), QStringList{"Liczba podpisów: 1"});
        QTreeWidgetItem *signature = v.root->child(0)->child(0);
        EXPECT_EQ(statusOf(signature).status, 4) << signature->text(0).toStdString();
        EXPECT_EQ(record->signatureFormat, 0);
        EXPECT_TRUE(ctx.resultDetail.contains("Typ podpisu: XAdES\n")) << ctx.resultDetail;
        EXPECT_EQ(readText(file), before);
        if (file == enveloping) {
            // The output holds the decoded text, not the Base64 characters that stand in the XML.
            EXPECT_EQ(readText(record->outputPath.toStdString()), "tekst obiektu");
        }
        if (file == detached) {
            EXPECT_EQ(record->outputPath, record->inputPath);
        }
    }
}

// The revocation-date rule on a signature made after the CRL the engine
// holds: not fully verified for the old revocation data, it turns green on
// the condition that it was made before the CRL's last update.
TEST_F(ForeignSignedFiles, RevocationDataOlderThanTheSignature)
{
    const fs::path file = cms("late.txt.p7m", cmsOf(pki->rsa, true));
    GuiSignatureStatus engineStatus;
    {
        // Asks the engine directly, without the context's own treatment of the result, to learn
        // the status before the revocation-date rule is applied.
        const QSharedPointer<OVTaskParam> probe = task(file);
        MsgInfo *info = nullptr;
        ASSERT_LE(orvUnprotectMessageFile(ctx.coreCtx, file.c_str(), nullptr, &info), 10);
        probe->messageInfo = info;
        SigInfo *signature = nullptr;
        ASSERT_EQ(orvGetMessageSignature(info, 0, &signature), 0);
        ASSERT_EQ(orvSignatureStatus(signature, &engineStatus.status, &engineStatus.qualification,
                                     &engineStatus.reason),
                  0);
    }
    // The rule concerns status 3 with reason 11. With any other answer there is nothing to
    // convert, so the test is skipped.
    if (engineStatus.status != 3 || engineStatus.reason != 11)
        GTEST_SKIP() << "the engine gives " << engineStatus.status << "/" << engineStatus.reason;
    const Verified v = verify(file);
    ASSERT_LE(v.code, 10);
    QTreeWidgetItem *signature = v.root->child(0)->child(0);
    const GuiSignatureStatus shown = statusOf(signature);
    // The status rises from 3 to 4 while reason 11 stays, and proofTime and conditionalResult mark
    // the verdict as conditional. The record's lowest status follows the raised value, not the
    // engine's 3.
    EXPECT_EQ(shown.status, 4);
    EXPECT_EQ(shown.reason, 11);
    EXPECT_GT(shown.proofTime, 0);
    EXPECT_TRUE(v.record->conditionalResult);
    EXPECT_EQ(v.record->lowestStatus, 4);
    // The last update of the signer's CA's CRL, as openssl reads it.
    writeFile(dir.file("ca.crl"), pki->caCrl);
    const std::string dated = runChecked({"openssl", "crl", "-inform", "DER", "-in", dir.file("ca.crl").string(),
                                          "-noout", "-lastupdate", "-dateopt", "iso_8601"});
    ASSERT_EQ(dated.rfind("lastUpdate=", 0), 0u) << dated;
    // "lastUpdate=" has 11 characters and a time like "yyyy-MM-dd hh:mm:ss" has 19, so the cut
    // drops the zone mark and the line end.
    const QString lastUpdate = QString::fromStdString(dated.substr(11, 19));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(shown.proofTime, Qt::UTC).toString("yyyy-MM-dd hh:mm:ss"), lastUpdate);
    EXPECT_EQ(signature->text(0),
              "Status weryfikacji podpisu: Podpis poprawnie zweryfikowany\nWynik weryfikacji ma wartość dowodową, o "
              "ile podpis został złożony przed " +
                  lastUpdate + " (UTC). ");
}

// The status line of each kind of status, for signatures and
// countersignatures.
TEST(ResultTreeTexts, StatusLines)
{
    OrvGuiCtx ctx;
    // About 1.8 thousand million seconds (1798718405), below the qint32 limit of 2147483647. The
    // odd 5 seconds show that the text keeps the seconds.
    const qint32 proof =
        static_cast<qint32>(QDateTime(QDate(2026, 12, 31), QTime(12, 0, 5), Qt::UTC).toSecsSinceEpoch());
    const QString engineReason = QString::fromUtf8(orvReasonText(11));
    ASSERT_FALSE(engineReason.isEmpty());
    struct Case {
        GuiSignatureStatus status;
        bool countersignature;
        QString line;
    };
    // Each status reads as status, qualification, reason and proof time: {3, 0, 22, 0} is status 3
    // for reason 22 without a proof time. A proof time brings the conditional sentence in place of
    // the reason's text. Reason 11 without one takes the engine's wording, and an unknown reason
    // such as 999 adds nothing after the ". ".
    const Case cases[] = {
        {{4, 0, 0, 0}, false, "Status weryfikacji podpisu: Podpis poprawnie zweryfikowany. "},
        {{4, 3, 11, proof}, false,
         "Status weryfikacji podpisu: Podpis poprawnie zweryfikowany\nWynik weryfikacji ma wartość dowodową, o ile "
         "podpis został złożony przed 2026-12-31 12:00:05 (UTC). "},
        {{4, 0, 11, proof}, true,
         "Status weryfikacji podpisu: Kontrasygnata poprawnie zweryfikowana\nWynik weryfikacji ma wartość dowodową, o "
         "ile kontrpodpis został złożony przed 2026-12-31 12:00:05 (UTC). "},
        {{3, 0, 22, 0}, false,
         "Status weryfikacji podpisu: Podpis nie w pełni zweryfikowany. Certyfikat użytkownika jest przeterminowany. "
         "Do pełnej weryfikacji brakuje listy CRL\n wystawionej przed upływem terminu ważności certyfikatu."},
        {{3, 0, 11, 0}, true, "Status weryfikacji podpisu: Kontrasygnata nie w pełni zweryfikowana. " + engineReason},
        {{2, 0, 5, 0}, true,
         "Status weryfikacji podpisu: Kontrasygnata niepoprawna. Niezgodne skróty z podpisu i dokumentu."},
        {{2, 0, 4, 0}, false,
         "Status weryfikacji podpisu: Podpis niepoprawny. Niepoprawna wartość podpisu pod dokumentem."},
        {{1, 0, 17, 0}, false,
         "Status weryfikacji podpisu: Podpis nieweryfikowalny. Błąd weryfikacji ścieżki certyfikatów."},
        {{1, 0, 21, 0}, true,
         "Status weryfikacji podpisu: Kontrasygnata nieweryfikowalna. Niepoprawna struktura podpisu."},
        // No word for a status without meaning: the blank stays before ". ".
        {{0, 0, 21, 0}, false, "Status weryfikacji podpisu: Podpis . Niepoprawna struktura podpisu."},
        {{7, 0, 999, 0}, false, "Status weryfikacji podpisu: Podpis . "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Starts with old text to show that the call replaces the line and does not append to it.
        QString line = "stare";
        ctx.signatureStatusLine(c.status, c.countersignature, line);
        EXPECT_EQ(line, c.line);
    }
}

TEST(ResultTreeTexts, QualificationLinesAndIcons)
{
    // The index is the flag value. Bit 2 chooses the wording for a seal, bit 0 makes it advanced,
    // and bit 1 counts only together with bit 0: 3 (1 + 2) is qualified, while 2 alone reads the
    // same as 0, and 6 (4 + 2) the same as 4.
    const QString lines[] = {
        "Rodzaj podpisu: niekwalifikowany",
        "Rodzaj podpisu: zaawansowany, weryfikowany kwalifikowanym certyfikatem",
        "Rodzaj podpisu: niekwalifikowany",
        "Rodzaj podpisu: kwalifikowany",
        "Rodzaj pieczęci: niekwalifikowana",
        "Rodzaj pieczęci: zaawansowana, weryfikowana kwalifikowanym certyfikatem",
        "Rodzaj pieczęci: niekwalifikowana",
        "Rodzaj pieczęci: kwalifikowana",
    };
    for (int flags = 0; flags < 8; ++flags)
        EXPECT_EQ(qualificationLine(flags), lines[flags]) << flags;
    // Countersignatures read bit 0 alone.
    EXPECT_EQ(countersignatureCertificateLine(1), "Certyfikat jest certyfikatem kwalifikowanym");
    // 7 is binary 111 and has bit 0; 6 is 110 and lacks it, whatever the other two bits say.
    EXPECT_EQ(countersignatureCertificateLine(7), "Certyfikat jest certyfikatem kwalifikowanym");
    EXPECT_EQ(countersignatureCertificateLine(6), "Certyfikat NIE jest certyfikatem kwalifikowanym");

    EnsureTestApplication();
    struct Icon {
        int status;
        const char *signature, *timestamp, *word;
    };
    // Statuses 1 and 2 share their red icons and differ only in the word; 0 and 5 lie just outside
    // the known range on either side.
    const Icon icons[] = {
        {0, "", "", ""},
        {1, ":/images/images/pen_red.png", ":/images/images/clock_red.png", " nieweryfikowalny"},
        {2, ":/images/images/pen_red.png", ":/images/images/clock_red.png", " niepoprawny"},
        {3, ":/images/images/pen_yellow.png", ":/images/images/clock_yellow.png", " nie w pełni zweryfikowany"},
        {4, ":/images/images/pen_green.png", ":/images/images/clock_green.png", ""},
        {5, "", "", ""},
    };
    for (const Icon &i : icons) {
        SCOPED_TRACE(i.status);
        EXPECT_EQ(signatureStatusIcon(i.status), QString::fromUtf8(i.signature));
        EXPECT_EQ(timeStampStatusIcon(i.status), QString::fromUtf8(i.timestamp));
        EXPECT_EQ(timeStampStatusWord(i.status), QString::fromUtf8(i.word));
        // The images are in the program's resources, one per colour.
        if (*i.signature) {
            // A path absent from the resources would give a null pixmap, which comparing the path
            // strings alone would not reveal.
            EXPECT_FALSE(QIcon(i.signature).pixmap(16, 16).isNull());
        }
    }
    // Different colours must give different images, or the comparison in iconIs could not tell one
    // status from another.
    EXPECT_NE(QIcon(":/images/images/pen_red.png").pixmap(16, 16).toImage(),
              QIcon(":/images/images/pen_green.png").pixmap(16, 16).toImage());
}

TEST(ResultTreeTexts, TypesRegisteredByName)
{
    const int signature = registerGuiSignatureStatusType();
    // Registering again returns the same id, so the function may be called from several places.
    EXPECT_EQ(registerGuiSignatureStatusType(), signature);
    EXPECT_EQ(QMetaType::type("GuiSignatureStatus"), signature);
    EXPECT_EQ(QMetaType::type("TimeStampStatus"), registerTimeStampStatusType());
}

// A default-built context has no engine to take the time, so the call reports false even though a
// valid time is chosen.
TEST(ResultTreeTexts, VerifyTimeNeedsAnEngine)
{
    OrvGuiCtx ctx;
    ctx.verifyAtTime = true;
    ctx.verifyTime = QDateTime::currentDateTime();
    EXPECT_FALSE(ctx.setVerifyTime());
}

}  // namespace
