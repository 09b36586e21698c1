#pragma once

// The signing program ready to sign files in a test: a private registry with
// a PKCS#11 profile over a softhsm2 token that holds the key and certificate
// of the verification PKI's RSA signer ("Jan Kowalski"), the process's GUI
// context loaded and core-initialised on it, and the token's PIN cached so
// that no window asks for it. Tasks run through the real worker tasks on
// the global thread pool while the test thread answers their events.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/qtgui/ovtaskresult.h"

class OrvalisAbstractActionQThread;
class OrvGuiCtx;
class OVTaskParam;
class QDialog;
class QObject;
class QTreeWidgetItem;
class SignerRegistry;
class TaskTicket;

namespace verifypki {
class VerifyPki;
struct Issued;
}  // namespace verifypki

namespace signingsetup {

inline constexpr const char *kProfileName = "Token";
inline constexpr const char *kTokenLabel = "orvalis-signer";
inline constexpr const char *kTokenPin = "1234";

struct Options {
    // The PKI's time-stamping authority on loopback as the profile's
    // timestamp server.
    bool timestampServer = false;
    // With `timestampServer`: the server's address in place of the PKI's.
    std::string timestampUrl;
    // The profile keeps the device session between signatures.
    bool keepSession = true;
    // "GuiPinQueryType" of the settings (0 keep for the batch, 1 every
    // document, 2 keep for a time).
    int pinQueryType = 0;
    // The token the profile names for the signing key, and for decryption
    // too with `decryptionToken`.
    std::string tokenLabel = kTokenLabel;
    bool decryptionToken = false;
    // The signing key the profile names (its CKA_ID bytes; empty: none), or
    // any key of the token.
    std::string signingKeyId;
    bool anyKeyId = false;
    // False: no PIN stored, logged in or cached, the context not
    // authenticated (the state before an action's authentication).
    bool authenticated = true;
};

// A key and certificate of the PKI for addToken, its CKA_ID in hexadecimal.
struct TokenKey {
    const verifypki::Issued *certificate;
    std::string id;
};
// One more token `label` (PIN kTokenPin) beside the signer's, holding
// `keys`; before the first SigningSetup of the process.
void addToken(const std::string &label, const std::vector<TokenKey> &keys);

// What one task left behind: the codes and texts of its result event (the
// task's own entry first), the entry the file list would show, and the
// requests it posted (event types 1003 to 1006) with their texts.
struct TaskOutcome {
    int code = -20;
    QList<OVTaskResult> results;
    std::shared_ptr<QTreeWidgetItem> resultItem;
    QList<int> requests;
    QStringList messages;
    bool finished = false;
    QString resultTexts() const;
};

// Whether the token `label` is logged in for this process (the state of a
// new session through the softhsm2 module the engine has loaded).
bool tokenLoggedIn(const std::string &label = kTokenLabel);

// The PKI and the token, made once per process; empty when softhsm2 cannot
// serve, else why not.
std::string unavailable();
// For a program driving windows: true, after printing why, when the setup
// cannot run.
bool skipProgram();
verifypki::VerifyPki &pki();
// The certificate whose key lies on the token.
const verifypki::Issued &signer();
// The PKI's root and intermediate in one PEM file, as the trust anchors of
// the peers' checks (`openssl cms -verify -CAfile`, `xmlsec1 --trusted-pem`).
std::filesystem::path chainFile();

class SigningSetup {
public:
    explicit SigningSetup(const Options &options = {});
    // Releases the GUI context's engine and forgets the cached secrets.
    ~SigningSetup();
    SigningSetup(const SigningSetup &) = delete;
    SigningSetup &operator=(const SigningSetup &) = delete;

