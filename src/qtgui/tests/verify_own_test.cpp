// The verification result tree of files the program's own engine made on a
// softhsm2 token: countersignatures two deep, a PDF verified from its
// temporary copy.

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTreeWidgetItem>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/testfiles.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace ResultTree;
using orvalis::test::runChecked;
using signingsetup::SigningSetup;
using testfiles::q;
using verifiedtree::childTypes;
using verifiedtree::dump;

// Protects files with the engine of a token-backed setup, verifies them through the GUI context
// and checks the item tree, the task record and the processing report. The fixture supplies the
// setup, its context and a folder; a test gets a task from verifyTask or builds one itself, then
// runs it through setup->verify or verifiedtree::verify. The small helpers read statuses from item
// roles and walk the tree directly, as its items belong to no widget. Order matters: freshSetup
// replaces the context, so tasks are prepared after it, and a file is altered only once everything
// that needs its old bytes has read them.
GuiSignatureStatus statusOf(const QTreeWidgetItem *item)
{
    return item->data(0, roleSignatureStatus).value<GuiSignatureStatus>();
}

// Every item of the tree below `item` for which `pick` holds.
void collect(QTreeWidgetItem *item, const std::function<bool(QTreeWidgetItem *)> &pick, QList<QTreeWidgetItem *> &out)
{
    // Depth first, a match before its descendants. A match does not end the descent, so a
    // countersignature inside another countersignature is found too.
    for (int i = 0; i < item->childCount(); ++i) {
        if (pick(item->child(i)))
            out << item->child(i);
        collect(item->child(i), pick, out);
    }
}

// Looks at direct children only and returns the first match, or nullptr. Matching by prefix lets a
// caller find a group such as "Kontrasygnaty: 2" before checking its count.
QTreeWidgetItem *childWithText(QTreeWidgetItem *item, const QString &prefix)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0).startsWith(prefix))
            return item->child(i);
    return nullptr;
}

class OwnSignatures : public testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        // A fatal failure inside freshSetup also fails SetUp, and googletest then does not run the
        // test body.
        freshSetup();
    }

    // The token's key serves one countersigning per engine context.
    void freshSetup()
    {
        // The old setup is destroyed before the new one is built; assigning over it directly would
        // have both alive at once.
        setup.reset();
        setup = std::make_unique<SigningSetup>();
        // Points into `setup`, so it has to be taken again after each rebuild.
        ctx = &setup->context();
        ASSERT_NE(ctx->coreCtx, nullptr);
        setup->trustPki();
    }

    QSharedPointer<OVTaskParam> verifyTask(const fs::path &file)
    {
        OVTaskList tasks;
        FailedFileList failed;
        EXPECT_TRUE(ctx->prepareFileTasks(ActionVerify, {q(file)}, tasks, failed));
        EXPECT_TRUE(failed.isEmpty()) << (failed.isEmpty() ? 0 : failed.first().second);
        // A null pointer stands for "no task"; the checks above are EXPECT because ASSERT cannot
        // return from a function with a result. Callers assert the pointer before use.
        return tasks.isEmpty() ? QSharedPointer<OVTaskParam>() : tasks.first();
    }

    // Declared before `setup` and therefore destroyed after it. It is not part of the setup, so
    // files written here outlive freshSetup.
    orvalis::test::TempDir files;
    std::unique_ptr<SigningSetup> setup;
    OrvGuiCtx *ctx = nullptr;
};

