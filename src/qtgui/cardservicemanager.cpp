#include "src/qtgui/cardservicemanager.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QThread>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "libx509/x509time.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/qtgui/certificatedesc.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/pleasewaitdialog.h"

namespace {

constexpr const char *kLogName = "CardServiceManager";
constexpr std::size_t kTimeTextMax = 100;

void logInfo(const std::string &text) { GuiLogger::instance().info(text.c_str(), kLogName); }
void logError(const std::string &text) { GuiLogger::instance().error(text.c_str(), kLogName); }

[[noreturn]] void fail(const char *text) { throw std::runtime_error(QObject::tr(text).toStdString()); }

std::string engineErrorText(int code) {
    const char *text = orvErrorText(nullptr, code);
    return std::to_string(code) + (text ? std::string(" ") + text : std::string());
}

// The override cursor belongs to the GUI thread: from another thread the
// change is queued to it.
void setWaitCursor() {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) return;
    if (QThread::currentThread() == application->thread()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    QMetaObject::invokeMethod(application, [] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                              Qt::QueuedConnection);
}

void setSkipCertificateChecks(int value) {
    orvSetOption(guiCtx().coreCtx, CardServiceManager::kSkipCertificateChecksOption, value);
}

// White space and NUL characters off both ends of a fixed-size label.
std::string trimmedLabel(const char *label, std::size_t size) {
    const std::string text(label, size);
    const auto blank = [](char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool containsIgnoringCase(const std::string &text, const std::string &word) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()))
        .contains(QString::fromStdString(word), Qt::CaseInsensitive);
}

bool qualifies(const std::string &label, SignedCertificate &certificate) {
    if (label.size() < 7 || label.find("Digital") == std::string::npos) return false;
    X509time now;
    now.setNow(true);
    if (certificate.tbsCertificate.checkValidity(now) != 0) return false;
    return containsIgnoringCase(certificate.tbsCertificate.issuer.toString(0), "Dalmoro");
}

// The qualifying certificates of the tokens the engine handle reaches, in
// the iterator's order.
std::vector<CertificateDesc> qualifyingCertificates(ORVctx *context) {
    std::vector<CertificateDesc> found;
    Pkcs11TokenIterator *iterator = nullptr;
    if (const int code = orvPkcs11GetTokenIterator(context, &iterator); code != 0) {
        orvDeleteObject(iterator);
        logError("orvPkcs11GetTokenIterator: " + engineErrorText(code));
        fail(code == EORV_PKCS_NOT_INIT ? QT_TRANSLATE_NOOP("QObject", "Błąd podczas inicjowania bibliotek PKCS#11!")
                                        : QT_TRANSLATE_NOOP("QObject", "Nie udało się przeszukać dostępnych certyfikatów!"));
    }
    releaseEngineObject iteratorGuard(iterator);
    for (;;) {
        CertificateDesc entry;
        std::uint8_t *id = nullptr;
        unsigned idLength = 0;
        std::uint8_t *libraryPath = nullptr;
        unsigned libraryPathLength = 0;
        SignedCertificate *certificate = nullptr;
        const int code = orvPkcs11GetTokenInfo(iterator, entry.slotDescription.data(), entry.manufacturerId.data(),
                                               entry.tokenLabel.data(), &id, &idLength, &certificate, &libraryPath,
                                               &libraryPathLength, nullptr, nullptr);
        int idBufferLength = static_cast<int>(idLength);
        int pathBufferLength = static_cast<int>(libraryPathLength);
        releaseEngineBuffer idGuard(id, &idBufferLength);
        releaseEngineBuffer pathGuard(libraryPath, &pathBufferLength);
        releaseEngineObject certificateGuard(certificate);
        if (code != 0 || !certificate) break;
        const std::string label = trimmedLabel(entry.tokenLabel.data(), entry.tokenLabel.size());
        if (!qualifies(label, *certificate)) continue;
        if (id) entry.id.assign(reinterpret_cast<const char *>(id), idLength);
        if (libraryPath) entry.libraryPath.assign(reinterpret_cast<const char *>(libraryPath), libraryPathLength);
        entry.certificate = *certificate;
        if (entry.certificate.encode(entry.certificateDer) <= 0) {
            logError("a certificate of token " + label + " cannot be encoded");
            continue;
        }
        found.push_back(std::move(entry));
    }
    return found;
}

}  // namespace

std::string CardServiceManager::requestTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[kTimeTextMax + 1] = {};
    std::string time(text, std::strftime(text, kTimeTextMax, "%Y-%m-%dT%H:%M:%S%z", &local));
    if (time.size() >= 2) time.insert(time.size() - 2, 1, ':');
    return time;
}

