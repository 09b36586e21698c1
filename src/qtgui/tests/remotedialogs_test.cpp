// The remote PIN window and the wait for a confirmation on the phone.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <semaphore>
#include <stdexcept>

#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/cloudpindialog.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// QLabel::text() returns the source text, so the expected strings include the <b> tags.
QString text(QWidget &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(name)->text();
}

TEST(RemotePinDialog, TextsAndPictureByMode)
{
    EnsureTestApplication();
    struct Case {
        bool seal;
        const char *title;
        const char *subtitle;
        const char *field;
    };
    const Case cases[] = {
        {false, "Wprowadź PIN podpisu",
         "Odczytaj PIN podpisu z aplikacji <b>zVera</b> na swoim telefonie i wprowadź go poniżej.", "PIN podpisu"},
        {true, "Wprowadź PIN pieczęci",
         "Odczytaj PIN pieczęci z aplikacji <b>kLoma</b> na swoim telefonie i wprowadź go poniżej.", "PIN pieczęci"},
    };
    for (const Case &c : cases) {
        CloudPinDialog dialog(nullptr, c.seal);
        // The first round checks the texts set at construction, the second the same texts after
        // the language change sent at the end of the first.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title) + " - Orvalis Signature") << c.seal;
            EXPECT_EQ(text(dialog, "titleLabel"), QString::fromUtf8(c.title));
            EXPECT_EQ(text(dialog, "subtitleLabel"), QString::fromUtf8(c.subtitle));
            EXPECT_EQ(text(dialog, "fieldLabel"), QString::fromUtf8(c.field));
            EXPECT_FALSE(dialog.findChild<QLabel *>("phoneImageLabel")->pixmap()->isNull());
            // A language change keeps the texts of the mode.
            QEvent change(QEvent::LanguageChange);
            // sendEvent delivers the event before it returns, so the next round sees its effect
            // without an event loop, and the event can live on the stack.
            QCoreApplication::sendEvent(&dialog, &change);
        }
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    }
}

TEST(RemotePinDialog, BlankEntryIsRefusedLengthIsBoundedEntryComesBackTrimmed)
{
    EnsureTestApplication();
    CloudPinDialog dialog(nullptr, false);
    auto *entry = dialog.findChild<QLineEdit *>("inputPin");
    auto *submit = dialog.findChild<QPushButton *>("submitButton");
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(submit->isEnabled());

    QTest::keyClicks(entry, "   ");
    EXPECT_FALSE(submit->isEnabled());
    // Calls the slot past the disabled button, to show that the slot itself refuses a blank entry.
    dialog.pin_accepted();
    // 0 is the result a dialog starts with, so this says that it has not been accepted.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.pin().isEmpty());

    entry->clear();
    // Nine characters are typed and eight are kept, the leading space among them. Trimming comes
    // after the length limit, so pin() gives seven digits: " 12345678" is cut to " 1234567" and
    // read as "1234567".
    QTest::keyClicks(entry, " 12345678");
    EXPECT_EQ(entry->text(), " 1234567");
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(dialog.pin(), "1234567");
    submit->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(RemotePinDialog, PromptAnswersTheDialogsCodeAndEntry)
{
    EnsureTestApplication();
    // Starts with a value so that the check shows the prompt replacing it, not merely filling an
    // empty string.
    QString pin = "old";
    // Arranged beforehand because runCloudPinPrompt blocks until its window is answered. The
    // trailing space typed here must be gone from the returned PIN.
    WhenModalShown([](QWidget *shown) {
        QTest::keyClicks(shown->findChild<QLineEdit *>("inputPin"), "4321 ");
        shown->findChild<QPushButton *>("submitButton")->click();
    });
    EXPECT_EQ(runCloudPinPrompt(true, pin), 1);
    EXPECT_EQ(pin, "4321");

    WhenModalShown([](QWidget *shown) { shown->findChild<QPushButton *>("cancelButton")->click(); });
    // pin still holds "4321" from the accepted prompt; cancelling must return 0 and also clear it,
    // so that a caller does not go on with the earlier PIN.
    EXPECT_EQ(runCloudPinPrompt(false, pin), 0);
    EXPECT_TRUE(pin.isEmpty());
}

TEST(AcceptOnDeviceDialog, TextsByKind)
{
    EnsureTestApplication();
    struct Case {
        int kind;
        const char *subtitle;
        const char *firstStep;
    };
    // Kind 2 mixes the two services: its subtitle is the one of kind 0, while its first step names
    // both applications, without bold.
    const Case cases[] = {
        {0, "Aby kontynuować, otwórz aplikację <b>zVera</b> na swoim telefonie i zatwierdź operację.",
         "Otwórz aplikację <b>zVera</b> na swoim urządzeniu mobilnym."},
        {1, "Aby kontynuować, otwórz aplikację <b>kLoma</b> na swoim telefonie i zatwierdź operację.",
         "Otwórz aplikację <b>kLoma</b> na swoim urządzeniu mobilnym."},
        {2, "Aby kontynuować, otwórz aplikację <b>zVera</b> na swoim telefonie i zatwierdź operację.",
         "Otwórz aplikację zVera lub kLoma na swoim urządzeniu mobilnym."},
    };
    for (const Case &c : cases) {
        CloudAcceptOnDeviceDialog dialog(nullptr, c.kind, false);
        EXPECT_EQ(text(dialog, "subtitleLabel"), QString::fromUtf8(c.subtitle)) << c.kind;
        EXPECT_EQ(text(dialog, "stepText1"), QString::fromUtf8(c.firstStep)) << c.kind;
        EXPECT_EQ(text(dialog, "stepText3"), QString::fromUtf8("Naciśnij <b>Zatwierdź</b>, aby potwierdzić operację."));
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::Window) && flags.testFlag(Qt::WindowTitleHint) &&
                    flags.testFlag(Qt::WindowStaysOnTopHint) && !flags.testFlag(Qt::WindowContextHelpButtonHint));
        // isHidden() and not !isVisible(): the window is not shown here, so isVisible() would be
        // false for every child. isHidden() tells that this button was hidden explicitly, as the
        // false passed to the constructor asks.
        EXPECT_TRUE(dialog.findChild<QPushButton *>("cancelButton")->isHidden());
        EXPECT_FALSE(dialog.findChild<QLabel *>("phoneImageLabel")->pixmap()->isNull());
    }
}

