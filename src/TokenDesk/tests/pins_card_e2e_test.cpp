// The PIN dialogs and the card tree's PIN commands over our module with
// IAS-ECC card models behind a real pcscd and vpcd: login with the PIN's
// status and tries left, the module's answers to wrong PINs, change and
// unblock through the card line's vendor functions, a PIN initialised in
// hexadecimal entry, and the activation of a card still in
// personalisation with codes of the card model's keys.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "libutils/src/base64.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/pincheck.h"
#include "src/TokenDesk/pincommands.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tests/pin_test_support.h"
#include "src/TokenDesk/tests/pinview_test_support.h"
#include "client_run.h"
#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "testsupport/qt/qttestapp.h"

// Texts in failure output.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

QString U(const char *utf8) { return QString::fromUtf8(utf8); }
using Bytes = orvalis::test::Bytes;

// The wait dialog's texts, in order.
struct RecordingNodeUi : tokendesk::NodeUi {
    std::vector<CString> waitTexts;
    void ShowMessage(tokendesk::MessageIcon, const CString &, const CString &) override {}
    void SetWaitCursor(bool) override {}
    void OpenWaitDialog() override {}
    void SetWaitText(const CString &text) override { waitTexts.push_back(text); }
    void CloseWaitDialog() override {}
};

// Answers the modal windows of a command in turn, one step for each window
// shown (the same dialog shown again is a new window); the texts of the
// message boxes are kept. A window past the steps, or any window after the
// time limit, is closed and the test fails: a command never hangs.
class ModalScript {
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)), m_start(std::chrono::steady_clock::now())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(20);
    }
    ~ModalScript() { EXPECT_EQ(m_next, m_steps.size()) << "steps left over; windows seen:\n" << log; }

    std::vector<QString> boxes;
    std::string log;  // the windows answered, in order

private:
    void Tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != nullptr && !modal->isVisible())
            modal = nullptr;
        const bool late = std::chrono::steady_clock::now() - m_start > std::chrono::seconds(120);
        if (late && modal != nullptr) {
            if (!m_timedOut)
                ADD_FAILURE() << "time limit at " << modal->metaObject()->className();
            m_timedOut = true;
            static_cast<QDialog *>(modal)->done(IDCANCEL);
            return;
        }
        if (modal != m_current)
            m_current = nullptr;
        if (modal == nullptr || modal == m_current) {
            m_candidate = nullptr;
            return;
        }
        // A window counts once it has stayed in front for three ticks: the
        // code after a closed message box may still hide its dialog.
        if (modal != m_candidate) {
            m_candidate = modal;
            m_seen = 1;
            return;
        }
        if (++m_seen < 3)
            return;
        m_current = modal;
        m_candidate = nullptr;
        log += std::string(modal->metaObject()->className()) + " " + modal->objectName().toStdString();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.push_back(box->text());
            log += ": " + box->text().toStdString();
        }
        log += "\n";
        if (m_next >= m_steps.size()) {
            ADD_FAILURE() << "no step for the last of:\n" << log;
            static_cast<QDialog *>(modal)->done(IDCANCEL);
            return;
        }
        // Run outside the tick: the step may open nested modal windows.
        Step step = m_steps[m_next++];
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, modal, [step, target] {
            if (target)
                step(target);
        });
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QPointer<QWidget> m_current, m_candidate;
    int m_seen = 0;
    bool m_timedOut = false;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_start;
};

using pintest::Press;
using pintest::Type;

// A message box answered with `button` once its text has been checked.
ModalScript::Step Box(const QString &expected, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    return [expected, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << "a dialog where a message box was due: " << expected.toStdString();
        EXPECT_EQ(box->text(), expected);
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    };
}

// A dialog's edits filled, then OK.
ModalScript::Step Fill(std::vector<std::pair<int, QString>> edits)
{
    return [edits](QWidget *dialog) {
        ASSERT_EQ(qobject_cast<QMessageBox *>(dialog), nullptr)
            << "a message box where a dialog was due: " << static_cast<QMessageBox *>(dialog)->text().toStdString();
        for (const auto &[id, text] : edits)
            Type(dialog, id, text);
        Press(dialog, IDOK);
    };
}

