// The application object, built once for the program as main() builds it.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLocale>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/instancehandover.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/singleinstancemutex.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/tempdir.h"

namespace {

// Checks the one application object that main() builds before any test runs: its command line,
// language switch, window closing, engine release and a start next to a running instance. Qt
// allows a single application object per process, so the tests share it together with guiCtx(),
// and a test that changes them leaves the change to the next one. For the second starts,
// OneRequestServer plays the running program on its local socket, while secondStartBox() calls
// run() and gives back the text shown to the user.
OrvalisSignatureGui &application()
{
    // The cast is unchecked; it holds because main() creates the application as this very type
    // before RUN_ALL_TESTS().
    return *static_cast<OrvalisSignatureGui *>(QCoreApplication::instance());
}

// The instance this program's starts find running (made in main, before the
// program's own mark), and the lock folder of both.
std::unique_ptr<SingleInstanceMutex> runningInstance;
orvalis::test::TempDir &lockFolder()
{
    static orvalis::test::TempDir folder;
    return folder;
}

// One hand-over request served on a thread of its own with `answer`; an
// empty answer keeps the connection silent until the other side gives up.
class OneRequestServer {
public:
    explicit OneRequestServer(const QByteArray &answer)
    {
        // bind() fails on a path that exists, and the destructor leaves the socket file behind, so
        // the previous server's file goes first.
        const QByteArray path = InstanceHandover::socketPath(QString::fromLatin1(kSignerInstanceName)).toLocal8Bit();
        ::unlink(path.constData());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
        // Done before the thread starts: once the constructor returns, a client can connect and
        // wait in the queue even if accept() has not been reached.
        ready_ = ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 1) == 0;
        // The answer is captured by value because the caller's temporary is gone when the
        // constructor returns.
        thread_ = std::thread([this, answer] {
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            char buffer[4096];
            ssize_t got = 0;
            // A blank line ends the request. The test looks at all bytes gathered so far, so a
            // terminator split over two reads is still found; end of stream or an error ends the
            // loop too.
            while (!request.endsWith("\n\n") && (got = ::read(peer, buffer, sizeof buffer)) > 0)
                request.append(buffer, static_cast<int>(got));
            if (!answer.isEmpty())
                (void)!::write(peer, answer.constData(), static_cast<size_t>(answer.size()));
            // With an empty answer the connection stays open and unanswered until the peer closes
            // it and read() returns 0.
            while (answer.isEmpty() && ::read(peer, buffer, sizeof buffer) > 0) {
            }
            ::close(peer);
        });
    }
    // The shutdown wakes a thread still blocked in accept() when nobody connected. The descriptor
    // is closed only after the join, so the thread never uses a closed or reused number.
    ~OneRequestServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    bool ready() const { return ready_; }
    // Filled by the server thread before it answers; stays empty when nobody connects.
    QByteArray request;

private:
    int listener_ = -1;
    bool ready_ = false;
    std::thread thread_;
};

// The text of the box a start shows next to a running instance; empty when
// it shows none.
QString secondStartBox()
{
    OrvalisSignatureGui &app = application();
    guiCtx().currentAction = ActionVerify;
    if (!app.run())
        return {};
    // "no box" matches none of the expected texts, so a run() that returns true without a box
    // fails the comparison instead of passing as a silent start.
    const QString text = app.messageBox ? app.messageBox->text() : QStringLiteral("no box");
    delete app.messageBox;
    // The application outlives this call; a pointer left here would make the next start look at a
    // deleted box.
    app.messageBox = nullptr;
    return text;
}

TEST(SignatureApp, TheCommandLineGivesActionAndFiles)
{
    // From main()'s four arguments, "-d" selects the action and the two after it become the files.
    EXPECT_EQ(guiCtx().currentAction, ActionVerify);
    // Native separators are "/" here: a backslash is part of a file name.
    EXPECT_EQ(application().files, (QStringList{"dir\\a.xades", "b c/d.pdf"}));
}

TEST(SignatureApp, LanguageSwitchIsStoredAtOnce)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    application().setLanguage(QStringLiteral("uk"));
    EXPECT_EQ(QLocale().language(), QLocale::Ukrainian);
    // Nothing saves between the switch and this read, so the value must have been stored by
    // setLanguage() itself.
    EXPECT_EQ(GuiConfig::readLanguage(), QStringLiteral("uk"));
    EXPECT_EQ(guiCtx().language(), QStringLiteral("uk"));
}

