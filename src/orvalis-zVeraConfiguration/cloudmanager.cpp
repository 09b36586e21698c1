/*
 * Connects the configuration program's windows to the activation and key services, to the
 * remote-token configuration file and to the user's certificate store. A caller first loads the
 * configuration; reloadSignUrl then builds, for both services, an engine context that trusts the
 * configured TLS certificates and a manager working on that context. Two flags record which
 * managers exist, and the service calls test them before using a manager. Failures of the engine,
 * files and services become user texts, thrown as exceptions, except in activation and the device
 * id query, which return them through their arguments.
 */
#include "src/orvalis-zVeraConfiguration/cloudmanager.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "libx509/certificate.h"
#include "platform/registry/registry.h"
#include "src/base/orvexception.h"
#include "src/engine/tslmanager.h"
#include "src/orvalis-zVeraConfiguration/services/activatormanager.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/services/zveraexception.h"
#include "src/orvalis-zVeraConfiguration/services/keyidmanager.h"
#include "src/orvalis-zVeraConfiguration/unreadablefile.h"
#include "src/qtgui/carddiagnosticactionsmodel.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/ovguiutils.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

void logInfo(const std::string &text) { GuiLogger::instance().info(text.c_str(), nullptr); }
void logError(const std::string &text) { GuiLogger::instance().error(text.c_str(), nullptr); }

std::runtime_error messageError(int number) {
    return std::runtime_error(cloudMessageText(static_cast<std::uint8_t>(number)));
}

// The certificate of a PEM text; null when it does not parse.
SignedCertificate *parsePem(const std::string &pem) {
    // The caller owns the returned certificate and has to release it; the methods below wrap it in
    // releaseEngineObject as soon as they have tested it for null.
    SignedCertificate *certificate = nullptr;
    if (orvAllocateCertFromMem(pem.data(), static_cast<int>(pem.size()), &certificate) != 0) return nullptr;
    return certificate;
}

// The steps of the services' set-up that a failure names.
const char kNoActivationUrl[] = QT_TRANSLATE_NOOP("CloudManager", "Brak adresu URL usługi aktywacji w pliku ");
// The literals are marked for translation here and looked up by translated() when a failure is
// reported, so the text follows the language in force at that moment.
const char kActivationAddress[] = QT_TRANSLATE_NOOP("CloudManager", "Adres usługi aktywacji ");
const char kNoKeyUrl[] = QT_TRANSLATE_NOOP("CloudManager", "Brak adresu URL usługi kluczy w pliku ");
const char kKeyAddress[] = QT_TRANSLATE_NOOP("CloudManager", "Adres usługi kluczy ");
const char kNoProfile[] = QT_TRANSLATE_NOOP("CloudManager", "Nie można utworzyć profilu połączenia TLS");
const char kProfileStep[] = QT_TRANSLATE_NOOP("CloudManager", "Profil połączenia TLS");
const char kRootStep[] = QT_TRANSLATE_NOOP("CloudManager", "Certyfikat główny TLS ");
const char kSubStep[] = QT_TRANSLATE_NOOP("CloudManager", "Certyfikat pośredni TLS ");

std::string translated(const char *source) {
    return QCoreApplication::translate("CloudManager", source).toUtf8().toStdString();
}

// An engine call of `step` that failed: the step, then the engine's text of the result.
void check(ORVctx *context, int result, const std::string &step) {
    if (result == 0) return;
    // The engine may give a null or empty text, and then the number stands in for it: result 5
    // without a text, in a step named S, gives "S: 5". The context is null for calls made before
    // one exists.
    const char *reason = orvErrorText(context, result);
    throw OrvApiException(result, step + ": " + (reason && *reason ? reason : std::to_string(result)));
}

// Message 13 with the step that failed and why after it; the log has the same.
std::runtime_error setupError(const std::string &detail) {
    logError("Configruation error " + detail);
    return std::runtime_error(cloudMessageText(13) + " " + detail);
}

}  // namespace

// Defined here and not in the header because the unique_ptr members need the complete
// ActivatorManager and KeyIdManager types, which the header merely declares. The same holds for
// the destructor.
CloudManager::CloudManager() = default;

