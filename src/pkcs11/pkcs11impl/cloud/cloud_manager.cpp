// The remote-token manager: configuration reload, slot list, slot and token
// information, the table of PKCS#11 sessions on remote slots.

#include "cloud/cloud_manager.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>

#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"
#include "labasic/lasecure.h"
#include "libutils/src/productfolders.h"
#include "src/base/api/orvapi.h"
#include "src/engine/apitext.h"
#include "src/engine/orvapi_engine.h"
#include "token/tokenfields.h"

namespace quenzelcloud {

namespace {

constexpr int kInfo = Pkcs11Log::Info;
constexpr int kDebug = Pkcs11Log::Debug;
constexpr int kError = Pkcs11Log::Error;
constexpr int kWarning = Pkcs11Log::Warning;

constexpr CK_ULONG kVendorUser = CKU_KALVEX_PERSONALIZATION_AGENT;

unsigned long ul(CK_ULONG value) { return static_cast<unsigned long>(value); }

void pad(CK_UTF8CHAR *field, CK_ULONG size, const std::string &text)
{
    PadBlankField(field, size, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// The token time as utcTime: "%Y%m%d%H%M%S00", no terminator.
void formatUtcTime(CK_CHAR (&out)[16], std::int64_t when)
{
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm parts{};
    char text[32] = {};
    if (!gmtime_r(&t, &parts) || std::strftime(text, sizeof text, "%Y%m%d%H%M%S00", &parts) != 16) {
        std::memset(out, '0', sizeof out);
        return;
    }
    std::memcpy(out, text, sizeof out);
}

// The paths and, for those that exist, the identity, size and change time
// of the files of a TLS set-up.
std::string trustFilesState(const std::string &rootPath, const std::string &subPath)
{
    std::string state;
    for (const std::string *path : {&rootPath, &subPath}) {
        state += *path;
        struct stat status {};
        if (::stat(path->c_str(), &status) == 0) {
            for (const long long value :
                 {static_cast<long long>(status.st_dev), static_cast<long long>(status.st_ino),
                  static_cast<long long>(status.st_mode), static_cast<long long>(status.st_size),
                  static_cast<long long>(status.st_mtim.tv_sec), static_cast<long long>(status.st_mtim.tv_nsec)})
                state += ':' + std::to_string(value);
        }
        state += '\n';
    }
    return state;
}

}  // namespace

CloudSlot::~CloudSlot() { clearServerSession(); }

void CloudSlot::clearServerSession() noexcept
{
    laSecureWipe(sessionId);
    laSecureWipe(sessionPassword);
    maxInactivity = 0;
    inactivityDeadline = 0;
    validTo = 0;
}

void CloudSlot::setToken(const remoteToken &account)
{
    if (auto *z = dynamic_cast<const zVeraToken *>(&account))
        token = std::make_shared<zVeraToken>(*z);
    else if (auto *k = dynamic_cast<const kLomaToken *>(&account))
        token = std::make_shared<kLomaToken>(*k);
    else if (auto *j = dynamic_cast<const jPeltToken *>(&account))
        token = std::make_shared<jPeltToken>(*j);
    else
        token.reset();
}

CloudSession::~CloudSession() { laSecureWipe(loginPassword); }

const char *DefaultCloudIniName() { return "quenzelCloud.ini"; }

std::string ResolveCloudIniName(const std::string &name)
{
    if (name.empty() || name.front() == '/') return name;
    return findSettingsFile(name);
}

struct CPkcs11ColudManager::KeptSlotState {
    KeptSlotState() = default;
    KeptSlotState(const KeptSlotState &) = delete;
    KeptSlotState &operator=(const KeptSlotState &) = delete;
    ~KeptSlotState()
    {
        laSecureWipe(sessionId);
        laSecureWipe(sessionPassword);
    }
    std::string sessionId;
    std::string sessionPassword;
    std::int32_t maxInactivity = 0;
    std::int64_t inactivityDeadline = 0;
    std::int64_t validTo = 0;
};

CPkcs11ColudManager::CPkcs11ColudManager(const std::string &configPath)
    : log("CPkcs11ColudManager : "), config(std::string())
{
    log.SetEnabled(true);
    configLoaded = false;
    firstSlotId = CK_UNAVAILABLE_INFORMATION;
    sessionCount = 0;
    rwSessionCount = 0;
    if (!configPath.empty()) reload(configPath);
}

CPkcs11ColudManager::~CPkcs11ColudManager()
{
    // The service managers use the trust contexts: they go first.
    signService.reset();
    sealService.reset();
    releaseTlsContexts();
    laSecureWipe(lastSignPin);
    laSecureWipe(proxy.password);
}

void CPkcs11ColudManager::releaseTlsContexts()
{
    for (ORVctx **ctx : {&sealTlsCtx, &signTlsCtx}) {
        if (*ctx) orvDeinitAPI(*ctx);
        *ctx = nullptr;
    }
}

void CPkcs11ColudManager::Release()
{
    // Runs at unload, when the engine's own static objects may be gone: the
    // service managers and the trust contexts stay as they are.
    sessions.clear();
    slots.clear();
    dynamicToken.reset();
    sessionCount = 0;
    rwSessionCount = 0;
    laSecureWipe(lastSignPin);
    std::string().swap(lastSignPin);
    configLoaded = false;
    firstSlotId = CK_UNAVAILABLE_INFORMATION;
    log.Release();
}

bool CPkcs11ColudManager::hideCardSlots() const { return configLoaded && config.hidePhysTokens; }

bool CPkcs11ColudManager::reload(const std::string &path)
{
    log.Call("reload", kInfo, CKR_OK, "path = %s", path.c_str());
    configLoaded = config.reload(path);
    if (!configLoaded) {
        log.Call("reload", kInfo, CKR_OK, "Cloud configuration reloading error.");
        return false;
    }

    for (CloudServiceKind kind : {CloudServiceKind::SEAL, CloudServiceKind::SIGN}) {
        const bool isSign = kind == CloudServiceKind::SIGN;
        ORVctx *ctx = isSign ? signTlsCtx : sealTlsCtx;
        const std::string &cert = config.getTlsCert(kind);
        if (ctx || cert.empty()) continue;
        const std::string &sub = config.getTlsSub(kind);
        const std::string subPath = sub.empty() ? std::string("subCa.cer") : sub;
        std::string &failure = isSign ? signTrustFailure : sealTrustFailure;
        const std::string files = trustFilesState(cert, subPath);
        if (files == failure) continue;
        if (setTlsOrvCtx(isSign, cert, subPath))
            failure.clear();
        else
            failure = files;
    }

    if (proxy.host.empty()) {
        if (config.useProxyFromSystem) {
            ApiText host, user, password;
            int port = 0;
            if (orvGetProxyForUrlAPI(orvGetProfileFromCtxAPI(signTlsCtx), config.getUrl(CloudServiceKind::SEAL).c_str(),
                                     host.out(), &port, user.out(), password.out()) == 0) {
                std::string secret = password.str();
                proxy.assign(host.str(), port, user.str(), secret);
                laSecureWipe(secret);
            }
        } else {
            proxy.assign(config.proxyHost, config.proxyPort, config.proxyUser, config.proxyPassword);
        }
        log.Call("reload proxy", kInfo, CKR_OK, "proxy param - host: %s, port: %d, user: %s, password_len: %ld ",
                 proxy.host.c_str(), static_cast<int>(proxy.port), proxy.user.c_str(),
                 static_cast<long>(proxy.password.size()));
    }

    const std::string &sealUrl = config.getUrl(CloudServiceKind::SEAL);
    if (!sealUrl.empty()) {
        log.Call("reload seal", kInfo, CKR_OK, "URL = %s", sealUrl.c_str());
        if (!sealService) {
            try {
                sealService = std::make_unique<JPeltServiceManager>(sealTlsCtx, sealUrl.c_str(), proxy);
            } catch (const std::exception &e) {
                log.Call("reload seal", kError, CKR_GENERAL_ERROR, "%s", e.what());
            }
        }
    }
    const std::string &signUrl = config.getUrl(CloudServiceKind::SIGN);
    if (!signUrl.empty()) {
        log.Call("reload sign", kInfo, CKR_OK, "URL = %s", signUrl.c_str());
        if (!signService) {
            try {
                signService = std::make_unique<ZVeraServiceManager>(signTlsCtx, signUrl.c_str(), proxy);
            } catch (const std::exception &e) {
                log.Call("reload sign", kError, CKR_GENERAL_ERROR, "%s", e.what());
            }
        }
    }
    log.Call("reload", kInfo, CKR_OK, "END");
    return true;
}

void CPkcs11ColudManager::restoreSlotState(CloudSlot &slot, const std::map<std::string, KeptSlotState> &kept)
{
    slot.clearServerSession();
    if (!slot.token) return;
    const auto it = kept.find(slot.token->devId);
    if (it == kept.end()) return;
    slot.sessionId = it->second.sessionId;
    slot.sessionPassword = it->second.sessionPassword;
    slot.maxInactivity = it->second.maxInactivity;
    slot.inactivityDeadline = it->second.inactivityDeadline;
    slot.validTo = it->second.validTo;
}

void CPkcs11ColudManager::loadTokenObjects(CloudSlot &slot)
{
    slot.objects.dataObject.clear();
    if (slot.token) config.loadObject(slot.token->devId, slot.objects.dataObject);
}

void CPkcs11ColudManager::getSlotList(CK_ULONG cardSlotCount)
{
    firstSlotId = nextSlotId = cardSlotCount;

    std::map<std::string, KeptSlotState> kept;
    for (const CloudSlot &slot : slots) {
        if (!slot.token) continue;
        KeptSlotState &state = kept[slot.token->devId];
        laSecureWipe(state.sessionId);
        laSecureWipe(state.sessionPassword);
        state.sessionId = slot.sessionId;
        state.sessionPassword = slot.sessionPassword;
        state.maxInactivity = slot.maxInactivity;
        state.inactivityDeadline = slot.inactivityDeadline;
        state.validTo = slot.validTo;
    }
    slots.clear();

    auto add = [&](const remoteToken &account, const char *kind, const std::string &label) {
        CloudSlot &slot = slots.emplace_back();
        slot.kind = kind;
        slot.label = label;
        slot.setToken(account);
        slot.slotId = nextSlotId++;
        restoreSlotState(slot, kept);
    };
    auto defaultLabel = [this](std::size_t i) { return i == 0 ? labelBase : labelBase + std::to_string(i); };
    auto labelOf = [&](const std::string &tokenName, std::size_t i) {
        return tokenName.empty() ? defaultLabel(i) : tokenName;
    };

    if (config.onlyDynamicDevId) {
        if (dynamicToken) add(*dynamicToken, zVeraToken::kKind, labelBase);
    } else {
        std::size_t i = 0;
        for (const auto &account : config.zVeraTokens) add(account, zVeraToken::kKind, labelOf(account.tokenName, i++));
        i = 0;
        for (const auto &account : config.kLomaTokens) add(account, kLomaToken::kKind, labelOf(account.tokenName, i++));
        i = 0;
        for (const auto &account : config.jPeltTokens) add(account, jPeltToken::kKind, defaultLabel(i++));
    }

    for (auto it = slots.begin(); it != slots.end();) {
        if (setCertInfo(*it, false)) {
            loadTokenObjects(*it);
            setCertInfo(*it, true);
            ++it;
        } else {
            it = slots.erase(it);
        }
    }
}

CK_ULONG CPkcs11ColudManager::getSlotCount() const { return static_cast<CK_ULONG>(slots.size()); }

bool CPkcs11ColudManager::accountConfigured(const CloudSlot &slot) const
{
    if (!slot.token) return false;
    const std::string &devId = slot.token->devId;
    auto listed = [&devId](const auto &accounts) {
        for (const auto &account : accounts)
            if (account.devId == devId) return true;
        return false;
    };
    if (config.onlyDynamicDevId) return slot.kind == zVeraToken::kKind && dynamicToken && dynamicToken->devId == devId;
    if (slot.kind == zVeraToken::kKind) return listed(config.zVeraTokens);
    if (slot.kind == kLomaToken::kKind) return listed(config.kLomaTokens);
    if (slot.kind == jPeltToken::kKind) return listed(config.jPeltTokens);
    return false;
}

CloudSlot *CPkcs11ColudManager::findSlot(CK_SLOT_ID slotId)
{
    for (CloudSlot &slot : slots)
        if (slot.slotId == slotId) return accountConfigured(slot) ? &slot : nullptr;
    return nullptr;
}

std::size_t CPkcs11ColudManager::sessionCountOfSlot(CK_SLOT_ID slotId) const
{
    std::size_t n = 0;
    for (const auto &[handle, record] : sessions)
        if (record.info.slotID == slotId) ++n;
    return n;
}

CK_RV CPkcs11ColudManager::getSlotInfo(CK_SLOT_ID slotId, CK_SLOT_INFO *info)
{
    log.Call("getSlotInfo", kInfo, CKR_OK, "slotID = %lu", ul(slotId));
    if (!info) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof *info);
    std::memset(info->slotDescription, ' ', sizeof info->slotDescription);
    const CloudSlot *slot = findSlot(slotId);
    if (!slot) {
        log.Call("getSlotInfo", kError, CKR_SLOT_ID_INVALID, "Couldn't find cloud slot");
        return CKR_SLOT_ID_INVALID;
    }
    const std::string kind = slot->token->kindName();
    pad(info->slotDescription, sizeof info->slotDescription, kind);
    pad(info->manufacturerID, sizeof info->manufacturerID, manufacturerId);
    info->flags = CKF_TOKEN_PRESENT | CKF_REMOVABLE_DEVICE | CKF_HW_SLOT;
    info->hardwareVersion = {1, 1};
    info->firmwareVersion = {1, 0};
    log.Call("getSlotInfo", kInfo, CKR_OK, "slotName = %s, manufacturerID = %s, flags = %ld", kind.c_str(),
             manufacturerId.c_str(), static_cast<long>(info->flags));
    log.Call("getSlotInfo", kInfo, CKR_OK, "END");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getTokenInfo(CK_SLOT_ID slotId, CK_TOKEN_INFO *info)
{
    log.Call("getTokenInfo", kInfo, CKR_OK, "slotID = %ld", static_cast<long>(slotId));
    if (!info) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof *info);
    std::memset(info->label, ' ', sizeof info->label);
    const CloudSlot *slot = findSlot(slotId);
    if (!slot) {
        log.Call("getTokenInfo", kError, CKR_SLOT_ID_INVALID, "Couldn't find cloud slot");
        return CKR_SLOT_ID_INVALID;
    }
    pad(info->label, sizeof info->label, slot->label);
    pad(info->manufacturerID, sizeof info->manufacturerID, manufacturerId);
    pad(info->model, sizeof info->model, slot->token->kindName());
    std::memset(info->serialNumber, ' ', sizeof info->serialNumber);
    info->flags = CKF_RNG | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED;

    const CK_ULONG hasServerSession = !slot->sessionId.empty() ? 1 : 0;
    std::int64_t tokenTime = 0;
    if (slot->inactivityDeadline != 0) {
        tokenTime = slot->inactivityDeadline;
        log.Call("getTokenInfo", kInfo, CKR_OK, "Setting future token time for maxInactivity %ld",
                 static_cast<long>(tokenTime));
        info->ulMaxSessionCount = 0;
        info->ulSessionCount = hasServerSession;
        info->ulMaxRwSessionCount = 0;
        info->ulRwSessionCount = static_cast<CK_ULONG>(rwSessionCount);
    } else {
        tokenTime = static_cast<std::int64_t>(std::time(nullptr));
        log.Call("getTokenInfo", kInfo, CKR_OK, "Setting current token time");
        if (slot->maxInactivity == 0) {
            info->ulMaxSessionCount = 4;
            info->ulSessionCount = hasServerSession;
            info->ulMaxRwSessionCount = 4;
            info->ulRwSessionCount = static_cast<CK_ULONG>(rwSessionCount);
        }
    }
    formatUtcTime(info->utcTime, tokenTime);
    log.Call("getSession", kInfo, CKR_OK, "pInfo->utcTime = %.16s", reinterpret_cast<const char *>(info->utcTime));

    info->ulMaxPinLen = 40;
    info->hardwareVersion = {1, 0};
    info->firmwareVersion = {1, 0};
    log.Call("getTokenInfo", kInfo, CKR_OK, "END");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getSession(CK_SESSION_HANDLE hSession, CK_SESSION_INFO *info)
{
    log.Call("getSession", kDebug, CKR_OK, "handle=%lu", ul(hSession));
    const auto it = sessions.find(hSession);
    if (it == sessions.end()) {
        log.Call("getSession", kError, CKR_SESSION_HANDLE_INVALID, "Session %lu not found", ul(hSession));
        log.Call("getSession", kDebug, CKR_OK, "END");
        return CKR_SESSION_HANDLE_INVALID;
    }
    const CK_SESSION_INFO &record = it->second.info;
    if (info) *info = record;
    log.Call("getSession", kDebug, CKR_OK, "slotID=%lu, flags=%lu, state=%lu, ulDeviceError=%lu", ul(record.slotID),
             ul(record.flags), ul(record.state), ul(record.ulDeviceError));
    log.Call("getSession", kDebug, CKR_OK, "END");
    return CKR_OK;
}

void CPkcs11ColudManager::eraseSession(std::map<CK_SESSION_HANDLE, CloudSession>::iterator it)
{
    if (it->second.info.flags & CKF_RW_SESSION)
        --rwSessionCount;
    else
        --sessionCount;
    sessions.erase(it);
}

void CPkcs11ColudManager::addSession(CK_SESSION_HANDLE hSession, CK_SLOT_ID slotId, CK_STATE &state, CK_FLAGS flags,
                                     CK_ULONG deviceError)
{
    log.Call("addSession", kDebug, CKR_OK, "handle=%lu, slotID=%lu, flags=%lu, ulDeviceError=%lu", ul(hSession),
             ul(slotId), ul(flags), ul(deviceError));

    std::int32_t userType = -1;
    const std::string *password = nullptr;
    for (const auto &[handle, record] : sessions) {
        if (record.info.slotID != slotId) continue;
        userType = record.userType;
        password = &record.loginPassword;
    }
    std::string loginPassword = password ? *password : std::string();

    const bool rw = (flags & CKF_RW_SESSION) != 0;
    if (rw) {
        if (userType == 1)
            state = CKS_RW_USER_FUNCTIONS;
        else if (userType == 0)
            state = CKS_RW_SO_FUNCTIONS;
        else if (static_cast<std::uint32_t>(userType) == kVendorUser)
            state = CKS_KALVEX_PERSONALIZATION_AGENT;
    } else {
        state = userType == 1 ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION;
    }
    if (const CloudSlot *slot = findSlot(slotId); slot && !slot->sessionId.empty())
        state = rw ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS;

    // A record kept under this handle (a closed sign-session one) is
    // replaced: it is counted out first, so the counters keep matching.
    if (auto old = sessions.find(hSession); old != sessions.end()) eraseSession(old);
    CloudSession &record = sessions.try_emplace(hSession).first->second;
    if (rw)
        ++rwSessionCount;
    else
        ++sessionCount;
    record.pinState = 0;
    record.loginPassword = std::move(loginPassword);
    laSecureWipe(loginPassword);
    record.userType = userType;
    record.info = CK_SESSION_INFO{slotId, state, flags, deviceError};
    log.Call("addSession", kDebug, CKR_OK, "END state=%lu, sessionCount=%lu, rwSessionCount=%lu", ul(state),
             static_cast<unsigned long>(sessionCount), static_cast<unsigned long>(rwSessionCount));
}

CK_RV CPkcs11ColudManager::closeSession(CK_SESSION_HANDLE hSession)
{
    log.Call("closeSession", kDebug, CKR_OK, "hSession = %ld", static_cast<long>(hSession));
    const auto it = sessions.find(hSession);
    if (it == sessions.end()) {
        log.Call("closeSession", kError, CKR_SESSION_HANDLE_INVALID, "Session handle invalid");
        return CKR_SESSION_HANDLE_INVALID;
    }
    const CK_SLOT_ID slotId = it->second.info.slotID;
    if (sessionCountOfSlot(slotId) == 1) log.Call("closeSession", kWarning, CKR_OK, "all session closed");
    // A sign-session record stays: its login carries over to later sessions
    // of the slot.
    const CloudSlot *slot = findSlot(slotId);
    if (!slot || !slot->token->usesSignService()) eraseSession(it);
    log.Call("closeSession", kDebug, CKR_OK, "END");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::closeAllSession(CK_SLOT_ID slotId)
{
    log.Call("closeAllSession", kDebug, CKR_OK, "slotId=%lu", ul(slotId));
    if (!closeSlotServerSession(slotId))
        log.Call("closeAllSession", kWarning, CKR_SESSION_HANDLE_INVALID, "Unable to close sign server sessions");
    for (auto it = sessions.begin(); it != sessions.end();) {
        auto next = std::next(it);
        if (it->second.info.slotID == slotId) eraseSession(it);
        it = next;
    }
    log.Call("closeAllSession", kDebug, CKR_OK, "END");
    return CKR_OK;
}

void CPkcs11ColudManager::removeSession(CK_SESSION_HANDLE hSession)
{
    log.Call("removeSession", kDebug, CKR_OK, "handle=%lu", ul(hSession));
    const auto it = sessions.find(hSession);
    if (it == sessions.end()) {
        log.Call("removeSession", kError, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return;
    }
    const CK_SLOT_ID slotId = it->second.info.slotID;
    log.Call("removeSession", kDebug, CKR_OK, "slotID=%lu", ul(slotId));
    if (!findSlot(slotId)) {
        log.Call("removeSession", kError, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
        return;
    }
    if (sessionCountOfSlot(slotId) == 1 && !closeSlotServerSession(slotId))
        log.Call("removeSession", kWarning, CKR_SESSION_HANDLE_INVALID, "Unable to close sign server sessions");
    eraseSession(it);
    log.Call("removeSession", kDebug, CKR_OK, "END sessionCount=%lu, rwSessionCount=%lu",
             static_cast<unsigned long>(sessionCount), static_cast<unsigned long>(rwSessionCount));
}

CK_RV CPkcs11ColudManager::getTokenData(CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data, CK_ULONG *dataLength)
{
    if (data) data[0] = dataType == CKA_KALVEX_QUENZEL_TOKEN ? CK_TRUE : CK_FALSE;
    if (dataLength) *dataLength = 1;
    return CKR_OK;
}

std::string CPkcs11ColudManager::maskId(const std::string &text, std::size_t n)
{
    if (text.size() < 2 * n) return text;
    return text.substr(0, n) + "**" + text.substr(text.size() - n);
}

std::string CPkcs11ColudManager::maskId(long long number, std::size_t n) { return maskId(std::to_string(number), n); }

}  // namespace quenzelcloud
