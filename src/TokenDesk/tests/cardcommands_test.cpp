// The card tree's commands offscreen over softhsm2, their questions and the
// login dialog answered by the test: deletes read back by pkcs11-tool,
// logout, and the CSP and logon-certificate registrations read back from the
// store folder and, for the CSP data object, by openssl asn1parse.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/certstores.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/pinwidgets.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

// gtest shows QStrings as text.
void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using orvalis::test::runChecked;
using Button = QMessageBox::StandardButton;

// The label does double duty: it names the token for pkcs11-tool and is the text by which
// Program::item() finds it in the tree. Object names have the form "<kind>: <label>", so select()
// can tell the two apart.
const std::string kToken = "Biurko";
const std::string kPin = "1234";

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

// What a node is, in pkcs11-tool's words.
std::string KindName(int kind)
{
    // The kinds are compared as whole values, while NameOf() tests kKindCardObject as a mask. A
    // kind not listed here becomes "?", which shows up as a difference when the sets of names are
    // compared.
    switch (kind) {
    case kKindCertificate: return "Certificate";
    case kKindPrivateKey: return "Private Key";
    case kKindPublicKey: return "Public Key";
    case kKindData: return "Data";
    case kKindSecretKey: return "Secret Key";
    default: return "?";
    }
}

// The whole application around the softhsm2 module, built in process. Tests drive it through
// tree() and Script and read the result back from the tree's items. A second Program over the same
// token store reads the objects anew.
struct Program {
    explicit Program(TokendeskSettings settings = {})
        : module{T(orvalis::test::kSoftHsmModule), QString(), 0}, app(module, settings), services(app.GetSettings()),
          doc(module), frame(app, doc)
    {
        // Tests read the tree straight after construction, so it has to be filled by the end of
        // this body.
        frame.resize(900, 600);
        frame.show();
        frame.Refresh();
    }
    CLeftView &tree() { return *frame.GetLeftView(); }
    // Looked up by the label on each call, so a test need not hold the pointer across a command.
    // Once the token has another label, this no longer finds it.
    Token *token() { return static_cast<Token *>(CLeftView::NodeOf(item(kToken.c_str()))); }
    QTreeWidgetItem *item(const char *text)
    {
        // The whole text has to match, at whatever depth, and the first of several matches is
        // taken. Objects are therefore looked up by object(), which goes by kind and label.
        const auto found = tree().findItems(T(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    static std::string NameOf(QTreeWidgetItem *item)
    {
        // The mask test must come before the cast below, which holds just for card objects. The
        // empty string means "not an object", and objectsInTree() leaves such items out.
        ObjectInfo *node = CLeftView::NodeOf(item);
        if (!node || !(node->GetKind() & kKindCardObject))
            return std::string();
        return KindName(node->GetKind()) + ": " + static_cast<CardObjectInfo *>(node)->GetLabel().toStdString();
    }
    // The object item "<kind>: <label>" below the token.
    QTreeWidgetItem *object(const std::string &name)
    {
        // Just the token's direct children are searched. A missing token item ends the loop at
        // once and gives null, which select() reports.
        QTreeWidgetItem *tokenItem = item(kToken.c_str());
        for (int i = 0; tokenItem && i < tokenItem->childCount(); ++i)
            if (NameOf(tokenItem->child(i)) == name)
                return tokenItem->child(i);
        return nullptr;
    }
    // Every object item below the token by its name, sorted.
    std::set<std::string> objectsInTree()
    {
        // A set keeps two objects of the same kind and label as one entry, so it shows which names
        // are there, not how many items. Where the number matters, a test asks childCount() or
        // CountObjects().
        std::set<std::string> objects;
        QTreeWidgetItem *tokenItem = item(kToken.c_str());
        for (int i = 0; tokenItem && i < tokenItem->childCount(); ++i)
            if (const std::string name = NameOf(tokenItem->child(i)); !name.empty())
                objects.insert(name);
        return objects;
    }
    // The token, or an object by its name.
    void select(const std::string &name)
    {
        // A failed assertion leaves this helper, not the test that called it: the current item
        // then stays as it was and the test runs on.
        QTreeWidgetItem *found = name == kToken ? item(kToken.c_str()) : object(name);
        ASSERT_NE(found, nullptr) << name;
        tree().setCurrentItem(found);
    }

    // The declaration order is the construction order: the application takes the module, the
    // services take the application's settings, the document takes the module, and the frame takes
    // application and document. Destruction runs backwards, so the frame goes while what it refers
    // to still exists.
    ModuleConfiguration module;
    CTokendeskApp app;
    CTokendeskServices services;
    CTokendeskDoc doc;
    CMainFrame frame;
};

// Answers the modal windows in turn: a message box with its button (its
// text recorded), the login dialog with the PIN. A window the script does
// not expect, or one still open after a minute, is closed as a failure, so
// no command can hang the test.
class Script {
public:
    // Adds a step for a message box that must offer `button`. Steps are used up in the order they
    // were added, one for each window.
    Script &Box(Button button)
    {
        // The step keeps `this`, so the Script must stay where it is until Run() is over; the
        // steps of a copy would record into the original's texts.
        m_steps.push_back([this, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                ADD_FAILURE() << "expected a message box, got " << modal->metaObject()->className();
                return false;
            }
            // Recorded before the button is looked for, so the text is kept even when the step
            // fails.
            texts.push_back(box->text());
            if (!box->button(button)) {
                ADD_FAILURE() << "no such button in " << box->text().toStdString();
                return false;
            }
            box->button(button)->click();
            return true;
        });
        return *this;
    }
    Script &Login(const std::string &pin)
    {
        // The fields are found by their object names. Class, field and button are all checked
        // before anything is typed, so a wrong window is closed untouched by Run().
        m_steps.push_back([pin](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("1000"));
            auto *ok = modal->findChild<QPushButton *>(QStringLiteral("1"));
            if (!dynamic_cast<CLoginView *>(modal) || !edit || !ok) {
                ADD_FAILURE() << "expected the login dialog, got " << modal->metaObject()->className();
                return false;
            }
            edit->setText(QString::fromStdString(pin));
            ok->click();
            return true;
        });
        return *this;
    }
    // Any other dialog, answered by `answer` (false: closed as a failure).
    Script &Dialog(std::function<bool(QWidget *)> answer)
    {
        m_steps.push_back(std::move(answer));
        return *this;
    }
    // Cancel on the login dialog.
    Script &Cancel()
    {
        // Works like Login(), but presses the other button and leaves the PIN field alone. It also
        // serves to end a login dialog that comes back after a wrong PIN.
        m_steps.push_back([](QWidget *modal) {
            auto *cancel = modal->findChild<QPushButton *>(QStringLiteral("2"));
            if (!dynamic_cast<CLoginView *>(modal) || !cancel) {
                ADD_FAILURE() << "expected the login dialog, got " << modal->metaObject()->className();
                return false;
            }
            cancel->click();
            return true;
        });
        return *this;
    }
    // Runs the command with the script armed; every step must have run.
    void Run(CLeftView &tree, int command)
    {
        // OnCommand() does not return while a modal window is open, so the answers have to come
        // from a timer that fires inside that window's own event loop. The timer and the variables
        // its slot captures by reference are locals here and live until the command is over.
        QTimer watch;
        QElapsedTimer clock;
        clock.start();
        // A QPointer becomes null when its window is destroyed. With a plain pointer, a later
        // window created at the same address would pass for the one already answered and be left
        // waiting.
        QPointer<QWidget> answered;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            // An answered window may need a while to close, for instance while the card is
            // written, so it is left alone for a minute counted from its answer.
            if (modal == answered && clock.elapsed() < 60000)
                return;
            // False in two cases: the script has run out of steps, or the window was answered a
            // minute ago and is still there. With two steps and a third window, m_done is 2, so
            // the window is reported and closed.
            const bool expected = modal != answered && m_done < m_steps.size();
            if (!expected)
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className() << " "
                              << (qobject_cast<QMessageBox *>(modal)
                                      ? qobject_cast<QMessageBox *>(modal)->text().toStdString()
                                      : std::string());
            // The step is fixed now, since m_done may have moved on by the time the deferred
            // answer runs. An unexpected window gets m_steps.size(), an index past the end that
            // means "close". A step that fails still counts as done.
            const std::size_t step = expected ? m_done++ : m_steps.size();
            // Just the latest window is remembered. A dialog that becomes active again after a
            // message box above it has closed thus counts as new and takes the next step, as in
            // the wrong PIN case: Login, Box, Cancel.
            answered = modal;
            clock.restart();
            // Answered once this slot has returned: a window the answer
            // opens runs its own loop, in which the watch must go on.
            QTimer::singleShot(0, modal, [this, step, modal] {
                // The window is the timer's context object, so the answer is dropped if the window
                // is destroyed first. The index test must come before the call, because for an
                // unexpected window there is no step to call.
                if (step >= m_steps.size() || !m_steps[step](modal))
                    Close(modal);
            });
        });
        // Started before the command, because afterwards control comes back here only when the
        // command's windows are closed.
        watch.start(20);
        tree.OnCommand(command);
        watch.stop();
        // Catches the opposite of an unexpected window: a question that was never asked. With an
        // empty script it compares 0 with 0, and the command passes if it opened no window the
        // watch saw.
        EXPECT_EQ(m_done, m_steps.size()) << "steps left unanswered";
        EXPECT_FALSE(tree.IsBusy());
    }
    // Texts of the message boxes alone, in the order shown. Login and other dialogs add nothing,
    // so Box, Login, Box leaves two entries and the result is texts[1].
    std::vector<QString> texts;