// Countersigning a verified file twice gives the signature two
// countersignatures, the first of them one of its own; the verification
// task shows each with its status line, details and countersigner, and the
// file's lowest status covers them.
TEST_F(OwnSignatures, CountersignaturesTwoDeep)
{
    // The signature itself by openssl, the countersignatures by the token.
    const std::string content = "Umowa do kontrasygnaty.\n";
    fs::path current = files.file("umowa.txt.p7m");
    orvalis::test::writeFile(current,
                             signingsetup::pki().sign(signingsetup::signer(),
                                                      orvalis::test::Bytes(content.begin(), content.end()),
                                                      verifypki::joined({verifypki::kAttached, verifypki::kCades})));
    // Each pass reads the file the previous one wrote: umowa.txt.p7m gives umowa1.txt.p7m, which
    // gives umowa2.txt.p7m, the file verified at the end.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_NO_FATAL_FAILURE(freshSetup());
        // Set in each pass, because freshSetup has just replaced the context that holds the
        // configuration.
        ctx->guiConfig->Timestamp = 4;
        const QSharedPointer<OVTaskParam> task = verifyTask(current);
        ASSERT_TRUE(task);
        const verifiedtree::Verified verified = verifiedtree::verify(*ctx, task);
        ASSERT_LE(verified.code, 10) << verified.code << dump(verified.root.get());
        // The record verified above is reused for countersigning; a new output name keeps this
        // pass from writing over its own input.
        task->outputPath = q(files.file("umowa" + std::to_string(pass) + ".txt.p7m"));
        OVResultEvent event;
        ASSERT_LE(ctx->counterSign(task, &event), 10) << ctx->resultText();
        // The event hands over a bare pointer, so the item is freed here; deleting it deletes its
        // children as well.
        delete event.resultItem;
        current = task->outputPath.toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(freshSetup());
    const QSharedPointer<OVTaskParam> task = verifyTask(current);
    ASSERT_TRUE(task);
    const signingsetup::TaskOutcome outcome = setup->verify(task);
    ASSERT_LE(outcome.code, 10) << outcome.code << outcome.resultTexts();
    ASSERT_TRUE(outcome.resultItem);
    QTreeWidgetItem *root = outcome.resultItem.get();
    ASSERT_EQ(root->childCount(), 1) << dump(root);
    QTreeWidgetItem *signature = root->child(0)->child(0);
    ASSERT_TRUE(signature);
    QTreeWidgetItem *group = childWithText(signature, "Kontrasygnaty: ");
    ASSERT_TRUE(group) << dump(signature);
    EXPECT_EQ(group->text(0), "Kontrasygnaty: 2");
    EXPECT_EQ(signature->indexOfChild(group), signature->childCount() - 1) << "the groups come last";

    QList<QTreeWidgetItem *> countersignatures;
    collect(
        root,
        [](QTreeWidgetItem *item) { return item->text(0).startsWith("Status weryfikacji podpisu: Kontrasygnata "); },
        countersignatures);
    // Three in all: the first pass adds one, the second adds another to the signature and one
    // below the existing countersignature. The searched prefix ends in "Kontrasygnata ", so
    // neither the signature nor the "Kontrasygnaty: " groups are picked.
    ASSERT_EQ(countersignatures.size(), 3) << dump(root);
    // Starts from the signature itself and takes the minimum over the countersignatures at both
    // levels, which the record's lowestStatus must equal.
    int lowest = statusOf(signature).status;
    int nested = 0;
    for (QTreeWidgetItem *counter : countersignatures) {
        SCOPED_TRACE(counter->text(0).toStdString());
        EXPECT_EQ(counter->type(), SignatureItem);
        const GuiSignatureStatus status = statusOf(counter);
        EXPECT_GE(status.status, 1);
        EXPECT_LE(status.status, 4);
        lowest = std::min(lowest, static_cast<int>(status.status));
        if (status.proofTime > 0) {
            EXPECT_TRUE(counter->text(0).contains(
                "\nWynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed "));
        }
        EXPECT_NE(counter->data(0, roleSignature).value<OrvalisObject>().signature(), nullptr);
        EXPECT_GE(counter->data(0, roleSignatureForm).toInt(), 4);
        const QList<int> types = childTypes(counter);
        // Guards the reads of children 0 and 1 below.
        ASSERT_GE(types.size(), 2) << dump(counter);
        EXPECT_EQ(types[0], DetailsItem);
        EXPECT_EQ(counter->child(0)->text(0), "Certyfikat NIE jest certyfikatem kwalifikowanym");
        EXPECT_EQ(types[1], NameItem);
        EXPECT_EQ(counter->child(1)->text(0), "Podpisana przez:");
        EXPECT_TRUE(dump(counter->child(1)).contains("Jan Kowalski")) << dump(counter->child(1));
        if (QTreeWidgetItem *below = childWithText(counter, "Kontrasygnaty: ")) {
            EXPECT_EQ(below->text(0), "Kontrasygnaty: 1");
            ++nested;
        }
    }
    EXPECT_EQ(nested, 1) << dump(root);
    EXPECT_EQ(task->lowestStatus, lowest);
    // The task's result line holds the processing report with the digest.
    EXPECT_TRUE(outcome.resultTexts().contains("Skrot SHA256 z dokumentu: ")) << outcome.resultTexts();
}

// A PDF whose record works on a temporary copy is verified from the copy
// (here the chosen file itself is not a PDF any more), its digest line is
// that of the chosen file, and the copy is gone afterwards.
TEST_F(OwnSignatures, PdfVerifiedFromItsTemporaryCopy)
{
    // The inner block ends the painter and then the writer, which completes the PDF on disk before
    // the engine opens it.
    const fs::path plain = setup->folder() / "plain.pdf";
    {
        QPdfWriter writer(q(plain));
        QPainter painter(&writer);
        painter.drawText(200, 200, "Dokument PDF do podpisu");
    }
    const fs::path signedPdf = setup->folder() / "signed.pdf";
    ASSERT_LE(orvProtectPdfFile(ctx->coreCtx, nullptr, plain.c_str(), signedPdf.c_str(), MSG_SIGN, nullptr), 10)
        << ctx->resultText();
    QSharedPointer<OVTaskParam> task(new OVTaskParam);
    QStringList documents;
    // References and the temporary copy are both taken while signed.pdf is still a PDF; after the
    // overwrite below neither could be read from it.
    ASSERT_EQ(ctx->getReferences(q(signedPdf), task, documents), 0);
    ASSERT_EQ(task->existingProtectionType, 6);
    QString copy;
    ASSERT_EQ(ctx->makeTemporaryCopy(q(signedPdf), copy), 0);
    testfiles::writeText(signedPdf, "nie PDF");
    task->inputPath = q(signedPdf);
    task->temporaryOutputPath = copy;
    // Drops what the preparation may have left, so the report checks below see this verification
    // alone.
    ctx->reportText.clear();
    ctx->resultDetail.clear();

    const verifiedtree::Verified v = verifiedtree::verify(*ctx, task);
    ASSERT_LE(v.code, 10) << v.code << ctx->resultText();
    ASSERT_EQ(v.root->child(0)->text(0), "Liczba podpisów: 1") << dump(v.root.get());
    EXPECT_EQ(task->signatureFormat, 3);
    EXPECT_FALSE(QFile::exists(copy));
    // SHA-256 is 32 bytes, hence 64 hex digits at the start of the `-r` output. The file now holds
    // "nie PDF", so this digest differs from that of the copy.
    std::string hex = runChecked({"openssl", "dgst", "-sha256", "-r", signedPdf.string()}).substr(0, 64);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_TRUE(ctx->resultDetail.contains(QString::fromStdString("Skrot SHA256 z dokumentu: " + hex)))
        << ctx->resultDetail;
    EXPECT_TRUE(ctx->resultDetail.contains("Typ podpisu: PAdES")) << ctx->resultDetail;
}

}  // namespace
