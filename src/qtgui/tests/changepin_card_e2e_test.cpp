// The change-PIN dialog over the card line's own module with a card model in
// vpcd's first reader of a real pcscd: a wrong PIN counted down to blocked,
// the unblock with the PUK, and the messages on the way.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <dlfcn.h>

#include "card_models.h"
#include "src/qtgui/tests/cardguitest.h"
#include "src/qtgui/changepindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

template <class T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class CardPinChange : public cardguitest::CardTokenTest {
protected:
    void insertAndWait() { CardTokenTest::insertAndWait(card.model); }
    static TokenDescription token()
    {
        TokenDescription token;
        token.label = QStringLiteral("Karta ClassIC");
        token.libraryPath = QStringLiteral(CARD_MODULE);
        return token;
    }
    // One confirmation in a dialog prepared for `mode`; the boxes it showed
    // and the line under the first entry.
    struct Outcome {
        bool prepared = false;
        bool accepted = false;
        bool confirmEnabled = false;
        std::vector<ShownBox> boxes;
        QString health;
    };
    Outcome confirm(int mode, const QString &first, const QString &fresh)
    {
        Outcome outcome;
        ModalAnswerer answerer;
        ChangePinDialog dialog(nullptr);
        outcome.prepared = dialog.runPinOperation(mode, token());
        if (outcome.prepared) {
            child<QLineEdit>(dialog, "actualCodeLineEdit")->setText(first);
            child<QLineEdit>(dialog, "newCodeLineEdit")->setText(fresh);
            QTest::keyClicks(child<QLineEdit>(dialog, "newCodeConfirmLineEdit"), fresh);
            QAbstractButton *ok = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
            outcome.confirmEnabled = ok->isEnabled();
            if (outcome.confirmEnabled)
                ok->click();
            outcome.accepted = dialog.result() == QDialog::Accepted;
            outcome.health = child<QLabel>(dialog, "actualCodelHealthLabel")->text();
        }
        outcome.boxes = answerer.boxes;
        return outcome;
    }

    // User PIN 1234 (three tries) with its PUK 87654321.
    cardmodels::ClassicWithApplication card{"Karta ClassIC"};
};

TEST_F(CardPinChange, WrongPinsBlockTheCardAndThePukUnblocksIt)
{
    ASSERT_NO_FATAL_FAILURE(insertAndWait());
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };
    const QString wrong = text("Wprowadzono niepoprawny PIN\n");

    // A new PIN shorter than the card's minimum never reaches the card.
    Outcome shortPin = confirm(ChangePinDialog::ChangeMode, "1234", "567");
    ASSERT_TRUE(shortPin.prepared);
    EXPECT_FALSE(shortPin.confirmEnabled);

    struct Step {
        const char *what;
        int mode;
        QString first, fresh;
        bool prepared, accepted;
        QString box;
        QString health;  // the line under the first entry afterwards; empty: not looked at
    };
    const Step steps[] = {
        {"wrong PIN", ChangePinDialog::ChangeMode, "1111", "5678", true, false, wrong + text("Pozostała liczba prób: 2"),
         text("Pozostała liczba prób: 2")},
        {"wrong PIN again", ChangePinDialog::ChangeMode, "1111", "5678", true, false,
         wrong + text("Pozostała liczba prób: 1"), text("Pozostała liczba prób: 1")},
        // The card answers the last try with its PIN locked.
        {"wrong PIN, blocked", ChangePinDialog::ChangeMode, "1111", "5678", true, false,
         text("Wystąpił błąd!\nPIN zablokowany."), QString()},
        {"change of the blocked PIN", ChangePinDialog::ChangeMode, "1234", "5678", false, false,
         text("PIN użytkownika jest zablokowany."), QString()},
        {"wrong PUK", ChangePinDialog::UnblockMode, "11111111", "5678", true, false, text("Nieprawidłowy kod PUK."),
         QString()},
        {"the PUK", ChangePinDialog::UnblockMode, "87654321", "5678", true, true, text("Karta odblokowana."), QString()},
        {"unblock of a usable PIN", ChangePinDialog::UnblockMode, "87654321", "4321", false, false,
         text("PIN użytkownika nie jest zablokowany."), QString()},
        {"the new PIN works", ChangePinDialog::ChangeMode, "5678", "1234", true, true, text("PIN zmieniony."),
         QString()},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const Outcome outcome = confirm(step.mode, step.first, step.fresh);
        EXPECT_EQ(outcome.prepared, step.prepared);
        EXPECT_EQ(outcome.accepted, step.accepted);
        ASSERT_FALSE(outcome.boxes.empty());
        EXPECT_EQ(outcome.boxes.back().text.toStdString(), step.box.toStdString());
        if (!step.health.isEmpty()) {
            EXPECT_EQ(outcome.health.toStdString(), step.health.toStdString());
        }
    }
}

}  // namespace
