// The demonstration of `./build.sh demo` as a new user meets it: its PKI,
// its loopback time-stamping authority and CRL, and signer_demo_setup's
// registry; the first signature with the settings as they come is made
// through the GUI context, carries a signature timestamp, passes
// `openssl cms -verify`, and the program's own verification calls it
// fully verified. A visible PDF signature over the demo's key file names
// its signer in the preview. The file-manager launcher finds the signer in
// the registry's InstDir.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "platform/registry/registrystring.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/graphicalsignaturewindow.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qlabelextended.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/tests/contextrelease.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/testfiles.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "testsupport/peer_process.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::PeerProcess;
using orvalis::test::runChecked;
using orvalis::test::runCommand;

// DEMO_SOURCES is a string macro set by the build. Holding it as std::string lets the script names
// below be appended with a plain +.
const std::string kDemoSources = DEMO_SOURCES;

// Each test gets a fresh folder with its own services, PKI, registry and cache, so nothing on disk
// passes from one test to the next. The GUI context is shared by the whole process, and TearDown
// has to reset it.
class Demo : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        const fs::path folder = dir.path();
        // The services come first because their port becomes part of the base address, and the PKI
        // script and the setup program both take that address. onFreePort passes the port it tries
        // to the lambda and leaves the chosen one in the member.
        services = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"/usr/bin/python3", kDemoSources + "/demoservices.py",
                                                folder.string(), std::to_string(port)};
            },
            port);
        base = "http://127.0.0.1:" + std::to_string(port);
        runChecked({kDemoSources + "/makedemopki.sh", folder.string(), base});
        fs::create_directories(folder / "run");
        // The runtime directory is cut down to its owner's access, as the XDG convention demands
        // of XDG_RUNTIME_DIR.
        fs::permissions(folder / "run", fs::perms::owner_all);
        // The variables must be set before the setup program runs. It inherits them, so it writes
        // to the registry in this folder, the same one the context reads later. They stay set
        // after the test, and the next SetUp overwrites them.
        setenv("ORVALIS_REGISTRY_ROOT", (folder / "registry").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        runChecked({DEMO_SETUP, folder.string(), (folder / "demo.p12").string(), base + "/ts"});
    }
    void TearDown() override
    {
        // The context outlives the fixture. A PIN or authenticated flag left by one test could let
        // the next one sign without asking, which would upset its count of PIN dialogs.
        OrvGuiCtx &ctx = guiCtx();
        wipeSecret(ctx.cachedSignPin);
        ctx.authenticated = false;
        releaseEngines(ctx);
    }

    // Members are destroyed in reverse order, so the services process goes before the folder it
    // was started on. Keep the folder declared first.
    orvalis::test::TempDir dir;
    std::unique_ptr<PeerProcess> services;
    int port = 0;
    std::string base;
};

