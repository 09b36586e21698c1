// The document view, signature information and signed-attribute windows on
// files signed by pdfsig, xmlsec1 and openssl for the verification PKI,
// analysed by the GUI context on the shared token set-up; documents are
// presented on a test desktop whose viewer records what it was given.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/api/tests/verifypki.h"
#include "src/qtgui/guiaction.h"
#include "src/pdf/tests/pdfsigned_fixture.h"
#include "src/qtgui/documentviewdialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/signatureattributesdialog.h"
#include "src/qtgui/signatureinfodialog.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/testdesktop.h"
#include "src/qtgui/tests/testfiles.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;
using signingsetup::SigningSetup;
using testfiles::q;

// The bytes that `document()` writes and that an extracted document is compared with. The Polish
// letters take more than one byte each in UTF-8, so a change of encoding on the way would show.
const std::string kDocument = "Umowa nr 7/2026: zażółć gęślą jaźń\n";
const std::string kDs = "http://www.w3.org/2000/09/xmldsig#";

// ".xades" files belong to this program; everything else to the viewer.
const std::string kAssociations =
    "application/pdf=viewer.desktop\napplication/xml=viewer.desktop\ntext/plain=viewer.desktop\n"
    "application/x-orvalis-xades=orvalis_signer.desktop\n";
// Ties the "*.xades" pattern to a MIME type. The type's name must match the one in
// `kAssociations`, or the association with orvalis_signer.desktop would not apply.
const std::string kXadesType =
    "<?xml version=\"1.0\"?><mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
    "<mime-type type=\"application/x-orvalis-xades\"><glob pattern=\"*.xades\"/></mime-type></mime-info>";

// The desktop and the pdfsig peer are made once and shared by the suite, while each test gets its
// own `SigningSetup` and so its own folder. Tests that look at presented files depend on the
// desktop's record being cleared first.
class DocumentWindows : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureTestApplication();
        // Before the process's first MIME lookup, so that ".xades" is known.
        desktopFolder = new orvalis::test::TempDir;
        desktop = new TestDesktop(desktopFolder->path(), kAssociations, kXadesType);
        // Without the signing tools the pointer stays null. `SetUp` skips the tests on the same
        // condition, so `pdfSigned()` is not reached with a null peer.
        if (signingsetup::unavailable().empty())
            pdfsig = new pdfsigned::PdfsigPeer(signingsetup::pki());
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation: the desktop was built on the folder's path, so it goes before
        // the folder. Deleting a null `pdfsig` does nothing.
        delete pdfsig;
        delete desktop;
        delete desktopFolder;
        pdfsig = nullptr;
        desktop = nullptr;
        desktopFolder = nullptr;
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from here and the test body does not run. `TearDown` still does, and
        // resetting the empty `setup` is harmless.
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
        setup->trustPki();
        // The desktop outlives each test, so files recorded by an earlier one are dropped here.
        desktop->clear();
    }
    void TearDown() override { setup.reset(); }

    verifypki::VerifyPki &pki() const { return signingsetup::pki(); }
    // Only composes a path in this test's folder; nothing is created.
    fs::path file(const std::string &name) const { return setup->folder() / name; }
    // Writes the file on each call, replacing neither name nor content: documents under different
    // names hold the same bytes.
    fs::path document(const std::string &name = "umowa.txt") const { return setup->write(name, kDocument); }

    // Signs the bytes of `content`, which must therefore exist already. With `attached` the result
    // carries the document; without it the option list is empty and the signature is detached.
    // Callers name a detached signature after its document plus ".sig", for instance
    // "dane.xades.sig" for "dane.xades".
    fs::path cmsSigned(const std::string &name, const fs::path &content, bool attached)
    {
        const fs::path path = file(name);
        writeFile(path, pki().sign(pki().rsa, orvalis::test::readFileBytes(content),
                                   attached ? verifypki::kAttached : std::vector<std::string>{}));
        return path;
    }

    fs::path pdfSigned()
    {
        const fs::path path = file("umowa.pdf");
        writeFile(path, pdfsigned::bytesOf(pdfsig->sign(pdftest::pagesDocument(1))));
        return path;
    }

    // An XML document signed by xmlsec1 with an enveloped reference to
    // itself and a detached one to `detached` beside it.
    fs::path xmlSigned(const std::string &detached)
    {
        // Used in both references; xmlsec1 computes a separate value for each.
        const std::string digest = "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/>";
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><faktura><kwota>12</kwota><Signature xmlns=\"" + kDs +
            "\"><SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
            "<Reference URI=\"\"><Transforms><Transform Algorithm=\"" + kDs + "enveloped-signature\"/></Transforms>" +
            digest + "</Reference><Reference URI=\"" + detached + "\">" + digest +
            "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature></faktura>";
        testfiles::writeText(file("template.xml"), text);
        const fs::path path = file("faktura.xml");
        // xmlsec1 runs inside the test's folder so that the relative `detached` URI finds its file
        // there. That file must have been written before this call, because its digest is computed
        // now.
        runChecked({"env", "-C", setup->folder().string(), "xmlsec1", "--sign", "--privkey-pem",
                    pki().rsa.keyPem.string() + "," + pki().rsa.certPem.string(), "--output", path.string(),
                    file("template.xml").string()});
        return path;
    }

    static inline orvalis::test::TempDir *desktopFolder = nullptr;
    static inline TestDesktop *desktop = nullptr;
    static inline pdfsigned::PdfsigPeer *pdfsig = nullptr;
    std::unique_ptr<SigningSetup> setup;
};

