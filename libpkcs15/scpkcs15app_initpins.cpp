// PIN initialisation of a new structure: the application DF, the SO PIN
// and the user PIN, then the directories and files of the structure.
#include <cstring>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_trace.h"

namespace {

constexpr const char *kUnit = "scpkcs15app_initpins.cpp";
constexpr int kCachedDirs = 40;
constexpr int kSysDirAccess = static_cast<int>(0x80000021u);
constexpr int kUserDirAccess = static_cast<int>(0x80000025u);
constexpr const char *kSysDir = "SYS DIR";
constexpr const char *kUserDir = "USER DIR";

bool writeRefusedForUser(ScStatus status)
{
    return status == SC_E_PKCS15_PIN_UNKNOWN || status == SC_E_PKCS15_NOT_LOGGED_IN || status == SC_E_ACCESS_DENIED;
}

}  // namespace

ScStatus SCPkcs15App::InitPins(const char *userPin, SCPkcs15PinPolicy *userPolicy, const char *soPin,
                               SCPkcs15PinPolicy *soPolicy)
{
    if (m_pCard == nullptr || m_pDirRecord == nullptr)
        return SC_E_BAD_USAGE;
    SCPath appPath;
    ScStatus status = GetApplicationPath(appPath);
    if (status != SC_OK)
        return status;
    SCCardTransaction transaction(*m_pCard, true);
    const ScStatus type = m_pCard->GetCardType(nullptr);
    const std::uint16_t *appIds = appPath.GetIds();
    const std::uint16_t appCount = appPath.GetCount();

    status = m_pCard->SelectDirectoryByPath(appIds, appCount, nullptr);
    if (status == SC_E_FILE_NOT_FOUND) {
        status = appCount > 1 ? m_pCard->SelectDirectoryByPath(appIds, appCount - 1, nullptr) : SC_OK;
        if (status != SC_OK)
            return status;
        status = m_pCard->CreateDirectory(0x7F, appIds[appCount - 1], m_pDirRecord->aid.valueData(),
                                          static_cast<std::uint32_t>(m_pDirRecord->aid.length), 0, kSysDirAccess,
                                          &m_securityRefs, nullptr);
    }
    if (status != SC_OK)
        return status;
    PKCS15_ASSERT(appCount <= kCachedDirs, "existing_dirs_len <= 40", kUnit);
    std::uint16_t existing[kCachedDirs] = {0x3F00};
    std::memcpy(existing, appIds, appCount * sizeof(std::uint16_t));

    // The IAS-ECC life cycle, asked once: outside the operational state a
    // PIN is not verified after its initialisation.
    bool lifeCycleAsked = false;
    ScStatus lifeCycle = -1;
    auto verifyAllowed = [&]() {
        if (type != static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC))
            return true;
        if (!lifeCycleAsked) {
            lifeCycle = m_pCard->GetLifeCycleState();
            lifeCycleAsked = true;
        }
        return lifeCycle < 0 || lifeCycle == 3;
    };
    auto initPin = [&](int kind, const char *value, SCPkcs15PinPolicy &policy, bool verifyAfterSuccess,
                       const char *message) {
        ASNobject *pin = nullptr;
        ScStatus rv = GetAuthObjectInfo(kind, &pin);
        if (rv != SC_OK)
            return rv;
        SCPath outPath;
        rv = SetPin(pin, nullptr, value, policy, &outPath);
        const bool tolerated = (rv == SC_E_PIN_ALREADY_INITIALIZED || rv == SC_E_ACCESS_DENIED) &&
                               (policy.pin.flags & SC_PKCS15_POLICY_STRICT) == 0;
        if (((rv == SC_OK && verifyAfterSuccess) || tolerated) && verifyAllowed())
            rv = VerifyPin(pin, value, true, &outPath);
        if (rv != SC_OK)
            writeCardTraceFormat(message, static_cast<unsigned>(rv));
        return rv;
    };
    if (m_securityRefs.GetSoPinRef() != SC_PD_UNUSED && soPin != nullptr && soPolicy != nullptr) {
        status = initPin(SC_PKCS15_SO_PIN, soPin, *soPolicy, true, "Inicjalizacja PINu SO: błąd inicjalizacji: %08x\n");
        if (status != SC_OK)
            return status;
    }
    if (userPin != nullptr && userPolicy != nullptr) {
        const bool verify = userPin[0] != '\0' && (userPolicy->pin.flags & SC_PKCS15_POLICY_NO_VALUE) == 0;
        status = initPin(SC_PKCS15_USER_PIN, userPin, *userPolicy, verify,
                         "Inicjalizacja PINu: błąd inicjalizacji: %08x\n");
        if (status != SC_OK)
            return status;
    }

    ScStatus result = SC_OK;
    auto visit = [&](SCPkcs15PathObjectInfo &object) -> bool {
        const bool sys = CanWriteWithSoPin(object, nullptr, nullptr);
        SCPath path;
        if (!object.GetAbsolutePath(path))
            return false;
        const std::uint16_t *ids = path.GetIds();
        const int count = path.GetCount();
        PKCS15_ASSERT(count > 1, "poi_path_len > 1", kUnit);
        ScStatus rv = SC_OK;
        for (int i = 0; i < count - 1 && rv == SC_OK; ++i) {
            if (i < kCachedDirs && existing[i] == ids[i])
                continue;
            rv = m_pCard->SelectDirectoryByPath(ids, i + 1, nullptr);
            if (rv != SC_E_FILE_NOT_FOUND)
                continue;
            const char *name = sys ? kSysDir : kUserDir;
            rv = m_pCard->CreateDirectory(0x7F, ids[i], reinterpret_cast<const std::uint8_t *>(name),
                                          static_cast<std::uint32_t>(std::strlen(name)), 0,
                                          sys ? kSysDirAccess : kUserDirAccess, &m_securityRefs, nullptr);
            if (rv == SC_OK && i < kCachedDirs) {
                existing[i] = ids[i];
                for (int j = i + 1; j < kCachedDirs; ++j)
                    existing[j] = 0;
            }
        }
        if (rv == SC_OK) {
            rv = object.WriteFile(nullptr, 0, nullptr);
            TypedPointerList<ASNobject> *records = object.GetRecordList();
            if (rv != SC_OK && !sys && writeRefusedForUser(rv) && (records == nullptr || records->IsEmpty()))
                rv = SC_OK;
            else if (rv == SC_OK)
                rv = object.WriteValues();
        }
        if (rv == SC_E_NO_MEMORY)
            return false;
        if (rv != SC_OK && result == SC_OK)
            result = rv;
        return true;
    };
    if (!visit(m_odf) || !visit(m_tokenInfo))
        return SC_E_NO_MEMORY;
    for (DirectoryFileList *list : {&m_authObjects, &m_privateKeys, &m_publicKeys, &m_trustedPublicKeys,
                                    &m_certificates, &m_trustedCertificates, &m_usefulCertificates, &m_dataObjects}) {
        for (ListPosition position = list->GetHeadPosition(); position != nullptr;)
            if (!visit(*list->GetNext(position)))
                return SC_E_NO_MEMORY;
    }
    return result;
}
