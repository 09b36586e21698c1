// PIN prompts, the PIN cache and the sessions of remote tokens.

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <cstring>
#include <ctime>
#include <optional>

#include "src/qtgui/cloudpindialog.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/remotetoken.h"
#include "src/qtgui/tokensession.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/secretwipe.h"

namespace {

// An answer equal to this from a remote token's prompt is refused in askPin as a wrong PIN and
// goes neither to the engine nor to the cache.
const char kDummyRemotePin[] = "592730";
constexpr int kTokenLabelBufferSize = 250;
// Seconds ahead of now for the session checks of a prompt and of the
// cache check.
constexpr int kPromptMargin = 10;
constexpr int kCacheCheckMargin = 5;

// Guards the cached secrets and the PIN settings against a worker and the
// GUI thread. Never held across a prompt, an engine call or a wait, and
// never the context's `mutex`, which postEventAndWait holds while it waits.
QMutex &pinCacheLock()
{
    static QMutex lock;
    return lock;
}

// A copy with a buffer of its own, so that wiping one never wipes the other.
QString ownCopy(const QString &secret)
{
    return QString(secret.constData(), secret.size());
}

// Replaces a cached secret, wiping the old characters.
void replaceSecret(QString &cached, const QString &secret)
{
    // Wiped before the assignment, which would let the old buffer go with its characters still in
    // it. `secret` must not be `cached` itself, or it would be gone before it is copied.
    wipeSecret(cached);
    cached = ownCopy(secret);
}

// An empty result means that the end isn't known; a failed query clears whatever it had written.
// This asks the token library, so call it without holding pinCacheLock.
QString sessionEnd(const RemoteToken &token)
{
    QString end;
    QString reader = token.kindName();
    if (Pkcs11Utils::instance().tokenValidityTime(end, reader) != 0)
        end.clear();
    return end;
}

std::optional<long long> secondsLeft(const QString &end, int margin)
{
    // The margin moves the clock forward: with 10, a session ending in 8 seconds is measured from
    // 2 seconds past its end. An empty result keeps askPin from reusing the PIN.
    return secondsUntilSessionEnd(end.toStdString(), std::time(nullptr) + margin);
}

// The profile's signing-token label (attribute 5), as the engine gives it.
std::optional<QByteArray> signingTokenLabel(OrvProfile *profile)
{
    char buffer[kTokenLabelBufferSize] = {};
    unsigned length = sizeof buffer;
    const int code = orvGetProfileAttr(profile, 5, buffer, &length);
    if (code < 0 || code > 10)
        return std::nullopt;
    return QByteArray(buffer, int(std::min<unsigned>(length, sizeof buffer)));
}

int storeSecret(ORVctx *context, int kind, const QString &secret)
{
    QByteArray bytes = secret.toUtf8();
    const int code = orvStorePINUtf8(context, kind, bytes.constData());
    discardSecret(bytes);
    return code;
}


// Wipes the answer of a prompt on every way out.
struct SecretGuard {
    // Being a reference, it needs the guard declared after the string, so that the guard is
    // destroyed first and still finds the string alive.
    QString &secret;
    ~SecretGuard() { discardSecret(secret); }
};

}  // namespace