ModalScript::Step Cancel()
{
    return [](QWidget *dialog) { static_cast<QDialog *>(dialog)->done(IDCANCEL); };
}

// A message box answered OK whatever it says (the script keeps its text).
ModalScript::Step AnyBox()
{
    return [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << "a dialog where a message box was due";
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->accept();
    };
}

QString Base64(const Bytes &bytes)
{
    std::string text(static_cast<std::size_t>(base64Encode(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr)),
                     '\0');
    base64Encode(bytes.data(), static_cast<std::int32_t>(bytes.size()), text.data());
    return QString::fromLatin1(text.c_str());
}

constexpr const char *kSetCosSoPin = "87654321";

class PinCommandsOnCard : public cardtest::PcscdTest {
protected:
    static void SetUpTestSuite()
    {
        cardtest::PcscdTest::SetUpTestSuite();
        EnsureTestApplication();
    }
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        run.environment = {"KALVEX_PKCS11_PKCS15_FLAGS=0x1600"};
        if (const char *log = std::getenv("TDPINS_MODULE_LOG")) {
            ::setenv("KALVEX_PKCS11_ENABLE_LOGGING", "1", 1);
            ::setenv("KALVEX_PKCS11_LOG_FILE_NAME", log, 1);
        }
        tokendesk::SetNodeUi(&ui);
    }
    void TearDown() override
    {
        tokendesk::SetNodeUi(nullptr);
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        reader.reset();
        device.Reload(nullptr);
        cardtest::PcscdTest::TearDown();
    }
    // The card in the first reader, the module loaded over it and the token
    // node of the card found.
    void Open(cardmodels::IasWithApplication &card) { OpenModel(card.model, "Karta IAS"); }
    void OpenModel(ScSimCard &model, const char *label)
    {
        if (!insertedAlready) {
            ASSERT_NE(insertCard(model), nullptr);
        }
        reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
        const std::u16string path = QString(CARD_MODULE).toStdU16String();
        ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK) << device.GetLastRv();
        token = pintest::FindPresentToken(module, U(label));
        ASSERT_NE(token, nullptr) << "no token of the card";
        ASSERT_NE(TokenPinList(token), nullptr);
        EXPECT_FALSE(TokenPinList(token)->builtIn) << "the module's own PIN list";
    }
    // A SetCOS 4.4.1 card model in the first reader, initialised with the
    // SO PIN kSetCosSoPin and made a token "Karta" by pkcs11-tool, opened;
    // skipped without pkcs11-tool.
    void OpenTokenOfPkcs11Tool(orvalis::test::SetCos441Card &setcos);
    // pkcs11-tool and the other clients over our module, as the card wants.
    ClientRun run;
    int UserPin() const { return TokenPinList(token)->FindUserPin(); }
    CK_RV LoginWith(const char *pin) { return pintest::LoginWith(token, pin); }
    // The login dialog's model as LoginToToken fills it.
    void PrepareLogin(CLoginDlg &dialog)
    {
        dialog.m_token = token;
        dialog.m_pinIndex = UserPin();
        const CK_KALVEX_PIN_INFO &info = TokenPinList(token)->infos[static_cast<std::size_t>(dialog.m_pinIndex)];
        dialog.SetPinLengthRange(info.minLen, info.maxLen);
        dialog.ReadStatus();
        dialog.UpdateState();
    }

    RecordingNodeUi ui;
    bool insertedAlready = false;
    std::unique_ptr<SCReader> reader;
    tokendesk::P11Device device;
    ModuleItem module;
    Token *token = nullptr;
    QWidget owner;
};


