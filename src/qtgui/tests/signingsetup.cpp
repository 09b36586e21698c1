/*
 * Makes a test PKI and a SoftHSM token once per process, then gives a SigningSetup its own
 * registry, token profile and initialised GUI context. A task record is prepared on that context,
 * handed to a worker on the global thread pool, and reports back through events to a TaskWindow,
 * which stores them in the caller's TaskOutcome. The GUI context is shared by the whole process,
 * so its texts, action and window pointer are set before a task and cleared afterwards. The thread
 * that owns the window has to process events while a task runs, or neither results nor answers get
 * through.
 */
#include "src/qtgui/tests/signingsetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QObject>
#include <QThreadPool>
#include <QTreeWidgetItem>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>
#include <stdexcept>

#include "src/base/api/orvapi.h"
#include "src/messages/timestamptokenlist.h"
#include "src/base/api/orvpin.h"
#include "src/api/tests/verifypki.h"
#include "src/core/conv_xml.h"
#include "src/engine/tests/crl_peers.h"
#include "src/validation/revmgr.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/actionthreads.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/taskticket.h"
#include "src/qtgui/tests/contextrelease.h"
#include "src/qtgui/tests/signerregistry.h"
#include "pkcs11/pkcs11module.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace signingsetup {

namespace {

namespace fs = std::filesystem;

// The PKI, then the token with the RSA signer's key and certificate (id 01).
struct Shared {
    // Declared first, so it is already known when the constructor body decides whether to build
    // the token.
    std::string why = orvalis::test::SoftHsm::unavailable();
    std::unique_ptr<verifypki::VerifyPki> pki;
    orvalis::test::TempDir tokenDir;

    // The PKI is made even without SoftHSM, so pki() can be dereferenced in either case. The token
    // and the chain file are then left out, and chainFile() gives an empty path.
    Shared()
    {
        pki = std::make_unique<verifypki::VerifyPki>();
        if (!why.empty())
            return;
        const orvalis::test::SoftHsm hsm(tokenDir.path());
        hsm.initToken(kTokenLabel, kTokenPin);
        // Key and certificate get the same id and label, because PKCS#11 users pair the two
        // objects by their CKA_ID.
        hsm.importKey(kTokenLabel, kTokenPin, pki->rsa.keyPem, "01", "Jan Kowalski");
        const fs::path der = tokenDir.file("signer.der");
        orvalis::test::writeFile(der, pki->rsa.der);
        hsm.writeCertificate(kTokenLabel, kTokenPin, der, "01", "Jan Kowalski");
        // The stream is a temporary, so the file is flushed and closed when this statement ends.
        // The root goes in first, then the intermediate.
        chain = tokenDir.file("chain.pem");
        std::ofstream(chain) << pki->root.pem << pki->ca.pem;
    }
    fs::path chain;
};

Shared &shared()
{
    // A function-local static is built on the first call, once even if several threads arrive
    // together. If the constructor throws, nothing is kept and the next call tries again.
    static Shared made;
    return made;
}

void setText(OrvProfile *profile, int attribute, const std::string &text)
{
    // The length goes along without the terminating null: "Token" is passed with 5.
    orvSetProfileAttr(profile, attribute, text.c_str(), static_cast<int>(text.size()));
}

// The token profile as the profile window writes it, with the PKI's
// authority as timestamp server when asked.
void writeTokenProfile(const SignerRegistry &registry, const Options &options)
{
    OrvProfile *profile = orvCreateProfile(ORVPROFILE_PKCS11);
    setText(profile, ORVPROFILE_ATTR_NAME, kProfileName);
    setText(profile, ORVPROFILE_ATTR_DB_TYPE, "orvalis");
    setText(profile, ORVPROFILE_ATTR_DB, registry.databaseFolder(kProfileName).string());
    setText(profile, ORVPROFILE_ATTR_PKCS11_LIB, orvalis::test::kSoftHsmModule);
    // The modules the window checks before a signing action.
    setText(profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, orvalis::test::kSoftHsmModule);
    setText(profile, ORVPROFILE_ATTR_SKEY_TOK, options.tokenLabel);
    if (options.decryptionToken)
        setText(profile, ORVPROFILE_ATTR_DKEY_TOK, options.tokenLabel);
    // anyKeyId wins over signingKeyId when both are set. With neither, the attribute is not
    // written at all.
    if (options.anyKeyId)
        orvSetProfileAttr(profile, ORVPROFILE_ATTR_SKEY_ID | 0x8000, nullptr, 0);
    else if (!options.signingKeyId.empty())
        setText(profile, ORVPROFILE_ATTR_SKEY_ID, options.signingKeyId);
    // The attribute is passed by address and size, so the bool is first widened to a 32-bit
    // integer with the value 0 or 1.
    const std::int32_t keep = options.keepSession ? 1 : 0;
    orvSetProfileAttr(profile, ORVPROFILE_ATTR_KEEP_SESSION_OPEN, &keep, sizeof keep);
    if (options.timestampServer) {
        // Taken as a local copy so that the reference below can point into it until orvAddServer
        // has returned. The PKI must offer at least one server, as front() needs a non-empty list.
        const ServerEntry server = pki().tsaServers().front();
        const std::string &url = options.timestampUrl.empty() ? server.url : options.timestampUrl;
        orvAddServer(profile, 3, nullptr, server.name.c_str(), url.c_str(), "", "");
    }
    // The profile reaches the context through the registry: it is written here, the object is
    // dropped, and the constructor's readProfile() comes later.
    orvWriteProfile(profile, 0, OrvGuiCtx::kProfileRegistryKey);
    orvDeleteObject(profile);
}

// The action window of a run: collects the task's events and answers its
// requests as the test asked.
class TaskWindow : public QObject {
public:
    // Both pointers are borrowed. start() sets them before the worker is queued, and run() clears
    // the outcome before its local goes out of scope; the handled events below dereference them.
    SigningSetup *setup = nullptr;
    TaskOutcome *outcome = nullptr;

