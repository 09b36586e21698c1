// The add-signature and timestamp windows on a softhsm2 token: their forms,
// the checks when the user starts, runs read back by openssl and xmlsec1,
// and the order of authentication and preparation when every file is refused.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/qtgui/dialogaddsignature.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/filelistwindow.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/testfiles.h"
#include "src/qtgui/tests/waitwatch.h"
#include "testsupport/run_command.h"
#include "testsupport/silent_listener.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::writeFile;
using signingsetup::SigningSetup;
using testfiles::q;

// The Polish letters take several bytes in UTF-8, so a wrong conversion on the way through signing
// or reading back would change the bytes. It is both the signed content of the CMS files and the
// whole of the plain file the windows refuse.
const std::string kDocument = "Umowa nr 7/2026: zażółć gęślą jaźń\n";
const QString kAdded = QString::fromUtf8("Zakończono operację dodawania podpisu");
const QString kStamped = QString::fromUtf8("Zakończono operację znakowania czasem");

// Engine options: timestamp requests go unsigned.
constexpr int kSignTimestampRequest = 3;

// Types the token's PIN into a PIN window; other windows are cancelled.
void typePin(QDialog &dialog)
{
    // The PIN window is known by the name of its input field. Whatever else opens is rejected
    // instead of left open, because a modal dialog nobody answers would block the click that
    // opened it.
    if (auto *line = dialog.findChild<QLineEdit *>("passwordLineEdit")) {
        line->setText(signingsetup::kTokenPin);
        dialog.accept();
    } else {
        dialog.reject();
    }
}

// Both dialogs get the same wrapper, so a test reaches buttons, file list, toolbar and results in
// one way whichever window it drives.
template <class Dialog>
using Window = FileListWindow<Dialog>;

// Gives each test its own signing setup with a timestamp server and a context not yet
// authenticated. That start lets a test tell whether and when a window asked for the PIN.
class SignedFileWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once with setup still null. TearDown runs all the same, and
        // resetting a null pointer does nothing.
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        signingsetup::Options options;
        options.timestampServer = true;
        // With the login left undone here, the PIN window comes up in the window under test and is
        // counted in the answerer's dialogs.
        options.authenticated = false;
        setup = std::make_unique<SigningSetup>(options);
        setup->trustPki();
        ctx().guiConfig->Timestamp = 4;
        // Needs the setup built above, since ctx() dereferences it. The check takes any result up
        // to 10, not just zero.
        ASSERT_LE(orvSetOption(ctx().coreCtx, kSignTimestampRequest, 0), 10);
    }
    void TearDown() override { setup.reset(); }

    // Valid only between SetUp and TearDown, while setup is not null.
    OrvGuiCtx &ctx() const { return setup->context(); }
    verifypki::VerifyPki &pki() const { return signingsetup::pki(); }
    fs::path file(const std::string &name) const { return setup->folder() / name; }

    // `openssl cms -sign` of the document by the PKI's EC signer, attached.
    fs::path cmsSigned(const std::string &name)
    {
        const fs::path path = file(name);
        // The content travels inside the signature, so opensslVerifies needs no separate data
        // file. The result has one signer, the count against which the tests measure an added
        // signature.
        writeFile(path, pki().sign(pki().ec, Bytes(kDocument.begin(), kDocument.end()), verifypki::kAttached));
        return path;
    }
    // Returns the result unchecked so that the caller can show openssl's error text. The root is
    // the only trust anchor, the CA certificate merely fills the chain, and purpose "any" keeps
    // openssl from demanding an e-mail signing certificate. Verification covers every signer in
    // the file, so an added signature that is broken fails it too. Each call overwrites the file
    // "verified".
    orvalis::test::CommandResult opensslVerifies(const fs::path &signature)
    {
        return runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", signature.string(),
                           "-CAfile", pki().root.certPem.string(), "-certfile", pki().ca.certPem.string(), "-purpose",
                           "any", "-out", file("verified").string()});
    }
    int signerInfos(const fs::path &path)
    {
        // An independent ASN.1 parser counts the signers. The script prints for example "2" and a
        // newline, and stoi stops at the newline.
        return std::stoi(runChecked({"/usr/bin/python3", "-c",
                                     "import sys\nfrom asn1crypto import cms\n"
                                     "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
                                     "print(len(sd['signer_infos']))\n",
                                     path.string()}));
    }

    std::unique_ptr<SigningSetup> setup;
};