CloudManager::~CloudManager() {
    // The managers were built on the contexts, so they go first. Left to the automatic destruction
    // of members, they would outlive the contexts released below.
    activatorServer.reset();
    keyIdServer.reset();
    if (activationContext) orvDeinit(activationContext);
    if (keyContext) orvDeinit(keyContext);
}

bool CloudManager::loadConfiguration(const std::string &path, const std::string &caCertPath,
                                     const std::string &subCaCertPath, const std::string &serverCertPath) {
    // The path is kept before loading, so that it names the last file tried even if that load
    // fails.
    configurationFile = path;
    configurationLoaded = configuration.installCertificates(path, caCertPath, subCaCertPath, serverCertPath);
    return configurationLoaded;
}

// Can be called again after a failure: contexts and managers that already exist are kept, and the
// missing ones are built. A later change of address therefore does not reach a manager that
// already exists.
void CloudManager::reloadSignUrl() {
    if (!configurationLoaded) throw messageError(13);
    for (int index : {static_cast<int>(CloudTokenConfig::Activation), static_cast<int>(CloudTokenConfig::KeyLookup)}) {
        ORVctx *existing = index == CloudTokenConfig::KeyLookup ? keyContext : activationContext;
        const std::string root = configuration.tlsCert(index);
        // A service without a root certificate in the configuration gets no context here, and its
        // manager below is then given a null one.
        if (existing || root.empty()) continue;
        std::string sub = configuration.tlsSub(index);
        if (sub.empty()) sub = "subCa.cer";
        try {
            loadTlsCertificates(index, root, sub, configuration.tlsSub2(index));
        } catch (const std::exception &error) {
            throw setupError(error.what());
        }
    }
    const CloudTokenConfig::Proxy &configured = configuration.proxy();
    // The proxy from the configuration is the starting value. The one found for the activation
    // address replaces it when its host is not empty and differs; with the same host the
    // configured port and user stay. The key service below gets the same result.
    ProxySettings proxy{configured.host, configured.port, configured.user, configured.password};

    const std::string activationUrl = configuration.url(CloudTokenConfig::Activation);
    if (activationUrl.empty())
        throw setupError(translated(kNoActivationUrl) + configurationFile);
    logInfo("Reload sign URL = " + activationUrl);
    QString host, user, password;
    int port = 0;
    if (OVGuiUtils::proxyForUrl(QString::fromStdString(activationUrl), host, port, user, password) &&
        !host.isEmpty() && host.toStdString() != proxy.host) {
        proxy = ProxySettings{host.toStdString(), port, user.toStdString(), password.toStdString()};
        TSLManager::instance().setProxy(proxy.host, proxy.port, proxy.user, proxy.password);
    }
    if (!activatorServer) {
        try {
            activatorServer = std::make_unique<ActivatorManager>(activationContext, activationUrl.c_str(), proxy);
        } catch (const std::exception &error) {
            throw setupError(translated(kActivationAddress) + activationUrl + ": " + error.what());
        }
        // Set after construction succeeded, so a constructor that throws leaves the flag false and
        // the service calls refuse to run.
        activatorServerInited = true;
    }

    const std::string keyUrl = configuration.url(CloudTokenConfig::KeyLookup);
    if (keyUrl.empty())
        throw setupError(translated(kNoKeyUrl) + configurationFile);
    logInfo("reload sign URL = " + keyUrl);
    if (!keyIdServer) {
        try {
            keyIdServer = std::make_unique<KeyIdManager>(keyContext, keyUrl.c_str(), proxy);
        } catch (const std::exception &error) {
            throw setupError(translated(kKeyAddress) + keyUrl + ": " + error.what());
        }
        keyIdServerInited = true;
    }
}

