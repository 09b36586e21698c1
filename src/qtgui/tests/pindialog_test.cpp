/*
 * Checks the PIN dialog through its child widgets, which are found by object name, so renaming one
 * breaks these tests. The kind passed to the constructor picks the texts, the buttons set the
 * result code, and pin() gives back the trimmed entry. The dialogs are not run with exec(), so
 * clicks and checks follow each other directly without a nested event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "src/qtgui/pindialog.h"
#include "testsupport/qt/qttestapp.h"

namespace {

QString label(PinDialog &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(name)->text();
}

TEST(SignerPinDialog, HeadingAndPromptByKind)
{
    EnsureTestApplication();
    struct Case {
        int kind;
        bool pinWording;
        const char *heading;
        const char *prompt;
    };
    // The PIN wording flag does not change every kind: kind 1 follows it, while kind 2 speaks of a
    // password even with the flag set. Kind 3 has no texts, so its window title is the bare
    // application name.
    const Case cases[] = {
        {1, true, "Wprowadzanie PIN-u", "Podaj PIN chroniący klucz do podpisywania"},
        {1, false, "Wprowadzanie hasła", "Podaj hasło chroniące klucz do podpisywania"},
        {2, true, "Wprowadzanie hasła", "Podaj hasło chroniące klucz do szyfrowania"},
        {8, false, "Wprowadzanie hasła", "Podaj hasło chroniące nośnik punktów zaufania"},
        {16, true, "Wprowadzanie PIN-u", "Podaj dodatkowy PIN chroniący klucz do podpisywania"},
        {32, true, "Wprowadzanie PIN-u",
         "Podaj PIN#1 (PIN do karty). Jest on taki sam jak PIN do podpisu jeżeli podczas aktywacji karty "
         "użyto ustawień domyślnych."},
        {64, false, "Wprowadzanie hasła do pieczęci", "Podaj hasło do pieczęci."},
        {3, true, "", ""},
    };
    for (const Case &c : cases) {
        PinDialog dialog(c.kind, nullptr, c.pinWording, "Orvalis Signature");
        EXPECT_EQ(label(dialog, "labelTitle"), QString::fromUtf8(c.heading)) << c.kind;
        EXPECT_EQ(label(dialog, "labelMessage"), QString::fromUtf8(c.prompt)) << c.kind;
        // Titled by what it asks for.
        EXPECT_EQ(dialog.windowTitle(), *c.heading ? QString::fromUtf8(c.heading) + " - Orvalis Signature"
                                                   : QStringLiteral("Orvalis Signature"));
        EXPECT_EQ(dialog.size(), QSize(450, 215));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(dialog.findChild<QLineEdit *>("passwordLineEdit")->echoMode(), QLineEdit::Password);
        // A language change keeps the texts of the kind.
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers before it returns, so the label can be compared on the next line.
        QCoreApplication::sendEvent(&dialog, &change);
        EXPECT_EQ(label(dialog, "labelMessage"), QString::fromUtf8(c.prompt)) << c.kind;
    }
}

TEST(SignerPinDialog, BlankEntryIsRefusedAndEntryComesBackTrimmed)
{
    EnsureTestApplication();
    PinDialog dialog(1, nullptr, true, "Orvalis Signature");
    auto *entry = dialog.findChild<QLineEdit *>("passwordLineEdit");
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Anuluj");

    entry->setText("   ");
    dialog.show();
    buttons->button(QDialogButtonBox::Ok)->click();
    // 0 is also the result before a button is pressed, so the window still being visible is what
    // shows that the blank entry was refused.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    entry->setText(" \t12 34 \n");
    // Only the ends are trimmed; the blank between 12 and 34 stays.
    EXPECT_EQ(dialog.pin(), "12 34");
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 1);
}

TEST(SignerPinDialog, CancelGivesZero)
{
    EnsureTestApplication();
    PinDialog dialog(2, nullptr, false, "Orvalis Signature");
    dialog.findChild<QLineEdit *>("passwordLineEdit")->setText("haslo");
    dialog.show();
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), 0);
}

TEST(SignerPinDialog, CentresOnParent)
{
    EnsureTestApplication();
    QWidget parent;
    parent.setGeometry(100, 50, 851, 600);
    PinDialog dialog(1, &parent, true, "Orvalis Signature");
    // The odd differences show the rounding: (851 - 450) / 2 is 200 and (600 - 215) / 2 is 192,
    // which puts the dialog at 300, 242.
    EXPECT_EQ(dialog.pos(), QPoint(100 + (851 - 450) / 2, 50 + (600 - 215) / 2));
}

TEST(SignerPinDialog, TypedTextIsWipedWithTheDialog)
{
    EnsureTestApplication();
    auto *dialog = new PinDialog(1, nullptr, true, "Orvalis Signature");
    auto *entry = dialog->findChild<QLineEdit *>("passwordLineEdit");
    entry->setText("98765");
    const QString pin = dialog->pin();
    // text() shares the entry's buffer, so this copy shows what the destructor leaves in it. The
    // entry has no blanks to trim, so pin() could end up sharing that buffer too if it did not
    // make its own copy.
    const QString shared = entry->text();
    delete dialog;
    EXPECT_EQ(pin, "98765");  // the answer has a buffer of its own
    EXPECT_EQ(shared, QString(5, QChar(0)));
}

}  // namespace
