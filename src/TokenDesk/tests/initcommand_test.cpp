// Command 40002 over the scripted module with the card line's PIN list and
// token data, its windows answered in turn: the question of the card's
// situation, the initialisation dialog as each situation fills it (the card
// that stays inactive with its random administrator PIN, a card with only a
// user PIN, a transport PIN), and the PIN and label that reach C_InitToken.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scriptedpkcs11.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/pincheck.h"
#include "src/TokenDesk/pincommands.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The windows of one command answered in turn: each step arms the next
// before it acts, so a window its answer opens is met too.
class Steps {
public:
    using Step = std::function<void(QWidget *)>;
    // The first step is armed on construction, so the object must exist before the command runs: a
    // modal window blocks the command until it is answered.
    explicit Steps(std::vector<Step> steps) : m_steps(std::move(steps)) { Arm(); }
    // Checks that each expected window came. The object must be destroyed after the command has
    // returned, or windows still to come would count as missing.
    ~Steps() { EXPECT_EQ(m_next, m_steps.size()) << "windows that never came"; }

private:
    void Arm()
    {
        if (m_next >= m_steps.size())
            return;
        // The handler keeps a pointer to this object, which therefore must outlive each armed
        // window.
        WhenModalShown([this](QWidget *modal) {
            // The index moves on before Arm() looks at it. Otherwise the step just taken would be
            // armed a second time.
            const Step step = m_steps[m_next++];
            Arm();
            step(modal);
        });
    }
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
};

// A message box with `expected` (any text when null), answered OK.
Steps::Step Box(const QString *expected)
{
    // The pointer is captured, not the text, so the string must live until the box has been
    // answered.
    return [expected](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << modal->metaObject()->className();
        if (expected) {
            EXPECT_EQ(box->text(), *expected);
        }
        box->button(QMessageBox::Ok)->click();
    };
}

// One situation of the card and what the user should see in it. The fields up to staysInactive set
// up the scripted module; the rest are the expected question and dialog.
struct InitCase {
    const char *name;
    bool initialised;  // the token's flags say so
    bool admin;        // the PIN list has an administrator PIN
    // The status and its return value are set on the administrator PIN when the list has one,
    // otherwise on the user PIN. In the table below, -2 goes with entering a new PIN and
    // confirming it, while the other values go with no confirmation field.
    long authorisingStatus;
    unsigned long authorisingRv;
    bool staysInactive;  // CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE set
    const char *question;  // null: none asked
    const char *caption;
    const char *message;   // empty: hidden
    bool adminShown, confirmationShown, userGroupShown;
};

const char kDefaultMessage[] =
    "Powtórne zainicjowanie tokenu spowoduje usunięcie wszystkich obiektów użytkownika oraz ustawienie obiektów "
    "systemowych na początkowe wartości; Dodatkowo PIN użytkownika zostanie zablokowany.";
const char kInactiveMessage[] =
    "Karta po zainicjowaniu pozostanie w stanie nieaktywnym.\nW tym stanie będzie można wygenerować klucze oraz "
    "nagrać certyfikaty.\n\nPo utworzeniu wszystkich wymaganych obiektów użytkownik będzie musiał nadać piny "
    "użytkownika i administratora oraz aktywować kartę.";