// The login dialog over the card: the status with its tries left, wrong
// PINs answered by the module (0xA0) and mapped to the dialog's message,
// PINs outside the length rule refused before they reach the card, the PIN
// blocked after the last try, and the repair the dialog then offers.
TEST_F(PinCommandsOnCard, LoginShowsTriesLeftAndMapsWrongPins)
{
    cardmodels::IasWithApplication card;
    ASSERT_NO_FATAL_FAILURE(Open(card));
    pintest::RecordingPrompter prompter;
    CLoginDlg login;
    login.prompter = &prompter;
    PrepareLogin(login);
    EXPECT_EQ(login.m_pinStatus, 3);
    EXPECT_EQ(login.StatusText(), U("3 próby"));
    EXPECT_TRUE(login.okEnabled);
    EXPECT_EQ(login.m_minPinLength, 4);

    const char *wrong = "Wprowadzono nieprawidłowy PIN!";
    const char *rule = "PIN powinien zawierać od 4 do 8 znaków!";
    struct Attempt {
        const char *pin;
        const char *message;
        int focus;
        const char *status;  // after the attempt
    } attempts[] = {
        {"12", rule, 0, "3 próby"},
        {"123456789012345678901234567890", rule, 0, "3 próby"},
        {"0000", wrong, 1000, "2 próby"},
        {"00000", wrong, 1000, "1 próba"},
        {"000000", wrong, 1000, "zablokowany"},
        {"1234", "PIN do karty został zablokowany!", 1000, "zablokowany"},
    };
    for (const Attempt &a : attempts) {
        SCOPED_TRACE(a.pin);
        login.m_pin = U(a.pin);
        const DialogOutcome outcome = login.OnOK();
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.focus, a.focus);
        ASSERT_FALSE(prompter.texts.empty());
        EXPECT_EQ(prompter.texts.back(), U(a.message));
        login.ReadStatus();
        EXPECT_EQ(login.StatusText(), U(a.status));
        EXPECT_FALSE(token->IsLoggedIn());
        if (a.focus != 0) {
            EXPECT_TRUE(login.m_pinBytes.empty()) << "the refused PIN's bytes are wiped";
        }
    }
    // Blocked: OK and the edit go, unblocking with the PUK is offered.
    login.UpdateState();
    EXPECT_EQ(login.Role(), kLoginRoleUnblock);
    EXPECT_FALSE(login.okEnabled);
    EXPECT_EQ(login.RoleButtonText(), U("Odblokuj &PIN..."));
    const LoginRepairAction repair = login.RepairAction();
    EXPECT_FALSE(repair.none);
    EXPECT_EQ(repair.kind, PinOpUnblock);
    EXPECT_EQ(repair.authorisingLabel, U("Kod PUK"));
    // The token node passes the module's own answer on.
    EXPECT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_PIN_LOCKED);

    // The login command on the blocked PIN: its question leads to the
    // unblock dialog, whose new PIN comes back into the login dialog.
    {
        QString typed;
        ModalScript script({
            Box(U("PIN użytkownika jest zablokowany, aby móc się zalogować do karty i mieć dostęp do kluczy "
                  "prywatnych należy ten PIN odblokować.\n\nCzy chcesz teraz odblokować PIN użytkownika?"),
                QMessageBox::Yes),
            Fill({{1000, U("87654321")}, {1004, U("2468")}, {1005, U("2468")}}),
            Box(U("PIN został pomyślnie odblokowany.")),
            [&typed](QWidget *dialog) {
                typed = pintest::Control<QLineEdit>(dialog, 1000)->text();
                Press(dialog, IDOK);
            },
        });
        EXPECT_TRUE(LoginToToken(&owner, token, PinCommandOptions{}));
        EXPECT_EQ(typed, U("2468"));
    }
    EXPECT_TRUE(token->IsLoggedIn(1));
    token->Logout();
}