// Builds the new context completely before it touches the stored one. If a step fails, the
// half-built context is released, the error goes on to the caller and the previous context stays
// in place.
void CloudManager::loadTlsCertificates(int index, const std::string &rootPath, const std::string &subPath,
                                       const std::string &sub2Path) {
    OrvProfile *profile = orvCreateProfile(7);
    if (!profile) throw std::runtime_error(translated(kNoProfile));
    const std::string profileStep = translated(kProfileStep);
    ORVctx *context = nullptr;
    try {
        static constexpr char kInMemory[] = "w pamieci";
        try {
            // The length 9 counts the characters of "w pamieci" without its terminating null. No
            // context exists yet, so check gets a null one.
            check(nullptr, orvSetProfileAttr(profile, 17, kInMemory, 9), profileStep);
            const CloudTokenConfig::Proxy &proxy = configuration.proxy();
            if (!proxy.host.empty())
                check(nullptr,
                      orvAddProxy(profile, proxy.host.c_str(), proxy.port, proxy.user.c_str(), proxy.password.c_str()),
                      profileStep);
        } catch (...) {
            // Until orvInitEx is called the profile belongs to this method, so a failure in these
            // steps has to delete it here. The outer handler does not do it, because it releases
            // the context alone.
            orvDeleteObject(profile);
            throw;
        }
        // The context owns the profile from here on.
        check(nullptr, orvInitEx(&context, profile), profileStep);
        check(context, orvAuthenticateEx(context, 0), profileStep);
        logInfo("root path = " + rootPath);
        const std::string rootFileStep = cloudMessageText(18) + rootPath;
        // The file is tested first so that the message can give the reason it cannot be read,
        // before the engine is asked to parse it.
        if (const std::string unreadable = unreadableFileReason(rootPath); !unreadable.empty())
            throw std::runtime_error(rootFileStep + ": " + unreadable);
        SignedCertificate *root = nullptr;
        check(context, orvAllocateCertFromFile(rootPath.c_str(), &root), rootFileStep);
        if (!root) throw std::runtime_error(rootFileStep);
        releaseEngineObject rootGuard(root);
        check(context, orvInstallRoot(context, root, 1, 0), translated(kRootStep) + rootPath);
        const auto install = [&](const std::string &path, const char *countText) {
            logInfo("sub path " + path);
            // Intermediate files are optional: an empty path or an unreadable file is passed over
            // after the log entry. A file that can be read but that the engine rejects still fails
            // the whole set-up.
            if (path.empty() || !unreadableFileReason(path).empty()) return;
            int count = 0;
            check(context, orvInstallFileCrt(context, path.c_str(), 1, &count),
                  translated(kSubStep) + path);
            logInfo(countText + std::to_string(count));
        };
        install(subPath, "subPath wczytano =");
        install(sub2Path, "sub2Path wczytano =");
    } catch (...) {
        if (context) orvDeinit(context);
        throw;
    }
    // The slot is a reference to the member itself, so the assignment below stores the context
    // there. An earlier context in it is released first, or it would leak.
    ORVctx *&slot = index == CloudTokenConfig::KeyLookup ? keyContext : activationContext;
    if (slot) orvDeinit(slot);
    slot = context;
}

// Needs reloadSignUrl to have built the key service's manager; without it message 17 is thrown
// before the service is called.
void CloudManager::getCertificateById(const std::string &keyId, std::string &certificatePem) {
    logInfo("CloudManager::getCertificateById. BEGIN");
    if (!keyIdServerInited) {
        logError("CloudManager::getCertificateById.END Server error! keyIdServerInited = false");
        throw messageError(17);
    }
    std::string errorText;
    if (keyIdServer->getCertificateById(keyId, certificatePem, &errorText) != 0) {
        logError("CloudManager::getCertificateById. END Wystąpił błąd podczas pobierania certyfikatu! " + errorText);
        throw std::runtime_error(serviceErrorText(errorText));
    }
}

bool CloudManager::isCertificateConfigured(const std::string &certificatePem) {
    SignedCertificate *certificate = parsePem(certificatePem);
    // A text that does not parse is an error, message 19, and not a plain "not configured" answer.
    if (!certificate) throw messageError(19);
    releaseEngineObject guard(certificate);
    return configuration.hasTokenCertificate(*certificate);
}

void CloudManager::replaceCertificate(const std::string &certificatePem) {
    SignedCertificate *certificate = parsePem(certificatePem);
    // Tested before the tokens are read, so a text that does not parse leaves the configuration
    // alone.
    if (!certificate) throw messageError(19);
    releaseEngineObject guard(certificate);
    configuration.readTokens();
    configuration.replaceCertificate(*certificate);
}