private:
    // A message box is a QDialog too, so it is rejected like the other dialogs; either way the
    // modal loop ends and the command can return.
    static void Close(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    std::vector<std::function<bool(QWidget *)>> m_steps;
    // Never reset, so a Script is good for one Run(): a second one would find its steps used up.
    // The tests make a new Script for each command.
    std::size_t m_done = 0;
};

// Keys and certificates made once by openssl: "rsa" with the smart-card
// logon usage, "ec" without it.
struct Material {
    orvalis::test::TempDir dir;
    std::string path(const std::string &name) { return dir.file(name).string(); }
    Material()
    {
        // The private keys come first because both the PKCS #8 files and the certificates below
        // are made from them.
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    path("rsa.pem")});
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                    path("ec.pem")});
        // Each key ends up in two files used later: "<key>.p8" for importKey() and "<key>.der", a
        // self-signed certificate, for writeCertificate() and the searches in the store.
        for (const std::string key : {"rsa", "ec"}) {
            runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", path(key + ".pem"), "-out",
                        path(key + ".p8")});
            std::vector<std::string> req = {"openssl", "req", "-x509", "-new", "-key", path(key + ".pem"), "-subj",
                                            "/CN=" + key, "-days", "30", "-sha256", "-outform", "DER", "-out",
                                            path(key + ".der")};
            // This is the one difference between the two certificates that the logon test relies
            // on: "rsa" is registered without a question, while for "ec" the user is asked first.
            if (key == "rsa")
                req.insert(req.end(), {"-addext", "extendedKeyUsage=clientAuth,1.3.6.1.4.1.311.20.2.2"});
            runChecked(req);
        }
    }
    std::vector<std::uint8_t> der(const std::string &key)
    {
        // Opened as binary so the DER bytes arrive unchanged: the store is searched for exactly
        // these bytes.
        std::ifstream in(path(key + ".der"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The container name the card manager makes from the key: the first 16
    // bytes of the certificate's key identifier (openssl's subject key
    // identifier is the same SHA-1 of the key bits).
    std::string containerName(const std::string &key)
    {
        // openssl prints a heading line and then the identifier as pairs of hex digits with colons
        // between them.
        std::string text = runChecked({"openssl", "x509", "-inform", "DER", "-in", path(key + ".der"), "-noout",
                                       "-ext", "subjectKeyIdentifier"});
        std::string hex;
        // The heading has to be skipped, as letters such as the "b", "e" and "c" of "Subject" are
        // hex digits too and would end up in the name. The filter then drops colons and blanks,
        // and lower case is what the container name uses.
        for (char c : text.substr(text.find('\n') + 1))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The identifier has 40 digits, of which the first 32 are used, in groups of 8, 4, 4, 4
        // and 12. For example 00112233445566778899aabbccddeeff01234567 gives
        // {00112233-4455-6677-8899-aabbccddeeff}. The bytes keep their order; no group is swapped
        // as in a GUID stored little-endian.
        return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
               "-" + hex.substr(20, 12) + "}";
    }
};

Material &material()
{
    // Made at the first call and shared by the tests of this process, since making keys is slow.
    // Where softhsm2 is unavailable, SetUp() skips before Prepare(), so openssl is not run at all.
    static Material made;
    return made;
}

// Gives each test its own folder with a softhsm2 store, a registry and a "MY" certificate store,
// so nothing registered or deleted in one test is seen by the next. Results are checked from two
// sides: the program's tree, and the token as pkcs11-tool reads it in a process of its own.
class CardCommands : public ::testing::Test {
protected:
    // Widgets need a QApplication, so it has to exist before the first Program is built.
    static void SetUpTestSuite() { EnsureTestApplication(); }
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp() here, so the test body does not run and `hsm` stays null.
        // TearDown() still runs, and unsetting variables that were never set does no harm.
        const std::string why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        // Set before a test builds its Program, so that registrations go to this test's folder.
        setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1);
        setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "my").c_str(), 1);
        Prepare("hsm");
    }
    // A new token store under `folder` with the two key pairs and their
    // certificates.
    void Prepare(const std::string &folder)
    {
        // The folder must be a new one on each call within a test, otherwise the objects of the
        // previous round would still be there.
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path() / folder);
        hsm->initToken(kToken, kPin);
        Material &m = material();
        // Each certificate gets the id of its key pair: 01 for "rsa", 02 for "ec". The labels
        // differ ("rsa" and "rsa cert"), so the label does not show which objects belong together.
        hsm->importKey(kToken, kPin, m.path("rsa.p8"), "01", "rsa");
        hsm->importKey(kToken, kPin, m.path("ec.p8"), "02", "ec");
        hsm->writeCertificate(kToken, kPin, m.path("rsa.der"), "01", "rsa cert");
        hsm->writeCertificate(kToken, kPin, m.path("ec.der"), "02", "ec cert");
    }
    void TearDown() override
    {
        // The environment belongs to the process, so the variables would otherwise reach later
        // tests and point at a folder that is gone.
        unsetenv("ORVALIS_REGISTRY_ROOT");
        unsetenv("ORVALIS_CERTSTORE_MY");
    }
    std::vector<std::string> tool(std::vector<std::string> args)
    {
        // The shared options go in front of the caller's. Logging in makes the private objects
        // visible too, whatever the login state of the program under test.
        args.insert(args.begin(), {"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label", kToken,
                                   "--login", "--pin", kPin});
        std::vector<std::string> lines;
        std::istringstream out(runChecked(args));
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        return lines;
    }
    // Every object on the token as "<kind>: <label>", sorted.
    std::set<std::string> objectsOnCard()
    {
        // The listing is read line by line: a line without indentation opens an object and gives
        // its kind, and the indented lines after it are its attributes. "Private Key Object; RSA"
        // followed by "  label:      rsa" becomes "Private Key: rsa".
        std::set<std::string> objects;
        std::string kind;
        for (const std::string &line : tool({"--list-objects"})) {
            if (!line.empty() && line[0] != ' ') {
                // pkcs11-tool writes "Object" for keys and certificates but "object" for data. A
                // failed find() gives npos, the largest value, so the minimum is the spelling that
                // was found; if neither is there, the whole line is the kind.
                const auto end = std::min(line.find(" Object"), line.find(" object"));
                kind = line.substr(0, end);
            }
            const auto at = line.find("label:");
            // 6 is the length of "label:". A label of blanks alone becomes empty, as erase() then
            // removes everything. An object with no label line is left out of the set.
            if (at != std::string::npos && !kind.empty()) {
                std::string label = line.substr(at + 6);
                label.erase(0, label.find_first_not_of(' '));
                // Labels of data objects are listed in single quotes. The size test keeps a label
                // that is a lone quote from being taken for a quoted one.
                if (label.size() >= 2 && label.front() == '\'' && label.back() == '\'')
                    label = label.substr(1, label.size() - 2);
                // The same spelling as Program::NameOf(), so that the sets from the card and from
                // the tree can be compared directly.
                objects.insert(kind + ": " + label);
            }
        }
        return objects;
    }
    // The token's CSP data object as openssl asn1parse shows it, its bytes
    // into `raw`.
    std::string cspObjectParsed(std::string *raw = nullptr)
    {
        // One file is used for all calls in a test. The raw bytes and the parsed text come from
        // the same read, so they describe one state of the object.
        const std::string file = (dir.path() / "csp.der").string();
        tool({"--read-object", "--type", "data", "--label", "KALVEX CSP 1.1 data", "--output-file", file});
        if (raw) {
            std::ifstream in(file, std::ios::binary);
            // assign() replaces what `raw` held, so a test can pass the same string again after
            // the object has changed.
            raw->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", file});
    }
    static void login(Program &program)
    {
        // Commands act on the current item, so the token is selected first. The script has the
        // dialog and nothing else: a correct PIN must bring up no message box.
        program.select(kToken);
        Script script;
        script.Login(kPin);
        script.Run(program.tree(), kCmdLogin);
        ASSERT_TRUE(program.token()->IsLoggedIn(CKU_USER));
    }

    // Declared before `hsm`, so the folder is removed after the softhsm2 object that uses it has
    // been destroyed.
    orvalis::test::TempDir dir;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
};

