/*
 * Brings the engine contexts up and takes them down again. initCore makes a base context from the
 * profile, clones it into coreCtx, sets the configured options and starts the trusted-list
 * download in the background. initOrvTls builds a second, separate context from an in-memory
 * profile, which takes over the proxy settings of the user's profile and gets the configured
 * certificates as trust points. deinit decides what happens to the kept PIN, then releases coreCtx
 * and the profile, after which initCore has to run again before coreCtx is used.
 */
#include "src/qtgui/orvguictx.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>

#include <optional>
#include <vector>

#include "libutils/src/logger.h"
#include "src/engine/tslmanager.h"
#include "src/qtgui/enginecontextuse.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/programinfo.h"
#include "src/qtgui/randombytes.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/tokensession.h"

namespace {

constexpr int kRemotePinLibraryTooOld = 195;
constexpr int kInstallFromFile = 63;
constexpr int kInMemoryProfile = 7;

struct CoreOption {
    int number;
    const char *label;
};

// The trusted-list downloads run here, off the GUI thread; the pool waits
// for a running download at exit. The process-wide objects a download uses
// are made before the pool is complete, so that they are destroyed after it
// and a download still running at exit never meets them destroyed.
class DownloadPool {
public:
    DownloadPool() { TSLManager::instance(); }
    QThreadPool pool;
};

QThreadPool &downloadPool()
{
    static DownloadPool holder;
    return holder.pool;
}

}  // namespace

// Needs the profile read and guiConfig set. With coreCtx present it returns at once, so calling it
// again changes no option and starts no download.
bool OrvGuiCtx::initCore()
{
    if (!profile)
        return false;
    if (coreCtx)
        return true;

    // The folder has to be set before loadStartupLists; a profile without a readable one leaves
    // the manager's folder as it is.
    QString folder;
    if (readProfileText(profile, ORVPROFILE_ATTR_DB, folder, TextEncoding::Local8Bit, 1024) == 0)
        TSLManager::instance().setDirectory(folder.toLocal8Bit().constData());
    TSLManager::instance().loadStartupLists();

    // A base context that exists is reused; then only the cloning and the settings below are done
    // anew.
    if (!baseCtx) {
        const std::int32_t one = 1;
        orvSetProfileAttr(profile, ORVPROFILE_ATTR_PKCS11_FLAG, &one, sizeof one);
        lastResult = orvInitEx(&baseCtx, profile);
        // 195 is above 10, so it must be tested before the general failure branch, which would
        // drop the profile.
        if (lastResult == kRemotePinLibraryTooOld) {
            showErrorInformation(QCoreApplication::translate(
                                     "OrvGuiCtx",
                                     "Podpisy zVera nie są wspierane w bieżącej bibliotece PKCS#11. Aby skorzystać z "
                                     "podpisów zVera pobierz najnowszą wersję oprogramowania Kalvex ze strony ") +
                                 kMakerWebAddress);
        } else if (lastResult > 10) {
            // orvInitEx has released the profile.
            profile = nullptr;
            baseCtx = nullptr;
            const QString text = errorText(lastResult) + "\n" +
                                 QCoreApplication::translate("OrvGuiCtx", "(orvInitEx kod błędu : ") +
                                 QString::number(lastResult) + ")";
            writeTrace(text);
            showErrorBox(text);
            return false;
        }
        int code = readProfileInt(profile, ORVPROFILE_ATTR_TYPE, profileKind);
        // Only a PKCS#11 profile (5) has to name a library; for it a missing path is a
        // configuration error too.
        if (code == 0 && profileKind == 5)
            code = readProfileText(profile, ORVPROFILE_ATTR_PKCS11_LIB, pkcs11LibraryPath);
        if (code != 0) {
            showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\n(orvGetProfileAttr : ") +
                         QString::number(code) + ")");
            return false;
        }
        const std::vector<std::uint8_t> seed = randomBytes(32);
        orvRbgInit(baseCtx, seed.data(), static_cast<int>(seed.size()));
    }

    const int cloned = orvCloneCtx(baseCtx, &coreCtx);
    if (cloned > 10) {
        coreCtx = nullptr;
        releaseProfile();
        const QString text = errorText(cloned) + "\n" +
                             QCoreApplication::translate("OrvGuiCtx", "(orvInitEx kod błędu : ") +
                             QString::number(cloned) + ")";
        writeTrace(text);
        showErrorBox(text);
        return false;
    }

    const GuiConfig &config = *guiConfig;
    struct Setting {
        CoreOption option;
        int value;
        // False leaves the engine's own value in place, as for a timeout or a commitment type
        // configured as 0.
        bool set;
    };
    // The remembered PIN time is converted from seconds to whole minutes, rounding down: 150 gives
    // 2 and 59 gives 0. It is set only for pinQueryType 2.
    const Setting settings[] = {
        {{12, "ORVOPT_VERIFY_ALL_TIMESTAMPS. "}, 1, true},
        {{27, "ORVOPT_NEW_ARL_NEEDED. "}, 0, true},
        {{23, "ORVOPT_CRT_CACHE . "}, 0, true},
        {{17, "ORVOPT_CONNECT_TIMEOUT . "}, config.GuiNetTimeout, config.GuiNetTimeout != 0},
        {{15, "ORVOPT_HASH_ALGO . "}, config.GuiHash, true},
        {{21, "ORVOPT_SYM_ALGO . "}, config.GuiSym, true},
        {{30, "ORVOPT_IGNORE_RECIPIENT_ERRORS. "}, 0, true},
        {{28, "ORVOPT_COMMITMENT_TYPE_INDICATION. "}, config.GuiCommitmentType, config.GuiCommitmentType != 0},
        {{5, "ORVOPT_REMEMBER_PIN_TIME. "}, config.keepPinSeconds / 60, config.pinQueryType == 2},
        {{33, "ORVOPT_CADES_ARCHIVE_DIGEST_METHOD. "}, config.CadesArchiveDigestMethod, true},
    };
    for (const Setting &setting : settings) {
        if (!setting.set)
            continue;
        const int code = orvSetOption(coreCtx, setting.option.number, setting.value);
        if (code > 10) {
            showPlainBox(QCoreApplication::translate("OrvGuiCtx", "Błąd ustawienia opcji: ") + setting.option.label +
                         errorText(code));
            return false;
        }
    }

    // Returns at once; the lists arrive later, on a pool thread, and the result of the download is
    // not waited for.
    downloadPool().start([] { TSLManager::instance().downloadEUAndPLTsl(); });

    int code = 0;
    // The engine gets UTC fields, all from the one converted value, because the conversion can
    // change the date too: 00:30 on the 1st at UTC+1 is 23:30 on the last day of the month before.
    // Without a chosen time six zeros are passed. A failure is shown but does not end the start.
    if (verifyAtTime) {
        const QDateTime utc = verifyTime.toUTC();
        code = orvSetVerifyTime(coreCtx, utc.date().year(), utc.date().month(), utc.date().day(), utc.time().hour(),
                                utc.time().minute(), utc.time().second());
    } else {
        code = orvSetVerifyTime(coreCtx, 0, 0, 0, 0, 0, 0);
    }
    if (code > 10)
        showPlainBox(QCoreApplication::translate("OrvGuiCtx", "Błąd orvSetVerifyTime ") + errorText(code));

    addGraphSign = config.GuiAddGraphSign;
    addGraphSeal = config.GuiAddGraphSeal;
    return true;
}