    bool event(QEvent *event) override
    {
        switch (int(event->type())) {
        case OVResultEventType: {
            auto *result = static_cast<OVResultEvent *>(event);
            // A later result event replaces the entries of an earlier one, so the outcome shows
            // the last event received.
            outcome->results.clear();
            bool missing = false;
            for (int i = 0; i < result->resultCount(); ++i)
                outcome->results.append(result->resultAt(i, &missing));
            outcome->code = result->resultCode(0);
            // The outcome takes over the item, and the event's pointer is cleared so that the item
            // has a single owner.
            outcome->resultItem.reset(result->resultItem);
            result->resultItem = nullptr;
            return true;
        }
        // The event's value is not looked at: its arrival sets the flag that run() waits for.
        case ProgressBarEventType:
            outcome->finished = true;
            return true;
        case ShowOverwriteExtQuestionDialogEventType:
            *static_cast<ShowOverwriteExtQuestionDialogEvent *>(event)->answer = setup->overwriteAnswer;
            return answered(event);
        case ShowRenameDialogEventType:
            *static_cast<ShowRenameDialogEvent *>(event)->newName = setup->newName;
            return answered(event);
        case ShowPinDialogEventType: {
            // An empty pinAnswer gives dialog result 0, a cancel; "1234" gives 1 and the PIN
            // itself. Both are written before answered() wakes the worker.
            auto *prompt = static_cast<ShowPinDialogEvent *>(event);
            *prompt->dialogResult = setup->pinAnswer.isEmpty() ? 0 : 1;
            *prompt->pin = setup->pinAnswer;
            return answered(event);
        }
        case ShowMessageBoxEventType:
            outcome->messages.append(static_cast<ShowMessageBoxEvent *>(event)->text);
            return answered(event);
        default:
            return QObject::event(event);
        }
    }

private:
    // Call it after the answer has been written through the event's pointers, since the worker may
    // read them as soon as it wakes. Taking the context's mutex first means that a worker which
    // posts its request under that mutex and then waits on the condition cannot miss the wake-up.
    bool answered(QEvent *event)
    {
        outcome->requests.append(int(event->type()));
        OrvGuiCtx &context = guiCtx();
        QMutexLocker lock(&context.mutex);
        context.waitCondition.wakeAll();
        return true;
    }
};

// Each task's texts on their own: a task takes the context's texts when it
// is made.
void forgetTexts(OrvGuiCtx &ctx)
{
    ctx.reportText.clear();
    ctx.resultDetail.clear();
}

}  // namespace