TEST(SignatureApp, AnActionWindowClosedFromTheMainWindowShowsItAgain)
{
    OrvalisSignatureGui &app = application();
    QDialog mainWindow;
    QPointer<QDialog> action = new QDialog;
    app.mainDialog = &mainWindow;
    app.actionDialog = action;
    // Set to true so that the reset by actionDialogClosed() can be seen.
    guiCtx().xmlDocumentsMode = true;
    app.actionDialogClosed(QDialog::Accepted);
    EXPECT_EQ(app.actionDialog, nullptr);
    EXPECT_FALSE(guiCtx().xmlDocumentsMode);
    EXPECT_TRUE(mainWindow.isVisible());
    // No event loop runs in this test, so a deletion posted with deleteLater() has to be delivered
    // by hand before the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(action.isNull());
    // mainWindow lives on the stack, and the shared application must not keep its address after
    // the test.
    app.mainDialog = nullptr;
}

TEST(SignatureApp, ClosingSavesThePinSettingAndReleasesTheEngine)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    OrvGuiCtx &context = guiCtx();
    ModalAnswerer answerer;
    ASSERT_TRUE(context.load()) << answerer.texts();
    ASSERT_TRUE(context.initCore()) << answerer.texts();
    // Changed only in memory here; finding 1 in the registry below shows that closing wrote it
    // out.
    context.guiConfig->pinQueryType = 1;
    context.cancelAll = true;
    application().onAppClosing();
    EXPECT_EQ(context.coreCtx, nullptr);
    EXPECT_EQ(context.profile, nullptr);
    EXPECT_FALSE(context.cancelAll);
    EXPECT_EQ(registry.userSettingNumber("GuiPinQueryType"), 1);
}

// What a start next to a running instance says is what became of its files.
TEST(SignatureApp, ASecondStartSaysWhatBecameOfItsFiles)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    setenv("XDG_RUNTIME_DIR", lockFolder().path().c_str(), 1);
    // The expected texts are Polish, while the language test leaves the shared application in
    // Ukrainian.
    application().setLanguage(QStringLiteral("pl"));
    const QString running = QStringLiteral("W celu uruchomienia programu należy zamknąć drugą instancję Orvalis Signature");
    const QString notHanded = QStringLiteral("Wskazanych plików nie przekazano do działającego programu.");
    EXPECT_EQ(secondStartBox(), running + "\n\n" + notHanded) << "nobody listens";
    {
        OneRequestServer server("taken\n");
        ASSERT_TRUE(server.ready());
        EXPECT_EQ(secondStartBox(), QString());
    }
    {
        OneRequestServer server("refused\n");
        ASSERT_TRUE(server.ready());
        EXPECT_EQ(secondStartBox(), running + "\n\n" + notHanded);
        // The command line gave the relative "b c/d.pdf"; the slash before it and the newline
        // after it show that the file is sent with a longer path, on a line of its own.
        EXPECT_TRUE(server.request.contains("/b c/d.pdf\n")) << server.request.toStdString();
    }
    {
        OneRequestServer silent("");
        ASSERT_TRUE(silent.ready());
        EXPECT_EQ(secondStartBox(), running + "\n\nDziałający program nie odpowiedział; nie wiadomo, czy przyjął "
                                              "wskazane pliki.");
    }
    // Finishing: it is not asked, and the start says why nothing opens.
    runningInstance->markFinishing();
    {
        // This server would accept the files if asked, so both the box and the empty request show
        // that a finishing instance is left alone.
        OneRequestServer server("taken\n");
        EXPECT_EQ(secondStartBox(), QStringLiteral("Poprzednio uruchomiony program kończy pracę. Spróbuj uruchomić go "
                                                   "ponownie za chwilę.\n\n") +
                                        notHanded);
        EXPECT_TRUE(server.request.isEmpty());
    }
    runningInstance = std::make_unique<SingleInstanceMutex>(kSignerInstanceName);
    guiCtx().deinit(false);
}

}  // namespace

// The order matters: the platform and the lock folder are set in the environment before anything
// reads them, and the running instance takes its mark before signerInstanceMutex() is called.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Another instance runs, its mark in a lock folder of this run's own.
    setenv("XDG_RUNTIME_DIR", lockFolder().path().c_str(), 1);
    runningInstance = std::make_unique<SingleInstanceMutex>(kSignerInstanceName);
    signerInstanceMutex();
    // Static, writable arrays, because QApplication keeps using argc and argv for its whole life
    // and takes them as non-const.
    static char program[] = "orvalis_signer", verify[] = "-d", first[] = "dir\\a.xades", second[] = "b c/d.pdf";
    static char *arguments[] = {program, verify, first, second, nullptr};
    static int count = 4;
    OrvalisSignatureGui app(count, arguments);
    return RUN_ALL_TESTS();
}
