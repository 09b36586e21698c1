// What the GUI context reads from signed files made by other software:
// `openssl cms` signatures, `xmlsec1` XML signatures and ASiC-S containers
// zipped by `zip`; the signing preparation of an already signed XML file and
// the tree of the signature information window.

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardItem>

#include <filesystem>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "src/qtgui/orvguictx.h"
#include "testsupport/qt/qttestapp.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/testfiles.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::runChecked;

using testfiles::q;
using testfiles::signatureTemplate;
using testfiles::writeText;



// The fixture signs files with outside tools in a temporary folder, then compares what the GUI
// context reads from them with fixed expected values. SetUp creates an engine context with the
// network off and lends it to the GUI context as a raw pointer, so the engine member stays its
// owner. It also writes doc.txt, the input for the CMS and container helpers. Tests build their
// files first and then ask through references(), prepareFileTasks, prepareSignTasks or
// buildSignatureInfoModel.
class SignedFiles : public verifypki::VerifyPkiSuite<false, false> {
protected:
    void SetUp() override {
        EnsureTestApplication();
        engine = pki->context({.networkOff = true});
        // A fatal failure here ends SetUp before the null engine is lent out, and gtest then skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(engine);
        verifiedtree::useEngine(ctx, engine.get(), 0);
        writeText(dir.file("doc.txt"), "Treść dokumentu: zażółć gęślą jaźń\n");
    }
    // Runs before the members are destroyed, so the destructor of ctx finds no borrowed engine
    // pointer.
    void TearDown() override { ctx.coreCtx = nullptr; }

    // `openssl cms -sign` of `document` into `signature`, in the folder.
    void cmsSign(const std::string &document, const std::string &signature, bool attached) {
        // kAttached puts the document inside the signature; the empty option list leaves it out,
        // and the reader must then look for the document beside the signature.
        const verifypki::Bytes der =
            pki->sign(pki->rsa, orvalis::test::readFileBytes(dir.file(document)),
                      attached ? verifypki::kAttached : std::vector<std::string>{});
        orvalis::test::writeFile(dir.file(signature), der);
    }

    // `xmlsec1 --sign` of `templateText`, run in `folder` (relative URIs).
    void xmlsecSign(const std::string &templateText, const fs::path &output, const fs::path &folder) {
        // Each call overwrites template.xml in the folder, so a template lasts only until the next
        // signing there.
        writeText(folder / "template.xml", templateText);
        // env -C changes the folder of the child process alone, so "dane.txt" is found in `folder`
        // while the test's own working directory stays put. xmlsec1 takes the key and its
        // certificate as one comma-separated argument.
        runChecked({"env", "-C", folder.string(), "xmlsec1", "--sign", "--privkey-pem",
                    pki->rsa.keyPem.string() + "," + pki->rsa.certPem.string(), "--output", output.string(),
                    (folder / "template.xml").string()});
    }

    // An ASiC-S container zipped by `zip`: the stored mimetype first, the
    // data file under `entry`, the CAdES signature of it.
    fs::path zipContainer(const std::string &name, const std::string &entry) {
        // The unpacked content stays beside the container, e.g. doc.asics.content next to
        // doc.asics. A name can be used once per test, because copy_file below throws when its
        // target exists.
        const fs::path folder = dir.file(name + ".content");
        fs::create_directories(folder / "META-INF");
        // For "sub/doc.txt" this creates sub; for "doc.txt" the parent is the content folder
        // itself, and creating an existing folder is no error.
        fs::create_directories((folder / entry).parent_path());
        writeText(folder / "mimetype", "application/vnd.etsi.asic-s+zip");
        fs::copy_file(dir.file("doc.txt"), folder / entry);
        orvalis::test::writeFile(folder / "META-INF" / "signature.p7s",
                                 pki->sign(pki->rsa, orvalis::test::readFileBytes(folder / entry)));
        const fs::path container = dir.file(name);
        // Two runs are used because the entries need different treatment: the first creates the
        // archive with mimetype alone and uncompressed (-0), the second appends the rest with
        // normal compression, which keeps mimetype first. Running inside the folder makes the
        // entry names relative.
        runChecked({"env", "-C", folder.string(), "zip", "-X", "-0", "-q", container.string(), "mimetype"});
        runChecked({"env", "-C", folder.string(), "zip", "-X", "-q", container.string(), entry,
                    "META-INF/signature.p7s"});
        return container;
    }