// What the window shows after its analysis.
struct Shown {
    // An empty value stands for a hidden label, so one comparison covers both visibility and text.
    QString status;  // empty while hidden
    QString format, type;
    // True only when the format, its caption and the type are all visible; one hidden label makes
    // it false.
    bool formatRows;
    bool saveButton;
    QString documentHeading, documents;
    bool presentEnabled;
};

// Reads the widgets into plain values for comparison. `isVisibleTo(&dialog)` tells whether a
// widget would appear if the dialog were shown; `isVisible()` would be false throughout, since the
// callers read a dialog that has not been opened. The values are listed in the order of the
// struct's fields, so a new field must be added at the same place in both.
Shown shown(const DocumentViewDialog &dialog)
{
    const DocumentViewDialog::Form &form = dialog.widgets();
    return {form.labelSignatureFileStatus->isVisibleTo(&dialog) ? form.labelSignatureFileStatus->text() : QString(),
            form.labelSignatureFormat->text(),
            form.labelSignatureType->text(),
            form.labelSignatureFormat->isVisibleTo(&dialog) && form.labelSignatureType->isVisibleTo(&dialog) &&
                form.labelSignatureFormatStatic->isVisibleTo(&dialog),
            form.widgetSaveDocument->isVisibleTo(&dialog),
            form.labelDocumentNameStatic->text(),
            form.labelDocumentName->text(),
            form.buttonPresentDocument->isEnabled()};
}