TEST_F(Demo, FirstSignatureWithTheDefaultsIsTimestampedAndFullyVerified)
{
    OrvGuiCtx &ctx = guiCtx();
    ModalAnswerer answerer;
    // The start-up of the program.
    ASSERT_TRUE(ctx.load()) << answerer.texts();
    ASSERT_TRUE(ctx.readProfile(false)) << answerer.texts();
    ASSERT_TRUE(ctx.initCore()) << answerer.texts();
    EXPECT_EQ(ctx.profileName.toLower(), QStringLiteral("demo"));
    // The key file's PIN as the authentication before the action leaves it.
    ASSERT_LE(orvStorePINUtf8(ctx.coreCtx, ORV_PIN_SIGN, "1234"), 10);
    // This uses the PIN stored just before. Here and in the other checks against 10, any code up
    // to 10 passes, not only 0.
    ASSERT_LE(orvAuthenticateEx(ctx.coreCtx, 0), 10);
    // Cached PIN and flag are set by hand to stand for an authentication already done. No dialog
    // should then be needed, which the check for empty answerer boxes confirms after signing.
    ctx.cachedSignPin = QStringLiteral("1234");
    ctx.authenticated = true;

    // The signing window's record of the document, the settings untouched.
    const GuiConfig &config = *ctx.guiConfig;
    // A precondition for the rest: this value becomes the record's signatureForm, and with a lower
    // one the later search for a timestamp would fail for a reason that has nothing to do with
    // signing.
    ASSERT_GT(config.Timestamp, 4) << "the settings ask for a signature timestamp";
    QSharedPointer<OVTaskParam> record(new OVTaskParam);
    record->inputPath = testfiles::q(dir.file("przyklad.txt"));
    record->signatureForm = config.Timestamp;
    record->useP7mExtension = config.GuiCadesExtenstion;
    ctx.currentAction = ActionSign;
    ASSERT_EQ(ctx.prepareSignTask(record), 0);
    OVResultEvent event;
    event.taskParam = record;
    const int signedCode = ctx.sign(record, &event);
    // The result item was put into no tree, so the test must free it. Doing so before the
    // assertion frees it even when signing failed; deleting null is harmless.
    delete event.resultItem;
    ASSERT_LE(signedCode, 10) << ctx.errorText(signedCode).toStdString() << " " << ctx.resultDetail.toStdString();
    // The output path is read and the file looked for only after this step has succeeded.
    ASSERT_LE(ctx.finishOutputFile(record), 10);
    const fs::path output = record->outputPath.toStdString();
    ASSERT_TRUE(fs::exists(output)) << output;
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();

    // An independent judgement of the signature, and its timestamp.
    const std::string ca = dir.file("ca.pem").string();
    // Format 0 is checked as an XML signature, everything else as CMS. xmlsec1 runs inside the
    // folder and gets a bare file name, so relative references to the signed document resolve. The
    // Id attributes must be named because without a DTD the XML parser does not know them as
    // identifiers.
    if (record->signatureFormat == 0) {
        const auto verified = runCommand({"env", "-C", dir.path().string(), "xmlsec1", "--verify", "--trusted-pem", ca,
                                          "--id-attr:Id", "SignedProperties", "--id-attr:Id", "Object",
                                          "--id-attr:Id", "SignatureValue", "--enabled-reference-uris",
                                          "empty,same-doc,local,remote", output.filename().string()});
        EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
        const std::string xml = testfiles::readText(output);
        EXPECT_NE(xml.find("SignatureTimeStamp"), std::string::npos) << xml;
        EXPECT_NE(xml.find("EncapsulatedTimeStamp"), std::string::npos) << xml;
    } else {
        // "-purpose any" keeps openssl from demanding an e-mail certificate, and "-binary" from
        // converting line endings, which would change the digest.
        std::vector<std::string> check{"openssl", "cms", "-verify", "-binary", "-CAfile", ca, "-purpose", "any",
                                       "-out", "/dev/null", "-in", output.string(), "-inform", "DER"};
        // With type 2 the signature does not carry the document, so openssl has to be given the
        // content separately.
        if (record->signatureType == 2)
            check.insert(check.end(), {"-content", dir.file("przyklad.txt").string()});
        const auto verified = runCommand(check);
        EXPECT_EQ(verified.exitCode, 0) << verified.err;
        // A successful verification says nothing about the timestamp, which is an unsigned
        // attribute. The printed structure is searched for it instead.
        const std::string printed =
            runChecked({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", output.string()});
        EXPECT_NE(printed.find("id-smime-aa-timeStampToken"), std::string::npos);
    }

    // The program's verification of the new file, a moment later: the CRL
    // fetched then is issued after the second of the timestamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    OVTaskList tasks;
    FailedFileList failed;
    ctx.currentAction = ActionVerify;
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {testfiles::q(output)}, tasks, failed));
    ASSERT_EQ(tasks.size(), 1);
    // The same context has just signed, so text left from that is cleared before verification adds
    // its own.
    ctx.reportText.clear();
    ctx.resultDetail.clear();
    const verifiedtree::Verified v = verifiedtree::verify(ctx, tasks.first());
    const QString tree = verifiedtree::dump(v.root.get());
    ASSERT_LE(v.code, 10) << tree;
    // A code up to 10 is not enough: the status must be exactly 4, the value also demanded of the
    // timestamp below.
    EXPECT_EQ(tasks.first()->lowestStatus, 4) << tree;
    EXPECT_FALSE(tree.contains(QStringLiteral("Brak listy CRL"))) << tree;
    // This warning is what the pause prevents. Certificate and CRL times count whole seconds: a
    // signature stamped at 10:00:05.2 is verified no earlier than 10:00:06.3, so a CRL issued then
    // carries second 06, later than 05.
    EXPECT_FALSE(tree.contains(QStringLiteral("wcześniejsza niż data utworzenia podpisu"))) << tree;
    EXPECT_TRUE(tree.contains(QStringLiteral("Podpis poprawnie zweryfikowany"))) << tree;
    bool timestampVerified = false;
    // A std::function, because the lambda has to call itself by name. It goes through the whole
    // tree depth first, and one timestamp item with status 4 is enough; the flag is never cleared
    // again.
    std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *item) {
        if (item->type() == ResultTree::TimeStampItem &&
            item->data(0, ResultTree::roleTimeStampStatus).value<TimeStampStatus>().status == 4)
            timestampVerified = true;
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    walk(v.root.get());
    EXPECT_TRUE(timestampVerified) << tree;
}

