// Personalisation of SCCard_ClassIC: installing the applet, the system
// key (a setting of the driver) and its authentication, the master file's
// name and conditions, and the security environment.
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kKeyLength = 16;
constexpr std::uint32_t kArrayLength = 9;
constexpr std::uint32_t kSmLength = 24;
constexpr std::uint32_t kMaxName = 16;
constexpr std::uint32_t kNameNulTerminated = 0xFFFF;
constexpr std::uint32_t kInstallParametersLength = 23;
constexpr std::uint8_t kNone = 0xFF;

SCSecretBytes &defaultSystemKey()
{
    static SCSecretBytes key;
    return key;
}

// Card status 63Cx from an authentication.
ScStatus authenticationResult(ScStatus rv)
{
    const std::uint32_t code = static_cast<std::uint32_t>(rv);
    return code >= 0xE00163C0u && code <= 0xE00163CFu ? SC_E_AUTH_FAILED : rv;
}

bool inRange(std::uint8_t reference)
{
    return reference < 0x20 || reference == kNone;
}

}  // namespace

void SCCard_ClassIC::SetDefaultSystemKey(const std::uint8_t *key, std::uint32_t length)
{
    if (key == nullptr || length == 0)
        defaultSystemKey().Clear();
    else
        defaultSystemKey().Assign(key, length);
}

ScStatus SCCard_ClassIC::InstallApplet(const std::uint8_t *block, std::uint32_t length)
{
    if (block == nullptr || length < 45 || length > 78)
        return SC_E_INVALID_DATA_LENGTH;
    const std::uint8_t *aids[3];
    std::uint8_t aidLengths[3];
    std::uint32_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t n = block[pos];
        if (n < 5 || n > 16 || pos + 1 + n >= length)
            return SC_E_INVALID_DATA_VALUE;
        aids[i] = block + pos + 1;
        aidLengths[i] = n;
        pos += 1 + n;
    }
    // Marker, privileges, parameters length, the parameters and the closing 00.
    if (pos + 3 > length || block[pos] != 0x01)
        return SC_E_INVALID_DATA_VALUE;
    const std::uint8_t privileges = block[pos + 1];
    const std::uint8_t parametersLength = block[pos + 2];
    const std::uint8_t *parameters = block + pos + 3;
    pos += 3;
    if (parametersLength < kInstallParametersLength || pos + parametersLength + 1 != length ||
        block[pos + parametersLength] != 0x00)
        return SC_E_INVALID_DATA_VALUE;
    std::size_t header = 0, valueLength = 0;
    int form = 0;
    if (berFindTlv(parameters, parametersLength, 0xC9, &header, &valueLength, &form, 0) == nullptr || valueLength != 21)
        return SC_E_INVALID_DATA_VALUE;
    // The parameters carry the system key.
    SCCardSecretTrace secret(*this);
    return InstallApplication(aids[0], aidLengths[0], aids[1], aidLengths[1], aids[2], aidLengths[2], privileges,
                              parameters, parametersLength, nullptr, 0, false);
}

