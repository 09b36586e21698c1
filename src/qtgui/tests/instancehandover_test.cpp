// A second start's files handed to the running instance: the socket's
// requests and answers, and what the running program does with the files.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <cstdlib>
#include <future>
#include <sys/stat.h>

#include "src/qtgui/dialogsign.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/instancehandover.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/tempdir.h"

namespace {

const QString kName = QStringLiteral("HANDOVER_TEST");
using Outcome = InstanceHandover::Outcome;

// The answer of `run` (a client on a thread of its own), with this thread
// serving the listening side meanwhile.
template <class F>
auto served(F run)
{
    auto answer = std::async(std::launch::async, run);
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return answer.get();
}

// Writes `request` as a client would and returns the answer line.
QByteArray rawAnswer(const QByteArray &request)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceHandover::socketPath(kName));
    if (!socket.waitForConnected(2000))
        return "no connection";
    socket.write(request);
    socket.waitForBytesWritten(2000);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(7000))
        answer += socket.readAll();
    return answer;
}

class Handover : public testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    orvalis::test::TempDir runtime;
};

TEST_F(Handover, TheRunningSideGetsTheActionAndAbsolutePaths)
{
    std::vector<std::pair<int, QStringList>> received;
    bool take = true;
    InstanceHandover server([&](int action, const QStringList &files) {
        received.emplace_back(action, files);
        return take;
    });
    ASSERT_TRUE(server.listen(kName));
    struct stat info {};
    ASSERT_EQ(::stat(InstanceHandover::socketPath(kName).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is its owner's only";

    const QStringList files{QStringLiteral("/tmp/umowa ą.pdf"), QStringLiteral("względny.xml")};
    EXPECT_EQ(served([&] { return InstanceHandover::handOver(kName, ActionSeal, files); }), Outcome::Taken);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, ActionSeal);
    EXPECT_EQ(received[0].second,
              (QStringList{files[0], QDir::current().absoluteFilePath(QStringLiteral("względny.xml"))}));

    take = false;
    EXPECT_EQ(served([&] { return InstanceHandover::handOver(kName, ActionSign, {QStringLiteral("/a")}); }),
              Outcome::Refused);
    EXPECT_EQ(received.size(), 2u);
    // No files, or a name the protocol cannot carry: nothing is sent.
    EXPECT_EQ(InstanceHandover::handOver(kName, ActionSign, {}), Outcome::Refused);
    EXPECT_EQ(InstanceHandover::handOver(kName, ActionSign, {QStringLiteral("/a\nb")}), Outcome::Refused);
    EXPECT_EQ(received.size(), 2u);
}

// Requests that are not whole and well-formed never reach the program.
TEST_F(Handover, MalformedRequestsAreRefused)
{
    int calls = 0;
    InstanceHandover server([&](int, const QStringList &) { return ++calls, true; });
    ASSERT_TRUE(server.listen(kName));
    const struct {
        QByteArray request;
        QByteArray answer;
    } cases[] = {
        {"orvalis-handover 1\n0\n/a\n\n", "taken\n"},
        {"orvalis-handover 2\n0\n/a\n\n", "refused\n"},
        {"orvalis-handover 1\nx\n/a\n\n", "refused\n"},
        {"orvalis-handover 1\n-1\n/a\n\n", "refused\n"},
        {"orvalis-handover 1\n0\n\n", "refused\n"},
        {"orvalis-handover 1\n0\nrelative\n\n", "refused\n"},
        {"orvalis-handover 1\n0\n/a\xff\n\n", "refused\n"},
        {QByteArray("orvalis-handover 1\n0\n/a\0b\n\n", 27), "refused\n"},
        {"orvalis-handover 1\n0\n/" + QByteArray(300 * 1024, 'a') + "\n\n", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(served([&] { return rawAnswer(c.request); }), c.answer) << c.request.left(40).toStdString();
    EXPECT_EQ(calls, 1);
}

TEST_F(Handover, NobodyListeningMeansNotHandedOver)
{
    EXPECT_EQ(InstanceHandover::handOver(kName, ActionSign, {QStringLiteral("/a")}, 500), Outcome::Refused);
    // A socket left by an ended instance is replaced.
    {
        InstanceHandover ended([](int, const QStringList &) { return true; });
        ASSERT_TRUE(ended.listen(kName));
    }
    QFile::link(QStringLiteral("/dev/null"), InstanceHandover::socketPath(kName));
    InstanceHandover next([](int, const QStringList &) { return true; });
    EXPECT_TRUE(next.listen(kName));
    EXPECT_EQ(served([&] { return InstanceHandover::handOver(kName, ActionSign, {QStringLiteral("/a")}); }),
              Outcome::Taken);
}

// A listener that takes the request and never answers (a program that hangs):
// whether the files were taken is not known.
TEST_F(Handover, NoAnswerIsNotARefusal)
{
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(InstanceHandover::socketPath(kName)));
    EXPECT_EQ(served([&] { return InstanceHandover::handOver(kName, ActionSign, {QStringLiteral("/a")}, 500); }),
              Outcome::Unanswered);
}

OrvalisSignatureGui &application()
{
    return *static_cast<OrvalisSignatureGui *>(QCoreApplication::instance());
}

QStringList listed(QDialog *dialog)
{
    QStringList names;
    auto *list = dialog ? dialog->findChild<QtGuiSelectedFilesTreeWidget *>() : nullptr;
    for (int row = 0; list && row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}

// From the main window the files open in their window; an idle window of the
// same action takes more; a window of another action is left alone.
TEST_F(Handover, TheProgramOpensOrExtendsTheWindowOfTheAction)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    ModalAnswerer answerer;
    ASSERT_TRUE(guiCtx().load()) << answerer.texts();
    const QString first = QString::fromStdString(registry.root.file("umowa.txt").string());
    const QString second = QString::fromStdString(registry.root.file("aneks.txt").string());
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("tekst\n");
    }
    OrvalisSignatureGui &app = application();
    QDialog mainWindow;
    mainWindow.show();
    app.mainDialog = &mainWindow;

    EXPECT_TRUE(app.takeHandedFiles(ActionSign, {first}));
    auto *sign = qobject_cast<DialogSign *>(app.actionDialog);
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->isVisible());
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(listed(sign).size(), 0) << "the files come once the answer has gone out";
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(sign).size(), 1);
    EXPECT_TRUE(listed(sign).join("|").contains(QStringLiteral("umowa.txt"))) << listed(sign).join("|").toStdString();

    EXPECT_TRUE(app.takeHandedFiles(ActionSign, {second}));
    EXPECT_EQ(app.actionDialog, sign);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(sign).size(), 2);
    for (int other : {ActionSeal, ActionVerify, ActionTimestamp, ActionSignatureInfo})
        EXPECT_FALSE(app.takeHandedFiles(other, {second})) << other;
    EXPECT_EQ(listed(sign).size(), 2);

    sign->reject();
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(app.actionDialog, nullptr);
    // Without a main window (a start with files) only its window takes more.
    app.mainDialog = nullptr;
    EXPECT_FALSE(app.takeHandedFiles(ActionSign, {first}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    guiCtx().deinit(false);
}

// A second start with a folder: the window it opens says the folder is empty,
// and the user leaves that box open past the socket's time-out. The second
// start has had its answer before the box, and the program goes on.
TEST_F(Handover, TheAnswerGoesOutBeforeTheWindowShowsABox)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    ModalAnswerer answerer;
    ASSERT_TRUE(guiCtx().load()) << answerer.texts();
    const QString folder = QString::fromStdString(registry.root.file("pusty").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    OrvalisSignatureGui &app = application();
    QDialog mainWindow;
    mainWindow.show();
    app.mainDialog = &mainWindow;
    InstanceHandover server(
        [&app](int action, const QStringList &files) { return app.takeHandedFiles(action, files); });
    ASSERT_TRUE(server.listen(kName));

    answerer.holdMs = 6000;
    EXPECT_EQ(served([&] { return InstanceHandover::handOver(kName, ActionSign, {folder}); }), Outcome::Taken);
    QElapsedTimer clock;
    clock.start();
    while (answerer.boxes.empty() && clock.elapsed() < 15000)
        QTest::qWait(50);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Wskazany katalog nie zawiera żadnych plików."));
    QTest::qWait(200);
    EXPECT_NE(qobject_cast<DialogSign *>(app.actionDialog), nullptr);

    app.closeActionWindows();
    app.mainDialog = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    guiCtx().deinit(false);
}

}  // namespace