TEST_F(DocumentWindows, EachKindOfSignatureFileNamesItsDocumentAndPresentsIt)
{
    // Both documents come first: the detached signatures read their bytes, and xmlsec1 digests
    // "umowa.txt" for the second reference.
    document();
    document("dane.xades");
    const fs::path pdf = pdfSigned();
    const fs::path xml = xmlSigned("umowa.txt");
    const fs::path sig = cmsSigned("umowa.txt.sig", file("umowa.txt"), false);
    const fs::path xadesSig = cmsSigned("dane.xades.sig", file("dane.xades"), false);
    // ".xades" is associated with orvalis_signer.desktop, so presenting such a document has to end
    // in this message instead of a started program.
    const QString own = QString::fromUtf8(
        "Dokument ma rozszerzenie pliku \".xades\", dla którego oprogramowaniem domyślnym jest Orvalis Signature. "
        "Nie można uruchomić drugiej instancji programu.\nPrezentacja nie zostanie wykonana.");
    const QString fileHeading = QString::fromUtf8("Plik z dokumentem:");
    const struct {
        const char *name;
        fs::path input;
        Shown expected;
        // Exactly one of `presented` and `message` is filled in a row, and the emptiness of
        // `presented` picks the branch at the end of the loop.
        QString presented;  // empty: a message instead
        QString message;
    } rows[] = {
        {"PDF", pdf, {"", "PAdES", "podpis otaczający", true, false, fileHeading, q(pdf), true}, q(pdf), ""},
        {"enveloped XML with a detached reference",
         xml,
         {"", "XAdES", "podpis otoczony", true, false, "Podpisane dokumenty:", "faktura.xml\numowa.txt\n", true},
         q(xml),
         ""},
        {"detached .sig",
         sig,
         {"", "CAdES, CMS", "podpis odłączony", true, false, fileHeading, "umowa.txt\n", true},
         q(file("umowa.txt")),
         ""},
        {"detached .sig of a .xades document",
         xadesSig,
         {"", "CAdES, CMS", "podpis odłączony", true, false, fileHeading, "dane.xades\n", true},
         "",
         own},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the record would still hold the previous row's file, and the comparison
        // with a one-element list would fail.
        desktop->clear();
        DocumentViewDialog dialog;
        dialog.setFileName(q(row.input));
        dialog.loadSignedFile();
        const Shown got = shown(dialog);
        const Shown &want = row.expected;
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.format, QString::fromUtf8(want.format.toUtf8()));
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.formatRows, want.formatRows);
        EXPECT_EQ(got.saveButton, want.saveButton);
        EXPECT_EQ(got.documentHeading, want.documentHeading);
        EXPECT_EQ(got.documents, want.documents);
        EXPECT_EQ(got.presentEnabled, want.presentEnabled);
        EXPECT_EQ(dialog.widgets().labelFileName->text(), q(row.input));

        // Made anew in each row, so it does not matter which row meets the warning, and `boxes`
        // holds only that row's messages.
        ModalAnswerer answerer;  // accepts the viewer's one-time warning
        dialog.presentDocument();
        if (row.presented.isEmpty()) {
            EXPECT_TRUE(desktop->viewed(0).isEmpty());
            ASSERT_FALSE(answerer.boxes.empty());
            // The last box is compared because the viewer's warning may have come before it.
            EXPECT_EQ(answerer.boxes.back().text, row.message);
            EXPECT_EQ(answerer.boxes.back().title, "Orvalis Signature");
        } else {
            EXPECT_EQ(desktop->viewed(1), QStringList{row.presented});
        }
    }
}