// Change and unblock through the card tree's commands, as the menu runs
// them: the vendor functions of the card line's module do the work.
TEST_F(PinCommandsOnCard, ChangeAndUnblockThroughTheCommands)
{
    cardmodels::IasWithApplication card;
    ASSERT_NO_FATAL_FAILURE(Open(card));
    const int user = UserPin();
    ASSERT_GE(user, 0);
    const PinCommandOptions options;
    {
        // A wrong current PIN keeps the dialog open; the right one changes.
        ModalScript script({Fill({{1000, U("0000")}, {1004, U("5678")}, {1005, U("5678")}}),
                            Box(U("Wprowadzono nieprawidłowy aktualny PIN!")),
                            // Outside the PIN's length rule: refused before the card.
                            Fill({{1000, U("1234")}, {1004, U("123456789012")}, {1005, U("123456789012")}}),
                            Box(U("Nowy PIN powinien zawierać od 4 do 8 znaków!")),
                            Fill({{1000, U("1234")}, {1004, U("5678")}, {1005, U("5678")}}),
                            [](QWidget *box) {
                                // The PIN bytes are wiped as soon as the card has answered.
                                auto *view = dynamic_cast<CChangePinView *>(box->parentWidget());
                                ASSERT_NE(view, nullptr);
                                EXPECT_TRUE(view->model.m_currentPinBytes.empty());
                                EXPECT_TRUE(view->model.m_newPinBytes.empty());
                                Box(U("PIN został pomyślnie zmieniony."))(box);
                            }});
        EXPECT_TRUE(RunPinCommand(&owner, token, user, PinOpChange, options));
    }
    EXPECT_EQ(LoginWith("5678"), CKR_OK);
    token->Logout();
    for (int i = 0; i < 3; ++i)
        LoginWith("0000");
    EXPECT_EQ(LoginWith("5678"), CKR_PIN_LOCKED);
    token->Logout();
    {
        ModalScript script({Fill({{1000, U("11111111")}, {1004, U("2468")}, {1005, U("2468")}}),
                            Box(U("Wprowadzono nieprawidłowy PUK!")),
                            Fill({{1000, U("87654321")}, {1004, U("2468")}, {1005, U("2468")}}),
                            Box(U("PIN został pomyślnie odblokowany."))});
        EXPECT_TRUE(RunPinCommand(&owner, token, user, PinOpUnblock, options));
    }
    EXPECT_EQ(LoginWith("2468"), CKR_OK);
    token->Logout();
}

// "Zainicjuj PIN" with the new PIN typed in hexadecimal entry: the card
// gets the bytes the digits stand for, not the text of the digits.
TEST_F(PinCommandsOnCard, PinInitialisedInHexadecimalEntryGetsItsBytes)
{
    cardmodels::IasWithApplication card;
    ASSERT_NO_FATAL_FAILURE(Open(card));
    const int user = UserPin();
    ASSERT_GE(user, 0);
    const std::uint32_t flags = TokenPinList(token)->infos[static_cast<std::size_t>(user)].flags;
    std::string shown;
    {
        ModalScript script({
            [&](QWidget *dialog) {
                PinEntryExtraParams *params = nullptr;
                if (auto *init = dynamic_cast<CInitPinView *>(dialog))
                    params = &init->model.m_newPinParams;
                else if (auto *change = dynamic_cast<CChangePinView *>(dialog))
                    params = &change->model.m_newPinParams;
                ASSERT_NE(params, nullptr) << dialog->metaObject()->className();
                for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
                    if (edit->isVisible())
                        shown += edit->objectName().toStdString() + " ";
                RunPinEditCommand(dialog->findChild<QLineEdit *>(QStringLiteral("1004")), params, kPinEditHex);
                for (int id : {1000, 1006, 1007})
                    if (auto *edit = dialog->findChild<QLineEdit *>(QString::number(id)); edit && edit->isVisible())
                        edit->setText(id == 1000 ? U("1234") : U("11223344"));
                // Within the edit's input limit of 8 characters: four bytes.
                Type(dialog, 1004, U("35363738"));
                Type(dialog, 1005, U("35363738"));
                Press(dialog, IDOK);
            },
            Box(U("PIN został pomyślnie ustawiony.\n\nW przypadku jego zablokowania należy użyć wprowadzonego kodu "
                  "odblokowującego (PUK).Proszę zapamietać a najlepiej zapisać ten kod i przechowywać w bezpiecznym "
                  "miejscu.\n\nAby wyświetlić teraz ten kod PUK wybierz przycisk OK.")),
            Box(U("Wprowadzony kod PUK: 11223344\n\nProszę zapisać ten kod i przechowywać w bezpiecznym miejscu.")),
        });
        EXPECT_TRUE(RunPinCommand(&owner, token, user, PinOpInit, PinCommandOptions{})) << shown << " flags " << flags;
    }
    EXPECT_EQ(LoginWith("5678"), CKR_OK);
    EXPECT_EQ(LoginWith("35363738"), CKR_PIN_INCORRECT);
    token->Logout();
}

