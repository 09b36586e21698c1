// The GUI context's services around the user's certificate: the check
// before signing, the user's certificates, the signer's name, the default
// certificate and the texts of remote-service errors.

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdint>
#include <memory>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "src/qtgui/enginecontextuse.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/secretwipe.h"

namespace {

constexpr int kAttrKind = 1;
constexpr int kAttrKeyId = 7;
constexpr int kProfilePkcs11 = 5;
constexpr int kUserCertificateMissing = 72;
constexpr int kAuthenticationFailed = 209;
// The two path statuses that stop signing; checkUserCertificate lets every other status pass.
constexpr int kPathRevoked = 3;
constexpr int kPathOutsideValidity = 4;
// Room for one name item; subjectNameParts forces the last byte to zero, so at most 1023 bytes of
// text are kept.
constexpr int kDnItemBufferSize = 1024;

QString tr(const char *text)
{
    return contextText(text);
}

void showCritical(const QString &text)
{
    OrvalisMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok,
                          nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.exec();
}

// The key of a name item's type letter; null for the items not kept.
const char *nameKey(int type)
{
    switch (type) {
    case 'i': return "OID_DN_GIVEN_NAME";
    case 'n': return "OID_DN_COMMON";
    case 'w': return "OID_DN_SURNAME";
    default: return nullptr;
    }
}

// The certificate's status on its verified path: that of the path item
// holding the certificate, else of the last item. 0 after a failure, which
// `failure` then names.
int pathStatus(ORVctx *context, SignedCertificate *certificate, QString &failure)
{
    // The guard is made while the pointer is still null and releases what the call stores in it,
    // on every return below.
    CertInfo *info = nullptr;
    releaseEngineObject<CertInfo> releaseInfo(info);
    const int verified = orvVerifyCert(context, certificate, &info);
    // Codes up to 10 count as usable results here and in the calls below; only a higher one, or a
    // missing result, ends the check.
    if (verified > 10 || !info) {
        failure = QCoreApplication::translate("OrvGuiCtx", "Nie można zweryfikować certyfikatu użytkownika.");
        if (const char *text = orvErrorText(context, verified); text && *text)
            failure += "\n" + QCoreApplication::translate("OrvalisTranslator", text);
        return 0;
    }
    CertificatePath *path = nullptr;
    int length = 0;
    if (orvGetCertificatePath(info, &path) > 10 || !path || orvGetPathLen(path, &length) > 10) {
        failure = QCoreApplication::translate("OrvGuiCtx", "Nie można pobrać ścieżki weryfikacji dla certyfikatu użytkownika.");
        return 0;
    }
    // Stays 0 for an empty path. Each read overwrites it, so leaving the loop at the matching item
    // keeps that item's status: with statuses 0, 3, 0 and a match at index 1 the result is 3,
    // without a match it is the last 0.
    int status = 0;
    for (int i = 0; i < length; ++i) {
        SignedCertificate *item = nullptr;
        int revocation = 0, source = 0;
        const int read = orvGetPathItem(path, i, &item, &status, &revocation, &source);
        releaseEngineObject<SignedCertificate> releaseItem(item);
        if (read > 10) {
            failure = QCoreApplication::translate("OrvGuiCtx", "Nie można pobrać certyfikatu użytkownika ze ścieżki weryfikacji.");
            return 0;
        }
        int equal = 0;
        if (item && orvAreCertsEqual(item, certificate, &equal) <= 10 && equal)
            break;
    }
    return status;
}

}  // namespace