    // Each instance gets a fresh task, so no field set for one file can satisfy the checks of the
    // next.
    struct References {
        int result = -1;
        QSharedPointer<OVTaskParam> task{new OVTaskParam};
        QStringList documents;
    };
    References references(const fs::path &file) {
        References out;
        out.result = ctx.getReferences(q(file), out.task, out.documents);
        return out;
    }

    // Members are destroyed in reverse order: the GUI context, then the engine, and the folder
    // object last.
    orvalis::test::TempDir dir;
    crlpeers::ContextPtr engine;
    OrvGuiCtx ctx;
};

// The same document is signed under three names to show how the document's name is derived when
// only the signature is given.
TEST_F(SignedFiles, ReferencesOfOpensslCms) {
    cmsSign("doc.txt", "doc.txt.p7m", true);
    cmsSign("doc.txt", "doc.txt.p7s", false);
    cmsSign("doc.txt", "signature", false);
    struct Case {
        const char *file;
        int signatureType, detached;
        QStringList documents;
    };
    // Type 1 holds its document and so lists none; type 2 is detached. "doc.txt.p7s" loses its
    // last extension and gives "doc.txt", while "signature" has no extension to lose and gives its
    // own name.
    const Case cases[] = {
        {"doc.txt.p7m", 1, 0, {}},
        {"doc.txt.p7s", 2, 1, {"doc.txt"}},
        {"signature", 2, 1, {"signature"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const References r = references(dir.file(c.file));
        ASSERT_EQ(r.result, 0);
        EXPECT_TRUE(r.task->existingProtectionType == 1 || r.task->existingProtectionType == 2)
            << r.task->existingProtectionType;
        EXPECT_EQ(r.task->signatureType, c.signatureType);
        EXPECT_EQ(r.task->detached, c.detached);
        EXPECT_EQ(r.documents, c.documents);
    }
    // A file without a signature gives 89, even though signatures of it lie in the same folder.
    const References plain = references(dir.file("doc.txt"));
    EXPECT_EQ(plain.result, 89);
}

TEST_F(SignedFiles, ReferencesOfXmlsec1Signatures) {
    fs::create_directories(dir.file("xml"));
    writeText(dir.file("xml") / "dane.txt", "dane podpisane obok\n");
    // An empty reference URI means the whole document around the signature, so the signature is
    // placed inside the root element, before its closing tag.
    xmlsecSign("<?xml version=\"1.0\" encoding=\"UTF-8\"?><faktura><kwota>12</kwota>" + signatureTemplate({""}) +
                   "</faktura>",
               dir.file("xml") / "enveloped.xml", dir.file("xml"));
    xmlsecSign(signatureTemplate({"dane.txt"}), dir.file("xml") / "detached.xml", dir.file("xml"));
    // "#obj" points at the Object element within the signature itself, so the signed text travels
    // inside it.
    xmlsecSign(signatureTemplate({"#obj"}, "<Object Id=\"obj\">tekst</Object>"), dir.file("xml") / "enveloping.xml",
               dir.file("xml"));
    struct Case {
        const char *file;
        int signatureType, detached;
        bool sameDocument;
        QStringList documents;
    };
    // Only the empty URI counts as a same-document reference; "#obj" does not. Only the detached
    // case names a file to look for.
    const Case cases[] = {
        {"enveloped.xml", 3, 0, true, {}},
        {"detached.xml", 2, 1, false, {"dane.txt"}},
        {"enveloping.xml", 1, 0, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const References r = references(dir.file("xml") / c.file);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.task->existingProtectionType, 4);
        EXPECT_EQ(r.task->signatureType, c.signatureType);
        EXPECT_EQ(r.task->detached, c.detached);
        EXPECT_EQ(r.task->hasSameDocumentReference, c.sameDocument);
        EXPECT_EQ(r.documents, c.documents);
    }
}

TEST_F(SignedFiles, ReferencesOfZipBuiltAsicS) {
    const References r = references(zipContainer("doc.asics", "doc.txt"));
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.task->existingProtectionType, 7);
    // The document inside the container is listed in containedDocuments, and `documents` stays
    // empty because nothing has to be found outside.
    EXPECT_EQ(r.task->containedDocuments, QStringList{"doc.txt"});
    EXPECT_TRUE(r.documents.isEmpty());
    EXPECT_EQ(r.task->signatureType, 1);
    EXPECT_EQ(r.task->detached, 0);

    // Its document is written out under the entry's name.
    OVTaskList tasks;
    FailedFileList failed;
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {q(dir.file("doc.asics"))}, tasks, failed));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0]->outputPath, q(dir.file("doc.txt")));

    // An entry in a sub-folder would name a path: the container is not used.
    const fs::path nested = zipContainer("nested.asics", "sub/doc.txt");
    EXPECT_EQ(references(nested).result, 89);
    // The lists still hold the result of the first call, so the empty `tasks` below also shows
    // that the call clears them. It returns true although its only file failed; the failure is
    // reported through `failed`.
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {q(nested)}, tasks, failed));
    EXPECT_TRUE(tasks.isEmpty());
    EXPECT_EQ(failed, (FailedFileList{{q(nested), 89}}));
}