// PKCS#11 shares the login state among all sessions an application has on a token, so a session
// opened just for this question shows whether another one has logged in.
bool tokenLoggedIn(const std::string &label)
{
    Pkcs11Module module;
    if (!module.open(orvalis::test::kSoftHsmModule) || module.readFunctionList() != Pkcs11ListResult::ok)
        throw std::runtime_error("softhsm2 cannot be loaded");
    // Already initialised by the engine; the module stays loaded for it.
    module.initialise(nullptr);
    CK_FUNCTION_LIST &p11 = module.functions();
    // The first call, with a null list, gives the number of slots; the second fills the vector.
    // With no slots the loop is skipped and the function ends in the throw.
    CK_ULONG count = 0;
    p11.C_GetSlotList(CK_TRUE, nullptr, &count);
    std::vector<CK_SLOT_ID> slotIds(count);
    p11.C_GetSlotList(CK_TRUE, slotIds.data(), &count);
    // Token labels are fixed fields of 32 characters, padded with blanks and without a terminating
    // null. "orvalis-signer" has 14 characters and gets 18 blanks before the comparison.
    std::string padded = label;
    padded.resize(32, ' ');
    for (CK_SLOT_ID slot : slotIds) {
        CK_TOKEN_INFO token{};
        // A slot whose token information cannot be read is passed over like one with another
        // label. Once the label matches, a failure throws.
        if (p11.C_GetTokenInfo(slot, &token) != CKR_OK ||
            std::string(reinterpret_cast<const char *>(token.label), sizeof token.label) != padded)
            continue;
        CK_SESSION_HANDLE session = 0;
        if (p11.C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK)
            throw std::runtime_error("no session on the token");
        CK_SESSION_INFO info{};
        // The code is kept and checked after the close, so the throw below does not leave the
        // session open.
        const CK_RV read = p11.C_GetSessionInfo(session, &info);
        p11.C_CloseSession(session);
        if (read != CKR_OK)
            throw std::runtime_error("no session information");
        // The session was opened without CKF_RW_SESSION, so a user login shows as the read-only
        // user state; without a login it would be the read-only public state.
        return info.state == CKS_RO_USER_FUNCTIONS;
    }
    throw std::runtime_error("no token " + label);
}

// Joins the texts in result order with nothing between them; entries without a text are skipped.
QString TaskOutcome::resultTexts() const
{
    QString all;
    for (const OVTaskResult &result : results)
        if (result.text)
            all += *result.text;
    return all;
}

// Does nothing when SoftHSM is unavailable. Asking for that builds the shared token first, so the
// new one lands in a folder that is already set up. The certificate pointers in the keys are
// borrowed and must not be null.
void addToken(const std::string &label, const std::vector<TokenKey> &keys)
{
    if (!unavailable().empty())
        return;
    const orvalis::test::TempDir &dir = shared().tokenDir;
    const orvalis::test::SoftHsm hsm(dir.path());
    hsm.initToken(label, kTokenPin);
    for (const TokenKey &key : keys) {
        const std::string name = key.certificate->name;
        hsm.importKey(label, kTokenPin, key.certificate->keyPem, key.id, name);
        // Label and id together keep the files apart: label "second" with id "02" gives
        // "second-02.der".
        const fs::path der = dir.file(label + "-" + key.id + ".der");
        orvalis::test::writeFile(der, key.certificate->der);
        hsm.writeCertificate(label, kTokenPin, der, key.id, name);
    }
}

std::string unavailable()
{
    // Even this question builds the PKI and the token if it is the first to reach shared().
    return shared().why;
}

bool skipProgram()
{
    if (unavailable().empty())
        return false;
    std::printf("skipped: %s\n", unavailable().c_str());
    return true;
}