ScStatus SCCard_ClassIC::InitializeCard(int type, const SCCardProfile *profile, int, const std::uint8_t *mfName,
                                        std::uint32_t mfNameLength, const std::uint8_t *systemKey,
                                        std::uint32_t systemKeyLength, const std::uint8_t *soPin,
                                        SCPinCreation *soPinParams, const std::uint8_t *userPin,
                                        SCPinCreation *userPinParams)
{
    static const SCCardProfile none;
    const SCCardProfile &references = profile != nullptr ? *profile : none;
    SCCardTransaction transaction(*this, true);
    if (systemKey == nullptr || systemKeyLength == 0) {
        systemKey = defaultSystemKey().Data();
        systemKeyLength = static_cast<std::uint32_t>(defaultSystemKey().Length());
    }
    if (systemKey == nullptr || systemKeyLength != kKeyLength)
        return SC_E_INVALID_KEY_LENGTH;
    const std::uint8_t k = references.GetSysKeyRef();
    const std::uint8_t r11 = references.GetRef(11), r12 = references.GetRef(12);
    const std::uint8_t d = r11 != kNone ? r11 : k;
    const std::uint8_t e2 = r12 != kNone && r11 != kNone ? r12 : static_cast<std::uint8_t>(d % 30 + 1);
    if (!inRange(k) || !inRange(d) || !inRange(e2))
        return SC_E_BAD_PARAMS;

    std::uint8_t parameters[kInstallParametersLength] = {0xC9, 0x15, 0x40, 0x40, k, d, e2};
    std::memcpy(parameters + 7, systemKey, kKeyLength);
    ScStatus rv;
    {
        SCCardSecretTrace secret(*this);
        rv = InstallApplication(kLoadFileAid, sizeof kLoadFileAid, kModuleAid, sizeof kModuleAid, kAppletAid,
                                sizeof kAppletAid, 0x04, parameters, sizeof parameters, nullptr, 0, false);
    }
    laSecureZero(parameters, sizeof parameters);
    if (rv == scStatusFromSw(0x6D00))
        return SC_E_ALREADY_INITIALIZED;
    if (rv != SC_OK)
        return rv;
    CloseSecureChannel();
    rv = SelectDefaultApplication(nullptr);
    if (rv != SC_OK)
        return rv;

    const bool protectedOnly = static_cast<std::uint32_t>(type) == 0x80000015;
    rv = CreateDefaultMfBSObjects(&references, nullptr, systemKey, kKeyLength, userPin, -1, userPinParams, soPin, -1,
                                  soPinParams, type, nullptr, 0, protectedOnly ? 0x001 : 0x201);
    if (rv != SC_OK)
        return rv;
    if (!protectedOnly || (userPin != nullptr && *userPin != 0)) {
        SCFileHeader_ClassIC directory(true);
        if (!directory.SetFileType(SC_FILE_TYPE_DIRECTORY))
            return SC_E_NO_MEMORY;
        rv = directory.ApplyAccessTemplate(static_cast<std::uint32_t>(type), &references);
        if (rv != SC_OK)
            return rv;
        std::uint16_t acLength = 0;
        const std::uint8_t *ac = directory.GetSecurityAttributes(&acLength);
        if (ac == nullptr || acLength != kArrayLength)
            return SC_E_UNKNOWN_AC_TEMPLATE;
        std::uint8_t noSecureMessaging[kSmLength];
        std::memset(noSecureMessaging, 0xFF, sizeof noSecureMessaging);
        rv = UpdateMfHeader(mfName, mfNameLength, ac, noSecureMessaging, GetCachedMfHeader(), 0);
    }
    return rv;
}

ScStatus SCCard_ClassIC::AuthenticateWithSystemKey(std::uint8_t reference, const std::uint8_t *key,
                                                   const std::uint8_t *newMacKey, const std::uint8_t *newEncKey,
                                                   int level)
{
    const bool newKeys = newMacKey != nullptr || newEncKey != nullptr;
    const auto authenticate = [&](int withLevel) {
        return authenticationResult(AuthenticateWithSymmetricKey(reference, SC_BC_ALGO_3DES112, nullptr, 0, key,
                                                                 kKeyLength, withLevel, SC_SM_MODE_ISO, 3, -1, -1, -1,
                                                                 -1, -1, -1));
    };
    if (key != nullptr && reference != kNone) {
        if (!newKeys || level == 0)
            return authenticate(level);
        const ScStatus rv = authenticate(0);
        if (rv != SC_OK)
            return rv;
    }
    if (!OpenSecureChannel(SC_SM_MODE_ISO, 3))
        return SC_E_NO_MEMORY;
    SCSmCtx *ctx = GetSmCtx();
    if (ctx == nullptr)
        return SC_E_NO_MEMORY;
    const std::uint8_t *macKey = newMacKey != nullptr ? newMacKey : key;
    const std::uint8_t *encKey = newEncKey != nullptr ? newEncKey : key;
    return authenticationResult(ctx->SetIsoKeys(level, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_ZERO, macKey,
                                                macKey != nullptr ? kKeyLength : 0, nullptr, 0, SC_ENC_ALGO_CBC,
                                                SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, encKey,
                                                encKey != nullptr ? kKeyLength : 0, nullptr, 0));
}