TEST_F(SignedFiles, XmlReferenceOutsideTheFolderIsNeverResolved) {
    fs::create_directories(dir.file("inner"));
    writeText(dir.file("outside.txt"), "poza folderem\n");
    // Run in "inner", xmlsec1 reaches the file through "../", so the signature is made over a
    // document that exists.
    xmlsecSign(signatureTemplate({"../outside.txt"}), dir.file("inner") / "escape.xml", dir.file("inner"));
    const References r = references(dir.file("inner") / "escape.xml");
    ASSERT_EQ(r.result, 0);
    // Reading the references succeeds and gives the URI as written; it is the later preparation
    // that does not follow it.
    EXPECT_EQ(r.documents, QStringList{"../outside.txt"});

    OVTaskList tasks;
    FailedFileList failed;
    {
        // Only the user may point to it (here the question is closed).
        ModalAnswerer answerer;
        ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {q(dir.file("inner") / "escape.xml")}, tasks, failed));
        EXPECT_EQ(answerer.dialogs, 1);
    }
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_EQ(tasks.size(), 1);
    // The two lists run in parallel, one entry per reference: an empty path and -16 at the same
    // index. The signature still becomes a task and is not listed as failed.
    EXPECT_EQ(tasks[0]->detachedDocuments, QStringList{QString()});
    EXPECT_EQ(tasks[0]->detachedDocumentResults, QList<int>{-16});

    QStandardItem root;
    EXPECT_EQ(ctx.buildSignatureInfoModel(q(dir.file("inner") / "escape.xml"), &root), -16);
}

TEST_F(SignedFiles, SigningASignedXmlAddsASignatureAndItsDocumentFailsWith208) {
    xmlsecSign(signatureTemplate({"doc.txt"}), dir.file("doc.xml"), dir.path());
    // Both the signature and the document it covers are handed in, as when a user selects the two
    // together.
    QSharedPointer<OVTaskParam> signature(new OVTaskParam), document(new OVTaskParam);
    signature->inputPath = q(dir.file("doc.xml"));
    document->inputPath = q(dir.file("doc.txt"));
    OVTaskList tasks;
    FailedFileList failed;
    ASSERT_TRUE(ctx.prepareSignTasks({signature, document}, tasks, failed, false));
    // Shared pointers compare by address, so the task must be the very object passed in, and the
    // checks below read what was filled into it.
    ASSERT_EQ(tasks, OVTaskList{signature});
    EXPECT_EQ(failed, (FailedFileList{{q(dir.file("doc.txt")), 208}}));
    EXPECT_EQ(signature->action, ActionAddSignature);
    EXPECT_EQ(signature->inputPath, q(dir.file("doc.xml")));
    // The output replaces the input, so the new file is first given a separate temporary path, the
    // same name with ".rpr" added.
    EXPECT_EQ(signature->outputPath, q(dir.file("doc.xml")));
    EXPECT_EQ(signature->temporaryOutputPath, q(dir.file("doc.xml.rpr")));
    // Here the reference lies in the signature's folder, so it is resolved to a full path with
    // result 0, unlike the "../" case with -16.
    EXPECT_EQ(signature->detachedDocuments, QStringList{q(dir.file("doc.txt"))});
    EXPECT_EQ(signature->detachedDocumentResults, QList<int>{0});
}

