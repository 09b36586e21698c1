// The change-token-PIN window and the IDPrime side of the change-PIN dialog
// over the scripted module under the IDPrime module's name: a card with its
// card-PIN token and its digital-signature-PIN token (one serial number),
// the profile's library list pointing at it.

#include "scriptedpkcs11.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/certstore/usercertstore.h"
#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/changepindialog.h"
#include "src/qtgui/changepintoolbar.h"
#include "src/qtgui/changetokenpinwindow.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
constexpr unsigned long kUserPinToBeChanged = 0x00080000;  // CKF_USER_PIN_TO_BE_CHANGED

template <class T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types the PINs into a change-PIN dialog and confirms (other dialogs, the
// wait box, are left alone).
void typeAndConfirm(QDialog &dialog, const QString &current, const QString &fresh)
{
    if (!qobject_cast<ChangePinDialog *>(&dialog))
        return;
    child<QLineEdit>(dialog, "actualCodeLineEdit")->setText(current);
    child<QLineEdit>(dialog, "newCodeLineEdit")->setText(fresh);
    QTest::keyClicks(child<QLineEdit>(dialog, "newCodeConfirmLineEdit"), fresh);
    QAbstractButton *confirm = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
}

class IdPrimeCard : public testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        EnsureTestApplication();
        setup = std::make_unique<SigningSetup>();
        script = std::make_unique<orvalis::test::ScriptedPkcs11>(folder.path());
        orvalis::test::ScriptedSlot card, signature;
        card.id = 1;
        card.description = "Czytnik 0";
        card.label = "Karta";
        card.serial = "4D2A";
        signature = card;
        signature.id = 2;
        signature.description = "Czytnik 0 (Digital Signature Pin)";
        signature.label = "Karta (Digital";
        script->slotList = {card, signature};
        script->write();
        library = QString::fromStdString(script->moduleAs("libIDPrimePKCS11.so"));
        const std::string list = library.toStdString();
        ASSERT_EQ(orvSetProfileAttr(setup->context().profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, list.c_str(),
                                    static_cast<int>(list.size())),
                  0);
    }
    void TearDown() override
    {
        Pkcs11Utils::instance().unloadDevice();
        script.reset();
        setup.reset();
    }
    TokenDescription token(const char *label) const
    {
        TokenDescription token;
        token.label = label;
        token.libraryPath = library;
        return token;
    }
    // The window once its first refresh has been applied.
    std::unique_ptr<ChangeTokenPinWindow> openWindow()
    {
        auto window = std::make_unique<ChangeTokenPinWindow>(nullptr);
        auto *tree = child<TokenTreeView>(*window, "treeView");
        EXPECT_TRUE(waitFor([&] { return tree->model() && tree->model()->rowCount() > 0 && !findWait(); }));
        return window;
    }
    static PleaseWaitDialog *findWait()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<PleaseWaitDialog *>(widget); wait && wait->isVisible())
                return wait;
        return nullptr;
    }
    // The change-PIN calls the module received (plain or extended).
    size_t pinChanges() const
    {
        return script->calls("C_SetPIN").size() + script->calls("ETC_ChangePin").size();
    }

    std::unique_ptr<SigningSetup> setup;
    orvalis::test::TempDir folder;
    std::unique_ptr<orvalis::test::ScriptedPkcs11> script;
    QString library;
};

// IDPrime PINs: 6 to 16 characters; a token that asks for its user PIN to
// be changed is refused; unblocking the card PIN takes no PUK from the user,
// unblocking the signature PIN asks for it.
TEST_F(IdPrimeCard, TheDialogFollowsTheIdPrimeRules)
{
    {
        ModalAnswerer answerer;
        ChangePinDialog dialog(nullptr);
        ASSERT_TRUE(dialog.runPinOperation(ChangePinDialog::ChangeMode, token("Karta"))) << answerer.texts();
        EXPECT_EQ(child<QLabel>(dialog, "codeLengthInfo")->text(), QString::fromUtf8("od 6 do 16 znaków"));
        EXPECT_TRUE(child<QLabel>(dialog, "actualCodelHealthLabel")->text().isEmpty());
        auto *fresh = child<QLineEdit>(dialog, "newCodeLineEdit");
        auto *repeated = child<QLineEdit>(dialog, "newCodeConfirmLineEdit");
        QAbstractButton *confirm = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
        for (const auto &[length, enabled] : {std::pair{5, false}, {6, true}, {16, true}, {17, false}}) {
            SCOPED_TRACE(length);
            const QString text(length, QLatin1Char('5'));
            fresh->setText(text);
            repeated->clear();
            QTest::keyClicks(repeated, text);
            EXPECT_EQ(confirm->isEnabled(), enabled);
        }
    }
    {
        ModalAnswerer answerer;
        ChangePinDialog dialog(nullptr);
        ASSERT_TRUE(dialog.runPinOperation(ChangePinDialog::UnblockMode, token("Karta"))) << answerer.texts();
        EXPECT_TRUE(child<QLineEdit>(dialog, "actualCodeLineEdit")->isHidden());
    }
    {
        ModalAnswerer answerer;
        ChangePinDialog dialog(nullptr);
        ASSERT_TRUE(dialog.runPinOperation(ChangePinDialog::UnblockMode, token("Karta (Digital"))) << answerer.texts();
        EXPECT_FALSE(child<QLineEdit>(dialog, "actualCodeLineEdit")->isHidden());
        EXPECT_EQ(child<QLabel>(dialog, "actualCodeLabel")->text(), QString::fromUtf8("Kod PUK :"));
    }
    script->slotList[0].flags |= kUserPinToBeChanged;
    script->write();
    Pkcs11Utils::instance().unloadDevice();
    {
        ModalAnswerer answerer;
        ChangePinDialog dialog(nullptr);
        EXPECT_FALSE(dialog.runPinOperation(ChangePinDialog::ChangeMode, token("Karta")));
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("PIN użytkownika nie jest zainicjalizowany."));
    }
}