// What Prepare() puts on the token, as a logged-in user sees it: a certificate, a private key and
// a public key for each of the two pairs.
const std::set<std::string> kAllObjects = {"Certificate: rsa cert", "Certificate: ec cert", "Private Key: rsa",
                                           "Private Key: ec",       "Public Key: rsa",       "Public Key: ec"};

// Takes its own copy of the set, so kAllObjects is not touched. Erasing a name that is not there
// does nothing, so a misspelt name shows up as a failed comparison.
std::set<std::string> Without(std::set<std::string> objects, std::initializer_list<const char *> gone)
{
    for (const char *name : gone)
        objects.erase(name);
    return objects;
}

TEST_F(CardCommands, LoginThroughTheDialogShowsThePrivateKeysAndLogoutHidesThem)
{
    // Private keys are private objects in PKCS #11 and cannot be seen without a login, so before
    // it and after logout the tree holds four of the six objects.
    const std::set<std::string> publicOnes = Without(kAllObjects, {"Private Key: rsa", "Private Key: ec"});
    Program program;
    EXPECT_EQ(program.objectsInTree(), publicOnes);
    login(program);
    EXPECT_EQ(program.objectsInTree(), kAllObjects);
    // The tree's contents change at login, yet the selection must stay on the token, since the
    // next command acts on the current item.
    EXPECT_EQ(program.tree().currentItem(), program.item(kToken.c_str()));

    program.select(kToken);
    Script logout;
    // The script is empty, so a window opened by the logout would be a failure.
    logout.Run(program.tree(), kCmdLogout);
    EXPECT_FALSE(program.token()->IsLoggedIn());
    EXPECT_EQ(program.objectsInTree(), publicOnes);
    EXPECT_EQ(program.tree().currentItem(), program.item(kToken.c_str()));

    // Nobody logged in: said so, nothing done.
    Script again;
    // No select() here: the command goes to the token because the logout left it current, as was
    // just checked.
    again.Box(Button::Ok).Run(program.tree(), kCmdLogout);
    ASSERT_EQ(again.texts.size(), 1u);
    EXPECT_EQ(again.texts[0], T("Nikt nie jest zalogowany do tokenu 'Biurko'."));

    // A wrong PIN leaves the token as it was.
    program.select(kToken);
    Script wrong;
    // The error box is followed by the login dialog again, so the third step has to cancel it;
    // without that step the dialog would be reported as unexpected.
    wrong.Login("9999").Box(Button::Ok).Cancel();
    wrong.Run(program.tree(), kCmdLogin);
    EXPECT_FALSE(program.token()->IsLoggedIn());
    EXPECT_EQ(program.objectsInTree(), publicOnes);
}

