// Mechanisms and signing of remote tokens.

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cloud/cloud_manager.h"
#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"

namespace quenzelcloud {

namespace {

// The one signing mechanism of a key type; false for a type remote tokens
// do not sign with.
bool signingMechanism(CK_KEY_TYPE keyType, CK_MECHANISM_TYPE &mechanism)
{
    switch (keyType) {
    case CKK_RSA: mechanism = CKM_RSA_PKCS; return true;
    case CKK_EC: mechanism = CKM_ECDSA; return true;
    default: return false;
    }
}

// The session of a signing call, when it exists and is logged in.
CloudSession *signingSession(CPkcs11ColudManager &m, const char *operation, CK_SESSION_HANDLE hSession, CK_RV &rv)
{
    m.log.Call(operation, Pkcs11Log::Info, CKR_OK, "hSession=%lu", hSession);
    const auto found = m.sessions.find(hSession);
    if (found == m.sessions.end()) {
        rv = CKR_SESSION_HANDLE_INVALID;
        m.log.Call(operation, Pkcs11Log::Error, rv, "Session not found");
        return nullptr;
    }
    if (found->second.userType != CKU_USER) {
        rv = CKR_USER_NOT_LOGGED_IN;
        m.log.Call(operation, Pkcs11Log::Error, rv, "User not logged in");
        return nullptr;
    }
    rv = CKR_OK;
    return &found->second;
}

// A signature in the slot's sign session; a failure ends that session.
CK_RV signAtSignService(CPkcs11ColudManager &m, CK_SESSION_HANDLE hSession, CloudSession &session, CloudSlot &slot,
                        const CK_BYTE *data, CK_ULONG dataLength)
{
    if (!m.signService || !m.signService->isValid()) {
        m.log.Call("sign", Pkcs11Log::Error, CKR_GENERAL_ERROR, "signServer invalid connection");
        return CKR_GENERAL_ERROR;
    }
    const std::time_t started = std::time(nullptr);
    RemoteServiceResult result = 5;
    std::string errorText;
    if (!slot.sessionId.empty()) {
        m.log.Call("sign", Pkcs11Log::Info, CKR_OK, "(%s)signServer->sign",
                   CPkcs11ColudManager::maskId(slot.sessionId, 2).c_str());
        result = m.signService->sign(slot.sessionId, std::vector<std::uint8_t>(data, data + dataLength),
                                     session.objects.signature, errorText);
    }
    if (result != 0) {
        // The server session is gone with the failure: the next signature needs a new login.
        m.log.Call("sign", Pkcs11Log::Error, CKR_TOKEN_NOT_PRESENT,
                   "signServer sign return %d ,error = %s. Clear the session id.", result, errorText.c_str());
        slot.sessionId.clear();
        slot.inactivityDeadline = 0;
        slot.maxInactivity = 0;
        m.lastError = static_cast<CK_ULONG>(result);
        m.logout(hSession);
        return CKR_TOKEN_NOT_PRESENT;
    }
    slot.inactivityDeadline = slot.maxInactivity >= 1 ? started + slot.maxInactivity : 0;
    session.objects.description.clear();
    return CKR_OK;
}

// A signature in the slot's seal session.
CK_RV signAtSealService(CPkcs11ColudManager &m, CloudSession &session, CloudSlot &slot, const CK_BYTE *data,
                        CK_ULONG dataLength)
{
    if (!m.sealService || !m.sealService->isValid()) {
        m.log.Call("sign", Pkcs11Log::Error, CKR_GENERAL_ERROR, "sealServer invalid connection");
        return CKR_GENERAL_ERROR;
    }
    const std::string masked = CPkcs11ColudManager::maskId(slot.sessionId, 2);
    m.log.Call("sign", Pkcs11Log::Info, CKR_OK, "(%s)sealServer->sign passwordLen=%lu, description=%s", masked.c_str(),
               static_cast<unsigned long>(session.loginPassword.size()), session.objects.description.c_str());
    std::string errorText;
    const RemoteServiceResult result = m.sealService->sign(
        slot.sessionId, &session.loginPassword, std::vector<std::uint8_t>(data, data + dataLength),
        &session.objects.description, session.objects.signature, errorText);
    if (result != 0) {
        // 2 and 9 say nothing about the session: it is tried again next time.
        if (result != 2 && result != 9) {
            slot.sessionId.clear();
            m.log.Call("sign", Pkcs11Log::Debug, CKR_OK, "error during signing. Clear the session ID: %s",
                       masked.c_str());
        }
        m.log.Call("sign", Pkcs11Log::Error, CKR_GENERAL_ERROR, "(%s)sealServer sign return %d ,error = %s ",
                   masked.c_str(), result, errorText.c_str());
        m.lastError = static_cast<CK_ULONG>(result);
        return CKR_GENERAL_ERROR;
    }
    session.objects.description.clear();
    return CKR_OK;
}

} // namespace

CK_RV CPkcs11ColudManager::getMechanismList(CK_SLOT_ID slotId, CK_MECHANISM_TYPE *list, CK_ULONG *count)
{
    log.Call("getMechanismList", Pkcs11Log::Info, CKR_OK, "slotID=%lu", slotId);
    if (!count) return CKR_ARGUMENTS_BAD;
    const CloudSlot *slot = findSlot(slotId);
    if (!slot) {
        log.Call("getMechanismList", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    CK_MECHANISM_TYPE mechanism = 0;
    if (!signingMechanism(slot->objects.certificateInfo.keyType, mechanism)) {
        log.Call("getMechanismList", Pkcs11Log::Error, CKR_GENERAL_ERROR, "Unsupported key type %lu",
                   slot->objects.certificateInfo.keyType);
        return CKR_GENERAL_ERROR;
    }
    const CK_ULONG room = *count;
    *count = 1;
    if (!list) return CKR_OK;
    if (room < 1) return CKR_BUFFER_TOO_SMALL;
    list[0] = mechanism;
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info)
{
    if (!info) return CKR_ARGUMENTS_BAD;
    switch (type) {
    case CKM_RSA_PKCS_KEY_PAIR_GEN: *info = {0, 0, 0}; return CKR_OK;
    case CKM_RSA_PKCS: *info = {1024, 4096, CKF_HW | CKF_SIGN}; return CKR_OK;
    case CKM_ECDSA:
        *info = {256, 521, CKF_HW | CKF_SIGN | CKF_EC_F_P | CKF_EC_NAMEDCURVE | CKF_EC_UNCOMPRESS};
        return CKR_OK;
    default:
        log.Call("getMechanismInfo", Pkcs11Log::Error, CKR_GENERAL_ERROR, "Unsupported mechanism %lu", type);
        return CKR_GENERAL_ERROR;
    }
}

CK_RV CPkcs11ColudManager::signInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE)
{
    CK_RV rv = CKR_OK;
    CloudSession *session = signingSession(*this, "signInit", hSession, rv);
    if (!session) return rv;
    const CloudSlot *slot = findSlot(session->info.slotID);
    if (!slot) {
        log.Call("signInit", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    session->objects.signature.clear();
    const CK_KEY_TYPE keyType = slot->objects.certificateInfo.keyType;
    const CK_MECHANISM_TYPE asked = pMechanism ? pMechanism->mechanism : CK_UNAVAILABLE_INFORMATION;
    CK_MECHANISM_TYPE accepted = 0;
    if (!pMechanism || !signingMechanism(keyType, accepted) || asked != accepted) {
        log.Call("signInit", Pkcs11Log::Error, CKR_MECHANISM_INVALID,
                 "Invalid mechanism keyType = %ld ,mechanism = %ld", static_cast<long>(keyType),
                 static_cast<long>(asked));
        return CKR_MECHANISM_INVALID;
    }
    log.Call("signInit", Pkcs11Log::Info, CKR_OK, "END");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::sign(CK_SESSION_HANDLE hSession, const CK_BYTE *data, CK_ULONG dataLength,
                                CK_BYTE *signature, CK_ULONG *signatureLength)
{
    CK_RV rv = CKR_OK;
    CloudSession *session = signingSession(*this, "sign", hSession, rv);
    if (!session) return rv;
    if (!signatureLength || (!data && dataLength != 0)) return CKR_ARGUMENTS_BAD;

    // A signature made for an earlier length query is handed out; this call's data is not used.
    if (session->objects.signature.empty()) {
        CloudSlot *slot = findSlot(session->info.slotID);
        if (!slot || !slot->token) {
            log.Call("sign", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
            return CKR_SESSION_HANDLE_INVALID;
        }
        const bool signSession = slot->token->usesSignService();
        // Refused before the service is asked: a failed sign-session call would end the server session.
        const std::size_t limit =
            signSession ? ZVeraServiceManager::kMaxDataBytes : JPeltServiceManager::kMaxDigestBytes;
        if (dataLength > limit) {
            log.Call("sign", Pkcs11Log::Error, CKR_DATA_LEN_RANGE, "data length %lu over %zu", dataLength, limit);
            return CKR_DATA_LEN_RANGE;
        }
        rv = signSession ? signAtSignService(*this, hSession, *session, *slot, data, dataLength)
                         : signAtSealService(*this, *session, *slot, data, dataLength);
        if (rv != CKR_OK) return rv;
    }

    std::vector<std::uint8_t> &cached = session->objects.signature;
    const CK_ULONG length = static_cast<CK_ULONG>(cached.size());
    if (!signature) {
        *signatureLength = length;
        log.Call("sign", Pkcs11Log::Info, CKR_OK, "END hSession=%lu", hSession);
        return CKR_OK;
    }
    if (*signatureLength < length) {
        log.Call("sign", Pkcs11Log::Error, CKR_GENERAL_ERROR, "buffer too small");
        return CKR_GENERAL_ERROR;
    }
    std::memcpy(signature, cached.data(), cached.size());
    *signatureLength = length;
    cached.clear();
    log.Call("sign", Pkcs11Log::Info, CKR_OK, "END hSession=%lu", hSession);
    return CKR_OK;
}

} // namespace quenzelcloud
