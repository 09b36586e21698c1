// Remote signature and seal accounts: the account's own engine context over
// an in-memory profile with the profile's proxy, the client's address and
// proxy, the proxy refresh before a seal and the connector's time-out. The
// module build gives the proxy to the account context only, and keeps a
// context whose authentication failed.

#include <cstring>
#include <string>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/core/commonerror.h"
#include "src/engine/apitext.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/keydevices/pkcs11device_guard.h"

namespace {

constexpr const char *kPrefix = "KeyManager::initZVeraOrJPelt. ";
constexpr int kNotSetUp = 31;
constexpr const char kMemoryDatabase[] = "w pamieci";

// The four values orvGetProxy and orvGetProxyForUrlAPI give.
struct ApiProxy {
    ApiText address, user, password;
    int port = 0;
    // The copies, absent values as empty texts.
    void copyTo(RemoteProxy &proxy) const {
        proxy.clear();
        proxy.host = address.str();
        proxy.port = port;
        proxy.user = user.str();
        proxy.password = password.str();
    }
};

void info(const std::string &text) { p11dLog(kLogInfo, text); }

const char *orNull(const std::string &text) { return text.empty() ? "null" : text.c_str(); }

// The line of a failed set-up step; the module build's lines name the step
// (`moduleStep`) as that build's log has them.
void stepFailed(const char *moduleStep, const char *call) {
    const std::string prefix = isModuleBuild() ? std::string("KeyManager::deviceInit. ") + moduleStep : kPrefix;
    info(prefix + "Błąd funkcji " + call);
}

}  // namespace

RemoteAccount::~RemoteAccount() {
    if (!remoteCtx) return;
    // A context whose fetched data cannot be stored stays alive after
    // orvDeinit; it is released here all the same.
    if (orvDeinit(remoteCtx) > WORV_GENERIC_WARNING) {
        remoteCtx->keyManager.releaseDevice();
        delete remoteCtx;
    }
}

int KeyManager::initZVeraOrJPelt(bool zVera) {
    remoteAccount.reset();
    OrvProfile *own = context_ ? context_->cfgManager.currentProfile() : nullptr;
    std::string address;
    std::string &session = zVera ? zVeraSession : jPeltSession;
    if (!own ||
        own->getAttrString(zVera ? ORVPROFILE_ATTR_ZVERA_URL : ORVPROFILE_ATTR_JPELT_URL, address) != CE_OK ||
        own->getAttrString(zVera ? ORVPROFILE_ATTR_ZVERA_ID : ORVPROFILE_ATTR_JPELT_ID, session) != CE_OK)
        return kNotSetUp;

    OrvProfile *profile = orvCreateProfile(ORVPROFILE_MEMORY);
    if (!profile) {
        stepFailed("initOrvTls() ", "orvCreateProfile");
        return kNotSetUp;
    }
    // The profile is ours until orvInitEx takes it over.
    auto dropProfile = [&profile] {
        orvDeleteObject(profile);
        profile = nullptr;
        return kNotSetUp;
    };
    if (orvSetProfileAttr(profile, ORVPROFILE_ATTR_DB_TYPE, kMemoryDatabase, 9) != ORV_OK) {
        stepFailed("deviceInit() ", "orvSetProfileAttr (ORVPROFILE_ATTR_DB_TYPE)");
        return dropProfile();
    }
    ApiProxy proxy;
    std::uint8_t useSystem = 0;
    if (orvGetProxy(own, proxy.address.out(), &proxy.port, proxy.user.out(), proxy.password.out(), &useSystem) !=
        ORV_OK) {
        stepFailed("deviceInit() ", "orvGetProxy()");
        return dropProfile();
    }
    auto account = std::make_unique<RemoteAccount>();
    account->address = address;
    proxy.copyTo(account->proxy);
    if (orvSetUseSystemProxySettings(profile, useSystem) != ORV_OK) {
        stepFailed("", "orvSetUseSystemProxySettings()");
        return dropProfile();
    }
    const bool module = isModuleBuild();
    // The module build asks for no system proxy of the service and logs none.
    if (useSystem && !module) {
        ApiProxy forUrl;
        if (orvGetProxyForUrlAPI(own, address.c_str(), forUrl.address.out(), &forUrl.port, forUrl.user.out(),
                                 forUrl.password.out()) == ORV_OK)
            forUrl.copyTo(account->proxy);
    }
    RemoteProxy &used = account->proxy;
    if (!module)
        info(std::string(kPrefix) + "Proxy addr: " + orNull(used.host) + ", port: " + std::to_string(used.port) +
             ", user: " + orNull(used.user) + ", useSystemSettings: " + (useSystem ? "true" : "false"));
    if (used.port != 0 && orvAddProxy(profile, used.host.c_str(), used.port, used.user.c_str(),
                                      used.password.c_str()) != ORV_OK) {
        stepFailed("", "orvAddProxy()");
        return dropProfile();
    }
    // orvInitEx owns the profile from here on, also when it fails.
    OrvProfile *handedOver = profile;
    profile = nullptr;
    if (orvInitEx(&account->remoteCtx, handedOver) > WORV_GENERIC_WARNING) {
        account->remoteCtx = nullptr;
        stepFailed("", "orvInitEx()");
        return kNotSetUp;
    }
    if (orvAuthenticateEx(account->remoteCtx, 0) > WORV_GENERIC_WARNING) {
        stepFailed("", "orvAuthenticateEx()");
        // The module build keeps the context until the device is released.
        if (module) remoteAccount = std::move(account);
        return kNotSetUp;
    }
    remoteAccount = std::move(account);
    configureRemoteClient();
    return EKM_OK;
}