// True lets the signing go on; every refusal also clears authenticated. The path check runs away
// from the GUI thread, and if it does not finish, for instance because it was abandoned, the
// refusal comes without a message from here.
bool OrvGuiCtx::checkUserCertificate(QWidget *window, const std::function<bool()> &abandoned)
{
    // No configuration, or the check switched off in it, lets signing go on.
    if (!guiConfig || !guiConfig->checkSigningCertificate)
        return true;
    const QString closing = QCoreApplication::translate("OrvGuiCtx", "\nNie można kontynuować operacji składania podpisu.");
    auto fail = [&](const QString &text) {
        authenticated = false;
        showCritical(text + closing);
        return false;
    };

    std::uint8_t *der = nullptr;
    int length = 0;
    releaseEngineBuffer<std::uint8_t> releaseDer(der, &length);
    // The check owns what it uses: given up on, it is left to run on.
    struct Check {
        std::unique_ptr<EngineContextUse> engine;
        SignedCertificate *certificate = nullptr;
        int status = 0;
        QString failure;
        // Runs before the members are destroyed, and engine, declared first, goes last: the
        // certificate is deleted while the engine use is still held.
        ~Check() { orvDeleteObject(certificate); }
    };
    auto check = std::make_shared<Check>();
    if (orvGetUserCrt(coreCtx, 1, &der, &length) != 0 || !der ||
        orvAllocateCertFromMem(der, length, &check->certificate) != 0 || !check->certificate)
        return fail(QCoreApplication::translate("OrvGuiCtx", "Nie można wczytać certyfikatu użytkownika."));

    // Taken before the work starts, so that deinit can see the context as used even when the work
    // has been left behind.
    check->engine = std::make_unique<EngineContextUse>(coreCtx);
    ORVctx *context = coreCtx;
    // Captures the raw context and the shared check by value, not this: the work may outlive this
    // call, and its copy of the pointer keeps the certificate and the results alive until it ends.
    if (runLeavingOffGuiThread([context, check] { check->status = pathStatus(context, check->certificate, check->failure); },
                               window, abandoned) != OffGuiThreadResult::Finished) {
        authenticated = false;
        return false;
    }
    // Read only after Finished; otherwise the worker may still be writing these fields.
    if (!check->failure.isEmpty())
        return fail(check->failure);
    const int status = check->status;
    if (status == kPathRevoked)
        return fail(QCoreApplication::translate("OrvGuiCtx", "Certyfikat użytkownika został unieważniony."));
    if (status == kPathOutsideValidity)
        return fail(QCoreApplication::translate("OrvGuiCtx", "Certyfikatu użytkownika jest poza okresem ważności."));
    return true;
}

// Appends copies of the user's certificates that are not CA ones; the caller owns the copies. A
// failed authentication gives 0 with the list unchanged, so 0 alone does not mean that
// certificates were found.
int OrvGuiCtx::getUserCertificates(QList<SignedCertificate *> &certificates)
{
    if (!auth(true, false, false, true, true, false))
        return 0;
    CertificateSequence *list = nullptr;
    releaseEngineObject<CertificateSequence> releaseList(list);
    const int code = orvGetUserAllCrts(coreCtx, &list);
    if (!list)
        return code;
    for (ListPosition position = list->GetHeadPosition(); position;) {
        SignedCertificate *certificate = list->GetNext(position);
        if (certificate && !certificate->isCA())
            certificates.append(new SignedCertificate(*certificate));
    }
    return code;
}

// Gives the caller a certificate of its own. A cached signing certificate is answered first, for a
// PKCS#11 profile only while the token still holds it; otherwise the user authenticates and the
// engine is asked. 0 can come with a null *certificate when the cached one was dropped, so callers
// must look at both.
int OrvGuiCtx::loadUserCertificate(SignedCertificate **certificate, bool signingCertificate, bool selectCertificate,
                                   bool askPinNow)
{
    if (!certificate)
        return 20;
    *certificate = nullptr;
    int kind = 0;
    // An unreadable kind counts as 0, so it is treated as not PKCS#11.
    if (readProfileInt(profile, kAttrKind, kind) != 0)
        kind = 0;

    if (signingCertificate && cachedUserCertificate) {
        auto dropCached = [this] {
            orvDeleteObject(cachedUserCertificate);
            cachedUserCertificate = nullptr;
        };
        // The caller gets a copy of its own, the cache stays the context's.
        auto giveCached = [this, certificate] { *certificate = new SignedCertificate(*cachedUserCertificate); };
        if (kind != kProfilePkcs11) {
            giveCached();
            return 0;
        }
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        if (const int loaded = utils.loadDevice(pkcs11LibraryPath); loaded != 0) {
            showCritical(QCoreApplication::translate("OrvGuiCtx", "Błąd inicjalizacji biblioteki PKCS#11.\nKod błędu: %1").arg(loaded));
            dropCached();
            return 0;
        }
        int slotCount = 0;
        // Only 9, 10 and 11 end here with a message; for any other code the token is still asked
        // for the certificate.
        const int listed = utils.initSlots(slotCount);
        const char *listFailure = listed == 9    ? "Nie znaleziono czytnika."
                                  : listed == 10 ? "Nie znaleziono karty."
                                  : listed == 11 ? "Nie można pobrać informacji o tokenie."
                                                 : nullptr;
        if (listFailure) {
            showCritical(tr(listFailure));
            dropCached();
            return 0;
        }
        bool onToken = false;
        // The card may have been changed since the certificate was cached: only one found on the
        // token is given out, and a failed query drops the cache as well.
        if (utils.tokenHasCertificate(cachedUserCertificate, onToken) == 0 && onToken)
            giveCached();
        else
            dropCached();
        return 0;
    }

    if (kind == kProfilePkcs11 && !authenticated) {
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        if (utils.checkTokens(pkcs11LibraryPath) != 0)
            return kUserCertificateMissing;
        QString url;
        if (Pkcs11Utils::findKalvexModule(pkcs11LibraryPath) && OVGuiUtils::zVeraConfigurationPath(url)) {
            QString host, user, password;
            int port = 0;
            if (OVGuiUtils::proxyForUrl(url, host, port, user, password) && (!host.isEmpty() || port != 0) &&
                utils.setRemoteProxy(host, port, user, password) != 0)
                showOrvalisMessage(QMessageBox::Warning, QCoreApplication::translate("OrvGuiCtx", "Nie można ustawić proxy."));
            // The password was needed only for setRemoteProxy and is discarded whether or not it
            // was used.
            discardSecret(password);
        }
    }

    if (!auth(askPinNow, false, selectCertificate, true, true, false))
        return kAuthenticationFailed;

    std::uint8_t *der = nullptr;
    int length = 0;
    releaseEngineBuffer<std::uint8_t> releaseDer(der, &length);
    const int fetched = orvGetUserCrt(coreCtx, signingCertificate ? 1 : 0, &der, &length);
    // Above 10 the engine's code goes back as it is; 1 to 10, or 0 without data, become 72.
    if (fetched > 10)
        return fetched;
    if (fetched != 0 || !der)
        return kUserCertificateMissing;
    const int made = orvAllocateCertFromMem(der, length, certificate);
    if (!signingCertificate)
        return made;
    // The old cached certificate is deleted before the pointer is reused. The cache is filled by a
    // second parse of the same bytes, so caller and cache own separate objects.
    orvDeleteObject(cachedUserCertificate);
    cachedUserCertificate = nullptr;
    return orvAllocateCertFromMem(der, length, &cachedUserCertificate);
}

