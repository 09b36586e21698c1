// The dynamic remote-signature account and the proxy set at run time.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/cloud_manager.h"
#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"
#include "libutils/src/base64stream.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"

namespace quenzelcloud {

namespace {

// Far above any certificate; keeps the length within the encoder's range.
constexpr CK_ULONG kMaxCertificateLength = 1u << 20;
constexpr CK_ULONG kMaxPort = 65535;

std::string bytesText(const CK_BYTE *bytes, CK_ULONG length)
{
    return std::string(reinterpret_cast<const char *>(bytes), length);
}

} // namespace

void CPkcs11ColudManager::clearProxy() { proxy.clear(); }

CK_RV CPkcs11ColudManager::SetZveraParams(const CK_BYTE *deviceId, CK_ULONG deviceIdLength, const CK_BYTE *certificate,
                                          CK_ULONG certificateLength)
{
    if (!config.onlyDynamicDevId) {
        log.Call("SetZveraParams", Pkcs11Log::Info, CKR_OK, "function disable. set ONLY_DYNAMIC_DEV_ID true");
        return CKR_OK;
    }
    if (!deviceId || deviceIdLength == 0 || !certificate || certificateLength == 0) {
        log.Call("SetZveraParams", Pkcs11Log::Info, CKR_OK, "Clear dynamic configuration");
        slots.clear();
        dynamicToken.reset();
        return CKR_OK;
    }
    const std::vector<std::uint8_t> der(certificate, certificate + std::min(certificateLength, kMaxCertificateLength));
    SignedCertificate decoded;
    if (certificateLength > kMaxCertificateLength || decoded.readFrom(der, 0) <= 0) {
        log.Call("SetZveraParams", Pkcs11Log::Error, CKR_ARGUMENTS_BAD, "Invalid certificate");
        return CKR_ARGUMENTS_BAD;
    }
    MemFile base64;
    const std::int32_t base64Length =
        base64EncodeToStream(der.data(), static_cast<std::int32_t>(der.size()), base64, 0);
    if (base64Length < 0) {
        log.Call("SetZveraParams", Pkcs11Log::Error, CKR_ARGUMENTS_BAD, "Invalid b64 conversion");
        return CKR_ARGUMENTS_BAD;
    }

    std::vector<CK_SLOT_ID> slotIds;
    for (const CloudSlot &slot : slots) slotIds.push_back(slot.slotId);
    for (const CK_SLOT_ID slotId : slotIds) closeAllSession(slotId);

    auto token = std::make_unique<zVeraToken>(
        bytesText(deviceId, deviceIdLength),
        std::string(reinterpret_cast<const char *>(base64.GetPointer(0)), static_cast<std::size_t>(base64Length)),
        std::string());
    dynamicToken = std::move(token);

    if (slots.size() == 1) {
        CloudSlot &slot = slots.front();
        // The server session of another account must not sign for this one.
        if (!slot.token || slot.token->devId != dynamicToken->devId) slot.clearServerSession();
        slot.setToken(*dynamicToken);
        setCertInfo(slot, false);
    }
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                                          CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength)
{
    if (!url || urlLength == 0 || port == 0 || port > kMaxPort) {
        log.Call("SetRemoteProxy", Pkcs11Log::Error, CKR_OK, "Invalid proxy configuration");
        clearProxy();
        return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    clearProxy();
    proxy.host = bytesText(url, urlLength);
    proxy.port = static_cast<std::int32_t>(port);
    if (user && userLength && password && passwordLength) {
        proxy.user = bytesText(user, userLength);
        proxy.password.assign(reinterpret_cast<const char *>(password), passwordLength);
    }
    if (signService) signService->setProxy(proxy);
    if (sealService) sealService->setProxy(proxy);
    return CKR_OK;
}

} // namespace quenzelcloud