// The document inside an enveloping signature is saved first: onto a new
// name, then onto an existing file, which the save dialog asked to replace.
TEST_F(DocumentWindows, EnvelopingSignatureSavesItsDocumentBeforePresentingIt)
{
    const fs::path input = cmsSigned("umowa.txt.p7m", document(), true);
    // With the original gone, the bytes compared later can only come out of the signature.
    fs::remove(file("umowa.txt"));
    DocumentViewDialog dialog;
    dialog.setFileName(q(input));
    dialog.loadSignedFile();
    EXPECT_EQ(shown(dialog).type, QString::fromUtf8("podpis otaczający"));
    EXPECT_TRUE(shown(dialog).saveButton);
    EXPECT_EQ(shown(dialog).documents, "");
    // The document exists only inside the signature at this point, so there is no file to present
    // yet.
    EXPECT_FALSE(shown(dialog).presentEnabled);
    QString caption, suggested;
    // The handler captures this by reference; each row sets it before `extractDocument()` opens
    // the chooser.
    fs::path target;
    // Accepts the viewer's warning and answers the save dialog with `target`.
    ModalAnswerer answerer([&](QDialog &window) {
        auto *chooser = qobject_cast<QFileDialog *>(&window);
        ASSERT_TRUE(chooser);
        caption = chooser->windowTitle();
        // Read before the choice below, which changes the selection.
        suggested = chooser->selectedFiles().value(0);
        // The second row's target exists, and the chooser would otherwise open its own question
        // about overwriting it.
        chooser->setOption(QFileDialog::DontConfirmOverwrite);
        ChooseInFileDialog(chooser, q(target));
    });
    // Nothing has been saved yet, and the call must not raise a message box.
    dialog.presentDocument();
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();

    const Bytes expected(kDocument.begin(), kDocument.end());
    const struct {
        const char *name;
        fs::path target;
        bool exists;
    } rows[] = {{"a new file", file("zapisany.txt"), false}, {"an existing file", file("istniejacy.txt"), true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        desktop->clear();
        // The old content differs from the document, so equal bytes afterwards prove that the file
        // was replaced.
        if (row.exists)
            writeFile(row.target, Bytes{'s', 't', 'a', 'r', 'y'});
        target = row.target;
        // Otherwise the second row could pass on the caption left by the first.
        caption.clear();
        dialog.extractDocument();
        EXPECT_EQ(caption, "Zapisz plik");
        // The proposal is the signature's path without ".p7m": "umowa.txt.p7m" suggests
        // "umowa.txt" in the same folder.
        EXPECT_EQ(suggested, q(file("umowa.txt")));
        EXPECT_EQ(orvalis::test::readFileBytes(row.target), expected);
        // No file with ".rpm" added to the target's name may stay behind after the save.
        EXPECT_FALSE(fs::exists(row.target.string() + ".rpm"));
        // The label now holds the full path of the saved copy, and that copy is what gets
        // presented, not the path first suggested.
        EXPECT_EQ(shown(dialog).documents, q(row.target));
        EXPECT_TRUE(shown(dialog).presentEnabled);
        dialog.presentDocument();
        EXPECT_EQ(desktop->viewed(1), QStringList{q(row.target)});
    }
}

TEST_F(DocumentWindows, FilesWithoutASignatureOrUnreadable)
{
    const fs::path text = document();
    const fs::path xml = setup->write("bez podpisu.xml", "<?xml version=\"1.0\"?><faktura/>");
    // The header announces a SEQUENCE with a two-byte length of 0xFFFF, that is 65535 bytes, but
    // only two bytes follow.
    const fs::path broken = setup->write("uszkodzony.p7m", std::string("\x30\x82\xff\xff\x06\x09", 6));
    const QString noSignature = QString::fromUtf8("Plik nie zawiera poprawnego podpisu.");
    const struct {
        const char *name;
        fs::path input;
        QString documents;
    } rows[] = {
        {"plain text", text, ""},
        // An XML file without a signature is still its own document.
        {"XML without a signature", xml, q(xml)},
        {"damaged CMS", broken, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        DocumentViewDialog dialog;
        dialog.setFileName(q(row.input));
        dialog.loadSignedFile();
        const Shown got = shown(dialog);
        // Either text is accepted for each row: what matters is that some status is shown, not
        // whether the file failed to parse or merely held no signature.
        EXPECT_TRUE(got.status == noSignature ||
                    got.status == QString::fromUtf8("Błąd podczas analizy pliku z podpisem."))
            << got.status.toStdString();
        EXPECT_FALSE(got.formatRows);
        EXPECT_FALSE(got.saveButton);
        EXPECT_EQ(got.format, "");
        EXPECT_EQ(got.type, "");
        EXPECT_EQ(got.documents, row.documents);
        // Presenting depends on there being a document, not on a signature: of the three rows only
        // the XML file allows it.
        EXPECT_EQ(got.presentEnabled, !row.documents.isEmpty());
        EXPECT_FALSE(dialog.documentIsSignatureFile());
        // The signature type stays at -1 in all three rows, the damaged file included.
        EXPECT_EQ(dialog.analysis()->signatureType, -1);
    }
}

// A second file in the same window starts from a fresh analysis: nothing of
// the first file's rows or record stays.
TEST_F(DocumentWindows, SecondFileStartsFromAFreshRecord)
{
    document();
    const fs::path xml = xmlSigned("umowa.txt");
    const fs::path input = cmsSigned("umowa.txt.p7m", file("umowa.txt"), true);
    DocumentViewDialog dialog;
    dialog.setFileName(q(xml));
    dialog.loadSignedFile();
    // Holding the first record keeps it alive, so the second cannot be allocated at the same
    // address and the comparison of pointers below is meaningful.
    const QSharedPointer<OVTaskParam> first = dialog.analysis();
    dialog.setFileName(q(input));
    dialog.loadSignedFile();
    EXPECT_NE(dialog.analysis(), first);
    EXPECT_EQ(dialog.analysis()->inputPath, q(input));
    // The first file, with its two references, had the plural heading; it must be back to the
    // singular one.
    EXPECT_EQ(shown(dialog).documentHeading, QString::fromUtf8("Plik z dokumentem:"));
    EXPECT_EQ(shown(dialog).documents, "");
    EXPECT_TRUE(shown(dialog).saveButton);
    // An unsigned file comes last, to show that the save button and the format rows of a signed
    // one are hidden again.
    dialog.setFileName(q(file("umowa.txt")));
    dialog.loadSignedFile();
    EXPECT_FALSE(shown(dialog).saveButton);
    EXPECT_FALSE(shown(dialog).formatRows);
}

TEST_F(DocumentWindows, ExtractionFailureShowsTheEngineText)
{
    const fs::path input = cmsSigned("umowa.txt.p7m", document(), true);
    DocumentViewDialog dialog;
    dialog.setFileName(q(input));
    dialog.loadSignedFile();
    // The signature is damaged after the analysis.
    writeFile(input, Bytes{'x'});
    // The chooser is answered normally, so the failure arises from the extraction and not from a
    // cancelled save.
    ModalAnswerer answerer([&](QDialog &window) {
        auto *chooser = qobject_cast<QFileDialog *>(&window);
        ASSERT_TRUE(chooser);
        ChooseInFileDialog(chooser, q(file("wynik.txt")));
    });
    dialog.extractDocument();
    // Exactly one box: the failure is reported once, with no success message beside it.
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, QString::fromUtf8("Błąd!"));
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    // A failed extraction must not leave a path behind that could be presented.
    EXPECT_FALSE(shown(dialog).presentEnabled);
    EXPECT_EQ(shown(dialog).documents, "");
}

TEST_F(DocumentWindows, CloseButtonsEndTheWindowsWithResultZero)
{
    const fs::path input = cmsSigned("umowa.txt.p7m", document(), true);
    DocumentViewDialog view;
    view.setFileName(q(input));
    view.loadSignedFile();
    SignatureInfoDialog info;
    info.showFile(q(input));
    // Both windows go through the same checks, which find the widgets by object name; renaming
    // "labelTitle" or "buttonCloseDialog" breaks them.
    for (QDialog *dialog : {static_cast<QDialog *>(&view), static_cast<QDialog *>(&info)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_EQ(dialog->windowTitle(), dialog->findChild<QLabel *>("labelTitle")->text() + " - Orvalis Signature");
        auto *close = dialog->findChild<QPushButton *>("buttonCloseDialog");
        ASSERT_TRUE(close);
        EXPECT_EQ(close->text(), "Zamknij");
        // Arranged before `exec()`, which blocks in its own event loop until the click closes the
        // window.
        WhenModalShown([close](QWidget *) { close->click(); });
        dialog->setResult(5);
        // Zero is QDialog::Rejected, so closing is not taken for acceptance.
        EXPECT_EQ(dialog->exec(), 0);
    }
}

TEST_F(DocumentWindows, SignatureInformationTreeIsExpandedAndReadOnly)
{
    const fs::path input = cmsSigned("umowa.txt.p7m", document(), true);
    SignatureInfoDialog dialog;
    dialog.showFile(q(input));
    QTreeView *view = dialog.treeView();
    auto *model = qobject_cast<QStandardItemModel *>(view->model());
    ASSERT_TRUE(model);
    EXPECT_TRUE(qobject_cast<SignatureInfoItemModel *>(model));
    // Everything hangs under a single top-level item; the signature is its last child, whatever
    // number of rows stands between.
    ASSERT_EQ(model->rowCount(), 1);
    const QStandardItem *root = model->item(0);
    EXPECT_EQ(root->text(), "Dokument");
    EXPECT_EQ(root->child(0)->text(), "   Plik z podpisem:   " + q(input));
    EXPECT_EQ(root->child(root->rowCount() - 1)->text(), "Podpis");
    EXPECT_TRUE(view->isExpanded(model->indexFromItem(root)));
    // Checked on a nested item too, since expanding the root alone would leave the signature's
    // details folded.
    EXPECT_TRUE(view->isExpanded(model->indexFromItem(root->child(root->rowCount() - 1))));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view->header()->sectionResizeMode(0), QHeaderView::Stretch);
    // A second file replaces the tree.
    dialog.showFile(q(file("umowa.txt")));
    // The model is fetched from the view again instead of going on with the earlier pointer, which
    // may no longer be the view's model.
    auto *second = qobject_cast<QStandardItemModel *>(view->model());
    ASSERT_TRUE(second);
    // "umowa.txt" is the unsigned original, so its second row is the message and not a signature.
    EXPECT_EQ(second->item(0)->child(1)->text(), "\tPlik nie zawiera poprawnego podpisu.");
}

// The signed attributes of a signature that openssl made: name, value and
// a blank paragraph each, the view at the first attribute, no wrapping.
TEST_F(DocumentWindows, SignedAttributesAreListedNameValueAndBlank)
{
    const fs::path input = file("umowa.txt.p7m");
    writeFile(input, pki().sign(pki().rsa, orvalis::test::readFileBytes(document()),
                                verifypki::joined({verifypki::kAttached, verifypki::kCades})));
    OrvGuiCtx &ctx = setup->context();
    MsgInfo *info = nullptr;
    // Option 18 keeps the signatures' details in the message information.
    orvSetOption(ctx.coreCtx, 18, 1);
    const int unprotected = orvUnprotectMessageFile(ctx.coreCtx, input.c_str(), nullptr, &info);
    // Switched off before the assertions, which may leave the test early; the context would
    // otherwise keep the option.
    orvSetOption(ctx.coreCtx, 18, 0);
    ASSERT_LE(unprotected, 10);
    // Declared before the list and the dialog below, so the message information is freed only
    // after both are gone.
    const std::unique_ptr<MsgInfo, int (*)(MsgInfo *)> owned(info, [](MsgInfo *m) { return orvDeleteObject(m); });
    SigInfo *signature = nullptr;
    ASSERT_LE(orvGetMessageSignature(info, 0, &signature), 10);
    QList<QPair<QString, QString>> attributes;
    // The expected pairs come straight from the context, so the window is checked against the same
    // data without fixing the signature's attributes here.
    ASSERT_LE(ctx.describeSignedAttributes(signature, attributes), 10);
    ASSERT_FALSE(attributes.isEmpty());

    // The file list opens the window for a signature's item, here found
    // from the verification root under its signature count item.
    guiCtx().currentAction = ActionVerify;
    QtGuiSelectedFilesTreeWidget list;
    list.initTree();
    // Builds the chain root, count, signature by hand. Passing the parent to the constructor
    // attaches each child, and the last argument is the item type by which the entries are told
    // apart.
    auto *root = new QTreeWidgetItem(QStringList(q(input)), ResultTree::RootItem);
    auto *count = new QTreeWidgetItem(root, QStringList("Liczba"), ResultTree::SignatureCountItem);
    auto *item = new QTreeWidgetItem(count, QStringList("Podpis"), ResultTree::SignatureItem);
    // The signature travels in the item's data, wrapped in an `OrvalisObject`; this is what links
    // the tree entry to the engine's object.
    item->setData(0, ResultTree::roleSignature, QVariant::fromValue(OrvalisObject(signature)));
    list.addTopLevelItem(root);
    // The root is selected, not the signature's item, so the signature has to be found two levels
    // below.
    root->setSelected(true);
    // Filled inside the handler, while the window exists. If no window opened it would stay empty
    // and fail the comparison with the non-empty text further down.
    QString listed;
    {
        ModalAnswerer answerer([&](QDialog &window) {
            auto *shownAttributes = qobject_cast<SignatureAttributesDialog *>(&window);
            ASSERT_TRUE(shownAttributes);
            listed = shownAttributes->attributesText()->toPlainText();
            // Ends the modal window; without it the call below would not return.
            window.accept();
        });
        list.onSigAttrAction();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }

    SignatureAttributesDialog dialog;
    EXPECT_TRUE(dialog.showAttributes(signature));
    QTextEdit *text = dialog.attributesText();
    // Each attribute adds three entries. Two attributes give six entries joined by five line
    // breaks: "name, value, blank, name, value, blank", so the text ends in a line break because
    // the last entry is empty.
    QStringList expected;
    for (const auto &attribute : attributes)
        expected << attribute.first.trimmed() << attribute.second.trimmed() << QString();
    EXPECT_EQ(text->toPlainText(), expected.join('\n'));
    // The cursor is at the start, so a long list opens at its first attribute and not at its end.
    EXPECT_EQ(text->textCursor().position(), 0);
    EXPECT_EQ(text->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(dialog.windowTitle(), "Atrybuty podpisu - Orvalis Signature");
    EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8("Skrót wiadomości (Message digest)\n")));
    // The window opened through the list and the one filled directly must show the same text.
    EXPECT_EQ(listed, text->toPlainText());
    // The window widens for its lines (here up to the screen's width): the
    // digest shows whole, without scrolling sideways.
    dialog.show();
    // Lets the pending show and layout events run; the viewport's width is not meaningful before
    // that.
    QCoreApplication::processEvents();
    const QStringList lines = text->toPlainText().split('\n');
    // The value stands on the line after its name. `indexOf` gives -1 for a missing name, which
    // becomes 0 here and is caught by the assertion before `lines` is indexed.
    const int digest = lines.indexOf(QString::fromUtf8("Skrót wiadomości (Message digest)")) + 1;
    ASSERT_GT(digest, 0);
    // Measures the digest's line in the widget's own font against the visible width.
    EXPECT_LE(text->fontMetrics().horizontalAdvance(lines[digest]), text->viewport()->width()) << dialog.width();
    // Deletes the items, whose data refers to `signature`, while the message information is still
    // held.
    list.clear();
}