TEST_F(CardCommands, DeleteTakesTheRelatedObjectsOnlyWhenAsked)
{
    // One round of the test: the object deleted, the answers to the questions in turn, and what
    // must be left. A null `question` means that the wording is not checked in that round.
    struct Case {
        const char *selected;
        std::vector<Button> answers;
        std::set<std::string> left;
        const char *question;
    };
    // The pairs with the same object differ just in the second answer, which decides about the
    // related objects. The sets are written out in full from kAllObjects, because each round
    // starts with a complete token.
    const std::vector<Case> cases = {
        {"Certificate: rsa cert", {Button::Yes, Button::Yes},
         Without(kAllObjects, {"Certificate: rsa cert", "Private Key: rsa", "Public Key: rsa"}),
         "Czy na pewno chcesz usunąć certyfikat 'rsa cert'?"},
        {"Certificate: rsa cert", {Button::Yes, Button::No}, Without(kAllObjects, {"Certificate: rsa cert"}), nullptr},
        {"Private Key: ec", {Button::Yes, Button::Yes},
         Without(kAllObjects, {"Certificate: ec cert", "Private Key: ec", "Public Key: ec"}),
         "Czy na pewno chcesz usunąć klucz prywatny 'ec'?"},
        {"Private Key: ec", {Button::Yes, Button::No}, Without(kAllObjects, {"Private Key: ec"}), nullptr},
        {"Public Key: rsa", {Button::Yes, Button::No}, Without(kAllObjects, {"Public Key: rsa"}),
         "Czy na pewno chcesz usunąć klucz publiczny 'rsa'?"},
        // No to the first question, or Cancel to the second: nothing goes.
        {"Certificate: rsa cert", {Button::No}, kAllObjects, nullptr},
        {"Private Key: ec", {Button::Yes, Button::Cancel}, kAllObjects, nullptr},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selected) + ", answers " + std::to_string(c.answers.size()));
        // The first round uses the store made by SetUp(). The counter goes up before the name is
        // built, so the following rounds get "hsm2", "hsm3" and so on up to "hsm7".
        if (round++ > 0)
            Prepare("hsm" + std::to_string(round));
        {
            // The inner block ends this Program before `fresh` is built below, so the second
            // reading owes nothing to nodes kept from the first.
            Program program;
            login(program);
            program.select(c.selected);
            Script script;
            for (Button b : c.answers)
                script.Box(b);
            // Run() also checks the number of questions: after No to the first, a second one would
            // be unexpected, and after Yes a missing second one would leave a step over.
            script.Run(program.tree(), kCmdDeleteObject);
            if (c.question) {
                EXPECT_EQ(script.texts.at(0), T(c.question));
            }
            EXPECT_EQ(objectsOnCard(), c.left);
            EXPECT_EQ(program.objectsInTree(), c.left);
            // No node keeps a link to a deleted one.
            Token *token = program.token();
            // GetNext() returns the element at p and moves p on. A link that is not null must be
            // the very node the token finds under that handle. After deleting just the private key
            // 'ec', the certificate 'ec cert' stays, and this is where its link to the key is
            // checked.
            for (ListPosition p = token->certificates.GetHeadPosition(); p;) {
                CertificateObj *certificate = token->certificates.GetNext(p);
                if (certificate->privateKey) {
                    EXPECT_EQ(token->FindObject(certificate->privateKey->handle), certificate->privateKey);
                }
                if (certificate->publicKey) {
                    EXPECT_EQ(token->FindObject(certificate->publicKey->handle), certificate->publicKey);
                }
            }
        }
        // The same objects once the module has read everything again.
        Program fresh;
        // Without the login the private keys would be missing from the fresh tree and the sets
        // could not match.
        login(fresh);
        EXPECT_EQ(fresh.objectsInTree(), c.left);
    }
}

