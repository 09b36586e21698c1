/*
 * Drives the real options and PIN dialogs with simulated clicks and keys, then checks the widgets
 * and what reached the FakeDialogHost. Widgets are found by object name, a number written as text;
 * in both dialogs "1" accepts and "2" cancels. A message box holds up the click that opened it, so
 * a MessageCatcher has to exist before such a click to close the box. The fixtures make sure the
 * application exists first, since Qt allows no widget without one.
 */
#include <QApplication>
#include <QCheckBox>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"
#include "src/pkcs11/pkcs11impl/dialogs/lockkeys.h"
#include "src/pkcs11/pkcs11impl/dialogs/macrohelp.h"
#include "src/pkcs11/pkcs11impl/dialogs/optionsdialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/pindialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/fakehost.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// Searches all descendants by name and type, so a widget of that name but another type counts as
// missing. The dialog keeps ownership of the result.
template <class W = QWidget>
W *Child(QWidget *dialog, const char *id)
{
    W *widget = dialog->findChild<W *>(id);
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Works for push buttons and check boxes alike, as both are QAbstractButton. It returns after the
// click has been handled, including any message box opened by it.
void Click(QWidget *dialog, const char *id)
{
    QTest::mouseClick(Child<QAbstractButton>(dialog, id), Qt::LeftButton);
}

// Closes every message box shown while it lives, keeping the last text.
class MessageCatcher {
public:
    MessageCatcher()
    {
        // A message box runs its own event loop, in which this timer keeps firing; that is how the
        // box gets closed while the test is still inside the click.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The cast leaves other modal windows alone, such as a dialog under test.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                caption = box->windowTitle();
                // Ends the box's event loop, so the click that opened it can return. Text and
                // caption were copied before this.
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start(20);
    }
    QString text, caption;

private:
    // Declared after the strings and so destroyed before them; its end also cuts the connection,
    // and the lambda cannot run on a catcher that is gone.
    QTimer timer_;
};

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }
    // New for each test, because the framework builds a fixture object per test. The dialogs refer
    // to it and are locals of the test body, so they go first.
    FakeDialogHost host;
};

