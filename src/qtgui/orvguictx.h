#pragma once

// The signing program's one GUI context: every window and worker task
// reaches the engine through it.

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <memory>

#include "src/api/orvapi.h"

class GuiConfig;
class PinTimer;
class QIODevice;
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

    // ---- settings, profile writes and error texts (guictxsettings.cpp)

    // ---- PIN prompts, PIN cache and remote-token sessions (guictxpin.cpp)

    // ---- per-file task parameters and output files (guictxfiles.cpp)

    // ---- signature information (guictxsiginfo.cpp)

    // ---- interface language (guictxlanguage.cpp)
    // The GUI configuration's language; empty without a configuration.
    QString guiLanguage() const;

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