// Until orvInitEx is called the temporary profile belongs to this method and the fail helper
// deletes it; from that call on the helper must not be used any more.
bool OrvGuiCtx::initOrvTls()
{
    if (tlsReady)
        return true;
    OrvProfile *tlsProfile = orvCreateProfile(kInMemoryProfile);
    if (!tlsProfile) {
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "initOrvTls() Błąd funkcji orvCreateProfile"));
        return false;
    }
    auto fail = [&](const char *text, int code) {
        orvDeleteObject(tlsProfile);
        showErrorBox(contextText(text) + QString::number(code));
        return false;
    };
    static const char kMemoryDatabase[] = "w pamieci";
    // 9 is the length of the text without its closing null and must follow a change of the text.
    int code = orvSetProfileAttr(tlsProfile, ORVPROFILE_ATTR_DB_TYPE, kMemoryDatabase, 9);
    if (code != 0)
        return fail("initOrvTls() Błąd funkcji orvSetProfileAttr (ORVPROFILE_ATTR_DB_TYPE): ", code);
    {
        // The block ends the life of the proxy texts, the password among them, before the context
        // is made.
        EngineText address, login, password;
        int port = 0;
        std::uint8_t useSystem = 0;
        code = orvGetProxy(profile, &address.text, &port, &login.text, &password.text, &useSystem);
        if (code != 0)
            return fail("initOrvTls() Błąd funkcji orvGetProxy(): ", code);
        code = orvSetUseSystemProxySettings(tlsProfile, useSystem);
        if (code != 0)
            return fail("initOrvTls() Błąd funkcji orvSetUseSystemProxySettings(): ", code);
        // With no address only the system-proxy flag is carried over.
        if (!address.empty()) {
            code = orvAddProxy(tlsProfile, address.text, port, login.text, password.text);
            if (code != 0)
                return fail("initOrvTls() Błąd funkcji orvAddProxy(): ", code);
        }
    }
    // orvInitEx owns the profile from here on, whatever it answers.
    code = orvInitEx(&tlsCtx, tlsProfile);
    if (code > 10) {
        tlsCtx = nullptr;
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "initOrvTls() Błąd funkcji orvInitEx: ") +
                     QString::number(code));
        return false;
    }
    // A context that cannot authenticate is taken down again, so a later call starts afresh.
    code = orvAuthenticateEx(tlsCtx, 0);
    if (code > 10) {
        orvDeinit(tlsCtx);
        tlsCtx = nullptr;
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "initOrvTls() Błąd funkcji orvAuthenticateEx: ") +
                     QString::number(code));
        return false;
    }
    // Set only when every configured certificate was installed; an empty list counts as done.
    tlsReady = addTlsTrustPoints(tlsCtx);
    return tlsReady;
}