// The dialog is recognised by the object names of its children. The replace button is looked for
// first, so a dialog that had both would be answered with Replace.
Answered answerSigningWindow(QDialog &dialog)
{
    if (auto *replace = dialog.findChild<QAbstractButton *>("buttonReplace")) {
        replace->click();
        return Answered::Replace;
    }
    if (auto *line = dialog.findChild<QLineEdit *>("passwordLineEdit")) {
        line->setText(kTokenPin);
        dialog.accept();
        return Answered::Pin;
    }
    dialog.reject();
    return Answered::Cancelled;
}

// The timer fires in whatever event loop is running, including the nested one of a modal box, so a
// blocking exec() is ended from inside. One tick rejects the active box; another beneath it waits
// for the next tick. The timer is a member, so the watch ends with the object.
BoxCloser::BoxCloser()
{
    QObject::connect(&timer_, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::printf("message: %s\n", qPrintable(box->text()));
            box->reject();
        }
    });
    timer_.start(50);
}

verifypki::VerifyPki &pki()
{
    return *shared().pki;
}

const verifypki::Issued &signer()
{
    return pki().rsa;
}

fs::path chainFile()
{
    return shared().chain;
}

// Without SoftHSM the registry and window exist but the context is not loaded, so tests have to
// ask unavailable() first. Otherwise the profile must be in the registry before the context reads
// it, and initCore() comes after that.
SigningSetup::SigningSetup(const Options &options)
{
    EnsureTestApplication();
    // The PKI points the registry at a folder of its own; ours comes after.
    shared();
    registry_ = std::make_unique<SignerRegistry>();
    window_ = std::make_unique<TaskWindow>();
    registry_->settings(kProfileName, false);
    registry_->userSetting("GuiPinQueryType", static_cast<std::uint32_t>(options.pinQueryType));
    if (!unavailable().empty())
        return;
    writeTokenProfile(*registry_, options);
    OrvGuiCtx &ctx = guiCtx();
    forgetTexts(ctx);
    EXPECT_TRUE(ctx.load());
    EXPECT_TRUE(ctx.readProfile(false));
    EXPECT_TRUE(ctx.initCore());
    // EXPECT_TRUE records a failure and carries on, so a missing engine context has to be caught
    // here before authenticate() uses it.
    if (!ctx.coreCtx || !options.authenticated)
        return;
    authenticate();
}

void SigningSetup::authenticate() const
{
    OrvGuiCtx &ctx = guiCtx();
    // What the authentication before an action leaves: the PIN stored, the
    // device logged in, the PIN kept for the batch.
    EXPECT_LE(orvStorePINUtf8(ctx.coreCtx, ORV_PIN_SIGN, kTokenPin), 10);
    // This call takes no PIN, so the PIN must have been stored on the context just before. Codes
    // up to 10 pass for both calls, while the option calls below must return 0.
    EXPECT_LE(orvAuthenticateEx(ctx.coreCtx, 0), 10);
    // The test authority takes plain requests, not signed ones; the base
    // context keeps it for the contexts the windows build again.
    EXPECT_EQ(orvSetOption(ctx.coreCtx, ORVOPT_SIGN_TS_REQUEST, 0), 0);
    if (ctx.baseCtx)
        EXPECT_EQ(orvSetOption(ctx.baseCtx, ORVOPT_SIGN_TS_REQUEST, 0), 0);
    // The old PIN is wiped before the assignment, which by itself would just let go of its buffer.
    wipeSecret(ctx.cachedSignPin);
    ctx.cachedSignPin = QString::fromLatin1(kTokenPin);
    ctx.cachedPinToken = QString::fromLatin1(kTokenLabel);
    ctx.authenticated = true;
}

// The context outlives this object, so whatever stays in it would reach the next SigningSetup. The
// members are destroyed after this body, so the engine is released while the registry still
// exists, and the context drops its window pointer before the window goes.
SigningSetup::~SigningSetup()
{
    OrvGuiCtx &ctx = guiCtx();
    ctx.actionWindow = nullptr;
    releaseEngines(ctx);
    ctx.cancelAll = false;
    ctx.overwriteAll = false;
    ctx.resetActionState();
    forgetTexts(ctx);
}