// Activation of a card still in personalisation: the code is the card
// model's agent key, 16 bytes (one key for all three uses) or 48 bytes
// (encryption, MAC and key-encryption keys in turn), each Base64 text.
struct ActivationCase {
    const char *name;
    Bytes enc, mac, dek;
    bool oneKey;
    bool withPuk;  // box 1366: a PUK for the administrator PIN, typed twice
};

void PrintTo(const ActivationCase &c, std::ostream *out) { *out << c.name; }

// An IAS-ECC card in personalisation with one application: user PIN 01
// unblocked by the SO PIN 02; the card manager holds the agent's keys
// under key version FF, and PIN values come enciphered under the agent
// channel's data-encryption key.
struct PersonalisingCard {
    explicit PersonalisingCard(const ActivationCase &c)
    {
        model.addFile(0x3F00, 0x2F00, false,
                      cardmodels::dirRecord("Aplikacja", "3f00adf1", "1.3.6.1.4.1.32473.2.7.4"));
        model.addFile(0x3F00, 0xADF1, true);
        model.addFile(0xADF1, 0x5031, false,
                      cardmodels::cat({cardmodels::odfRecord("authObjects", "3f00adf14401"),
                                       cardmodels::odfRecord("dataObjects", "3f00adf14405")}));
        model.addFile(0xADF1, 0x5032, false,
                      pkcs15test::tokenInfo({{"label", "Karta IAS"}, {"serialNumber", "0a0b0c0d"}}));
        model.addFile(0xADF1, 0x4401, false,
                      cardmodels::cat({cardmodels::pinObject("PIN", "01", 1, false, "02"),
                                       cardmodels::soPinObject("PUK", "02", 2)}));
        model.addFile(0xADF1, 0x4405, false, cardmodels::dataObject("Notatka", "3f00adf14f01"));
        model.addFile(0xADF1, 0x4F01, false, Bytes{'d', 'a', 'n', 'e'});
        model.setPin(0x01, Bytes{'1', '2', '3', '4'}, 3, 0x02);
        model.setPin(0x02, Bytes{'0', '0', '0', '0', '0', '0', '0', '0'}, 3);
        model.cardManager().setKeys(0xFF, {c.enc, c.mac, c.dek});
        model.cardManager().config().recognitionInFci = true;
        model.setSecretDecryption([this](const Bytes &cryptogram) {
            if (model.cardManager().channelLevel() < 0)
                return cryptogram;
            return smoracle::decrypt("DES-EDE-ECB", model.cardManager().sessionDek(), {}, cryptogram);
        });
    }
    iastest::InstalledCard installed{true};
    orvalis::test::IasSdoCard &model = installed.model;
};

class CardActivation : public PinCommandsOnCard, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(CardActivation, WrongCodesAskAgainThenPinsAreSet)
{
    const ActivationCase &c = GetParam();
    PersonalisingCard card(c);
    ASSERT_NO_FATAL_FAILURE(OpenModel(card.model, "Karta IAS"));
    EXPECT_TRUE(token->IsInactive());