QByteArray CardServiceManager::requestText(std::time_t when) {
    return QByteArray(kRequestText) + QByteArray::fromStdString(requestTime(when));
}

bool CardServiceManager::checkAdminPinAvailable(const QString &libraryPath, const QString &cardSerialNumber) {
    logInfo("CardServiceManager::checkAdminPinAvailable BEGIN library: " + libraryPath.toStdString() +
            " cardSerialNumber: " + cardSerialNumber.toStdString());
    const std::vector<CertificateDesc> crtList = qualifyingCertificates(guiCtx().coreCtx);
    if (crtList.empty()) {
        logError("CardServiceManager::checkAdminPinAvailable no qualifying certificate");
        fail(QT_TRANSLATE_NOOP("QObject", "Nie można zmienić PIN'u jeżeli nie ma na karcie żadnego certyfikatu."));
    }
    const std::vector<std::uint8_t> &der = crtList.front().certificateDer;
    const bool available = CardServiceConnector::checkAdminPinAvailable(
        QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size())), cardSerialNumber);
    logInfo(std::string("CardServiceManager::checkAdminPinAvailable END ") + (available ? "true" : "false"));
    return available;
}

bool CardServiceManager::authentication(const QString &libraryPath, const QString &tokenName) {
    logInfo("CardServiceManager::authentication BEGIN library: " + libraryPath.toStdString() +
            " token: " + tokenName.toStdString());
    OrvGuiCtx &context = guiCtx();
    context.authenticated = false;
    if (const Pkcs11Utils::Pkcs11Ret loaded = Pkcs11Utils::instance().loadDevice(libraryPath); loaded != 0)
        throw std::runtime_error(Pkcs11Utils::errorText(loaded).toStdString());
    if (!context.initCore()) return false;

    OrvProfile *profile = orvGetProfileFromCtx(context.coreCtx);
    const QByteArray token = (tokenName + QStringLiteral(" (Digital")).toUtf8();
    const QByteArray library = libraryPath.toUtf8();
    orvSetProfileAttr(profile, 5, token.constData(), token.size());
    orvSetProfileAttr(profile, 3, library.constData(), library.size());

    OrvalisMessageBox box(QMessageBox::Information, QString::fromUtf8(kApplicationTitle),
                          QObject::tr("W celu autoryzacji zostaniesz teraz poproszony o podanie PIN'u do podpisu."),
                          QMessageBox::Ok | QMessageBox::Cancel, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    if (box.exec() != QMessageBox::Ok) fail(QT_TRANSLATE_NOOP("QObject", "Anulowano operację."));

    setWaitCursor();
    setSkipCertificateChecks(1);
    return context.auth(true, false, true, true, false, false);
}

QString CardServiceManager::getAdminPinFromServer(const QString &cardSerialNumber) {
    logInfo("CardServiceManager::getAdminPinFromServer BEGIN cardSerialNumber: " + cardSerialNumber.toStdString());
    const QByteArray request = requestText(std::time(nullptr));
    setWaitCursor();
    std::uint8_t *output = nullptr;
    int outputLength = 0;
    const int code = orvProtectMessageMem(guiCtx().coreCtx, nullptr, reinterpret_cast<const std::uint8_t *>(request.constData()),
                                          request.size(), &output, &outputLength, 2);
    setSkipCertificateChecks(0);
    releaseEngineBuffer outputGuard(output, &outputLength);
    if (code != 0) {
        logError("orvProtectMessageMem: " + engineErrorText(code));
        fail(QT_TRANSLATE_NOOP("QObject", "Nie udało się pobrać z serwera PUK'u do karty."));
    }
    const QByteArray signedRequest(reinterpret_cast<const char *>(output), outputLength);
    const QString adminPin = CardServiceConnector::getAdminPin(cardSerialNumber, signedRequest);
    logInfo("CardServiceManager::getAdminPinFromServer END admin PIN length: " + std::to_string(adminPin.size()));
    return adminPin;
}

QString CardServiceManager::getAdminPin(const QString &libraryPath, const QString &tokenName,
                                        const QString &cardSerialNumber) {
    try {
        if (!authentication(libraryPath, tokenName)) fail(QT_TRANSLATE_NOOP("QObject", "Autoryzacja zakończona niepowodzeniem."));
        PleaseWaitDialog wait(nullptr);
        return getAdminPinFromServer(cardSerialNumber);
    } catch (const std::runtime_error &e) {
        setSkipCertificateChecks(0);
        throw std::runtime_error(e.what());
    }
}