// Takes the secret from the cache if token and time allow it, else from a dialog, hands it to
// coreCtx and then refreshes the cache. Returns false on a cancelled or refused prompt, an engine
// code above 10, or a PKCS#11 library that doesn't load.
bool OrvGuiCtx::askPin(int kind)
{
    QString answer;
    SecretGuard answerGuard{answer};
    bool ask = true;
    if (guiConfig && guiConfig->pinQueryType == AskEveryTime)
        orvLogoutDevice(coreCtx);
    const RemoteToken token = remoteToken(coreCtx, kind == SealPassword);
    const bool timerRunning = pinTimer && pinTimer->isActive();

    if (token.any()) {
        const int loaded = Pkcs11Utils::instance().loadDevice(pkcs11LibraryPath);
        if (loaded != 0) {
            OrvalisMessageBox box(QMessageBox::Critical, "Orvalis Signature",
                                  QCoreApplication::translate("OrvGuiCtx", "Błąd inicjalizacji biblioteki PKCS#11.\nKod błędu: %1").arg(loaded),
                                  QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                  QMessageBox::NoButton);
            box.exec();
            orvDeleteObject(cachedUserCertificate);
            cachedUserCertificate = nullptr;
            return false;
        }
        const QString end = sessionEnd(token);
        QMutexLocker lock(&pinCacheLock());
        // A remote PIN is reused only with a known session end that lies beyond the 10 second
        // margin; otherwise `ask` stays true.
        if (isUsableSecret(cachedSignPin) && !end.isEmpty()) {
            if (const auto seconds = secondsLeft(end, kPromptMargin)) {
                ask = false;
                answer = ownCopy(cachedSignPin);
                if (guiConfig) {
                    guiConfig->pinQueryType = KeepForTime;
                    guiConfig->keepPinSeconds = keepSecondsForSession(*seconds, 2);
                }
            }
        }
    } else if (guiConfig && guiConfig->pinQueryType == KeepForTime && timerRunning && kind != SealPassword) {
        const std::optional<QByteArray> label = kind == SigningKey ? signingTokenLabel(profile) : std::nullopt;
        QMutexLocker lock(&pinCacheLock());
        // The label ties the PIN to the token it was typed for, so a profile that now names
        // another token leads to a prompt, as does a label that can't be read. For other kinds no
        // label is compared.
        if (isUsableSecret(cachedSignPin) &&
            (kind != SigningKey || (label && *label == cachedPinToken.toUtf8()))) {
            ask = false;
            answer = ownCopy(cachedSignPin);
        }
    }

    if (ask) {
        remotePinEntered = false;
        if (token.any()) {
            if (runCloudPinPrompt(token.kLoma, answer) != 1)
                return false;
        } else {
            PinDialog dialog(kind, nullptr, true, "Orvalis Signature");
            dialog.setModal(true);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            answer = dialog.pin();
        }
        if (kind == SigningKey) {
            if (const std::optional<QByteArray> label = signingTokenLabel(profile)) {
                QMutexLocker lock(&pinCacheLock());
                cachedPinToken = QString::fromUtf8(label->constData(), int(qstrnlen(label->constData(), label->size())));
            }
        }
        if (token.any()) {
            if (answer == QLatin1String(kDummyRemotePin)) {
                showOrvalisMessage(QMessageBox::Warning, QCoreApplication::translate("OrvGuiCtx", "Błędny Pin!"));
                return false;
            }
            remotePinEntered = true;
            remotePinIsSeal = token.kLoma ? 1 : 0;
        }
    }

    // A cached answer goes to the engine as well; only the cache update below is skipped for it.
    // On a code above 10 the cached secrets keep their old content.
    const int code = storeSecret(coreCtx, kind, answer);
    if (code > 10) {
        showOrvalisMessage(QMessageBox::Warning, errorText(code));
        return false;
    }
    if (!ask) {
        return true;
    }
    QMutexLocker lock(&pinCacheLock());
    const int queryType = guiConfig ? guiConfig->pinQueryType : KeepForBatch;
    // With AskEveryTime a signing PIN isn't kept here, but a decryption password is:
    // askPinFromWorker takes it from the cache once and then wipes it. An AdditionalSigningPin
    // matches no branch and isn't cached.
    if (kind == SigningKey && queryType != AskEveryTime)
        replaceSecret(cachedSignPin, answer);
    else if (kind == DecryptionKey)
        replaceSecret(cachedDecryptPassword, answer);
    else if (kind == SealPassword) {
        replaceSecret(cachedSealPassword, answer);
        return true;
    }
    // A remote signing PIN is kept even under AskEveryTime, and the type turns to KeepForTime. A
    // known session end sets the seconds to keep it, an unknown one gives 60.
    if (token.any() && kind == SigningKey) {
        replaceSecret(cachedSignPin, answer);
        lock.unlock();
        const QString end = sessionEnd(token);
        const std::optional<long long> seconds = end.isEmpty() ? std::nullopt : secondsLeft(end, kPromptMargin);
        lock.relock();
        if (guiConfig) {
            guiConfig->pinQueryType = KeepForTime;
            guiConfig->keepPinSeconds = seconds ? keepSecondsForSession(*seconds, 2) : 60;
        }
    }
    return true;
}