// Uses the delete command on the token itself instead of on an object. Its windows come in this
// order: the question about logging in, the login dialog if wanted, the question with the number
// of objects, a last warning, and the result.
TEST_F(CardCommands, DeleteAllLogsInFirstAndEmptiesTheToken)
{
    Program program;
    program.select(kToken);
    // Cancel to the login question, or No to it and Cancel to the last
    // warning, change nothing.
    Script cancelled;
    cancelled.Box(Button::Cancel).Run(program.tree(), kCmdDeleteObject);
    Script declined;
    // No to the login does not end the command; it goes on to the two remaining questions without
    // a login dialog. Just Cancel at the last one stops it.
    declined.Box(Button::No).Box(Button::Yes).Box(Button::Cancel).Run(program.tree(), kCmdDeleteObject);
    EXPECT_EQ(objectsOnCard(), kAllObjects);

    program.select(kToken);
    Script script;
    // Yes answers the login question and the second Yes the question with the count; the two Ok
    // are for the last warning and the result.
    script.Box(Button::Yes).Login(kPin).Box(Button::Yes).Box(Button::Ok).Box(Button::Ok);
    script.Run(program.tree(), kCmdDeleteObject);
    ASSERT_EQ(script.texts.size(), 4u);
    // The login dialog is not in texts, so the question with the count is number 1. Six objects
    // are counted because the login came first; without it the private keys would be missing and
    // the number would be 4.
    EXPECT_EQ(script.texts[1], T("Czy na pewno chcesz usunąć wszystkie obiekty z tokenu 'Biurko'?\n\nLiczba obiektów: 6."));
    EXPECT_EQ(script.texts[3], T("Wszystkie obiekty zostały usunięte z tokenu 'Biurko'."));
    EXPECT_TRUE(objectsOnCard().empty());
    QTreeWidgetItem *token = program.item(kToken.c_str());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->childCount(), 0);
    // Checks the token's own lists as well as the tree items, since the items could be gone while
    // the nodes were still held.
    EXPECT_EQ(program.token()->CountObjects(kKindCardObject), 0u);

    // Nothing left: said so.
    Script empty;
    empty.Box(Button::Ok).Run(program.tree(), kCmdDeleteObject);
    EXPECT_EQ(empty.texts.at(0), T("Na tokenie 'Biurko' nie ma obiektów do usunięcia."));
}