// Each window lives in a block of its own, so the first is destroyed before the engine context it
// was opened with is dropped for the second.
TEST_F(SignedFileWindows, FormsOfTheTwoWindows)
{
    {
        Window<DialogAddSignature> window;
        EXPECT_EQ(ctx().currentAction, ActionAddSignature);
        EXPECT_EQ(window.actionTitle(), "Dodawanie podpisu");
        EXPECT_EQ(window.filesTitle(), QString::fromUtf8("Lista plików"));
        // isHidden() looks at the button's own flag, so the answer does not depend on whether the
        // window itself is on screen.
        EXPECT_FALSE(window.buttons()->optionsButton->isHidden());
        EXPECT_EQ(window.dialog.fileFilter(),
                  "Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.xml);;Wszystkie pliki (*.*)");
        QAction *attachment = window.toolbar()->toolAction(6);
        // The pointer is used right below, so a toolbar without this action has to end the test
        // here.
        ASSERT_TRUE(attachment);
        EXPECT_FALSE(attachment->isVisible());
        EXPECT_FALSE(attachment->isEnabled());
        // The output folder is the input's own.
        EXPECT_TRUE(window.dialog.findChild<QGroupBox *>("outputFolderGroupBox")->isHidden());
    }
    {
        // The timestamp window leaves the engine context alone until start.
        ctx().deinit(false);
        Window<DialogTimestamp> window;
        // Building the window must not bring back the context that deinit has just dropped.
        EXPECT_EQ(ctx().coreCtx, nullptr);
        EXPECT_EQ(ctx().currentAction, ActionTimestamp);
        EXPECT_EQ(window.actionTitle(), "Znakowanie czasem");
        EXPECT_TRUE(window.buttons()->optionsButton->isHidden());
        EXPECT_EQ(window.dialog.fileFilter(),
                  "Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice);;Pliki XML (*.xml);;"
                  "Wszystkie pliki (*.*)");
        QAction *attachment = window.toolbar()->toolAction(6);
        ASSERT_TRUE(attachment);
        EXPECT_FALSE(attachment->isVisible());
    }
}

TEST_F(SignedFileWindows, EmptyListEndsTheActionWithoutAuthentication)
{
    // The two windows are different types, hence the generic lambda, and "what" names the failing
    // one. An ASSERT in here leaves only the lambda, so the second window is still checked after
    // the first has failed.
    const auto check = [this](auto &window, const char *what) {
        // The click below returns only after the message box has closed, so the answerer must
        // already be in place.
        ModalAnswerer answerer(typePin);
        window.buttons()->nextButton->click();
        ASSERT_EQ(answerer.boxes.size(), 1u) << what << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].title, "Orvalis Signature") << what;
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Nie wskazano żadnych plików.")) << what;
        // Message boxes are kept in boxes and do not count here, so zero means that no PIN window
        // came up.
        EXPECT_EQ(answerer.dialogs, 0) << what;
        EXPECT_FALSE(ctx().authenticated) << what;
        EXPECT_EQ(window.filesTitle(), QString::fromUtf8("Lista plików")) << what;
    };
    {
        Window<DialogAddSignature> window;
        check(window, "add signature");
    }
    {
        Window<DialogTimestamp> window;
        check(window, "timestamp");
    }
}

TEST_F(SignedFileWindows, AddSignatureOptionsOpenTheSignatureOptions)
{
    // Declared before the answerer, whose callback writes into it by reference.
    QStringList opened;
    ModalAnswerer answerer([&opened](QDialog &dialog) {
        opened << dialog.objectName();
        dialog.reject();
    });
    Window<DialogAddSignature> window;
    window.buttons()->optionsButton->click();
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    // Comparing the whole list also proves that the dialog opened once and that nothing else
    // opened with it.
    EXPECT_EQ(opened, QStringList{"SettingsSignatureDialog"});
}