OrvGuiCtx &SigningSetup::context() const
{
    return guiCtx();
}

// create_directories accepts an existing folder, so repeated calls give the same path.
fs::path SigningSetup::folder() const
{
    const fs::path files = registry_->root.file("files");
    fs::create_directories(files);
    return files;
}

fs::path SigningSetup::write(const std::string &name, const std::string &content) const
{
    const fs::path path = folder() / name;
    // Binary mode keeps the bytes as given, and an existing file of that name is replaced. The
    // temporary stream is closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Authenticates again whenever the engine context comes up, even if the options had asked for an
// unauthenticated start.
void SigningSetup::nextWindow() const
{
    OrvGuiCtx &ctx = guiCtx();
    ctx.resetActionState();
    ctx.deinit(false);
    EXPECT_TRUE(ctx.readProfile(false));
    EXPECT_TRUE(ctx.initCore());
    if (ctx.coreCtx)
        authenticate();
}

void SigningSetup::startFreshRun()
{
    // ASSERT_NE inside trustPki() leaves that function alone, so the lines below run even when
    // there is no engine context.
    trustPki();
    OrvGuiCtx &ctx = context();
    // Clears the flag alone; the stored and the cached PIN are not touched here.
    ctx.authenticated = false;
    // The context was loaded earlier, so the value is set both in the registry and in the live
    // context.
    registry().userSetting("GuiAddGraphSign", 0);
    ctx.addGraphSign = false;
}

void SigningSetup::trustPki(bool installCrls) const
{
    OrvGuiCtx &ctx = guiCtx();
    ASSERT_NE(ctx.coreCtx, nullptr);
    verifypki::VerifyPki &p = pki();
    // The base context too: the windows build their engine context again
    // from it (a clone), and the clone keeps what the base holds.
    for (ORVctx *core : {ctx.coreCtx, ctx.baseCtx}) {
        if (!core)
            continue;
        core->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(verifypki::decoded(p.root), 1));
        // The intermediate stays in the profile's database (13: stored
        // before); the root's trust is held in memory.
        const int stored = core->certManager.insertCertificate(*verifypki::decoded(p.ca));
        EXPECT_TRUE(stored == 0 || stored == 13) << stored;
        if (!installCrls)
            continue;
        EXPECT_EQ(p.installCrl(*core, p.rootCrl), ORV_OK);
        EXPECT_EQ(p.installCrl(*core, p.caCrl), ORV_OK);
    }
}

void SigningSetup::askOcspAt(const std::string &url, int timeoutMs) const
{
    OrvGuiCtx &ctx = guiCtx();
    std::string issuer;
    // The subject of the intermediate is the issuer name in the certificates it signed, which is
    // what the server entry is matched by.
    distinguishedNameToString(&verifypki::decoded(pki().ca)->tbsCertificate.subject, issuer);
    for (ORVctx *core : {ctx.coreCtx, ctx.baseCtx}) {
        if (!core)
            continue;
        core->cfgManager.currentProfile()->addSrv(crlpeers::serverEntry("ocsp-test", url, 4, issuer));
        EXPECT_EQ(orvSetOption(core, ORVOPT_USE_OCSP, 1), ORV_OK);
    }
    waitForServices(timeoutMs);
}

void SigningSetup::waitForServices(int timeoutMs) const
{
    OrvGuiCtx &ctx = guiCtx();
    for (ORVctx *core : {ctx.coreCtx, ctx.baseCtx})
        if (core)
            core->netManager.timeoutMs = timeoutMs;
}

// The asserts return early, so the cached password stays as it was when the engine refuses the
// account or the password. fromStdString reads UTF-8, the same encoding the engine is given.
void SigningSetup::sealAccount(const std::string &address, const std::string &alias, const std::string &user,
                               const std::string &password) const
{
    OrvGuiCtx &ctx = guiCtx();
    ASSERT_NE(ctx.coreCtx, nullptr);
    ASSERT_EQ(orvSetJPeltConfiguration(orvGetProfileFromCtx(ctx.coreCtx), address.c_str(), alias.c_str(),
                                       user.c_str()),
              0);
    ASSERT_EQ(orvStorePINUtf8(ctx.coreCtx, ORV_PIN_JPELT, password.c_str()), 0);
    wipeSecret(ctx.cachedSealPassword);
    ctx.cachedSealPassword = QString::fromStdString(password);
}

