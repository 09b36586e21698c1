// The card life cycle of SCCard_IAS: the applet state, free memory,
// installation of the applet, personalisation of the card, its erasure and
// termination, and the creation of the master file.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr ScStatus kAppletLost = scStatusFromSw(0x6A86);
constexpr ScStatus kFileExists = static_cast<ScStatus>(0xE000000Bu);
constexpr std::uint32_t kMaxDirectoryHeader = 64;
constexpr std::uint32_t kMaxName = 16;
constexpr std::uint16_t kResponseLength = 256;
constexpr std::uint8_t kInstallPrivileges = 0x04;
constexpr std::uint8_t kInstallParameters[2] = {0xC9, 0x00};
// GET CHALLENGE answered 6A86 makes the state be asked again this often.
constexpr int kChallengeRetries = 2;

bool isGlobalPlatformMode(int mode)
{
    return mode == SC_SM_MODE_SCP01 || mode == SC_SM_MODE_SCP02 || mode == SC_SM_MODE_SCP10;
}

}  // namespace

ScStatus SCCard_IAS::determineAppletState()
{
    SCCardTransaction transaction(*this, true);
    for (int attempt = 0;; ++attempt) {
        ScStatus rv = SCCard_GlobalPlatform::SelectFileById(kMasterFile, nullptr);
        if (rv == kAppletLost) {
            SelectDefaultApplication(nullptr);
            setAppletState(kStateNoApplet);
            return SC_OK;
        }
        if (rv == SC_E_FILE_NOT_FOUND) {
            setAppletState(kStateNoMasterFile);
            return SC_OK;
        }
        if (rv != SC_OK)
            return rv;
        std::uint8_t challenge[8];
        rv = GetChallenge(challenge, sizeof challenge);
        if (rv == scStatusFromSw(0x6A81) || rv == SC_E_UNSUPPORTED_FEATURE) {
            setAppletState(kStatePersonalisation);
            return SC_OK;
        }
        if (rv >= 0) {
            setAppletState(kStateOperational);
            return SC_OK;
        }
        if (rv != kAppletLost || attempt == kChallengeRetries)
            return rv;
    }
}

ScStatus SCCard_IAS::RefreshAppletState()
{
    setAppletState(kStateUnknown);
    return determineAppletState();
}

ScStatus SCCard_IAS::GetLifeCycleState()
{
    if (GetAppletState() == kStateUnknown) {
        const ScStatus rv = determineAppletState();
        if (rv != SC_OK)
            return rv;
    }
    switch (GetAppletState()) {
    case kStateNoApplet:
    case kStateNoMasterFile:
        return SC_LIFE_CYCLE_CREATION;
    case kStatePersonalisation:
        return SC_LIFE_CYCLE_INITIALISATION;
    case kStateOperational:
        return SC_LIFE_CYCLE_ACTIVATED;
    default:
        return SC_LIFE_CYCLE_UNKNOWN;
    }
}

ScStatus SCCard_IAS::readFreeMemory()
{
    const bool selectHere = GetIsdAidLength() == 0 || !IsIsdSelected() || SelectedAidLength() == 0;
    if (selectHere) {
        const ScStatus rv = SelectIsd(nullptr);
        if (rv != SC_OK)
            return rv;
    }
    std::uint8_t response[kResponseLength];
    std::uint16_t received = kResponseLength;
    ScStatus rv = ExchangeApdu(0x80, 0xCA, 0xDF, 0x64, nullptr, 0, response, &received);
    if (rv == SC_OK && (GetLastSw() >> 8) == 0x6C) {
        const std::uint16_t corrected = GetLastSw() & 0xFF;
        received = corrected != 0 ? corrected : kResponseLength;
        rv = ExchangeApdu(0x80, 0xCA, 0xDF, 0x64, nullptr, 0, response, &received);
    }
    const std::uint16_t sw = GetLastSw();
    if (selectHere)
        SelectDefaultApplication(nullptr);
    if (rv != SC_OK)
        return rv;
    if (sw != 0x9000)
        return SC_E_UNSUPPORTED_FEATURE;
    std::uint32_t tag = 0;
    const std::uint8_t *value = nullptr;
    std::size_t valueLength = 0;
    if (berGetValue(response, received, &tag, &value, &valueLength) == 0 || valueLength > 4)
        return SC_E_UNSUPPORTED_FEATURE;
    std::uint32_t free = 0;
    for (std::size_t i = 0; i < valueLength; ++i)
        free = free << 8 | value[i];
    // A count that is no byte count of a card cannot be the result either.
    return free > 0x7FFFFFFFu ? SC_E_UNSUPPORTED_FEATURE : static_cast<ScStatus>(free);
}