TEST_F(SignedFileWindows, AddedSignaturesVerifyWithOpensslAndXmlsec)
{
    // One input of each kind goes through a single run: a CMS file and an XML file, both already
    // signed once, so that the window has to add a second signature to each.
    const fs::path cms = cmsSigned("umowa.txt.p7m");
    const fs::path xml = setup->write("faktura.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Kwota>100</Kwota>" +
                                                         testfiles::signatureTemplate({""}, "", testfiles::kEcdsaSha256) +
                                                         "</Faktura>\n");
    // xmlsec1 fills in the template and writes over its own input. The certificate named after the
    // key goes into the signature along with it.
    runChecked({"xmlsec1", "--sign", "--privkey-pem", pki().ec.keyPem.string() + "," + pki().ec.certPem.string(),
                "--output", xml.string(), xml.string()});

    ModalAnswerer answerer(typePin);
    Window<DialogAddSignature> window({q(cms), q(xml)});
    ASSERT_EQ(window.list()->topLevelItemCount(), 2);
    ASSERT_TRUE(window.start(kAdded)) << answerer.texts() << window.results().toStdString();
    // The PIN was asked once, for the run.
    EXPECT_EQ(answerer.dialogs, 1) << answerer.texts();
    // start() also succeeds when files were refused, as the refused-file tests below show, so
    // failures of single files have to be looked for in the results text.
    EXPECT_FALSE(window.results().contains(QString::fromUtf8("Błąd"))) << window.results().toStdString();

    // The file is changed in place: one signer before the run, two after it.
    EXPECT_EQ(signerInfos(cms), 2);
    const auto verified = opensslVerifies(cms);
    EXPECT_TRUE(verified.ok()) << verified.err;
    // The XPath picks the second signature, the one the window added. xmlsec1 knows no ID
    // attributes without a DTD, so it must be told that SignedProperties has one, or the reference
    // to it could not be resolved. References are limited to the document itself.
    const auto second = runCommand({"xmlsec1", "--verify", "--enabled-reference-uris", "empty,same-doc",
                                    "--id-attr:Id", "http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                                    "--trusted-pem", pki().root.certPem.string(), "--untrusted-pem",
                                    pki().ca.certPem.string(), "--node-xpath", "/*/*[local-name()='Signature'][2]",
                                    xml.string()});
    EXPECT_TRUE(second.ok()) << second.err;
    // The results view offers the report.
    EXPECT_TRUE(window.toolbar()->toolAction(12));
    EXPECT_TRUE(window.buttons()->closeButton->isVisible());
}

TEST_F(SignedFileWindows, TimestampedSignatureVerifiesWithOpensslTs)
{
    const fs::path cms = cmsSigned("umowa.txt.p7m");
    ModalAnswerer answerer(typePin);
    Window<DialogTimestamp> window({q(cms)});
    ASSERT_TRUE(window.start(kStamped)) << answerer.texts() << window.results().toStdString();
    EXPECT_EQ(answerer.dialogs, 1) << answerer.texts();
    // The token is stored as an unsigned attribute, which the signature does not cover, so the
    // original signature must still verify.
    EXPECT_TRUE(opensslVerifies(cms).ok());

    // Takes the signature value and the token out of the first signer as two files. It counts on
    // the token being the first unsigned attribute.
    runChecked({"/usr/bin/python3", "-c",
                "import sys\nfrom asn1crypto import cms\n"
                "si = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']['signer_infos'][0]\n"
                "open(sys.argv[2], 'wb').write(si['signature'].native)\n"
                "open(sys.argv[3], 'wb').write(si['unsigned_attrs'][0]['values'][0].dump())\n",
                cms.string(), file("value").string(), file("token").string()});
    // A signature timestamp covers the signature value, not the document, so that value is passed
    // as the data. What was taken out is a bare token and not a whole server response, hence
    // -token_in.
    const auto checked =
        runCommand({"openssl", "ts", "-verify", "-token_in", "-in", file("token").string(), "-data",
                    file("value").string(), "-CAfile", pki().root.certPem.string(), "-untrusted",
                    pki().ca.certPem.string()});
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
}