TEST_F(OptionsDialogTest, LoggingOffDisablesTheLoggingGroup)
{
    host.options["LogFileName"] = "";
    OptionsDialog dialog(host, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("KonfiguracjaKALVEX PKCS#11/cloud (x64)"));
    EXPECT_EQ(Child<QLineEdit>(&dialog, "1000")->text(), QString());
    const char *group[] = {"1000", "1001", "1009", "1051", "1052", "1011", "1012", "1013", "1014", "1022"};
    for (const char *id : group)
        EXPECT_FALSE(Child(&dialog, id)->isEnabled()) << id;
    // The apply button is off while there is nothing to store; the click on "1002" below counts as
    // a change and enables it.
    EXPECT_FALSE(Child(&dialog, "1054")->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), Child(&dialog, "2"));
    EXPECT_EQ(Child<QComboBox>(&dialog, "1053")->count(), 1);
    EXPECT_EQ(Child<QComboBox>(&dialog, "1053")->currentText(), QString::fromUtf8("dla bieżącego użytkownika"));

    Click(&dialog, "1002");
    for (const char *id : group)
        EXPECT_TRUE(Child(&dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(Child(&dialog, "1054")->isEnabled());
    // ReturnByValue picks the overload that returns a pixmap instead of a pointer; a null pixmap
    // would mean the label has no picture.
    EXPECT_FALSE(Child<QLabel>(&dialog, "1012")->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(OptionsDialogTest, WrongCountIsReportedAndTheDialogStaysOpen)
{
    OptionsDialog dialog(host, nullptr);
    dialog.show();
    auto *count = Child<QLineEdit>(&dialog, "1006");
    count->setText("6");
    // Must be in place before the click, which does not return until the box is closed.
    MessageCatcher message;
    Click(&dialog, "1");
    EXPECT_EQ(message.text, QString::fromUtf8(
                        "Niepoprawna liczba '6' określająca maksymalną liczbę tokenów (poprawny zakres: 1-5)."));
    EXPECT_EQ(message.caption, QString::fromUtf8("Błędne ustawienia"));
    EXPECT_TRUE(dialog.isVisible());
    // 0 is the result of a dialog that has not been ended; accepting it would give 1.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(host.writes, 0);

    // The up-down control steps from the typed count within 1-5.
    count->setText("4");
    auto *upDown = Child<QAbstractSlider>(&dialog, "1007");
    // Acts like one press of the up arrow. It goes from the typed 4 to 5, and the second press
    // stays at 5, the limit for a count that was not stored.
    upDown->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(count->text(), QString("5"));
    upDown->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(count->text(), QString("5"));
    Click(&dialog, "1");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(host.set["PKCS15MaxTokenCount"], "5");
    EXPECT_EQ(host.configures, 1);
}

TEST_F(OptionsDialogTest, ApplyStoresWithoutClosingAndRestoreRefills)
{
    host.options["CloudIniName"] = "/etc/żółw.toml";
    OptionsDialog dialog(host, nullptr);
    dialog.show();
    auto *cloud = Child<QLineEdit>(&dialog, "1058");
    EXPECT_EQ(cloud->text(), QString::fromUtf8("/etc/żółw.toml"));
    // The key goes in at the cursor, which is at the end of the filled-in text, so the name
    // becomes "/etc/żółw.tomlx".
    QTest::keyClicks(cloud, "x");
    ASSERT_TRUE(Child(&dialog, "1054")->isEnabled());
    Click(&dialog, "1054");
    EXPECT_EQ(host.set["CloudIniName"], "/etc/żółw.tomlx");
    // Off again, since the fields now match what is stored.
    EXPECT_FALSE(Child(&dialog, "1054")->isEnabled());
    EXPECT_TRUE(dialog.isVisible());

    Child<QCheckBox>(&dialog, "1057")->click();
    EXPECT_TRUE(Child(&dialog, "1054")->isEnabled());
    // Fills the fields from the host again. The check box was not applied, so it falls back to
    // off, while the cloud name applied before remains.
    Click(&dialog, "1055");
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "1057")->isChecked());
    EXPECT_FALSE(Child(&dialog, "1054")->isEnabled());

    MessageCatcher message;
    // The options are set but writing them fails, so OK reports the error and leaves the dialog
    // open.
    host.failWrite = true;
    Child<QCheckBox>(&dialog, "1057")->click();
    Click(&dialog, "1");
    EXPECT_EQ(message.text, QString::fromUtf8("Błąd przy zapisie konfiguracji"));
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(OptionsDialogTest, SecureMessagingListAndItsNote)
{
    host.options["EnableSecureMessaging"] = "required";
    OptionsDialog dialog(host, nullptr);
    dialog.show();
    auto *list = Child<QComboBox>(&dialog, "1062");
    ASSERT_EQ(list->count(), 5);
    // The list has its own order: "required" is entry 2 and "off" entry 0. Choosing "off" also
    // disables the note and the widget "1016".
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_TRUE(Child(&dialog, "1056")->isEnabled());
    list->setCurrentIndex(0);
    EXPECT_FALSE(Child(&dialog, "1056")->isEnabled());
    EXPECT_FALSE(Child(&dialog, "1016")->isEnabled());
    MessageCatcher message;
    Click(&dialog, "1054");
    // Empty because no box appeared: applying without closing reports errors, not success.
    EXPECT_EQ(message.text, QString());
    EXPECT_EQ(host.set["EnableSecureMessaging"], "off");
    // The host gives two lines; the label breaks the first one again after the comma.
    EXPECT_EQ(Child<QLabel>(&dialog, "1003")->text(), QString("KALVEX PKCS#11,\nQuenzel\nwersja 4.99.5.32"));
}

TEST_F(OptionsDialogTest, MacroHelpFollowsTheLogFieldAndCancelHidesItFirst)
{
    host.options = {{"EnableLogging", "1"}, {"LogFileName", "/tmp/$L.log"}};
    OptionsDialog dialog(host, nullptr);
    dialog.show();
    Click(&dialog, "1022");
    MacroHelpWindow *help = dialog.MacroHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(Child<QPushButton>(&dialog, "1022")->isChecked());
    EXPECT_EQ(Child<QLabel>(help, "1029")->text(), QString::fromUtf8(MacroHelpText().c_str()));
    // The preview shows the name after expansion, and the fake host expands $L alone.
    EXPECT_EQ(Child<QLineEdit>(help, "1031")->text(), QString("/tmp/quenzelp11-x64.log"));
    auto *field = Child<QLineEdit>(&dialog, "1000");
    // Compared in screen coordinates, because the help is a window of its own, placed with its top
    // left corner at the field's bottom left.
    EXPECT_EQ(help->pos(), field->mapToGlobal(QPoint(0, field->height())));
    // Typing updates the preview at once; the second $L is expanded as well.
    QTest::keyClicks(field, "$L");
    EXPECT_EQ(Child<QLineEdit>(help, "1031")->text(), QString("/tmp/quenzelp11-x64.logquenzelp11-x64"));

    dialog.move(dialog.pos() + QPoint(30, 40));
    // Lets pending move events arrive, so the help can follow the dialog before its position is
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(help->pos(), field->mapToGlobal(QPoint(0, field->height())));

    // With the help open, cancelling just hides it and the dialog goes on, with its result still
    // 0. The next cancel ends the dialog with 2.
    Click(&dialog, "2");
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(Child<QPushButton>(&dialog, "1022")->isChecked());
    EXPECT_EQ(dialog.result(), 0);

    // A click inside the help hides it; then Cancel ends the dialog.
    Click(&dialog, "1022");
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_FALSE(help->isVisible());
    Click(&dialog, "2");
    EXPECT_EQ(dialog.result(), 2);
}

class PinDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }
    // The probe set by a test refers to that test's local variable, so it must be replaced before
    // another dialog asks for the key state.
    void TearDown() override { SetLockKeyProbe({}); }
};

