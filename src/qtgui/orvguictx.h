#pragma once

// The signing program's one GUI context: every window and worker task
// reaches the engine through it.

#include <QDateTime>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QWaitCondition>

#include <memory>

#include "src/api/orvapi.h"

class GuiConfig;
class PinTimer;
class QIODevice;
class OVTaskParam;
class OVResultEvent;
class QEvent;
class QObject;
class QTextCodec;
class QWidget;
class SignedCertificate;

class OrvGuiCtx {
public:
    OrvGuiCtx();
    ~OrvGuiCtx();
    OrvGuiCtx(const OrvGuiCtx &) = delete;
    OrvGuiCtx &operator=(const OrvGuiCtx &) = delete;

    // ---- life cycle and core initialisation (orvguictx.cpp, guictxcore.cpp)
    bool readProfile(bool reload);
    bool deinit(bool checkRemoteToken);

    // ---- settings, profile writes and error texts (guictxsettings.cpp)
    QString errorText(int code);
    bool resetActionState();

    // ---- PIN prompts, PIN cache and remote-token sessions (guictxpin.cpp)
    // GUI thread: makes sure the engine holds a secret of `kind`; false when
    // the user cancelled or the secret was refused (a message was shown).
    bool askPin(int kind);
    // Worker threads: 0 when nothing was needed or all needed secrets were
    // stored, -1 when the user cancelled, else the failing engine code.
    int askPinFromWorker();
    // Worker threads: posts `event` (owned by Qt from here) to `actionWindow`
    // and sleeps until the window has answered and woken the waiters.
    void postEventAndWait(QEvent *event);
    void checkRemoteTokenSession();
    void stopPinTimer();
    int forgetSigningToken();

    // ---- action operations of the tasks (not built yet: each answers -20)
    int sign(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int seal(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int addSignature(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int timestamp(QSharedPointer<OVTaskParam> param);
    int counterSign(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int convertToLong(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int addArchiveForm(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int verifySignature(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    QString resultText();

    // ---- per-file task parameters and output files (guictxfiles.cpp)
    int prepareOutputFile(QSharedPointer<OVTaskParam> param);
    int finishOutputFile(QSharedPointer<OVTaskParam> param);

    // ---- signature information (guictxsiginfo.cpp)

    // Fields, in this order.
    QString reportText;
    QString resultDetail;
    bool timestampServerDone = false;
    bool xmlDocumentsMode = false;
    ORVctx *baseCtx = nullptr;
    ORVctx *coreCtx = nullptr;
    ORVctx *tlsCtx = nullptr;
    OrvProfile *profile = nullptr;
    QString profileName;
    int currentAction = 4;
    bool wizardVerifyStep = false;
    bool pinAskedInAuth = false;
    bool tlsReady = false;
    QString pkcs11LibraryPath;
    std::unique_ptr<GuiConfig> guiConfig;
    int profileKind = 0;
    int profileStorage = 0;
    QObject *actionWindow = nullptr;
    QMutex mutex;
    QWaitCondition waitCondition;
    bool cancelAll = false;
    bool overwriteAll = false;
    bool authenticated = false;
    int lastResult = 0;
    QIODevice *traceDevice = nullptr;
    QTextCodec *utf8Codec = nullptr;
    QString cachedSignPin;
    QString cachedDecryptPassword;
    QString cachedSealPassword;
    QString cachedPinToken;
    QDateTime verifyTime;
    bool verifyAtTime = false;
    SignedCertificate *cachedUserCertificate = nullptr;
    PinTimer *pinTimer = nullptr;
    bool addGraphSign = false;
    bool addGraphSeal = false;
    bool remotePinEntered = false;
    int remotePinIsSeal = 0;
    QWidget *acceptOnPhoneWindow = nullptr;
};

// The process's one context, built during static initialisation.
OrvGuiCtx &guiCtx();