// Follows one registration through the places it has to reach: the message, the certificate store
// with its link to the key, and the data object on the token. Then the object is deleted and made
// again to show that nothing of the old container is carried over.
TEST_F(CardCommands, CspRegistrationWritesTheContainerAndTheStoreLink)
{
    Program program;
    program.select("Certificate: rsa cert");
    // Not logged in: the question, the login dialog, then the result.
    Script script;
    script.Box(Button::Yes).Login(kPin).Box(Button::Ok);
    script.Run(program.tree(), kCmdRegisterInCsp);
    // Worked out from the certificate by openssl, independently of the program, and used below for
    // each place where the name must appear.
    const std::string container = material().containerName("rsa");
    ASSERT_EQ(script.texts.size(), 2u);
    EXPECT_EQ(script.texts[1], T("Certyfikat został zarejestrowany w magazynie \"Osobisty\" (kontener \"%1\").")
                                   .arg(QString::fromStdString(container)));

    const std::vector<std::uint8_t> der = material().der("rsa");
    StoredCertificate stored;
    // Returns the name of the store in which the certificate was found, or an empty string. It
    // also fills `stored`, which the query for the key link below needs.
    EXPECT_EQ(FindCertificateInStores(der.data(), der.size(), T("MY"), kCertStoreReadOnly | kCertStoreOpenExisting,
                                      QString(), &stored),
              T("MY"));
    CString provider, name;
    std::uint32_t keySpec = 0, providerType = 0;
    ASSERT_TRUE(GetCertificateKeyProvInfo(stored, provider, name, keySpec, providerType));
    EXPECT_EQ(name.toStdString(), container);
    EXPECT_EQ(provider, T("KALVEX CSP 1.1"));
    EXPECT_EQ(keySpec, 1u);

    // One container, not the default, with the exchange key's CKA_ID 01 and
    // the certificate's hash.
    std::string raw;
    const std::string parsed = cspObjectParsed(&raw);
    // The spacing is that of openssl's output, so the search text must match it blank for blank.
    // DER writes false as 0 and true as FF, hence ":0" here and ":255" for the default container
    // in the logon test.
    EXPECT_NE(parsed.find("BOOLEAN           :0"), std::string::npos) << parsed;
    EXPECT_NE(raw.find(container), std::string::npos);
    EXPECT_NE(parsed.find("cont [ 2 ]"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("cont [ 4 ]"), std::string::npos) << parsed;
    EXPECT_EQ(parsed.find("cont [ 1 ]"), std::string::npos) << parsed;
    EXPECT_NE(objectsOnCard().count("Data: KALVEX CSP 1.1 data"), 0u);

    // Deleting the CSP data object warns that the registrations go with it.
    program.select("Data: KALVEX CSP 1.1 data");
    Script remove;
    // One step: no second question about related objects may follow, as it does for keys and
    // certificates.
    remove.Box(Button::Yes).Run(program.tree(), kCmdDeleteObject);
    EXPECT_EQ(remove.texts.at(0),
              T("Czy na pewno chcesz usunąć obiekt danych 'KALVEX CSP 1.1 data'?\n\nObiekt zawiera informacje o "
                "kontenerach KALVEX CSP. Po jego usunięciu certyfikaty trzeba będzie zarejestrować ponownie."));
    // The six original objects must all be there again, so the delete took the data object and
    // left the certificate and its keys.
    EXPECT_EQ(objectsOnCard(), kAllObjects);
    EXPECT_EQ(program.objectsInTree(), kAllObjects);

    // A new object holds only what is registered after that.
    program.select("Certificate: ec cert");
    Script again;
    // The login from the first registration still holds, so the result is the one window expected.
    again.Box(Button::Ok).Run(program.tree(), kCmdRegisterInCsp);
    cspObjectParsed(&raw);
    EXPECT_NE(raw.find(material().containerName("ec")), std::string::npos);
    EXPECT_EQ(raw.find(container), std::string::npos);
}

TEST_F(CardCommands, RegistrationWithoutThePrivateKeyWritesNothing)
{
    // Done before the Program is built, so it reads a token that already lacks the key. The
    // certificate and the public key with id 02 stay.
    tool({"--delete-object", "--type", "privkey", "--id", "02"});
    Program program;
    login(program);
    program.select("Certificate: ec cert");
    Script script;
    // The refusal is the one window: with the user logged in, the key is known to be absent and
    // not just hidden.
    script.Box(Button::Ok).Run(program.tree(), kCmdRegisterInCsp);
    EXPECT_EQ(script.texts.at(0), T("Na tokenie nie ma klucza prywatnego wybranego certyfikatu. Certyfikatu nie można "
                                    "zarejestrować."));
    const std::vector<std::uint8_t> ec = material().der("ec");
    EXPECT_TRUE(FindCertificateInStores(ec.data(), ec.size(), T("MY"), kCertStoreReadOnly, QString(), nullptr)
                    .isEmpty());
    // Compared as a whole set, so this also shows that no CSP data object was created.
    EXPECT_EQ(objectsOnCard(), Without(kAllObjects, {"Private Key: ec"}));
}

TEST_F(CardCommands, LogonRegistrationMarksTheDefaultContainerAndAsksWithoutTheLogonUsage)
{
    Program program;
    login(program);
    const std::vector<std::uint8_t> ec = material().der("ec");
    // Searches by the certificate's bytes. The null last argument means that just its presence is
    // asked, not the stored entry.
    const auto inStore = [&](const std::vector<std::uint8_t> &der) {
        return !FindCertificateInStores(der.data(), der.size(), T("MY"), kCertStoreReadOnly, QString(), nullptr)
                    .isEmpty();
    };

    // Without the logon usage: asked; No registers nothing.
    program.select("Certificate: ec cert");
    Script declined;
    declined.Box(Button::No).Run(program.tree(), kCmdRegisterLogonCertificate);
    EXPECT_FALSE(inStore(ec));
    // The refusal must leave both sides unchanged, so the token is checked as well as the store.
    EXPECT_EQ(objectsOnCard().count("Data: KALVEX CSP 1.1 data"), 0u);

    // With it: no question, the container written as the default one.
    program.select("Certificate: rsa cert");
    Script script;
    script.Box(Button::Ok).Run(program.tree(), kCmdRegisterLogonCertificate);
    const std::string container = material().containerName("rsa");
    EXPECT_EQ(script.texts.at(0),
              T("Certyfikat został zarejestrowany w magazynie \"Osobisty\" jako certyfikat logowania (kontener "
                "\"%1\").")
                  .arg(QString::fromStdString(container)));
    EXPECT_TRUE(inStore(material().der("rsa")));
    std::string raw;
    const std::string parsed = cspObjectParsed(&raw);
    // The same flag as in the CSP test, now true: DER encodes it as the byte FF, which openssl
    // prints as 255.
    EXPECT_NE(parsed.find("BOOLEAN           :255"), std::string::npos) << parsed;
    EXPECT_NE(raw.find(container), std::string::npos);

    // softhsm2 keeps a data object's value read-only: registering the
    // other certificate cannot update the record. Both failures are said,
    // the card keeps the logon container alone and the store gets nothing.
    program.select("Certificate: ec cert");
    Script refused;
    refused.Box(Button::Ok).Box(Button::Ok).Run(program.tree(), kCmdRegisterInCsp);
    ASSERT_EQ(refused.texts.size(), 2u);
    EXPECT_TRUE(refused.texts[0].startsWith(T("Wystąpił błąd przy uaktualnianiu obiektu danych KALVEX CSP:")))
        << refused.texts[0].toStdString();
    EXPECT_EQ(refused.texts[1], T("Nie udało się zapisać informacji o kontenerze w obiekcie danych KALVEX CSP na "
                                  "tokenie."));
    std::string after;
    // Both forms are compared with those read before the attempt, so the object must be the same
    // byte for byte, not merely still hold the container name.
    EXPECT_EQ(cspObjectParsed(&after), parsed);
    EXPECT_EQ(after, raw);
    EXPECT_FALSE(inStore(ec));
    EXPECT_TRUE(inStore(material().der("rsa")));
    EXPECT_EQ(program.objectsInTree().count("Data: KALVEX CSP 1.1 data"), 1u);
}

// Command 40005 on a key: the box for the related objects is offered; ticked,
// the key's public key and certificate get the label too, unticked only the
// object itself. pkcs11-tool reads the labels back in UTF-8.
TEST_F(CardCommands, ChangeLabelRenamesTheRelatedObjectsOnlyWhenTicked)
{
    Program program;
    login(program);
    program.select("Private Key: rsa");
    // Builds a step for Script::Dialog(). The label is kept as a pointer, which is fine for the
    // string literals passed here, as they live as long as the program.
    auto relabel = [](const char *label, bool related) {
        return [label, related](QWidget *modal) {
            auto *dialog = dynamic_cast<CLabelDlg *>(modal);
            if (!dialog) {
                ADD_FAILURE() << "expected the label dialog, got " << modal->metaObject()->className();
                return false;
            }
            // These checks do not stop the step, so the dialog is still filled in and closed when
            // one fails, and the command can go on to its end.
            EXPECT_TRUE(dialog->option()->isVisibleTo(dialog));
            EXPECT_EQ(dialog->option()->text(), T("Zmień także etykietę powiązanych obiektów"));
            EXPECT_FALSE(dialog->option()->isChecked());
            dialog->option()->setChecked(related);
            dialog->edit()->setText(T(label));
            dialog->findChild<QPushButton *>(QStringLiteral("1"))->click();
            return true;
        };
    };
    std::string seen;
    Script ticked;
    ticked
        .Dialog([&](QWidget *modal) {
            // The text is read before relabel() overwrites it, to see the old label offered for
            // editing. With a wrong dialog `seen` stays empty, and relabel() reports the failure.
            if (auto *dialog = dynamic_cast<CLabelDlg *>(modal))
                seen = dialog->edit()->text().toStdString();
            return relabel("Klucz żółwia", true)(modal);
        })
        .Run(program.tree(), kCmdChangeLabel);
    EXPECT_EQ(seen, "rsa");
    const std::set<std::string> renamed = {"Certificate: Klucz żółwia", "Certificate: ec cert", "Private Key: Klucz żółwia",
                                           "Private Key: ec",           "Public Key: Klucz żółwia", "Public Key: ec"};
    EXPECT_EQ(objectsOnCard(), renamed);
    EXPECT_EQ(program.objectsInTree(), renamed);

    program.select("Certificate: ec cert");
    Script alone;
    // The box is left unticked, so just the certificate changes; the keys with id 02 keep the
    // label "ec". The "rsa" objects keep their new label from the first command.
    alone.Dialog(relabel("Certyfikat EC", false)).Run(program.tree(), kCmdChangeLabel);
    const std::set<std::string> one = {"Certificate: Klucz żółwia", "Certificate: Certyfikat EC", "Private Key: Klucz żółwia",
                                       "Private Key: ec",           "Public Key: Klucz żółwia",   "Public Key: ec"};
    EXPECT_EQ(objectsOnCard(), one);
    EXPECT_EQ(program.objectsInTree(), one);
}

// Command 40002 over softhsm2 (the two built-in PIN entries) with advanced
// commands on: the whole-token question, the dialog with the SO PIN, a new
// label and a user PIN, the label change confirmed; pkcs11-tool then finds
// the token empty under its new label and logs in with the new user PIN.
TEST_F(CardCommands, TokenInitialisedAgainIsEmptyUnderItsNewLabel)
{
    TokendeskSettings settings;
    settings.enableAdvancedCommands = true;
    Program program(settings);
    program.select(kToken);
    QString message;
    Script script;
    // Four steps but three texts: the initialisation dialog is not a message box, so its own text
    // is fetched into `message` while it is open.
    script.Box(Button::Ok)
        .Dialog([&](QWidget *modal) {
            if (!dynamic_cast<CInitTokenView *>(modal)) {
                ADD_FAILURE() << "expected the initialisation dialog, got " << modal->metaObject()->className();
                return false;
            }
            message = modal->findChild<QLabel *>(QStringLiteral("1104"))->text();
            EXPECT_TRUE(modal->findChild<QWidget *>(QStringLiteral("1002"))->isVisibleTo(modal));
            EXPECT_EQ(modal->findChild<QLineEdit *>(QStringLiteral("1048"))->text(), T("Biurko"));
            // Must be the SO PIN the token already has, as softhsm2 refuses to initialise a token
            // again with another one.
            modal->findChild<QLineEdit *>(QStringLiteral("1002"))->setText(T("5678"));
            modal->findChild<QLineEdit *>(QStringLiteral("1048"))->setText(T("Biurko Łąka"));
            // The new user PIN is entered twice, and the same value is used for the login at the
            // end.
            modal->findChild<QLineEdit *>(QStringLiteral("1004"))->setText(T("97531"));
            modal->findChild<QLineEdit *>(QStringLiteral("1005"))->setText(T("97531"));
            modal->findChild<QPushButton *>(QStringLiteral("1"))->click();
            return true;
        })
        .Box(Button::Ok)
        .Box(Button::Ok)
        .Run(program.tree(), kCmdInitToken);
    ASSERT_EQ(script.texts.size(), 3u);
    EXPECT_EQ(script.texts[0], T("Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów z karty.\n\n"
                                 "Czy chcesz kontynuować?"));
    EXPECT_EQ(message, T("Powtórne zainicjowanie tokenu spowoduje usunięcie wszystkich obiektów użytkownika oraz "
                         "ustawienie obiektów systemowych na początkowe wartości; Dodatkowo PIN użytkownika zostanie "
                         "zablokowany."));
    EXPECT_TRUE(script.texts[1].startsWith(T("Nowa etykieta tokenu 'Biurko Łąka' jest różna od poprzedniej 'Biurko'.")))
        << script.texts[1].toStdString();
    EXPECT_EQ(script.texts[2], T("Token Biurko Łąka został poprawnie zainicjowany"));

    // Called directly because tool() would look for the token by its old label and log in with its
    // old PIN.
    const std::string listed = runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "-L"});
    EXPECT_NE(listed.find("Biurko Łąka"), std::string::npos) << listed;
    const std::string objects = runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label",
                                            "Biurko Łąka", "--login", "--pin", "97531", "-O"});
    // The command above logged in with the new PIN, so private objects would be listed as well; an
    // empty list means that none of either sort is left.
    EXPECT_EQ(objects.find("Object"), std::string::npos) << objects;
    EXPECT_EQ(objects.find("label:"), std::string::npos) << objects;
    // The tree shows the token under its new label with no objects.
    const auto found = program.tree().findItems(T("Biurko Łąka"), Qt::MatchExactly | Qt::MatchRecursive);
    // token() and item(kToken) look for the old label, so the search is made here. Exactly one
    // match also shows that the token was not added a second time.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front()->childCount(), 0);
}

}  // namespace