// The add-signature window prepares first and asks nothing when every file
// is refused.
// An OCSP responder that never answers while the add-signature window checks
// the signer's certificate: the window repaints, keeps its Anuluj and says
// what it waits for, takes its close meanwhile and goes at once, and no box
// or signature follows, also once the check left behind has returned.
TEST_F(SignedFileWindows, ASilentOcspResponderLeavesTheAddSignatureWindowClosable)
{
    // Declared before the window, so it is destroyed after it and the port stays open for as long
    // as the window lives.
    orvalis::test::SilentListener silent;
    setup->askOcspAt("http://127.0.0.1:" + std::to_string(silent.port()) + "/", 1000);
    const fs::path input = cmsSigned("umowa.p7s");
    Window<DialogAddSignature> window({q(input)});
    window.dialog.show();
    // Watched from the PIN on, which comes before the check.
    std::unique_ptr<WaitWatch> watch;
    ModalAnswerer answerer([&](QDialog &dialog) {
        typePin(dialog);
        // Only the first dialog starts the watch; a later one must not replace it and lose what it
        // has seen.
        if (!watch)
            watch = std::make_unique<WaitWatch>(window.dialog, WaitEnd::Closed);
    });
    // The click returns only when the action has ended, so the time taken includes the PIN entry
    // as well as the wait.
    const auto started = std::chrono::steady_clock::now();
    window.buttons()->nextButton->click();
    const auto took = std::chrono::steady_clock::now() - started;
    expectWaitedClosable(watch.get(), window.dialog, WaitEnd::Closed, took, WaitView::CancelKept);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    // Still the one signer from cmsSigned, so the closed window added nothing.
    EXPECT_EQ(signerInfos(input), 1);
}

// Preparation turns the file down before any login, so no PIN window opens and the context stays
// unauthenticated, yet the run still reaches its results.
TEST_F(SignedFileWindows, AddSignatureWithOnlyRefusedFilesAsksNothing)
{
    const fs::path plain = setup->write("zwykly.txt", kDocument);
    ModalAnswerer answerer(typePin);
    Window<DialogAddSignature> window({q(plain)});
    ASSERT_TRUE(window.start(kAdded)) << answerer.texts();
    EXPECT_EQ(answerer.dialogs, 0) << answerer.texts();
    EXPECT_FALSE(ctx().authenticated);
    EXPECT_TRUE(window.results().contains(QString::fromUtf8("Błąd"))) << window.results().toStdString();
    // A refused file must keep its content byte for byte.
    EXPECT_EQ(runChecked({"cat", plain.string()}), kDocument);
}

// The timestamp window authenticates before it prepares, also when the
// preparation then refuses every file.
TEST_F(SignedFileWindows, TimestampWithOnlyRefusedFilesAuthenticatesFirst)
{
    const fs::path plain = setup->write("zwykly.txt", kDocument);
    ModalAnswerer answerer(typePin);
    Window<DialogTimestamp> window({q(plain)});
    ASSERT_TRUE(window.start(kStamped)) << answerer.texts();
    // The same plain file costs no PIN in the add-signature window; here it costs one.
    EXPECT_EQ(answerer.dialogs, 1) << answerer.texts();
    EXPECT_TRUE(ctx().authenticated);
    EXPECT_TRUE(window.results().contains(QString::fromUtf8("Błąd"))) << window.results().toStdString();
    EXPECT_EQ(runChecked({"cat", plain.string()}), kDocument);
}

// A cancelled authentication leaves the window as it was.
TEST_F(SignedFileWindows, CancelledPinLeavesTheList)
{
    const fs::path cms = cmsSigned("umowa.txt.p7m");
    // The hash is taken before the window opens, so any write to the file by the cancelled action
    // would show.
    const std::string before = runChecked({"sha256sum", cms.string()});
    ModalAnswerer answerer([](QDialog &dialog) { dialog.reject(); });
    Window<DialogAddSignature> window({q(cms)});
    // Clicks the button directly instead of calling start(), because a cancelled action reaches no
    // closing title.
    window.buttons()->nextButton->click();
    EXPECT_EQ(answerer.dialogs, 1) << answerer.texts();
    EXPECT_EQ(window.filesTitle(), QString::fromUtf8("Lista plików"));
    EXPECT_TRUE(window.buttons()->nextButton->isVisible());
    EXPECT_EQ(runChecked({"sha256sum", cms.string()}), before);
}

}  // namespace