    const QString code = c.oneKey ? Base64(c.enc) : Base64(cardmodels::cat({c.enc, c.mac, c.dek}));
    Bytes wrong = c.enc;
    wrong[0] ^= 0x80;  // bit 0 is a DES parity bit
    const QString wrongCode = c.oneKey ? Base64(wrong) : Base64(cardmodels::cat({wrong, c.mac, c.dek}));
    const QString seventeen = Base64(Bytes(17, 0x41));
    PinCommandOptions options;
    options.serviceMode = true;  // both optional boxes shown
    std::vector<ModalScript::Step> steps = {
        Fill({{1365, seventeen}, {1002, U("87654321")}, {1003, U("87654321")}, {1004, U("1357")}, {1005, U("1357")}}),
        Box(U("Kod aktywacyjny ma niepoprawną długość. Poprawna długość po zdekodowaniu powinna mieć 16 albo 48 "
              "bajtów.")),
        Fill({{1365, U("AAAA!AAA")}}),
        Box(U("Niepoprawny kod aktywacyjny - niepoprawna długosć lub zawiera niepoprawne znaki. Czy na pewno chcesz "
              "spróbować użyć tego kodu?")),
        Box(U("Kod aktywacyjny zawiera niepoprawne znaki")),
        Fill({{1365, wrongCode}}),
        Box(U("Niepoprawny kod aktywacyjny.")),
        [&](QWidget *dialog) {
            Type(dialog, 1365, code);
            if (c.withPuk)
                pintest::Control<QCheckBox>(dialog, 1366)->click();  // the PUK dialog, answered below
            Press(dialog, IDOK);
        },
    };
    if (c.withPuk) {
        // Two different entries are refused; the PUK is set once they agree.
        steps.push_back(Fill({{1004, U("11223344")}, {1005, U("11223345")}}));
        steps.push_back(Box(U("Podane hasła są różne.")));
        steps.push_back(Fill({{1004, U("11223344")}, {1005, U("11223344")}}));
    }
    steps.push_back(Box(U("Karta 'Karta IAS' została poprawnie aktywowana.")));
    ModalScript script(steps);
    EXPECT_TRUE(ActivateCard(&owner, token, options));
    EXPECT_FALSE(token->IsInactive());
    // The agent's login has ended with the activation: the user logs in
    // straight away, as the login dialog would.
    EXPECT_FALSE(token->IsLoggedIn());
    EXPECT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1357"), 4, CKU_USER), CKR_OK);
    EXPECT_EQ(LoginWith("1357"), CKR_OK);
    token->Logout();
    // The administrator PIN set with the rest.
    EXPECT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("87654321"), 8, CKU_SO), CKR_OK);
    token->Logout();
    // The wait dialog names each step, in order.
    std::size_t at = 0;
    for (const char *step : {"Aktywacja karty Karta IAS...", "Aktywacja karty Karta IAS - odświeżanie informacji o PIN-ach...",
                             "Aktywacja karty Karta IAS - ustawianie pinu administratora...",
                             "Aktywacja karty Karta IAS - ustawianie pinu użytkownika...", "Aktywacja karty Karta IAS..."}) {
        while (at < ui.waitTexts.size() && ui.waitTexts[at] != U(step))
            ++at;
        EXPECT_LT(at, ui.waitTexts.size()) << "no wait text " << step;
        ++at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CardActivation,
    ::testing::Values(ActivationCase{"SixteenBytes", orvalis::test::fromHex("404142434445464748494a4b4c4d4e4f"),
                                     orvalis::test::fromHex("404142434445464748494a4b4c4d4e4f"),
                                     orvalis::test::fromHex("404142434445464748494a4b4c4d4e4f"), true, false},
                      ActivationCase{"FortyEightBytesWithPuk", orvalis::test::fromHex("404142434445464748494a4b4c4d4e4f"),
                                     orvalis::test::fromHex("505152535455565758595a5b5c5d5e5f"),
                                     orvalis::test::fromHex("606162636465666768696a6b6c6d6e6f"), false, true}),
    [](const ::testing::TestParamInfo<ActivationCase> &info) { return std::string(info.param.name); });