TEST(AcceptOnDeviceDialog, DotsLightOneAfterTheOther)
{
    EnsureTestApplication();
    CloudAcceptOnDeviceDialog dialog(nullptr, 0, false);
    // The cast is unchecked, so the three dot labels must carry a QGraphicsOpacityEffect.
    auto opacity = [&](const char *name) {
        return static_cast<QGraphicsOpacityEffect *>(dialog.findChild<QLabel *>(name)->graphicsEffect())->opacity();
    };
    const char *dots[] = {"dot1", "dot2", "dot3"};
    // Index 0 at construction: ticks give 1, 2, 3 (all dim), 0.
    const int lit[] = {1, 2, -1, 0};
    // An entry is the number of the bright dot after that tick. The first tick expects dot2 at 1.0
    // and the others at 0.3; -1 matches no i, so after the third tick all are expected at 0.3.
    for (int tick : lit) {
        // The slot is called by hand and no event loop runs in between, so the window's own timer
        // cannot add a step.
        dialog.onDotTimerTick();
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(opacity(dots[i]), i == tick ? 1.0 : 0.3) << tick;
    }
}

TEST(AcceptOnDeviceDialog, OperationEndingBeforeOrDuringTheLoopAcceptsIt)
{
    EnsureTestApplication();
    {
        CloudAcceptOnDeviceDialog dialog(nullptr, 0, true);
        bool ran = false;
        // The operation may be over before the window's event loop starts. Its end must not get
        // lost then, or this call would not return.
        dialog.execWhileWaiting([&](std::atomic_bool *) { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        CloudAcceptOnDeviceDialog dialog(nullptr, 1, true);
        // Starts at 0, so the operation blocks until the GUI timer releases it. If
        // execWhileWaiting ran the operation on the GUI thread, the timer could not fire and the
        // test would hang.
        std::binary_semaphore latch(0);
        int ticks = 0;
        // The GUI keeps running while the operation waits: its timer ticks, then releases the latch.
        QTimer gui;
        // Compares with == so that later ticks do not release again: a binary_semaphore must not
        // be raised above 1.
        QObject::connect(&gui, &QTimer::timeout, [&] {
            if (++ticks == 3)
                latch.release();
        });
        gui.start(5);
        dialog.execWhileWaiting([&](std::atomic_bool *) { latch.acquire(); });
        EXPECT_GE(ticks, 3);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST(AcceptOnDeviceDialog, CancelClosesAtOnceAndWaitsForTheOperation)
{
    EnsureTestApplication();
    CloudAcceptOnDeviceDialog dialog(nullptr, 0, true);
    std::binary_semaphore latch(0);
    // Atomic because the operation writes it away from the GUI thread; closedBeforeEnd is touched
    // on the GUI side alone and can be a plain bool.
    std::atomic_bool sawCancel{false};
    bool closedBeforeEnd = false;
    // Visibility is read while the operation is still held by the latch, which proves that the
    // window does not wait for it before closing. Releasing the latch earlier would make that
    // check meaningless.
    WhenModalShown([&](QWidget *shown) {
        shown->findChild<QPushButton *>("cancelButton")->click();
        closedBeforeEnd = !shown->isVisible();
        latch.release();
    });
    dialog.execWhileWaiting([&](std::atomic_bool *cancelled) {
        // Waits first, so the flag is read after the button was clicked.
        latch.acquire();
        sawCancel = cancelled->load();
    });
    EXPECT_TRUE(closedBeforeEnd);
    EXPECT_TRUE(sawCancel);
    // The operation ended normally, yet the cancellation decides the result.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(AcceptOnDeviceDialog, ExceptionOfTheOperationReachesTheCallerAfterTheWindowClosed)
{
    EnsureTestApplication();
    CloudAcceptOnDeviceDialog dialog(nullptr, 0, false);
    try {
        // The exception has to reach this thread with its type and message intact, since the
        // handler catches std::runtime_error and compares the text.
        dialog.execWhileWaiting([](std::atomic_bool *) { throw std::runtime_error("service down"); });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "service down");
    }
    EXPECT_FALSE(dialog.isVisible());
    // The end of the operation accepts the window even when it ended by throwing, so a caller
    // learns of the failure from the exception and not from result().
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog serves another call afterwards.
    bool ran = false;
    dialog.execWhileWaiting([&](std::atomic_bool *) { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