// The worker's counterpart of askPin, for workCtx. Returns 0 when the engine has been given its
// secrets or needs none, an engine code above 10, or -1 when the prompt wasn't accepted.
int OrvGuiCtx::askPinFromWorker()
{
    if (profileKind == 5 && (currentAction == 2 || currentAction == 8 || (currentAction == 7 && wizardVerifyStep)))
        return 0;
    // Action 12 gives 16, which below means the seal password; 2 and 3 give 4, and the rest give
    // 2.
    const int operation = currentAction == 12 ? 16 : (currentAction == 2 || currentAction == 3) ? 4 : 2;
    int kinds = 0;
    int unused = 0;
    const int info = orvGetPINInfo(workCtx(), operation, &kinds, &unused);
    if (info > 10)
        return info;
    if (kinds == 0)
        return 0;

    QString answer;
    SecretGuard answerGuard{answer};
    bool ask = true;
    const RemoteToken token = remoteToken(workCtx(), operation == 16);
    const bool timerRunning = pinTimer && pinTimer->isActive();
    bool storeNow = false;
    bool decryptStored = false;

    if (token.any()) {
        const QString end = sessionEnd(token);
        const std::optional<long long> seconds = end.isEmpty() ? std::nullopt : secondsLeft(end, kPromptMargin);
        QMutexLocker lock(&pinCacheLock());
        if (isUsableSecret(cachedSignPin)) {
            // Looser than askPin: an unknown end is accepted, and so is any end while the timer is
            // off. Only a running timer together with a known, used-up end leads to a prompt.
            if (!timerRunning || end.isEmpty() || seconds) {
                ask = false;
                answer = ownCopy(cachedSignPin);
            }
            if (seconds && guiConfig)
                guiConfig->keepPinSeconds = keepSecondsForSession(*seconds, 2);
            if (guiConfig && (!timerRunning || seconds))
                guiConfig->pinQueryType = KeepForTime;
        }
    } else {
        QMutexLocker lock(&pinCacheLock());
        const int queryType = guiConfig ? guiConfig->pinQueryType : KeepForBatch;
        if (kinds & DecryptionKey) {
            answer = ownCopy(cachedDecryptPassword);
            if (isUsableSecret(answer)) {
                // `answer` is a copy of its own, so it stays good while the lock is released for
                // the engine call.
                lock.unlock();
                const int code = storeSecret(workCtx(), DecryptionKey, answer);
                if (code > 10)
                    return code;
                lock.relock();
                ask = false;
                decryptStored = true;
                if (queryType == AskEveryTime)
                    wipeSecret(cachedDecryptPassword);
            }
        }
        if ((kinds & SigningKey) && queryType != AskEveryTime && isUsableSecret(cachedSignPin)) {
            discardSecret(answer);
            answer = ownCopy(cachedSignPin);
            ask = false;
        }
        if (operation == 16) {
            discardSecret(answer);
            answer = ownCopy(cachedSealPassword);
            storeNow = isUsableSecret(answer);
            // Without a kept seal password the user is asked, never an empty one stored.
            ask = ask || !storeNow;
        } else if (queryType == KeepForTime) {
            if (timerRunning && isUsableSecret(cachedSignPin)) {
                discardSecret(answer);
                answer = ownCopy(cachedSignPin);
                storeNow = true;
            } else if (decryptStored && (kinds & ~DecryptionKey) == 0) {
                return 0;
            } else {
                // The timed PIN has run out: the user is asked again.
                discardSecret(answer);
                ask = true;
            }
        }
    }

    // storeNow wins over `ask`, which may still be true from the start: with KeepForTime, a
    // running timer and only AdditionalSigningPin wanted, the cached PIN goes out without a
    // prompt.
    if (ask && !storeNow) {
        if (token.any() || (guiConfig && guiConfig->pinQueryType == AskEveryTime))
            orvLogoutDevice(workCtx());
        int dialogResult = 0;
        QString typed;
        SecretGuard typedGuard{typed};
        auto *event = new ShowPinDialogEvent;
        event->secretKinds = kinds;
        // The event points at locals of this call, so postEventAndWait must not come back before
        // the window has finished with them. Left at 0, dialogResult means cancelled.
        event->dialogResult = &dialogResult;
        event->pin = &typed;
        event->zVeraToken = token.zVera;
        event->kLomaToken = token.kLoma;
        postEventAndWait(event);
        discardSecret(answer);
        answer = ownCopy(typed);
        if (dialogResult != 1)
            return -1;
    }

    // One answer serves every kind whose bit is set. The first refusal ends the loop; kinds stored
    // before it are not taken back.
    for (int kind : {SigningKey, AdditionalSigningPin, SealPassword, DecryptionKey}) {
        if (!(kinds & kind))
            continue;
        const int code = storeSecret(workCtx(), kind, answer);
        if (code > 10)
            return code;
    }
    return 0;
}