// The signing window over the demo's key file, a PDF mapped to the visible
// form: the key file's certificate is known only once its PIN is given, so
// the PIN comes before the placement, once, and the options window's
// preview carries the certificate's common name.
TEST_F(Demo, VisibleSignaturePreviewNamesTheKeyFilesSigner)
{
    OrvGuiCtx &ctx = guiCtx();
    placementfiles::installRenderer(dir.path() / "renderer");
    const fs::path pdf = placementfiles::qpdfDocument(dir.path(), 1);
    // The answerer's callback writes to these locals by reference, so they are declared before it
    // and outlive it.
    int pinDialogs = 0;
    bool placedBeforePin = false;
    QString shownName;
    bool previewHasName = false;
    QList<QObject *> placementWindows;
    ModalAnswerer answerer([&](QDialog &dialog) {
        if (auto *window = qobject_cast<GraphicalSignature *>(&dialog)) {
            // The callback may see the same window more than once. Without this check the drag
            // would be queued again and the count of placements would be wrong.
            if (placementWindows.contains(window))
                return;
            placementWindows.append(window);
            placedBeforePin = pinDialogs == 0;
            // The drag waits until the callback has returned and the window's event loop runs.
            // With the window as context object, the timer is dropped if the window is gone by
            // then.
            QTimer::singleShot(0, window, [window] {
                QLabelExtended *label = window->pageImageLabel();
                const QPoint centre = label->rect().center();
                // Press, move and release draw a rectangle of 120 by 50 pixels: on a 400 by 600
                // label from (199, 299) to (319, 349). As in real Qt events, a move names no
                // button but reports the left one held, and the release reports none held.
                for (const auto &[type, at, button, buttons] :
                     {std::tuple{QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                      std::tuple{QEvent::MouseMove, centre + QPoint(120, 50), Qt::NoButton,
                                 Qt::MouseButtons(Qt::LeftButton)},
                      std::tuple{QEvent::MouseButtonRelease, centre + QPoint(120, 50), Qt::LeftButton,
                                 Qt::MouseButtons(Qt::NoButton)}}) {
                    QMouseEvent event(type, at, label->mapToGlobal(at), button, buttons, Qt::NoModifier);
                    // sendEvent delivers at once, so the rectangle is complete before OK is
                    // clicked.
                    QCoreApplication::sendEvent(label, &event);
                }
                window->findChild<QPushButton *>("OkButton")->click();
            });
        } else if (auto *options = qobject_cast<GraphicalSignatureOptions *>(&dialog)) {
            shownName = options->shownSignerName();
            // The same preview without a name differs from the one shown.
            GraphicalSignatureOptions unnamed(QString(), false, nullptr);
            // Comparing the pixels shows that the name was really drawn, not merely known to the
            // window. A missing pixmap on either side counts as failure.
            previewHasName = options->preview()->pixmap() && unnamed.preview()->pixmap() &&
                             options->preview()->pixmap()->toImage() != unnamed.preview()->pixmap()->toImage();
            options->ok();
        } else if (auto *replace = dialog.findChild<QAbstractButton *>("buttonReplace")) {
            // Replacing is accepted because the signature is later looked for under the document's
            // original path.
            replace->click();
        } else if (auto *line = dialog.findChild<QLineEdit *>("passwordLineEdit")) {
            ++pinDialogs;
            line->setText(QStringLiteral("1234"));
            dialog.accept();
        } else if (dialog.objectName() != "PleaseWaitDialog") {
            // Any other dialog is turned down so that its modal loop cannot block the test; the
            // wait dialog is left alone.
            dialog.reject();
        }
    });
    ASSERT_TRUE(ctx.load()) << answerer.texts();
    ASSERT_TRUE(ctx.readProfile(false)) << answerer.texts();
    ctx.guiConfig->putSignatureMapping({true, QStringLiteral("*.PDF"), 5, 3});

    // Unlike the first test, this one neither initialises the core nor supplies a PIN beforehand.
    // Both are left to the window, so the PIN dialog really appears.
    DialogSign window(nullptr, -1, false);
    window.addFiles({testfiles::q(pdf)});
    window.findChild<QtGuiSignDialogButtonBox *>()->nextButton->click();
    const QString done = QString::fromUtf8("Zakończono operację podpisywania");
    QElapsedTimer clock;
    clock.start();
    // The changed title is the only sign of completion. Events are handled in slices of up to 20
    // ms; after 120 seconds the loop gives up and the assertion below reports it.
    while (window.findChild<QGroupBox *>("selectedFilesGroupBox")->title() != done && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(window.findChild<QGroupBox *>("selectedFilesGroupBox")->title(), done) << answerer.texts();
    EXPECT_EQ(placementWindows.size(), 1);
    EXPECT_EQ(pinDialogs, 1);
    // The flag is also false when no placement window opened, so it means something only together
    // with the count of one above.
    EXPECT_FALSE(placedBeforePin);
    EXPECT_EQ(shownName, QStringLiteral("Jan Demo"));
    EXPECT_TRUE(previewHasName);
    // An independent tool reads the name from the file itself, which shows that the signature was
    // written and not just previewed.
    const auto report = runCommand({"pdfsig", pdf.string()});
    EXPECT_NE(report.out.find("Jan Demo"), std::string::npos) << report.out;
}

TEST_F(Demo, LauncherFindsTheSignerInInstDir)
{
    std::string folder;
    ASSERT_TRUE(orvalis::platform::readRegistryString(orvalis::platform::RegistryHive::LocalMachine,
                                                      "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9", "InstDir", 260,
                                                      folder));
    const fs::path signer = fs::path(folder) / "orvalis_signer";
    ASSERT_TRUE(fs::exists(signer)) << signer;
    // The comparison is by file identity, so a link or another spelling of the path also passes.
    // It can throw for a missing file, hence the existence check first.
    EXPECT_TRUE(fs::equivalent(signer, fs::path(DEMO_SETUP).parent_path() / "orvalis_signer"));
    const auto help = runCommand({signer.string(), "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    // The file-manager launcher's "Podpisz" on the demo's document starts it
    // (without a display, so that the started signer ends at once).
    const auto launched = runCommand({"env", "-u", "QT_QPA_PLATFORM", "DISPLAY=", "WAYLAND_DISPLAY=", TESSIX_HOST,
                                      "--run", "0", dir.file("przyklad.txt").string()});
    EXPECT_EQ(launched.exitCode, 0) << launched.err;
    EXPECT_EQ(launched.err.find("Błąd przy uruchamianiu programu"), std::string::npos) << launched.err;
    EXPECT_NE(launched.out.find("&Podpisz"), std::string::npos) << launched.out;
}

}  // namespace