// A question comes first when the token is already initialised, and on a fresh card whose
// administrator PIN is already set. The group for setting a user PIN appears only when there is an
// administrator PIN and the card does not stay inactive. The PIN field is hidden only for cards
// that stay inactive.
const InitCase kCases[] = {
    {"StaysInactive", false, true, 3, 0, true, nullptr, "PIN &administratora", kInactiveMessage, false, false, false},
    {"InactiveCardInitialisedAgain", true, true, 3, 0, true,
     "Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów z karty.\n\nCzy chcesz kontynuować?",
     "PIN &administratora", kInactiveMessage, false, false, false},
    {"AdminInitialisedAgain", true, true, 3, 0, false,
     "Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów użytkownika.\n\nDo wykonania tej "
     "operacji niezbędna jest znajomość PIN-u administratora.\n\nCzy chcesz kontynuować?",
     "PIN administratora:", kDefaultMessage, true, false, true},
    {"AdminAlreadySetOnAFreshCard", false, true, 3, 0, false,
     "Do wykonania tej operacji niezbędna jest znajomość PIN-u administratora, który na wybranym tokenie jest już "
     "zainicjowany.\n\nCzy chcesz kontynuować?",
     "PIN administratora:", "", true, false, true},
    {"AdminNotSetOnAFreshCard", false, true, -2, 0, false, nullptr, "PIN administratora:", "", true, true, true},
    {"TransportPinInitialisedAgain", true, false, 0, 0xA3, false,
     "Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów użytkownika.\n\nDo wykonania tej "
     "operacji niezbędna jest znajomość PIN-u użytkownika.\n\nCzy chcesz kontynuować?",
     "PIN transportowy",
     "Karta jest już zainicjowana, należy podać poprawny PIN użytkownika. Wszystkie obiekty na karcie zostaną "
     "skasowane.",
     true, false, false},
    {"UserPinOnAFreshCard", false, false, 3, 0, false, nullptr, "PIN użytkownika",
     "Karta nie jest jeszcze zainicjowana, ale aby ją zainicjować należy podać poprawny PIN użytkownika.\n\nUWAGA:\n"
     "Jeśli PIN użytkownika zostanie zablokowany, karta będzie bezużyteczna.",
     true, false, false},
    {"NewTransportPin", false, false, -2, 0, false, nullptr, "Nowy PIN transportowy", "", true, true, false},
};

class InitCommand : public ::testing::TestWithParam<InitCase> {
protected:
    // Qt widgets need an application object, so it is made before the first test builds one.
    static void SetUpTestSuite() { EnsureTestApplication(); }
    InitCommand() : script(dir.path()) {}

    // The order of the members matters: the script is built from the folder's path, and the module
    // is destroyed before the device it was loaded with.
    orvalis::test::TempDir dir;
    orvalis::test::ScriptedPkcs11 script;
    tokendesk::P11Device device;
    ModuleItem module;
    ModalGuard guard;
};