// Maps the keys of nameKey to the subject's values. An empty map stands for a failure too; a
// single unreadable item is only left out. Of several items of one type the last wins, as insert
// replaces.
QMap<QString, QString> OrvGuiCtx::subjectNameParts(bool sealCertificate)
{
    QMap<QString, QString> parts;
    DistinguishedName *name = nullptr;
    releaseEngineObject<DistinguishedName> releaseName(name);
    if (sealCertificate) {
        SignedCertificate sealed;
        if (orvGetSealCertificate(workCtx(), 1, &sealed) != 0 || orvGetCopyOfSubjectDn(&sealed, &name) != 0)
            return parts;
    } else if (orvGetUserDN2(workCtx(), 1, &name) != 0) {
        return parts;
    }
    int count = 0;
    if (!name || orvGetDNItemCount(name, &count) != 0)
        return parts;
    for (int i = 0; i < count; ++i) {
        std::vector<char> buffer(kDnItemBufferSize, '\0');
        int length = kDnItemBufferSize;
        int type = 0;
        if (orvGetDNItem(workCtx(), name, i, &type, buffer.data(), &length) > 10)
            continue;
        if (const char *key = nameKey(type)) {
            buffer.back() = '\0';
            parts.insert(QString::fromLatin1(key), QString::fromUtf8(buffer.data()));
        }
    }
    return parts;
}

// Takes the first part present, in the order common name, given name, surname; with none of them
// it gives a null string, not an error.
QString OrvGuiCtx::signerName(bool sealCertificate)
{
    const QMap<QString, QString> parts = subjectNameParts(sealCertificate);
    if (parts.contains(QStringLiteral("OID_DN_COMMON")))
        return parts.value(QStringLiteral("OID_DN_COMMON"));
    if (parts.contains(QStringLiteral("OID_DN_GIVEN_NAME")))
        return parts.value(QStringLiteral("OID_DN_GIVEN_NAME"));
    if (parts.contains(QStringLiteral("OID_DN_SURNAME")))
        return QLatin1Char(' ') + parts.value(QStringLiteral("OID_DN_SURNAME"));
    return QString();
}

// A code above 10 ends it before the profile is written; the configuration already holds the new
// key by then.
int OrvGuiCtx::setDefaultCertificate(const std::string &keyId)
{
    if (guiConfig)
        guiConfig->setDefaultCertificate(keyId);
    for (OrvProfile *target : {orvGetProfileFromCtx(coreCtx), profile}) {
        const int code = orvSetProfileAttr(target, kAttrKeyId, keyId.data(), static_cast<int>(keyId.size()));
        if (code > 10)
            return code;
    }
    // The profile goes back to the storage it was read from, as every
    // profile write does.
    return writeProfile();
}

QString OrvGuiCtx::serviceErrorText(int code) const
{
    const auto &messages = remoteServiceMessages();
    if (const auto found = messages.find(code); found != messages.end())
        return contextText(found->second.toUtf8().constData());
    return QCoreApplication::translate("OrvGuiCtx", "Kod błędu: ") + QString::number(code);
}
