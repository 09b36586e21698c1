// The format column of the signing and sealing lists: what the engine finds
// in files signed by `openssl cms`, the extension mapping for the rest, and
// the stop at a file the engine cannot read.

#include "src/api/tests/verifypki.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/run_command.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/tests/filelisttest.h"
#include "src/qtgui/tests/modalanswerer.h"

namespace {

// Runs the file list against a real engine. The key material is made once for the suite, while
// each test gets its own engine, which the global GUI context borrows from SetUp to TearDown.
class SigningFileList : public FileListTest {
protected:
    static void SetUpTestSuite()
    {
        pki = new verifypki::VerifyPki(verifypki::PkiOptions{});
    }
    static void TearDownTestSuite()
    {
        delete pki;
        pki = nullptr;
    }

    void SetUp() override
    {
        // The base part runs first because the mappings below go into a guiConfig that this method
        // uses but does not create.
        FileListTest::SetUp();
        engine = pki->context({.networkOff = true});
        ASSERT_TRUE(engine);
        savedCore = guiCtx().coreCtx;
        // Only a raw pointer is lent out; the engine member keeps ownership and has to outlive its
        // use through the context.
        guiCtx().coreCtx = engine.get();
        // With these entries data.bin and data.xml fall to the catch-all, format 0, shown as
        // XAdES; notes.txt gets 1, shown as CAdES CMS; doc.pdf gets 3, shown as PAdES. Both sets
        // receive the same entries, so signing and sealing can expect the same names.
        for (auto [pattern, format] : {std::pair{"*.*", 0}, {"*.TXT", 1}, {"*.PDF", 3}}) {
            SignatureFileExtProfile mapping;
            mapping.pattern = pattern;
            mapping.sgnFormat = format;
            mapping.signatureType = 2;
            guiCtx().guiConfig->signatureMappings.insert(mapping);
            guiCtx().guiConfig->jPeltMappings.insert(mapping);
        }
    }

    void TearDown() override
    {
        // The old pointer goes back before the fixture, and the engine with it, is destroyed, so
        // the context is not left pointing at a dead engine.
        guiCtx().coreCtx = savedCore;
        FileListTest::TearDown();
    }

    // Signs the three bytes "doc" and stores the output under a name the caller picks, so the
    // extension need not match the signature inside. The options decide its form.
    QString signedFile(const std::string &name, const std::vector<std::string> &options)
    {
        const verifypki::Bytes der = pki->sign(pki->rsa, verifypki::Bytes{'d', 'o', 'c'}, options);
        orvalis::test::writeFile(dir.file(name), der);
        return testfiles::q(dir.file(name));
    }

    // Adds one path and reads the format from column 1 of the last top-level row. Column 0 must
    // equal the path; otherwise an older row could pass for the new one. A refused file yields a
    // marker text, which fails the comparison legibly.
    QString formatShown(QtGuiSelectedFilesTreeWidget &tree, const QString &path)
    {
        tree.addFiles({path}, true);
        if (tree.topLevelItemCount() == 0)
            return QStringLiteral("<not added>");
        QTreeWidgetItem *item = tree.topLevelItem(tree.topLevelItemCount() - 1);
        return item->text(0) == path ? item->text(1) : QStringLiteral("<not added>");
    }