// After the card PIN of an IDPrime card is changed the window offers the
// same change of the signature PIN: Yes changes it when it had the old
// value, tells when it had another, No only tells.
TEST_F(IdPrimeCard, ThePartnerPinIsOfferedTheSameChange)
{
    struct Case {
        const char *what;
        std::string signaturePin;
        bool yes;
        size_t changes;  // attempts, a rejected one included
        QString last;
    };
    const Case cases[] = {
        {"same PINs, yes", "1234", true, 2, QString::fromUtf8("PIN'y do podpisu i karty zostały zmienione")},
        {"different PINs, yes", "999999", true, 2,
         QString::fromUtf8("Nie zmieniono PINu do podpisu, ponieważ ma on inną wartość niż PIN do karty. Jeśli znasz "
                           "PIN do podpisu, możesz go zmienić poprzez klawisz \"Zmień PIN\"")},
        {"no", "1234", false, 1,
         QString::fromUtf8("Zmieniono PIN do karty. Karta jest zabezpieczona również PINem do podpisu, który nie został "
                           "zmieniony.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        script->slotList[0].pin = "1234";
        script->slotList[1].pin = c.signaturePin;
        script->write();
        script->clearCalls();
        Pkcs11Utils::instance().unloadDevice();
        // Typed once the answerer's own turn is over: the boxes the
        // confirmation opens are answered by its next turns.
        bool typed = false;
        ModalAnswerer answerer([&](QDialog &dialog) {
            if (typed || !qobject_cast<ChangePinDialog *>(&dialog))
                return;
            typed = true;
            QTimer::singleShot(0, &dialog, [&dialog] { typeAndConfirm(dialog, "1234", "246810"); });
        });
        answerer.answerYes = c.yes;
        std::unique_ptr<ChangeTokenPinWindow> window = openWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(child<QLabel>(*window, "tokenName")->text(), "Karta");
        QAction *change = child<ChangePinToolBar>(*window, "toolBar")->changePinAction();
        ASSERT_TRUE(change->isEnabled());
        answerer.boxes.clear();
        change->trigger();
        ASSERT_EQ(answerer.boxes.size(), 3u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("PIN zmieniony."));
        EXPECT_TRUE(answerer.boxes[1].text.startsWith(
            QString::fromUtf8("Zmieniłeś PIN do karty. Czy chcesz też zmienić PIN do podpisu?\n")));
        EXPECT_EQ(answerer.boxes[2].text, c.last);
        EXPECT_EQ(pinChanges(), c.changes);
        window->close();
    }
}

// A PIN change asked for while a refresh worker still holds the module
// waits for it behind the wait dialog, the window's events going on, and
// then runs on its own.
TEST_F(IdPrimeCard, APinChangeWaitsForARunningRefresh)
{
    std::unique_ptr<ChangeTokenPinWindow> window = openWindow();
    ASSERT_TRUE(window);
    script->delays["C_GetSlotList"] = 300;
    script->write();
    bool waitShownWhenAsked = false, timerRan = false, dialogAfterWorker = false;
    int pinDialogs = 0;
    ModalAnswerer answerer([&](QDialog &dialog) {
        if (!qobject_cast<ChangePinDialog *>(&dialog))
            return;
        ++pinDialogs;
        dialogAfterWorker = timerRan;
        dialog.reject();
    });
    QMetaObject::invokeMethod(window.get(), "forceRefreshView");
    QTimer::singleShot(150, [&] { timerRan = true; });
    QTimer::singleShot(50, [&] {
        waitShownWhenAsked = findWait() != nullptr;
        QMetaObject::invokeMethod(window.get(), "changeTokenPin");
    });
    ASSERT_TRUE(waitFor([&] { return pinDialogs == 1; }, 20000)) << answerer.texts();
    EXPECT_TRUE(waitShownWhenAsked);
    EXPECT_TRUE(dialogAfterWorker);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    script->delays.clear();
    script->write();
    window->close();
}

// Selecting a row shows its page: a certificate tells whether the user's
// store holds it and, like a reader, leaves the PIN change off; a remote
// signature token's PIN is not changed here.
TEST_F(IdPrimeCard, PagesOfTheTreeAndTheChangeAction)
{
    const fs::path store = folder.file("MY");
    ::setenv("ORVALIS_CERTSTORE_MY", store.c_str(), 1);
    const fs::path der = folder.file("signer.der");
    const auto &bytes = signingsetup::signer().der;
    std::ofstream(der, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    script->objects = {{2, true, der, "Podpis", "01", false}};
    orvalis::test::ScriptedSlot remote;
    remote.id = 3;
    remote.description = "zVera remote signature";
    remote.label = "Zdalny";
    remote.model = "zVera";
    script->slotList.push_back(remote);
    script->write();
    ModalAnswerer answerer;
    std::unique_ptr<ChangeTokenPinWindow> window = openWindow();
    ASSERT_TRUE(window);
    auto *tree = child<TokenTreeView>(*window, "treeView");
    QAbstractItemModel *model = tree->model();
    QAction *change = child<ChangePinToolBar>(*window, "toolBar")->changePinAction();
    auto *registration = child<QLabel>(*window, "certificateRegisteredTextLabel");
    // Rows by reader name: the card's readers, then the remote service.
    const QModelIndex signatureReader = model->index(1, 0);
    const QModelIndex certificate = model->index(0, 0, model->index(0, 0, signatureReader));
    ASSERT_TRUE(certificate.isValid());
    const auto select = [&](const QModelIndex &index) {
        tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    };
    EXPECT_TRUE(change->isEnabled());
    select(certificate);
    EXPECT_FALSE(change->isEnabled());
    EXPECT_EQ(registration->text(), QString::fromUtf8("Certyfikat nie jest zarejestrowany w systemie."));
    orvalis::platform::WritableCertStore writable;
    ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", writable), 0);
    ASSERT_EQ(writable.add(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), nullptr, false), 0);
    select(model->index(0, 0));
    select(certificate);
    EXPECT_EQ(registration->text(), QString::fromUtf8("Certyfikat jest zarejestrowany w systemie."));

    select(model->index(0, 0, model->index(2, 0)));
    EXPECT_EQ(child<QLabel>(*window, "cardModel")->text(), "zVera");
    EXPECT_FALSE(change->isEnabled());
    select(model->index(0, 0));
    EXPECT_FALSE(change->isEnabled());
    EXPECT_EQ(child<QLabel>(*window, "slotDescription")->text(), "Czytnik 0");
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    window->close();
    ::unsetenv("ORVALIS_CERTSTORE_MY");
}

// Without a token given the dialog lists the profile's tokens; the only one
// is taken with its own label, not the display prefix of an IDPrime token.
TEST_F(IdPrimeCard, TheOnlyTokenIsTakenWithoutItsDisplayPrefix)
{
    script->slotList.resize(1);
    script->write();
    ModalAnswerer answerer;
    ChangePinDialog dialog(nullptr);
    ASSERT_TRUE(dialog.runPinOperation(ChangePinDialog::UnblockMode, TokenDescription())) << answerer.texts();
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_EQ(child<QLabel>(dialog, "tokenInfo")->text(), "Karta");
    EXPECT_TRUE(child<QLineEdit>(dialog, "actualCodeLineEdit")->isHidden());  // the card PIN: PUK from the service
}

// A result that arrives after the window was closed is dropped; the wait
// box of its refresh still goes.
TEST_F(IdPrimeCard, ALateResultIsDroppedAfterTheClose)
{
    std::unique_ptr<ChangeTokenPinWindow> window = openWindow();
    ASSERT_TRUE(window);
    auto *tree = child<TokenTreeView>(*window, "treeView");
    QAbstractItemModel *shown = tree->model();
    script->delays["C_GetSlotList"] = 200;
    script->write();
    QMetaObject::invokeMethod(window.get(), "forceRefreshView");
    EXPECT_TRUE(findWait());
    window->close();
    EXPECT_TRUE(waitFor([] { return !findWait(); }, 20000));
    EXPECT_EQ(tree->model(), shown);
    script->delays.clear();
    script->write();
}

// The IDPrime partner of a token: suffixes added to a card PIN token,
// removed from a digital-signature PIN token.
TEST(ChangeTokenPinWindowPartner, SuffixesGoBothWays)
{
    TokenDescription card;
    card.label = "Karta";
    card.slotDescription = "Czytnik 0";
    card.serialNumber = "0102";
    const TokenDescription signature = ChangeTokenPinWindow::idPrimePartner(card);
    EXPECT_EQ(signature.label, "Karta (Digital");
    EXPECT_EQ(signature.slotDescription, "Czytnik 0 (Digital Signature Pin)");
    EXPECT_EQ(signature.serialNumber, "0102");
    const TokenDescription back = ChangeTokenPinWindow::idPrimePartner(signature);
    EXPECT_EQ(back.label, card.label);
    EXPECT_EQ(back.slotDescription, card.slotDescription);
}

}  // namespace
