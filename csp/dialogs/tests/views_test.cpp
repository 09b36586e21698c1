// The dialogs' views offscreen: the card tree without readers and after a
// reader appears, the OK warning answered, the waiting form closing by
// itself; the PIN dialog's details and the PIN typed in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "csp/dialogs/selectcarddlg.h"
#include "csp/dialogs/signpindlg.h"
#include "csp_token.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using orvalis::test::Shim;

// A missing widget is reported with its id and null is still returned: the ASSERT macros work only
// in functions returning void.
template <typename T>
T *child(QWidget &dialog, const char *id) {
    T *found = dialog.findChild<T *>(id);
    EXPECT_NE(found, nullptr) << id;
    return found;
}

class ViewsTest : public csptest::CspDeviceTest {
protected:
    void SetUp() override {
        // This override replaces the base fixture's SetUp(), so it has to be called explicitly for
        // the device to be prepared.
        csptest::CspDeviceTest::SetUp();
        EnsureTestApplication();
    }
};

TEST_F(ViewsTest, CardTreeWithoutReadersThenHotPlug) {
    Shim shim;
    // Set before the module is loaded, so that the first slot listing already finds no reader.
    shim.set("no_slots", 1);
    ASSERT_EQ(device.loadLibrary(csptest::wide(P11SHIM_MODULE)), csp::kP11Ok);
    ASSERT_EQ(device.initSlots(), csp::kP11Ok);
    csp::CSelectCardDlg dialog;
    dialog.setDevice(&device);
    dialog.setHotplug(true);
    dialog.initialise();
    auto *tree = child<QTreeWidget>(dialog, "1022");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(" -- Brak czytników w systemie -- "));
    EXPECT_EQ(child<QGroupBox>(dialog, "1026")->title(), QString::fromUtf8("Brak czytników w systemie"));
    // isVisibleTo() tells whether the widget would show along with the dialog; isVisible() would
    // be false for any child here, as the dialog has not been shown yet.
    EXPECT_FALSE(child<QCheckBox>(dialog, "1028")->isVisibleTo(&dialog));
    // OK without a card: the warning, the dialog stays.
    QString warning;
    // Arranged before the click, because the warning is modal and click() returns only after it is
    // answered.
    AcceptBoxWhenShown(warning);
    child<QPushButton>(dialog, "1")->click();
    EXPECT_EQ(warning, QString::fromUtf8("Należy wybrać kartę na której zostanie utworzony kontener!"));
    // Accepting would have set the result to 1.
    EXPECT_EQ(dialog.result(), 0);

    // A reader appears: the next refresh (one second) lists it.
    shim.set("no_slots", 0);
    bool listed = false;
    // 1500 ms leaves room for one refresh at one second. The tree is read inside the callback,
    // while the dialog still runs, and reject() then ends exec() below.
    QTimer::singleShot(1500, &dialog, [&] {
        listed = tree->topLevelItemCount() >= 1 && tree->topLevelItem(0)->text(0) != QString::fromUtf8(
                                                                                         " -- Brak czytników w systemie -- ");
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(listed);
}

TEST_F(ViewsTest, WaitingFormClosesOnceACardIsIn) {
    const int slot = open("csp");
    ASSERT_GE(slot, 0);
    csp::CSelectCardDlg dialog;
    dialog.setDevice(&device);
    // The mode is chosen before initialise(), whose title, hidden OK button and ticked check box
    // are compared below.
    dialog.setWaitForCard(true);
    dialog.initialise();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("KALVEX CSP - Włóż kartę"));
    EXPECT_FALSE(child<QPushButton>(dialog, "1")->isVisibleTo(&dialog));
    EXPECT_TRUE(child<QCheckBox>(dialog, "1028")->isChecked());
    // Guard: the dialog must close by itself within about two seconds.
    bool guard = false;
    // Turns a dialog that never closes into a failed check instead of a hanging test. With the
    // dialog as context, the timer is dropped when the dialog is destroyed, so it cannot fire into
    // a later test.
    QTimer::singleShot(5000, &dialog, [&] {
        guard = true;
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(guard);
    // Once a card has been found the check box is locked, so the pending close can no longer be
    // called off with it.
    EXPECT_FALSE(child<QCheckBox>(dialog, "1028")->isEnabled());
}

TEST(SignPinView, DetailsAndPin) {
    EnsureTestApplication();
    csp::CSignPinDlg dialog(nullptr, "KALVEX CSP\nwersja 1.1.0 (build 7)");
    dialog.model().container = "Kontener podpisu";
    dialog.model().reader = "Czytnik 1";
    dialog.model().serialNumber = "0001";
    dialog.model().process = "/usr/bin/orvalis_signer plik.pdf";
    // The model is filled before initialise(), which carries its values into the widgets: the
    // field then shows "12".
    dialog.model().setPin("12");
    dialog.initialise();
    auto *details = child<QPushButton>(dialog, "1009");
    EXPECT_EQ(details->text(), QString::fromUtf8("&Więcej >>>"));
    // The view starts with the details closed, although the model's expanded flag defaults to
    // true.
    EXPECT_FALSE(child<QGroupBox>(dialog, "1030")->isVisibleTo(&dialog));
    EXPECT_EQ(child<QLineEdit>(dialog, "1000")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(dialog, "1000")->text(), "12");
    details->click();
    EXPECT_EQ(details->text(), "&Mniej <<<");
    EXPECT_TRUE(child<QGroupBox>(dialog, "1030")->isVisibleTo(&dialog));
    EXPECT_EQ(child<QLineEdit>(dialog, "1020")->text(), "Kontener podpisu");
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "1029")->toPlainText(), "KALVEX CSP\nwersja 1.1.0 (build 7)");

    WhenModalShown([](QWidget *shown) {
        auto *pin = shown->findChild<QLineEdit *>("1000");
        // setText() replaces the "12" already there. The space must survive, and "ł" takes two
        // bytes in UTF-8, so these 6 characters come back from getPin() as 7 bytes.
        pin->setText(QString::fromUtf8("98 76ł"));
        shown->findChild<QPushButton *>("1")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_STREQ(dialog.model().getPin(), "98 76ł");
    // After OK the PIN is held by the model, while the input field has been emptied.
    EXPECT_TRUE(child<QLineEdit>(dialog, "1000")->text().isEmpty());
}

// A PIN handed to the dialog is not kept in front of what the user types.
TEST(SignPinView, TypingReplacesAHandedPin) {
    EnsureTestApplication();
    csp::CSignPinDlg dialog(nullptr, "KALVEX CSP");
    dialog.model().setPin("9999");
    dialog.initialise();
    WhenModalShown([](QWidget *shown) {
        // Key presses go in where the cursor or selection is, as from a user, whereas setText()
        // would hide the difference: a kept "9999" would leave eight digits instead of "1234".
        QTest::keyClicks(shown->findChild<QLineEdit *>("1000"), QStringLiteral("1234"));
        shown->findChild<QPushButton *>("1")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_STREQ(dialog.model().getPin(), "1234");
}

}  // namespace