// The texts of `item`'s children, in order.
QStringList childTexts(const QStandardItem &item) {
    QStringList texts;
    for (int row = 0; row < item.rowCount(); ++row) texts.append(item.child(row)->text());
    return texts;
}

TEST_F(SignedFiles, InformationTreeOfASignedAndOfAnUnsignedFile) {
    // A name with Polish letters goes to the engine as UTF-8.
    const fs::path signedPath = dir.file("umowa zażółć.txt.p7m");
    orvalis::test::writeFile(signedPath, pki->sign(pki->rsa, orvalis::test::readFileBytes(dir.file("doc.txt")),
                                                   verifypki::joined({verifypki::kAttached, verifypki::kCades})));
    QStandardItem root;
    const QString signedFile = q(signedPath);
    const int built = ctx.buildSignatureInfoModel(signedFile, &root);
    ASSERT_LE(built, 10);
    EXPECT_EQ(root.text(), "Dokument");
    EXPECT_FALSE(root.icon().isNull());
    // The row count is settled before child(4) is dereferenced; on failure the texts found are
    // printed, joined by "|".
    ASSERT_EQ(root.rowCount(), 5) << childTexts(root).join('|').toStdString();
    EXPECT_EQ(childTexts(root).mid(0, 4),
              (QStringList{"   Plik z podpisem:   " + signedFile, "   Format podpisu:   CAdES, CMS",
                           "   Forma podpisu:   BES (basic)", "   Typ podpisu:   podpis otaczający"}));
    const QStandardItem *signature = root.child(4);
    EXPECT_EQ(signature->text(), "Podpis");
    ASSERT_EQ(childTexts(*signature), (QStringList{"Certyfikat podpisującego", "Podpisane atrybuty"}));
    const QString attributes = signature->child(1)->child(0)->text();
    EXPECT_TRUE(attributes.contains("Typ zawartości (Content type)\n\t")) << attributes.toStdString();
    EXPECT_TRUE(attributes.contains("Skrót wiadomości (Message digest)\n\t")) << attributes.toStdString();
    const int time = attributes.indexOf("Deklarowany czas złożenia podpisu (Signing time)\n\t");
    ASSERT_GE(time, 0) << attributes.toStdString();
    // The text from the label on splits at line ends: section 0 is the label, section 1 the tab
    // and the time, which has to end in " UTC".
    EXPECT_TRUE(attributes.mid(time).section('\n', 1, 1).endsWith(" UTC")) << attributes.toStdString();

    QStandardItem unsignedRoot;
    // The call returns 89 yet still fills the tree, with the path, a message and an empty row.
    EXPECT_EQ(ctx.buildSignatureInfoModel(q(dir.file("doc.txt")), &unsignedRoot), 89);
    EXPECT_EQ(childTexts(unsignedRoot),
              (QStringList{"   Plik z podpisem:   " + q(dir.file("doc.txt")), "\tPlik nie zawiera poprawnego podpisu.",
                           ""}));
}

// The information tree of an XML signature: the message information owns
// the XML context it was verified in, which is released once.
TEST_F(SignedFiles, InformationTreeOfAnXmlSignature) {
    xmlsecSign("<?xml version=\"1.0\" encoding=\"UTF-8\"?><faktura><kwota>12</kwota>" + signatureTemplate({""}) +
                   "</faktura>",
               dir.file("faktura.xml"), dir.path());
    QStandardItem root;
    ASSERT_LE(ctx.buildSignatureInfoModel(q(dir.file("faktura.xml")), &root), 10);
    EXPECT_EQ(childTexts(root).mid(1, 1), QStringList{"   Format podpisu:   XAdES"});
    // At least two rows must exist before the last one is read, since child(-1) on an empty tree
    // would give a null pointer.
    ASSERT_GE(root.rowCount(), 2);
    EXPECT_EQ(root.child(root.rowCount() - 1)->text(), "Podpis");
}

}  // namespace