    static inline verifypki::VerifyPki *pki = nullptr;
    verifypki::ContextPtr engine;
    ORVctx *savedCore = nullptr;
};

TEST_F(SigningFileList, FormatFollowsTheSignatureFoundOrTheMapping)
{
    // The .bin name matches only the catch-all, which would give XAdES. Seeing CAdES CMS therefore
    // proves that the content decided.
    const QString cms = signedFile("signed.bin", verifypki::kAttached);
    // S/MIME in its mail form, with CR LF line ends.
    const QString smime = signedFile("signed.eml", {"-nodetach", "-outform", "SMIME", "-crlfeol"});
    const QString text = file("notes.txt");
    const QString other = file("data.bin");
    const QString xml = file("data.xml", "<a>unsigned</a>");
    const QString pdf = testfiles::q(dir.file("doc.pdf"));
    orvalis::test::runChecked({"qpdf", "--empty", pdf.toStdString()});
    const struct {
        int action;
        bool graphic;
        QString path;
        const char *shown;
    } cases[] = {
        {ActionSign, false, cms, "CAdES CMS"},     {ActionSign, false, smime, "CAdES S/MIME"},
        {ActionSign, false, text, "CAdES CMS"},    {ActionSign, false, other, "XAdES"},
        {ActionSign, false, xml, "XAdES"},         {ActionSign, false, pdf, "PAdES"},
        {ActionSign, true, pdf, "PAdES Graficzny"}, {ActionSeal, false, cms, "CAdES CMS"},
        {ActionSeal, false, pdf, "PAdES"},
    };
    ModalAnswerer answerer;
    for (const auto &c : cases) {
        // Set before makeList, so the list is built and filled under this flag. The last case has
        // it false, so it does not stay on.
        guiCtx().addGraphSign = c.graphic;
        QtGuiSelectedFilesTreeWidget &tree = makeList(c.action);
        EXPECT_EQ(formatShown(tree, c.path), QString::fromUtf8(c.shown)) << c.path.toStdString();
    }
    // Checked once after the loop: a box raised by any of the cases fails the test, and its text
    // is printed.
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

TEST_F(SigningFileList, UnreadableFileStopsTheAddAfterIt)
{
    const QString a = file("a.txt"), b = file("b.txt");
    // A regular file whose first read fails.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionSign);
    ModalAnswerer answerer;
    tree.addFiles({a, unreadable, b}, false);
    // The file before the failure stays in the list, and b.txt after it is not reached.
    EXPECT_EQ(topTexts(), QStringList({a}));
    // ASSERT rather than EXPECT, since boxes[0] below must not be indexed when no box came up.
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wystąpił błąd odczytu pliku: ") + unreadable);
}

// A FIFO (whose open would wait for a writer), a device and a folder that
// is not expanded are refused at once, each with a message naming it; the
// other paths are still added, and no "nothing added" box follows.
TEST_F(SigningFileList, PathsThatAreNoRegularFilesAreRefusedAtOnce)
{
    orvalis::test::FifoWatchdog fifo(dir.file("potok.pdf"));
    const QString pipe = testfiles::q(fifo.path());
    const QString device = QStringLiteral("/dev/zero");
    const QString unexpanded = folder("katalog");
    const QString a = file("a.txt");
    const QString refused = QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ");
    for (int action : {ActionSign, ActionSeal, ActionVerify}) {
        {
            QtGuiSelectedFilesTreeWidget &tree = makeList(action);
            ModalAnswerer answerer;
            // The good file stands between refused ones, so its row shows that a refusal does not
            // end the add, unlike a read error. The boxes are expected in path order.
            tree.addFiles({pipe, device, a, unexpanded}, false);
            EXPECT_EQ(topTexts(), QStringList({a})) << action;
            ASSERT_EQ(answerer.boxes.size(), 3u) << answerer.texts();
            EXPECT_EQ(answerer.boxes[0].text, refused + pipe);
            EXPECT_EQ(answerer.boxes[1].text, refused + device);
            EXPECT_EQ(answerer.boxes[2].text, refused + unexpanded);
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        }
        QtGuiSelectedFilesTreeWidget &alone = makeList(action);
        // The earlier answerer went out of scope with the block above, so this one holds only the
        // box of the second add: 1, not 4.
        ModalAnswerer answerer;
        alone.addFiles({pipe}, true);
        EXPECT_EQ(topTexts(), QStringList()) << action;
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text, refused + pipe);
    }
    // Checked after the loop, so one watchdog covers all six adds, two for each of the three
    // actions.
    EXPECT_FALSE(fifo.fired());
}

}  // namespace
