// The shared widgets on the offscreen platform: message box, wait dialog,
// toolbar, line-edit filter, menu button and the images they name; work
// left to a thread of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/menucustombutton.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/urlcatcher.h"
#include "src/qtgui/textqlineeditfilter.h"
#include "testsupport/qt/qttestapp.h"

namespace {

class GuiWidgets : public testing::Test {
protected:
    // Qt cannot build a widget before the application object exists.
    void SetUp() override { EnsureTestApplication(); }
};

constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

// The box has no parent, so the caller owns it. Cancel is made the default so that the setting
// shows: it is not the first of the two buttons.
OrvalisMessageBox *box(const QString &title)
{
    return new OrvalisMessageBox(QMessageBox::Question, title, "Tekst", QMessageBox::Ok | QMessageBox::Cancel,
                                 nullptr, kBoxFlags, QMessageBox::Cancel);
}

// Measures a title in the title bar's font, for the comparison with the width of the box.
int titleWidth(const QString &title) { return QFontMetrics(QApplication::font("QTitleBar")).horizontalAdvance(title); }

// Background work runs on a thread of its own and tells its end on the GUI
// thread, then goes; one whose owner goes first is stopped, counted as
// abandoned until it returns, and never tells its end; what a work throws
// ends it like a return.
TEST_F(GuiWidgets, BackgroundWorkEndsOnTheGuiThreadUnlessItsOwnerWent)
{
    QThread *const gui = QThread::currentThread();
    {
        QObject owner;
        QThread *ranOn = nullptr;
        QThread *endedOn = nullptr;
        // The QPointer turns null when the work object is deleted, so waiting for that covers its
        // end and its going away. The variables captured by reference are declared outside the
        // lambda and outlive the thread's use of them.
        QPointer<BackgroundWork> work =
            new BackgroundWork([&ranOn](const std::atomic<bool> &) { ranOn = QThread::currentThread(); }, &owner);
        QObject::connect(work, &BackgroundWork::ended, [&endedOn] { endedOn = QThread::currentThread(); });
        EXPECT_TRUE(waitFor([&work] { return work.isNull(); }));
        EXPECT_NE(ranOn, nullptr);
        EXPECT_NE(ranOn, gui);
        EXPECT_EQ(endedOn, gui);
    }
    {
        auto owner = std::make_unique<QObject>();
        // Shared between two threads, hence atomic. The plain bool below is enough for the end
        // signal, which arrives on the GUI thread.
        std::atomic<bool> started{false}, toldToStop{false}, letGo{false};
        bool ended = false;
        // Told to stop, it still runs until the test lets it go: meanwhile
        // it counts as abandoned work.
        auto *work = new BackgroundWork(
            [&](const std::atomic<bool> &stop) {
                started = true;
                // Runs on until both flags are set. The stop order is passed on through
                // toldToStop, so the test can tell a work that has noticed it from one that has
                // not.
                while (!stop || !letGo) {
                    if (stop)
                        toldToStop = true;
                    QThread::yieldCurrentThread();
                }
            },
            owner.get());
        QObject::connect(work, &BackgroundWork::ended, [&ended] { ended = true; });
        // The owner may go only after the work has begun; stopped earlier, it might not report
        // that it saw the order.
        ASSERT_TRUE(waitFor([&started] { return started.load(); }));
        // Must return while the work still runs. Waiting for its end here would hang, because
        // letGo is set further down.
        owner.reset();
        EXPECT_EQ(abandonedWorkCount(), 1);
        EXPECT_TRUE(waitFor([&toldToStop] { return toldToStop.load(); }));
        letGo = true;
        // The work holds references to this block's variables, so it has to be finished before
        // they go out of scope.
        EXPECT_TRUE(waitForAbandonedWork());
        EXPECT_FALSE(ended);
    }
    {
        QObject owner;
        bool ended = false;
        // An exception that left a thread's function would end the whole program, so it has to be
        // caught on that thread and lead to the same signal as a return.
        auto *work = new BackgroundWork([](const std::atomic<bool> &) { throw std::runtime_error("przerwane"); }, &owner);
        QObject::connect(work, &BackgroundWork::ended, [&ended] { ended = true; });
        EXPECT_TRUE(waitFor([&ended] { return ended; }));
    }
}

TEST_F(GuiWidgets, MessageBoxTitleIconDefaultAndWidth)
{
    std::unique_ptr<OrvalisMessageBox> untitled(box(""));
    EXPECT_EQ(untitled->windowTitle(), "Orvalis Signature");
    EXPECT_FALSE(untitled->windowIcon().isNull());
    EXPECT_EQ(untitled->defaultButton(), untitled->button(QMessageBox::Cancel));
    untitled->show();
    // 300 pixels is the least width, even with a short title. It is checked after show, when the
    // layout has been applied.
    EXPECT_GE(untitled->width(), 300);

    // A title long enough that its advance + 120 beats the 300 pixel floor.
    QString longTitle = "Bardzo długi tytuł okna komunikatu";
    // Goes on until title and margin pass 400 pixels, whatever the font. An advance of 250 gives
    // 370 and gets more text; 290 gives 410 and stops.
    while (titleWidth(longTitle) + 120 <= 400)
        longTitle += " i dalej";
    std::unique_ptr<OrvalisMessageBox> titled(box(longTitle));
    titled->show();
    EXPECT_EQ(titled->windowTitle(), longTitle);
    EXPECT_GE(titled->width(), titleWidth(longTitle) + 120);

    // Without a title of its own a box takes the one of the window it
    // belongs to: its parent's, else the active window's, else the
    // application's.
    titled->hide();
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Raport - Orvalis Signature"));
    // An empty title together with a parent: the parent's title is taken.
    OrvalisMessageBox child(QMessageBox::Warning, QString(), QStringLiteral("Tekst"), QMessageBox::Ok, &owner,
                            Qt::WindowFlags(), QMessageBox::NoButton);
    EXPECT_EQ(child.windowTitle(), owner.windowTitle());
    // Built before the owner becomes the active window, while the box named active is built after
    // it. The same constructor thus shows both fallbacks.
    OrvalisMessageBox plain;
    EXPECT_EQ(plain.windowTitle(), "Orvalis Signature");
    owner.show();
    QApplication::setActiveWindow(&owner);
    OrvalisMessageBox active;
    EXPECT_EQ(active.windowTitle(), owner.windowTitle());
    EXPECT_EQ(plain.parentWidget(), nullptr);
    EXPECT_FALSE(plain.windowIcon().isNull());
}

TEST_F(GuiWidgets, WaitDialogCentresOnParentAndRestoresCursorsInOrder)
{
    QWidget parent;
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // A cursor of the test's own lies at the bottom of Qt's cursor stack, so a dialog that took
    // off one too many would be noticed.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
        PleaseWaitDialog outer(&parent);
        EXPECT_TRUE(outer.isVisible());
        EXPECT_TRUE(outer.isModal());
        // The fixed-size layout fits the dialog around its text.
        EXPECT_GE(outer.width(), outer.findChild<QLabel *>("label")->sizeHint().width());
        // Half of the space left over on each side, counted from the parent's corner: a dialog 200
        // wide would stand at x = 100 + 600 / 2 = 400.
        EXPECT_EQ(outer.pos(), QPoint(100 + (800 - outer.width()) / 2, 80 + (600 - outer.height()) / 2));
        EXPECT_TRUE(outer.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            PleaseWaitDialog inner(nullptr);
            EXPECT_TRUE(inner.isVisible());
            // Replaces the top of the stack and adds nothing. When the inner dialog goes, its
            // entry goes with it and the outer dialog's wait cursor is back on top.
            QApplication::changeOverrideCursor(Qt::IBeamCursor);  // the inner one's own
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes off the test's own cursor; an empty stack afterwards shows that each dialog removed
    // exactly the one it had put on.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Shows separators as "|", so one list comparison covers texts, order and separators.
QStringList actionTexts(const OVToolBar &bar)
{
    QStringList texts;
    for (QAction *action : bar.actions())
        texts << (action->isSeparator() ? QString("|") : action->text());
    return texts;
}

TEST_F(GuiWidgets, ToolbarBuildsFromIdsAndReplacesOnEachCall)
{
    OVToolBar bar(nullptr);
    // Id 1 stands for a separator. It can be placed in the bar but not looked up, so toolAction(1)
    // gives null.
    EXPECT_TRUE(bar.setActions({2, 3, 1, 4, 5}));
    EXPECT_EQ(actionTexts(bar), QStringList({"Dodaj plik", "Dodaj katalog", "|", "Usuń plik z listy", "Wyczyść listę"}));
    EXPECT_EQ(bar.toolAction(4)->toolTip(), "Usuń zaznaczony plik z listy");
    EXPECT_EQ(bar.toolAction(1), nullptr);

    // A new call starts from an empty bar. The unknown id 99 is passed over without a gap and
    // without turning the answer to false.
    EXPECT_TRUE(bar.setActions({12, 99, 13}));
    EXPECT_EQ(actionTexts(bar), QStringList({"Pokaż raport xml", "Raport zbiorczy"}));
    EXPECT_EQ(bar.toolAction(12)->toolTip(), "Pokaż raport (xml)");
    // Ids of the former set must give null and not a stale action.
    EXPECT_EQ(bar.toolAction(2), nullptr);
    EXPECT_EQ(bar.toolAction(99), nullptr);
    EXPECT_EQ(bar.iconSize(), QSize(32, 32));
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(GuiWidgets, ToolbarActionsEmitTheirSignals)
{
    OVToolBar bar(nullptr);
    // Id 7 is left out: it opens the help document and has a test of its own.
    bar.setActions({2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15});
    const struct {
        int id;
        void (OVToolBar::*signal)();
    } table[] = {
        {2, &OVToolBar::signalAddFiles},       {3, &OVToolBar::signalAddFolder},
        {4, &OVToolBar::signalRemoveFile},     {5, &OVToolBar::signalRemoveAll},
        {6, &OVToolBar::signalAddAttachments}, {8, &OVToolBar::signalDocumentView},
        {9, &OVToolBar::signalSignatureAttributesView}, {10, &OVToolBar::signalCertificateView},
        {11, &OVToolBar::signalConvertToLong}, {12, &OVToolBar::signalRaportView},
        {13, &OVToolBar::signalRaportView},    {14, &OVToolBar::signalOpenDirectory},
        {15, &OVToolBar::signalViewPdfRaport},
    };
    for (const auto &row : table) {
        // A fresh spy for each row keeps the counts apart. That matters for 12 and 13, which share
        // one signal.
        QSignalSpy spy(&bar, row.signal);
        bar.toolAction(row.id)->trigger();
        EXPECT_EQ(spy.count(), 1) << row.id;
        EXPECT_FALSE(bar.toolAction(row.id)->icon().isNull()) << row.id;
    }
}

TEST_F(GuiWidgets, ToolbarHelpOpensTheGuideOfTheInterfaceLanguage)
{
    OVToolBar bar(nullptr);
    bar.setActions({7});
    const QDir programFolder(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(programFolder.mkpath("Help"));
    const QString ukrainian = programFolder.filePath("Help/OV Signature Users Guide UKR.pdf");
    {
        QFile guide(ukrainian);
        // Opening for writing creates the file; an empty one will do, because it is just looked up
        // and its address handed on.
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    // Without a GUI configuration the language is empty: the English guide, which is missing.
    QString shown;
    // Has to be set up before the click: the message box is modal and holds trigger() until
    // something closes it, which this callback does after noting the text.
    WhenModalShown([&shown](QWidget *modal) {
        shown = static_cast<QMessageBox *>(modal)->text();
        modal->close();
    });
    bar.toolAction(7)->trigger();
    EXPECT_EQ(shown, "Plik z pomocą nie został odnaleziony.");
    EXPECT_TRUE(catcher.urls.isEmpty());

    guiCtx().guiConfig = std::make_unique<GuiConfig>();
    // The toolbar is the same as before, so the language must be read at the click and not when
    // the actions are built.
    guiCtx().guiConfig->language = "uk";
    bar.toolAction(7)->trigger();
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.front().toLocalFile(), ukrainian);
    // The context is shared by the whole program, so later tests must find it without a
    // configuration again.
    guiCtx().guiConfig.reset();

    QDesktopServices::unsetUrlHandler("file");
    QFile::remove(ukrainian);
    programFolder.rmdir("Help");
}

TEST_F(GuiWidgets, EscapeClearsTheLineAndKeepsTheDialogOpen)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *line = new QLineEdit(&dialog);
    layout->addWidget(line);
    auto *filter = new TextQLineEditFilter(line);
    line->installEventFilter(filter);
    // The filter reports the key through its signal, and this connection does the clearing.
    QObject::connect(filter, &TextQLineEditFilter::requireLineCleared, line, &QLineEdit::clear);
    QSignalSpy cleared(filter, &TextQLineEditFilter::requireLineCleared);
    dialog.show();
    line->setFocus();

    QTest::keyClicks(line, "abc");
    EXPECT_EQ(line->text(), "abc");
    EXPECT_EQ(cleared.count(), 0);
    // By default Escape reaches the dialog and closes it, so the filter has to hold the key back.
    // That the dialog stays visible is the proof.
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(line->text(), "");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(GuiWidgets, MenuButtonPictureCoversSixtyFourPixels)
{
    QTemporaryDir folder;
    const struct {
        QSize source;
        // The shorter side becomes 64 and the longer one keeps the proportion, so the picture
        // covers the square: 100 x 80 is scaled by 64 / 80 = 0.8 to 80 x 64, and 200 x 50 by 1.28
        // to 256 x 64. Smaller pictures are enlarged.
        QSize scaled;
    } table[] = {{{100, 80}, {80, 64}}, {{80, 100}, {64, 80}}, {{32, 32}, {64, 64}}, {{200, 50}, {256, 64}}};
    MenuCustomButton button(nullptr);
    for (const auto &row : table) {
        QImage image(row.source, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The same path is written again for each row, so the button must read the file anew each
        // time and not reuse the picture it loaded under that name.
        const QString path = folder.filePath("picture.png");
        ASSERT_TRUE(image.save(path));
        button.setPicture(path);
        EXPECT_TRUE(button.hasPicture());
        EXPECT_EQ(button.pictureImage().size(), row.scaled) << row.source.width() << "x" << row.source.height();
    }
    // A picture that cannot be loaded takes the former one away, so the button does not go on
    // showing an outdated image.
    button.setPicture(folder.filePath("missing.svg"));
    EXPECT_FALSE(button.hasPicture());
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus) << "reached by Tab, not focused by a click";
}

TEST_F(GuiWidgets, NamedImagesAreInTheResources)
{
    for (const char *name : {"app_icon", "dodaj_plik_32", "folder_32", "usun_plik_32", "delete-32", "spinacz", "help",
                             "document-48", "pen-48", "cert-42", "long", "raport-nostatus",
                             "raport-global-nostatus", "directory", "raport-pdf", "flags/pl", "flags/en",
                             "flags/uk", "flags/ru"}) {
        // A missing resource gives a null image and no error, so a renamed or forgotten file would
        // otherwise show up just as an empty icon in the running program.
        const QImage image(QString(":/images/images/") + name + ".png");
        EXPECT_FALSE(image.isNull()) << name;
    }
}

}  // namespace