    // The process's GUI context (the one the worker tasks use).
    OrvGuiCtx &context() const;
    SignerRegistry &registry() { return *registry_; }
    // A folder of the test for inputs and outputs.
    std::filesystem::path folder() const;
    // Writes `content` into `name` of the folder; its path.
    std::filesystem::path write(const std::string &name, const std::string &content) const;
    // The engine trusts the PKI's root and holds its intermediate (and,
    // with `installCrls`, the current CRLs), so that signatures and
    // timestamps made here verify; also after a window built its engine
    // context again.
    void trustPki(bool installCrls = true) const;
    // The PKI trusted and a fresh action as a program run starts it: the
    // window authenticates (the PIN is typed), no visible signature.
    void startFreshRun();
    // The action window closed (its engine context released, at the end of
    // the work that still holds it) and the next one opened: an engine
    // context cloned again from the base context, authenticated as the
    // constructor leaves it.
    void nextWindow() const;
    // The engine asks the OCSP responder at `url` first about every
    // certificate the PKI's intermediate issued, and waits `timeoutMs` for
    // each answer; on the base context too (a window's engine context is a
    // clone of it).
    void askOcspAt(const std::string &url, int timeoutMs) const;
    // Every remote service's answer is waited for `timeoutMs`, on the base
    // context too.
    void waitForServices(int timeoutMs) const;

    // The profile's remote seal account at `address`, its password stored
    // in the engine and cached as the seal prompt leaves it.
    void sealAccount(const std::string &address, const std::string &alias, const std::string &user,
                     const std::string &password) const;

    // A signing record of `path`, prepared by the context (output names,
    // temporary output); `prepared` receives the preparation's code.
    QSharedPointer<OVTaskParam> signTask(const std::filesystem::path &path, int format, int type, int form = 4,
                                         int *prepared = nullptr) const;
    // The same for a seal.
    QSharedPointer<OVTaskParam> sealTask(const std::filesystem::path &path, int format, int type, int form = 4,
                                         int *prepared = nullptr) const;

    // Runs `thread` (owned from here) for `task` on the global thread pool as
    // the action window would, the context's currentAction set to `action`
    // and its report texts emptied,
    // answering requests: overwrite questions with `overwriteAnswer`, new
    // names with `newName`, PIN prompts with a cancel, messages with Ok.
    TaskOutcome run(OrvalisAbstractActionQThread *thread, const QSharedPointer<OVTaskParam> &task, int action);
    // Starts `thread` as run() does and returns at once: the test holds its
    // `ticket` as the window would; its events and the requests that follow
    // go to `outcome` (alive until the task has ended) until another task
    // is started or run.
    void start(OrvalisAbstractActionQThread *thread, const QSharedPointer<OVTaskParam> &task, int action,
               TaskOutcome &outcome, const std::shared_ptr<TaskTicket> &ticket);
    // ActionThreadSignature for a signing (action 0) or seal (action 12)
    // record.
    TaskOutcome sign(const QSharedPointer<OVTaskParam> &task);
    // The window that run() answers as: the receiver to construct the other
    // tasks with.
    QObject *window() const { return window_.get(); }
    // ActionThreadVerify for a verification record (action 2).
    TaskOutcome verify(const QSharedPointer<OVTaskParam> &task);

    // Replace (OverwriteAnswer 1) unless a test says otherwise.
    int overwriteAnswer = 1;
    QString newName;
    // PIN prompts answered with this PIN; cancelled while it is empty.
    QString pinAnswer;

private:
    // The PIN stored and the device logged in on the GUI context's engine
    // context, the PIN cached for the batch.
    void authenticate() const;

    std::unique_ptr<SignerRegistry> registry_;
    std::unique_ptr<QObject> window_;
};

// Answers a window of a signing run: a PDF is signed in place (the replace
// question), the token's PIN typed; any other window is cancelled.
enum class Answered { Replace, Pin, Cancelled };
Answered answerSigningWindow(QDialog &dialog);

// While it lives, a message box that turns up is printed and rejected.
class BoxCloser {
public:
    BoxCloser();

private:
    QTimer timer_;
};

}  // namespace signingsetup