// The file list's document view of a signed file is this window, analysed.
TEST_F(DocumentWindows, FileListShowsASignedFileInTheDocumentView)
{
    document();
    // The signature is detached, so the window has to find "umowa.txt" beside it.
    const fs::path sig = cmsSigned("umowa.txt.sig", file("umowa.txt"), false);
    guiCtx().currentAction = ActionVerify;
    QtGuiSelectedFilesTreeWidget list;
    list.initTree();
    // The item type marks the entry as a signed file; the handler below checks that this leads to
    // a `DocumentViewDialog`.
    auto *item = new QTreeWidgetItem(QStringList(q(sig)), SelectedFiles::SignedFileItem);
    list.addTopLevelItem(item);
    item->setSelected(true);
    QString documents;
    // Counts the views, because the handler's assertions alone would also pass if no window opened
    // at all.
    int windows = 0;
    ModalAnswerer answerer([&](QDialog &window) {
        auto *view = qobject_cast<DocumentViewDialog *>(&window);
        ASSERT_TRUE(view);
        ++windows;
        // Read inside the handler because the window is within reach only while it is open; the
        // name being there already shows that the analysis ran before the window appeared.
        documents = view->widgets().labelDocumentName->text();
        view->widgets().buttonCloseDialog->click();
    });
    list.viewDocument();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(documents, "umowa.txt\n");
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

}  // namespace