ScStatus SCCard_ClassIC::UpdateMfHeader(const std::uint8_t *name, std::uint32_t nameLength, const std::uint8_t *access,
                                        const std::uint8_t *smConditions, SCFileHeader *mfHeader, int smScope)
{
    const std::uint8_t *ownName = nullptr, *ownAccess = nullptr, *ownSm = nullptr;
    std::uint16_t ownNameLength = 0;
    if (mfHeader != nullptr) {
        ownName = mfHeader->GetDfName(&ownNameLength);
        std::uint16_t length = 0;
        ownAccess = mfHeader->GetSecurityAttributes(&length);
        if (ownAccess == nullptr || length != kArrayLength)
            return SC_E_CARD_UNSUPPORTED;
        ownSm = mfHeader->FindTag(0xCB, &length);
        if (ownSm != nullptr && length != kSmLength)
            return SC_E_CARD_UNSUPPORTED;
    }
    if (name != nullptr && nameLength == kNameNulTerminated)
        nameLength = static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char *>(name)));
    if (name == nullptr)
        nameLength = 0;
    nameLength = std::min(nameLength, kMaxName);

    std::uint8_t data[2 + kMaxName + 2 + kArrayLength + 2 + kSmLength];
    std::uint32_t n = 0;
    const auto put = [&](std::uint8_t tag, const std::uint8_t *value, std::uint32_t length) {
        data[n++] = tag;
        data[n++] = static_cast<std::uint8_t>(length);
        std::memcpy(data + n, value, length);
        n += length;
    };
    const bool writeName =
        nameLength != 0 && (mfHeader == nullptr || ownName == nullptr || ownNameLength != nameLength ||
                            std::memcmp(ownName, name, nameLength) != 0);
    const bool writeAccess =
        access != nullptr && (mfHeader == nullptr || std::memcmp(ownAccess, access, kArrayLength) != 0);
    const bool writeSm = smConditions != nullptr &&
                         (mfHeader == nullptr || ownSm == nullptr || std::memcmp(ownSm, smConditions, kSmLength) != 0);
    if (writeName)
        put(0x84, name, nameLength);
    if (writeAccess)
        put(0x86, access, kArrayLength);
    if (writeSm)
        put(0xCB, smConditions, kSmLength);
    if (n == 0)
        return SC_E_BAD_PARAMS;
    if (smScope == 3)
        smScope = ownSm != nullptr && ownSm[12] != kNone && ownSm[13] != kNone ? 0 : 2;

    ScStatus rv;
    {
        SCSmCtxStateGuard scope(GetSmCtx(), smScope);
        rv = PutData(0x01, 0x6F, data, static_cast<std::uint16_t>(n));
    }
    if (rv != SC_OK || mfHeader == nullptr)
        return rv;
    // The header follows the card.
    const bool updated = (!writeName || mfHeader->SetDfName(name, static_cast<std::uint16_t>(nameLength))) &&
                         (!writeAccess || mfHeader->SetSecurityAttributes(access, kArrayLength)) &&
                         (!writeSm || mfHeader->SetTag(0xCB, smConditions, kSmLength));
    return updated ? SC_OK : SC_E_NO_MEMORY;
}

bool SCCard_ClassIC::MayReplaceObject(const SCCardProfile &profile, std::uint8_t reference, std::uint8_t condition)
{
    if (condition == kNone)
        return false;
    if (condition == 0x00)
        return true;
    if (reference == condition)
        return false;
    const std::uint8_t k = profile.GetSysKeyRef(), s = profile.GetSoPinRef(), u = profile.GetUserPinRef();
    if (condition == profile.GetSoOrSysKeyRef())
        return reference != k && reference != s;
    if (condition == profile.GetSysKeyOrUserRef())
        return reference != k && reference != u;
    if (condition == profile.GetSoOrUserRef())
        return reference != s && reference != u;
    if (condition == profile.GetSoSysKeyOrUserRef())
        return reference != k && reference != s && reference != u;
    return true;
}

ScStatus SCCard_ClassIC::RestoreSecurityEnvironment(std::uint8_t number)
{
    SCSmCtxStateGuard plain(GetSmCtx(), 2);
    const ScStatus rv = SendCommand(0x00, 0x22, 0xF3, number, nullptr, 0);
    return rv == scStatusFromSw(0x6984) ? SC_E_NO_REFERENCED_DATA : rv;
}