void OrvGuiCtx::postEventAndWait(QEvent *event)
{
    QObject *window = actionWindow;
    if (!window) {
        // Nobody to answer: the request keeps its cancel values.
        delete event;
        return;
    }
    if (QThread::currentThread() == window->thread()) {
        // Asked on the window's own thread: answered before this returns.
        QCoreApplication::sendEvent(window, event);
        // sendEvent leaves the event to its sender, while postEvent below takes it over.
        delete event;
        return;
    }
    // Locked before posting: wait lets the mutex go only as it starts waiting, so a window that
    // takes it before waking this thread can't signal too early.
    QMutexLocker lock(&mutex);
    QCoreApplication::postEvent(window, event, Qt::NormalEventPriority);
    waitCondition.wait(&mutex);
}

void OrvGuiCtx::checkRemoteTokenSession()
{
    const RemoteToken token = remoteToken(workCtx(), false);
    if (!token.any()) {
        forgetSessionSecrets();
        return;
    }
    {
        QMutexLocker lock(&pinCacheLock());
        if (!isUsableSecret(cachedSignPin))
            return;
    }
    const QString end = sessionEnd(token);
    const std::optional<long long> seconds = end.isEmpty() ? std::nullopt : secondsLeft(end, kCacheCheckMargin);
    QMutexLocker lock(&pinCacheLock());
    // An unknown end counts as run out here, where askPinFromWorker would still use the PIN.
    if (!seconds) {
        wipeSecret(cachedSignPin);
        return;
    }
    if (guiConfig) {
        guiConfig->keepPinSeconds = keepSecondsForSession(*seconds, 6);
        guiConfig->pinQueryType = KeepForTime;
    }
}

void OrvGuiCtx::forgetSessionSecrets()
{
    QMutexLocker lock(&pinCacheLock());
    wipeSecret(cachedSignPin);
    wipeSecret(cachedDecryptPassword);
}

// Wipes nothing itself, yet with the timer off the KeepForTime branch of askPin no longer takes a
// PIN from the cache. Without a running timer nothing changes.
void OrvGuiCtx::stopPinTimer()
{
    if (pinTimer && pinTimer->isActive()) {
        pinTimer->stop();
        pinTimer->elapsedSeconds = 0;
        pinTimer->limitSeconds = 1;
    }
}

int OrvGuiCtx::forgetSigningToken()
{
    // The cached certificate is released whatever this code is; the code goes back to the caller.
    const int code = orvSetProfileAttr(profile, 0x4005, nullptr, 0);
    // Callers hold copies of their own (loadUserCertificate), so the cache is released.
    orvDeleteObject(cachedUserCertificate);
    cachedUserCertificate = nullptr;
    return code;
}