namespace {

// A caller that passes prepared gets the code and judges it itself, which allows tests of a
// failing preparation. With null, a code other than 0 fails the test. The record is returned in
// both cases.
QSharedPointer<OVTaskParam> preparedTask(const fs::path &path, int format, int type, int form, int *prepared,
                                         bool seal)
{
    QSharedPointer<OVTaskParam> task(new OVTaskParam);
    task->inputPath = QString::fromStdString(path.string());
    task->signatureFormat = format;
    task->signatureType = type;
    task->signatureForm = form;
    task->checkExistingSignature = false;
    OrvGuiCtx &ctx = guiCtx();
    // Set before the preparation, as the context is shared and may still carry the action of an
    // earlier task.
    ctx.currentAction = seal ? 12 : 0;
    const int code = seal ? ctx.prepareSealTask(task) : ctx.prepareSignTask(task);
    if (prepared)
        *prepared = code;
    else
        EXPECT_EQ(code, 0) << path;
    return task;
}

}  // namespace

QSharedPointer<OVTaskParam> SigningSetup::signTask(const fs::path &path, int format, int type, int form,
                                                   int *prepared) const
{
    return preparedTask(path, format, type, form, prepared, false);
}

QSharedPointer<OVTaskParam> SigningSetup::sealTask(const fs::path &path, int format, int type, int form,
                                                   int *prepared) const
{
    return preparedTask(path, format, type, form, prepared, true);
}

TaskOutcome SigningSetup::run(OrvalisAbstractActionQThread *thread, const QSharedPointer<OVTaskParam> &task,
                              int action)
{
    TaskOutcome outcome;
    start(thread, task, action, outcome, std::make_shared<TaskTicket>());
    auto *window = static_cast<TaskWindow *>(window_.get());
    OrvGuiCtx &ctx = guiCtx();
    QElapsedTimer clock;
    clock.start();
    // Polls in slices of up to 20 ms, so requests are answered while the worker waits. After
    // 300000 ms, five minutes, the loop gives up and the check below reports it.
    while (!outcome.finished && clock.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The finishing event can arrive while the worker is still returning. Waiting for the pool and
    // then processing events once more delivers what was posted last.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcome.finished) << "the task did not end";
    ctx.actionWindow = nullptr;
    // The outcome is a local of this function, so the window must not keep its address after the
    // return.
    window->outcome = nullptr;
    forgetTexts(ctx);
    return outcome;
}

// Returns while the worker may still be running, so the outcome has to outlive the task. The
// window holds one outcome at a time, and a second start redirects later events to the new one.
void SigningSetup::start(OrvalisAbstractActionQThread *thread, const QSharedPointer<OVTaskParam> &task, int action,
                         TaskOutcome &outcome, const std::shared_ptr<TaskTicket> &ticket)
{
    auto *window = static_cast<TaskWindow *>(window_.get());
    window->setup = this;
    window->outcome = &outcome;
    OrvGuiCtx &ctx = guiCtx();
    ctx.actionWindow = window;
    ctx.currentAction = action;
    thread->setTaskParam(task);
    thread->setTicket(ticket);
    thread->setProgress(100);
    // The pool deletes the worker after its run, and this has to be set before it is queued. The
    // worker may begin at once, so it is fully configured by then and must not be touched
    // afterwards.
    thread->setAutoDelete(true);
    QThreadPool::globalInstance()->start(thread);
}

TaskOutcome SigningSetup::sign(const QSharedPointer<OVTaskParam> &task)
{
    // Action 12 is kept as a seal; any other value runs as a signature with action 0.
    const int action = task->action == 12 ? 12 : 0;
    return run(new ActionThreadSignature(window_.get()), task, action);
}

TaskOutcome SigningSetup::verify(const QSharedPointer<OVTaskParam> &task)
{
    return run(new ActionThreadVerify(window_.get()), task, 2);
}

}  // namespace signingsetup