TEST_P(InitCommand, DialogFollowsTheCardAndTheTokenGetsThePin)
{
    const InitCase &c = GetParam();
    constexpr const char *kPin = "24681357";
    orvalis::test::ScriptedSlot slot;
    slot.label = "Karta";
    // 0x400 is the PKCS#11 flag for an initialised token, which IsInitialized() is checked against
    // after loading.
    slot.flags = c.initialised ? 0x400 | 0x4 | 0x8 : 0x4;
    slot.maxPin = 16;
    // The PIN that authorises; a card that stays inactive takes any.
    slot.soPin = c.staysInactive ? "" : kPin;
    script.slotList.push_back(slot);
    orvalis::test::ScriptedPin user;
    user.handle = 1;
    user.type = CKU_USER;
    user.label = "PIN użytkownika";
    user.maxLength = 16;
    orvalis::test::ScriptedPin admin;
    admin.handle = 2;
    admin.type = CKU_SO;
    admin.label = "PIN administratora";
    admin.maxLength = 16;
    (c.admin ? admin : user).status = c.authorisingStatus;
    (c.admin ? admin : user).statusRv = c.authorisingRv;
    script.pins = {user};
    if (c.admin)
        script.pins.push_back(admin);
    script.tokenData[{0, CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE}] = c.staysInactive ? 1 : 0;
    script.tokenData[{0, CKA_KALVEX_NOT_ACTIVATED}] = 0;
    // The script must be complete and written before the module is loaded below, because loading
    // reads the token and its PIN list.
    script.write();
    const std::u16string path = QString(SCRIPTED_PKCS11_MODULE).toStdU16String();
    ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
    Token *token = module.FindTokenBySlotId(0);
    ASSERT_NE(token, nullptr);
    ASSERT_NE(TokenPinList(token), nullptr);
    // The PIN list has to be the scripted one. With a built-in list the statuses set above would
    // not steer the dialog, and the row would test nothing.
    ASSERT_FALSE(TokenPinList(token)->builtIn);
    ASSERT_EQ(token->IsInitialized(), c.initialised);
    ASSERT_EQ(token->SupportsActivation(), c.staysInactive);

    const QString question = c.question ? U(c.question) : QString();
    const QString done = U("Token Karta został poprawnie zainicjowany");
    // What the dialog shows is copied into these variables while it is open, since the checks run
    // after the command has closed it.
    QString caption, message, prefilled;
    bool adminShown = false, confirmationShown = false, userGroupShown = false, messageShown = false;
    auto dialog = [&](QWidget *modal) {
        ASSERT_NE(dynamic_cast<CInitTokenView *>(modal), nullptr) << modal->metaObject()->className();
        // The dialog's controls are found by their number, which serves as the Qt object name.
        auto child = [modal](int id) { return modal->findChild<QWidget *>(QString::number(id)); };
        caption = static_cast<QLabel *>(child(1009))->text();
        message = static_cast<QLabel *>(child(1104))->text();
        // isVisibleTo asks whether the control itself was hidden in the dialog, whatever the state
        // of the window on the screen.
        messageShown = child(1104)->isVisibleTo(modal);
        adminShown = child(1002)->isVisibleTo(modal);
        confirmationShown = child(1003)->isVisibleTo(modal);
        userGroupShown = child(1169)->isVisibleTo(modal);
        auto *pin = static_cast<QLineEdit *>(child(1002));
        // Read before anything is typed, so it holds only what the program put there.
        prefilled = pin->text();
        // No user PIN afterwards: the command ends with the token.
        if (userGroupShown) {
            auto *setUser = static_cast<QCheckBox *>(child(1092));
            EXPECT_TRUE(setUser->isChecked());
            setUser->click();
        }
        if (adminShown) {
            pin->setText(U(kPin));
            // The confirmation is filled in even when its field is hidden, which spares a separate
            // case for the rows that ask for a new PIN.
            static_cast<QLineEdit *>(child(1003))->setText(U(kPin));
        }
        static_cast<QPushButton *>(child(1))->click();
    };
    std::vector<Steps::Step> steps;
    if (c.question)
        steps.push_back(Box(&question));
    steps.push_back(dialog);
    steps.push_back(Box(&done));
    {
        // The inner block destroys the steps as soon as the command ends, so a window that never
        // came is reported before the checks on what was seen.
        Steps run(std::move(steps));
        QWidget owner;
        PinCommandOptions options;
        options.advancedCommands = true;
        options.grayOutUnavailable = true;
        // The call returns only after all its windows have been answered by the armed steps.
        EXPECT_TRUE(InitializeToken(&owner, token, options));
    }
    EXPECT_EQ(caption, U(c.caption));
    EXPECT_EQ(messageShown, *c.message != '\0');
    // The text is compared only when a message is expected; for the other rows it is enough that
    // the label is hidden.
    if (*c.message) {
        EXPECT_EQ(message, U(c.message));
    }
    EXPECT_EQ(adminShown, c.adminShown);
    EXPECT_EQ(confirmationShown, c.confirmationShown);
    EXPECT_EQ(userGroupShown, c.userGroupShown);

    const std::vector<std::string> calls = script.calls("C_InitToken");
    // Exactly one call: a refused first try followed by another would show up here.
    ASSERT_EQ(calls.size(), 1u);
    if (c.staysInactive) {
        // Eight digits nobody typed went to the card.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}$")).match(prefilled).hasMatch()) << prefilled.toStdString();
        // The hidden field's digits must reach the module unchanged.
        EXPECT_EQ(calls[0], "C_InitToken slot=0 pin=" + prefilled.toStdString() + " label=Karta");
    } else {
        // In the other situations the program suggests no PIN, and the one typed in the dialog is
        // what the token gets.
        EXPECT_TRUE(prefilled.isEmpty());
        EXPECT_EQ(calls[0], std::string("C_InitToken slot=0 pin=") + kPin + " label=Karta");
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Situations, InitCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InitCase> &info) { return std::string(info.param.name); });

}  // namespace