// A token made by pkcs11-tool on a SetCOS 4.4.1 card model, initialised
// again by command 40002 under a new label with its user PIN, read back by
// pkcs11-tool -L.
TEST_F(PinCommandsOnCard, TokenInitialisedAgainReadBackByPkcs11Tool)
{
    orvalis::test::SetCos441Card setcos(1, SCSIM_PROTOCOL_T0);
    ASSERT_NO_FATAL_FAILURE(OpenTokenOfPkcs11Tool(setcos));
    if (IsSkipped())
        return;

    PinCommandOptions options;
    options.advancedCommands = true;
    {
        ModalScript script({
            // The card line's PIN list: its user objects go, with the
            // administrator PIN.
            Box(U("Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów użytkownika.\n\nDo "
                  "wykonania tej operacji niezbędna jest znajomość PIN-u administratora.\n\nCzy chcesz "
                  "kontynuować?")),
            Fill({{1002, U("00000000")}, {1048, U("Nowa etykieta")}, {1004, U("2468")}, {1005, U("2468")}}),
            Box(U("Nowa etykieta tokenu 'Nowa etykieta' jest różna od poprzedniej 'Karta'.\nZmiana etykiety może "
                  "spowodwać, że niektóre aplikacje przestaną rozpoznawać tę kartę.\n\nCzy na pewno chcesz nadać "
                  "nową etykietę?")),
            Box(U("Błędny PIN (PIN_INCORRECT)")),
            Fill({{1002, U(kSetCosSoPin)}}),
            Box(U("Nowa etykieta tokenu 'Nowa etykieta' jest różna od poprzedniej 'Karta'.\nZmiana etykiety może "
                  "spowodwać, że niektóre aplikacje przestaną rozpoznawać tę kartę.\n\nCzy na pewno chcesz nadać "
                  "nową etykietę?")),
            Box(U("Token Nowa etykieta został poprawnie zainicjowany")),
        });
        EXPECT_TRUE(InitializeToken(&owner, token, options));
    }
    const orvalis::test::CommandResult listed = run({"pkcs11-tool", "--module", CARD_MODULE, "-L"});
    ASSERT_TRUE(listed.ok()) << listed.out << listed.err;
    EXPECT_NE(listed.out.find("token label        : Nowa etykieta"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("token label        : Karta"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("PIN initialized"), std::string::npos) << listed.out;
    const orvalis::test::CommandResult login =
        run({"pkcs11-tool", "--module", CARD_MODULE, "-l", "-p", "2468", "-O"});
    EXPECT_TRUE(login.ok()) << login.out << login.err;
}

// Command 40002 given a wrong administrator PIN, then the right one typed
// as a user types it: the dialog shown again has the PIN's edit focused and
// empty, so the card gets the right PIN alone and the command spends one
// try (the card's counter before, between and after; pkcs11-tool sees the
// token initialised under its label before and after).
TEST_F(PinCommandsOnCard, WrongAdministratorPinThenTheRightOneSpendsOneTry)
{
    orvalis::test::SetCos441Card setcos(1, SCSIM_PROTOCOL_T0);
    ASSERT_NO_FATAL_FAILURE(OpenTokenOfPkcs11Tool(setcos));
    if (IsSkipped())
        return;
    const orvalis::test::CommandResult before = run({"pkcs11-tool", "--module", CARD_MODULE, "-L"});
    ASSERT_TRUE(before.ok()) << before.out << before.err;
    EXPECT_NE(before.out.find("token label        : Karta"), std::string::npos) << before.out;
    // The SO PIN's counter on the card (reference 02 of the MF, as the
    // card's profile puts it).
    const auto tries = [&setcos] { return setcos.triesLeft({0x3F00}, 0x02); };
    const int triesBefore = tries();
    ASSERT_GT(triesBefore, 1);

    PinCommandOptions options;
    options.advancedCommands = true;
    QString shownAgain;
    bool focusedAgain = false;
    int triesBetween = -1;
    {
        ModalScript script({
            AnyBox(),  // the question of the card's situation
            [](QWidget *dialog) {
                QLineEdit *pin = pintest::Control<QLineEdit>(dialog, 1002);
                ASSERT_NE(pin, nullptr);
                pin->setFocus();
                QTest::keyClicks(pin, U("00000000"));
                pintest::Control<QCheckBox>(dialog, 1092)->setChecked(false);
                Press(dialog, IDOK);
            },
            Box(U("Błędny PIN (PIN_INCORRECT)")),
            [&](QWidget *dialog) {
                QLineEdit *pin = pintest::Control<QLineEdit>(dialog, 1002);
                ASSERT_NE(pin, nullptr);
                shownAgain = pin->text();
                focusedAgain = dialog->focusWidget() == pin;
                triesBetween = tries();
                // Typed where the focus is, as the user does.
                QTest::keyClicks(dialog->focusWidget(), U(kSetCosSoPin));
                Press(dialog, IDOK);
            },
            Box(U("Token Karta został poprawnie zainicjowany")),
        });
        EXPECT_TRUE(InitializeToken(&owner, token, options));
    }
    EXPECT_TRUE(shownAgain.isEmpty()) << shownAgain.toStdString();
    EXPECT_TRUE(focusedAgain);
    // One try spent by the wrong PIN; the right one alone restores the count.
    EXPECT_EQ(triesBetween, triesBefore - 1);
    EXPECT_EQ(tries(), triesBefore);
    const orvalis::test::CommandResult after = run({"pkcs11-tool", "--module", CARD_MODULE, "-L"});
    ASSERT_TRUE(after.ok()) << after.out << after.err;
    EXPECT_NE(after.out.find("token label        : Karta"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("token initialized"), std::string::npos) << after.out;
}

// "Zainicjuj token..." on the IAS-ECC card, which refuses it as write
// protected: the token keeps its session, so the PIN information and the
// login work on as before.
TEST_F(PinCommandsOnCard, TokenKeepsItsSessionAfterARefusedInitialisation)
{
    cardmodels::IasWithApplication card;
    ASSERT_NO_FATAL_FAILURE(Open(card));
    const int user = UserPin();
    ASSERT_GE(user, 0);
    ASSERT_EQ(device.GetSessionState(token->GetSlotIndex()), 1);
    PinCommandOptions options;
    options.advancedCommands = true;
    {
        ModalScript script({
            AnyBox(),  // the question of the card's situation
            Fill({{1002, U("87654321")}, {1003, U("87654321")}, {1004, U("1234")}, {1005, U("1234")}}),
            Box(U("Token zabezpieczony przed zapisem (CKR_TOKEN_WRITE_PROTECTED)")),
            [&](QWidget *dialog) {
                // The dialog shown again: the token still has its session.
                EXPECT_EQ(device.GetSessionState(token->GetSlotIndex()), 1);
                Cancel()(dialog);
            },
        });
        EXPECT_FALSE(InitializeToken(&owner, token, options));
        if (HasFailure())
            std::printf("%s", script.log.c_str());
    }
    EXPECT_EQ(device.GetSessionState(token->GetSlotIndex()), 1);
    int status = 0;
    EXPECT_EQ(ReadPinStatus(token, user, status), CKR_OK);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(LoginWith("1234"), CKR_OK);
    EXPECT_TRUE(token->IsLoggedIn(1));
    token->Logout();
}

void PinCommandsOnCard::OpenTokenOfPkcs11Tool(orvalis::test::SetCos441Card &setcos)
{
    if (!onPath("pkcs11-tool"))
        GTEST_SKIP() << "pkcs11-tool is not installed";
    {
        auto c = connectCard(setcos);
        ASSERT_EQ(c.status, SC_OK);
        ASSERT_NE(c.card, nullptr);
        SCCardProfile profile(0x81, 0x02, SC_PD_UNUSED);
        profile.SetRef(SC_PD_SYS_KEY, 0x01);
        const Bytes systemKey(16, 0x3A);
        const std::uint8_t name[] = {'K', 'A', 'L', 'V', 'E', 'X'};
        ASSERT_EQ(c.card->InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, name, sizeof name,
                                         systemKey.data(), 16, cardtest::text(kSetCosSoPin), nullptr, nullptr, nullptr),
                  SC_OK);
    }
    const orvalis::test::CommandResult made =
        run({"pkcs11-tool", "--module", CARD_MODULE, "--init-token", "--label", "Karta", "--so-pin", kSetCosSoPin});
    ASSERT_TRUE(made.ok()) << made.out << made.err;
    insertedAlready = true;
    ASSERT_NO_FATAL_FAILURE(OpenModel(setcos, "Karta"));
    ASSERT_TRUE(token->IsInitialized());
}

}  // namespace