// Installs the certificates of a list separated by '|'; empty pieces are skipped, so
// "a.crt||b.crt" gives two files. The first failure ends it, and roots installed before it stay in
// the context.
bool OrvGuiCtx::addTlsTrustPoints(ORVctx *ctx)
{
    const QStringList paths = guiConfig->GuiCardServiceCertPath.split('|', Qt::SkipEmptyParts);
    for (const QString &path : paths) {
        const QByteArray file = path.toLocal8Bit();
        SignedCertificate *certificate = nullptr;
        int code = orvAllocateCertFromFile(file.constData(), &certificate);
        if (code != 0 || !certificate) {
            showErrorBox(QCoreApplication::translate("OrvGuiCtx",
                                                     "Błąd wczytywania certyfikatu TLS z konfiguracji. Kod błędu: ") +
                         QString::number(code));
            return false;
        }
        code = orvInstallRoot(ctx, certificate, 1, 0);
        // This code asks for another way: the file itself is handed to the engine, and that call's
        // code replaces the first one.
        if (code == kInstallFromFile) {
            int installed = 0;
            code = orvInstallFileCrt(ctx, file.constData(), 1, &installed);
        }
        orvDeleteObject(certificate);
        if (code > 10) {
            showErrorBox(QCoreApplication::translate("OrvGuiCtx",
                                                     "Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: ") +
                         QString::number(code));
            return false;
        }
    }
    return true;
}

// Returns false only when the PKCS#11 library cannot be loaded for a remote token; then coreCtx
// and the profile are kept.
bool OrvGuiCtx::deinit(bool checkRemoteToken)
{
    getLogger()->info("OrvGuiCtx::deinit start");
    // Work left behind by a window may still be inside the context: no
    // remote-token query then, and the PINs kept for a session go.
    const bool leftInUse = engineContextInUse(coreCtx);
    if (checkRemoteToken && !leftInUse) {
        std::uint8_t zVera = 0, kLoma = 0;
        if (orvSignTokenIsZVera(coreCtx, &zVera) != 0)
            zVera = 0;
        if (orvSignTokenIsKLoma(coreCtx, &kLoma) != 0)
            kLoma = 0;
        if (zVera || kLoma) {
            getLogger()->info("OrvGuiCtx::deinit sign token is zVera or kLoma");
            Pkcs11Utils &utils = Pkcs11Utils::instance();
            const int loaded = utils.loadDevice(pkcs11LibraryPath);
            if (loaded != 0) {
                OrvalisMessageBox box(
                    QMessageBox::Critical, QString::fromUtf8(kApplicationTitle),
                    QCoreApplication::translate("OrvGuiCtx", "Błąd inicjalizacji biblioteki PKCS#11.\nKod błędu: %1")
                        .arg(loaded),
                    QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
                box.exec();
                if (cachedUserCertificate) {
                    orvDeleteObject(cachedUserCertificate);
                    cachedUserCertificate = nullptr;
                }
                return false;
            }
            QString validity;
            QString reader = zVera ? QStringLiteral("zVera") : QStringLiteral("kLoma");
            utils.tokenValidityTime(validity, reader);
            const std::optional<long long> left =
                secondsUntilSessionEnd(validity.toStdString(), QDateTime::currentSecsSinceEpoch() + 10);
            // Only a usable PIN together with a known session end makes the PIN kept. Setting
            // pinQueryType to 2 here also makes the branch below skip checkRemoteTokenSession.
            if (isUsableSecret(cachedSignPin) && left) {
                const int keep = keepSecondsForSession(*left, 2);
                guiConfig->pinQueryType = 2;
                guiConfig->keepPinSeconds = keep;
                getLogger()->info(("OrvGuiCtx::deinit newPinKeeps: " + std::to_string(keep)).c_str());
                if (pinTimer) {
                    // Elapsed goes back to zero so that the new limit counts from now, not from
                    // the timer's earlier start.
                    pinTimer->elapsedSeconds = 0;
                    pinTimer->limitSeconds = keep;
                }
            }
        }
    }
    // Comes before the release below, while coreCtx is still set.
    if (leftInUse)
        forgetSessionSecrets();
    else if (guiConfig->pinQueryType != 2)
        checkRemoteTokenSession();
    // Work left running by its window may still use it.
    releaseEngineContext(coreCtx);
    authenticated = false;
    coreCtx = nullptr;
    releaseProfile();
    reportText.clear();
    resultDetail.clear();
    getLogger()->info("OrvGuiCtx::deinit return true");
    return true;
}