ScStatus SCCard_IAS::GetFreeMemory()
{
    if (m_freeMemory != -1)
        return m_freeMemory;
    const ScStatus rv = readFreeMemory();
    if (rv >= 0)
        m_freeMemory = rv;
    return rv;
}

ScStatus SCCard_IAS::InstallApplet(const std::uint8_t *block, std::uint32_t length)
{
    if (block == nullptr || length < 24 || length > 57)
        return SC_E_INVALID_DATA_LENGTH;
    // len1 AID1 len2 AID2 len3 AID3 01 privileges lenP parameters 00.
    std::uint32_t at = 0;
    const std::uint8_t *aids[3] = {};
    std::uint8_t aidLengths[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (at >= length || block[at] < 5 || block[at] > 16 || at + 1 + block[at] > length)
            return SC_E_INVALID_DATA_VALUE;
        aidLengths[i] = block[at];
        aids[i] = block + at + 1;
        at += 1 + block[at];
    }
    if (at + 3 > length || block[at] != 0x01)
        return SC_E_INVALID_DATA_VALUE;
    const std::uint8_t privileges = block[at + 1];
    const std::uint8_t parametersLength = block[at + 2];
    at += 3;
    if (parametersLength <= 1 || at + parametersLength + 1 > length || block[at + parametersLength] != 0x00)
        return SC_E_INVALID_DATA_VALUE;
    return InstallApplication(aids[0], aidLengths[0], aids[1], aidLengths[1], aids[2], aidLengths[2], privileges,
                              block + at, parametersLength, nullptr, 0, false);
}

ScStatus SCCard_IAS::CreateMasterFile(std::uint64_t accessTemplate, const SCCardProfile *rules,
                                      const std::uint8_t *name, int nameLength, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    std::size_t n = 0;
    if (name != nullptr)
        n = nameLength < 0 ? std::strlen(reinterpret_cast<const char *>(name)) : static_cast<std::size_t>(nameLength);
    if (n == 0) {
        name = kAppletAid;
        n = sizeof kAppletAid;
    }
    n = n < kMaxName ? n : kMaxName;
    std::unique_ptr<SCFileHeader_IAS> fcp(new (std::nothrow) SCFileHeader_IAS(true));
    const std::uint8_t descriptor = 0xFF;
    if (fcp == nullptr || !fcp->SetTag(0x82, &descriptor, 1) || !fcp->SetFileId(kMasterFile) ||
        !fcp->SetDfName(name, static_cast<std::uint16_t>(n)))
        return SC_E_NO_MEMORY;
    ScStatus rv = fcp->ApplyAccessTemplate(accessTemplate, rules);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxDirectoryHeader];
    rv = createFromFcp(encoded, fcp->Encode(encoded, sizeof encoded));
    if (header != nullptr)
        *header = fcp->Clone();
    return rv;
}