TEST_F(PinDialogTest, LengthLimitAndHandOver)
{
    P11PinRequest request;
    request.prompt = "Podaj PIN chroniący wykonanie podpisu";
    P11PinDialog dialog(request, 8);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("KALVEX PKCS#11/cloud (x64): Podaj PIN do podpisu"));
    EXPECT_EQ(Child<QLabel>(&dialog, "1018")->text(), QString::fromUtf8(request.prompt));
    auto *pin = Child<QLineEdit>(&dialog, "1016");
    EXPECT_EQ(dialog.focusWidget(), pin);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pin, "123456789");
    // The field takes no more characters than the buffer has bytes, so the ninth key is dropped.
    EXPECT_EQ(pin->text(), QString("12345678"));
    Click(&dialog, "1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting empties the field; the PIN stays with the dialog until TakePin hands it over.
    EXPECT_TRUE(pin->text().isEmpty());
    CK_BYTE buffer[8] = {};
    CK_ULONG length = sizeof buffer;
    // `length` goes in as the buffer's size and comes back as the PIN's length.
    dialog.TakePin(buffer, &length);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::memcmp(buffer, "12345678", 8), 0);
    EXPECT_FALSE(Child<QLineEdit>(&dialog, "1034")->text().isEmpty());
}

TEST_F(PinDialogTest, EmptyPinIsRefused)
{
    P11PinDialog dialog(P11PinRequest{}, 100);
    dialog.show();
    MessageCatcher message;
    Click(&dialog, "1");
    EXPECT_EQ(message.text, QString::fromUtf8("Należy podać PIN!"));
    EXPECT_EQ(message.caption, dialog.windowTitle());
    // The dialog was not ended, so the user can still type a PIN.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // The text used when the request brings no prompt of its own.
    EXPECT_EQ(Child<QLabel>(&dialog, "1018")->text(),
              QString::fromUtf8("Podaj PIN do \"bezpiecznego podpisu elektronicznego\":"));
}

TEST_F(PinDialogTest, WithoutExplanationTheDialogIsShorter)
{
    P11PinRequest with;
    with.explanation = "Użycie wskazanego klucza wymaga podania pinu przed wykonaniem podpisu.";
    P11PinDialog full(with, 100), shorter(P11PinRequest{}, 100);
    // The height of the explanation is the distance by which the widgets below it move up, and by
    // which the dialog shrinks, when there is none.
    const int step = Child(&full, "1019")->height();
    ASSERT_GT(step, 0);
    EXPECT_EQ(full.height() - shorter.height(), step);
    // isHidden tells whether the widget itself was hidden. isVisible would be false for every
    // child here, because these dialogs are not shown.
    EXPECT_TRUE(Child(&shorter, "1019")->isHidden());
    EXPECT_FALSE(Child(&full, "1019")->isHidden());
    EXPECT_EQ(Child<QLabel>(&full, "1019")->text(), QString::fromUtf8(with.explanation));
    for (const char *id : {"1018", "1016", "1", "2", "1027", "1034"})
        EXPECT_EQ(Child(&full, id)->y() - Child(&shorter, id)->y(), step) << id;
    // The prompt sits right under the banner's frame.
    EXPECT_LT(Child(&shorter, "1018")->y() - Child(&shorter, "1005")->geometry().bottom(), step / 2);
}

TEST_F(PinDialogTest, CapsLockReplacesTheWarning)
{
    bool caps = false;
    // Replaces the real keyboard state, so changing `caps` is like pressing the key.
    SetLockKeyProbe([&caps](LockKey key) { return key == LockKey::CapsLock && caps; });
    P11PinRequest request;
    request.warning = "Niepoprawny PIN!!";
    P11PinDialog dialog(request, 100);
    auto shown = [&dialog](const char *id) { return !Child(&dialog, id)->isHidden(); };
    EXPECT_EQ(Child<QLabel>(&dialog, "1025")->text(), QString("Niepoprawny PIN!!"));
    // Called directly, so the test does not depend on timing. The state is still off, so the
    // warning's two widgets stay.
    dialog.CheckCapsLock();
    EXPECT_TRUE(shown("1025") && shown("1026"));
    EXPECT_FALSE(shown("1023") || shown("1024"));
    caps = true;
    dialog.CheckCapsLock();
    EXPECT_FALSE(shown("1025") || shown("1026"));
    EXPECT_TRUE(shown("1023") && shown("1024"));
    EXPECT_EQ(Child<QLabel>(&dialog, "1024")->text(), QString::fromUtf8("CAPS LOCK jest włączony"));
    caps = false;
    dialog.CheckCapsLock();
    EXPECT_TRUE(shown("1025") && shown("1026"));
    EXPECT_FALSE(shown("1023") || shown("1024"));
}

TEST_F(PinDialogTest, CancelRejects)
{
    P11PinDialog dialog(P11PinRequest{}, 100);
    dialog.show();
    QTest::keyClicks(Child<QLineEdit>(&dialog, "1016"), "1234");
    Click(&dialog, "2");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