void CloudManager::addTokenEntry(const std::string &devId, const std::string &certificatePem, bool isSeal) {
    // A quote or a line break in it would end the value and start TOML of its own.
    if (!acceptableDeviceId(devId)) throw std::runtime_error(serviceErrorText(std::string()));
    configuration.addToken(devId, certificatePem, isSeal);
}

void CloudManager::registerCert(const std::string &certificatePem, bool isSeal) {
    const std::string keyName = CardDiagnosticActions::kModuleOptionsKey;
    const std::string registryDetail = " (reg: " + keyName + ")";
    RegistryKey key;
    // The opened key is not used further on; opening it shows that the module's options exist
    // before the steps that depend on them.
    if (RegistryKey::open(RegistryHive::CurrentUser, keyName, key) != 0) throw ZVeraException(2, registryDetail);
    SignedCertificate *certificate = parsePem(certificatePem);
    if (!certificate) throw ZVeraException(2);
    releaseEngineObject guard(certificate);
    std::vector<std::uint8_t> der;
    if (certificate->encode(der) <= 0 || der.empty()) throw ZVeraException(2);
    // Written before the registration, and a failure here stops the method without trying to
    // register.
    if (!CardDiagnosticActions::writeUseDummyPin(1)) throw ZVeraException(2, registryDetail);
    const std::string reader = isSeal ? "kLoma" : "zVera";
    int result = CardDiagnosticActions::registerWithDummyPin(der, reader);
    // Result 1 is success and 0 gets one more try after 100 milliseconds. A first result of 0 and
    // a second of 1 therefore succeeds, while two zeros end in message 26. Other results are not
    // retried.
    if (result == 0) {
        // The remote token's reader may not be there yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        result = CardDiagnosticActions::registerWithDummyPin(der, reader);
    }
    if (result != 1) {
        // Negative results are logged as 255: -3 appears as 255 and 4 as 4. The thrown message is
        // the same for both.
        logError("registerCert error: " + std::to_string(result < 0 ? 255 : result));
        throw ZVeraException(26);
    }
}

void CloudManager::activate(bool &failed, std::string &message, std::string &deviceIdInternalId,
                            const std::string &keyId, const std::string &deviceName, const std::string &description) {
    failed = false;
    if (!activatorServerInited) {
        failed = true;
        message = cloudMessageText(14);
        return;
    }
    // The manager takes pointers to strings that are not const, so it works on copies and the
    // caller's arguments stay as they were.
    std::string key = keyId, name = deviceName, text = description, errorText;
    if (activatorServer->activate(deviceIdInternalId, &key, &name, &text, &errorText) != 0) {
        failed = true;
        logError("activatorServer->activate error. " + errorText);
        message = serviceErrorText(errorText);
    }
}

// True means that devId holds a usable id. False with failed set is final, while false with failed
// clear means that no id is ready yet and the caller may ask again.
bool CloudManager::getDeviceIdState(bool &failed, std::string &message, const std::string &deviceIdInternalId,
                                    std::string &devId) {
    failed = false;
    if (!activatorServerInited) {
        failed = true;
        return false;
    }
    int state = -1;
    std::string errorText;
    if (activatorServer->getDeviceIdByInternalId(state, devId, deviceIdInternalId, &errorText) != 0) {
        failed = true;
        message = serviceErrorText(errorText);
        return false;
    }
    switch (state) {
    case ActivatorManager::Generated:
        // The id will later be written into the configuration file, so one that could not go there
        // is reported as a failure already here, with the general service text.
        if (!acceptableDeviceId(devId)) {
            logError("CloudManager::getDeviceIdState. GENERATED without a usable devId");
            failed = true;
            message = serviceErrorText(std::string());
            return false;
        }
        return true;
    case ActivatorManager::TransactionRejected:
        failed = true;
        message = cloudMessageText(15);
        return false;
    case ActivatorManager::TransactionTimedOut:
        failed = true;
        message = cloudMessageText(16);
        return false;
    // A state not named above is neither success nor failure.
    default:
        return false;
    }
}

bool CloudManager::acceptableDeviceId(const std::string &devId) {
    if (devId.empty()) return false;
    // The unsigned type matters for ids with UTF-8 letters. A byte such as 0xC5 is 197 here and
    // passes, but as a signed char it would be -59, below 0x20, and the id would be refused.
    for (const unsigned char c : devId)
        if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}