ScStatus SCCard_IAS::InitializeCard(int type, const SCCardProfile *profile, int lifeCycle, const std::uint8_t *mfName,
                                    std::uint32_t mfNameLength, const std::uint8_t *, std::uint32_t,
                                    const std::uint8_t *soPin, SCPinCreation *soPinParams,
                                    const std::uint8_t *userPin, SCPinCreation *userPinParams)
{
    if (profile == nullptr || profile->SecurityEnvironments().GetCount() == 0)
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, true);
    if (SCSmCtx *ctx = reopenableContext())
        ctx->SetReopenPending(false);

    const bool v8 = m_variant == 1;
    ScStatus rv = InstallApplication(v8 ? kLoadFileAidV8 : kLoadFileAid, 16, v8 ? kModuleAidV8 : kModuleAid, 16,
                                     kAppletAid, 16, kInstallPrivileges, kInstallParameters,
                                     sizeof kInstallParameters, nullptr, 0, false);
    if (rv == SC_E_NO_REFERENCED_DATA && !v8)
        rv = InstallApplication(kLoadFileAidV8, 16, kModuleAidV8, 16, kAppletAid, 16, kInstallPrivileges,
                                kInstallParameters, sizeof kInstallParameters, nullptr, 0, false);
    if (rv == scStatusFromSw(0x6D00) || rv == scStatusFromSw(0x6E00))
        return SC_E_ALREADY_INITIALIZED;
    if (rv != SC_OK)
        return rv;

    setAppletState(kStateNoMasterFile);
    rv = SelectDefaultApplication(nullptr);
    if (rv != SC_OK)
        return rv;
    if (GetSmCtx() != nullptr) {
        rv = ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
        if (rv != SC_OK)
            return rv;
    }
    if (SCSmCtx *ctx = GetSmCtx()) {
        ctx->SetActive(false);
        if (ctx->HasKeys() && isGlobalPlatformMode(ctx->GetMode())) {
            ctx->SetReopenOption(true);
            ctx->SetReopenPending(false);
        }
    }

    rv = CreateMasterFile(static_cast<std::uint32_t>(type), profile, mfName,
                          mfName != nullptr ? static_cast<int>(mfNameLength) : 0, nullptr);
    if (rv != SC_OK)
        return rv;
    setAppletState(kStatePersonalisation);
    rv = WriteGlobalSecurityObjects(profile, soPin, -1, soPinParams, userPin, -1, userPinParams);
    if (rv != SC_OK)
        return rv;
    if (lifeCycle == 0 || lifeCycle == 3) {
        rv = ActivateFile();
        if (rv != SC_OK)
            return rv;
        setAppletState(kStateOperational);
    }
    return SC_OK;
}

ScStatus SCCard_IAS::EraseCard()
{
    const bool reopen = IsSecureMessagingAutoReopen();
    if (SCSmCtx *ctx = reopenableContext())
        ctx->SetReopenPending(false);
    ScStatus rv;
    if (IsIsdSelected()) {
        rv = DeleteApplication(kAppletAid, sizeof kAppletAid);
    } else {
        SCCardTransaction transaction(*this, true);
        rv = SelectIsd(nullptr);
        if (rv == SC_OK && GetSmCtx() != nullptr)
            rv = ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
        if (rv == SC_OK)
            rv = DeleteApplication(kAppletAid, sizeof kAppletAid);
    }
    if (rv == SC_OK) {
        setAppletState(kStateNoApplet);
        return SC_OK;
    }
    if (reopen)
        if (SCSmCtx *ctx = reopenableContext())
            ctx->SetReopenPending(true);
    if (rv == SC_E_FILE_NOT_FOUND || rv == SC_E_NO_REFERENCED_DATA)
        return SC_E_CARD_INCORRECTLY_INITIALIZED;
    return rv;
}

ScStatus SCCard_IAS::TerminateCard()
{
    const ScStatus rv = SelectMasterFile(nullptr);
    if (rv != SC_OK)
        return rv;
    return SendCommand(0x00, 0xE6, 0x00, 0x00, nullptr, 0);
}

ScStatus SCCard_IAS::createFromFcp(const std::uint8_t *fcp, int length)
{
    if (length < 0)
        return length;
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = CreateFile(fcp, static_cast<std::uint16_t>(length));
    m_freeMemory = -1;
    if (rv == scStatusFromSw(0x6A84))
        return SC_E_NO_SPACE_ON_CARD;
    if (rv == scStatusFromSw(0x6A89))
        return kFileExists;
    return rv;
}