void KeyManager::configureRemoteClient() {
    const RemoteAccount &account = *remoteAccount;
    // The module build hands no proxy to either client.
    const bool proxySet = !isModuleBuild() && account.proxy.port != 0 && !account.proxy.host.empty();
    if (deviceType() == KDEV_ZVERA) {
        if (proxySet)
            zVeraClient->setProxy(account.proxy.host, account.proxy.port, account.proxy.user,
                                  account.proxy.password);
        zVeraClient->init(account.address);
        return;
    }
    RemoteProxy record;
    if (proxySet) record = account.proxy;
    if (!jPeltConnector) jPeltConnector = std::make_unique<JPeltServiceConnector>();
    try {
        jPeltConnector->init(account.remoteCtx, account.address, record);
    } catch (...) {
        // A connector that cannot take the address ends the set-up.
        remoteAccount.reset();
        throw;
    }
}

bool KeyManager::cloneRemoteAccount(const KeyManager &source) {
    const std::int32_t type = deviceType();
    if ((type != KDEV_ZVERA && type != KDEV_JPELT) || !source.remoteAccount) return true;
    auto account = std::make_unique<RemoteAccount>();
    if (orvCloneCtx(source.remoteAccount->remoteCtx, &account->remoteCtx) > WORV_GENERIC_WARNING) {
        account->remoteCtx = nullptr;
        return false;
    }
    account->address = source.remoteAccount->address;
    account->proxy = source.remoteAccount->proxy;
    remoteAccount = std::move(account);
    configureRemoteClient();
    return true;
}

void KeyManager::applySealProxySettings() {
    OrvProfile *profile = context_ ? context_->cfgManager.currentProfile() : nullptr;
    if (!profile || !jPeltConnector) return;
    ApiProxy proxy;
    if (orvGetProxy(profile, proxy.address.out(), &proxy.port, proxy.user.out(), proxy.password.out(), nullptr) !=
        ORV_OK)
        return;
    const std::string host = proxy.address.str();
    if (proxy.port == 0 || host.empty()) return;
    std::string password = proxy.password.str();
    jPeltConnector->setProxy(host, proxy.port, proxy.user.str(), password);
    if (zVeraClient) zVeraClient->setProxy(host, proxy.port, proxy.user.str(), password);
    laSecureZero(password.data(), password.size());
}

void KeyManager::setJPeltConnectTimeout(std::int32_t value) {
    if (jPeltConnector) jPeltConnector->setConnectTimeout(value);
}
