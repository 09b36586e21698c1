// Applying the module's options: CfgPkcs11ApiConfig::Configure and Release.

#include <strings.h>

#include <algorithm>
#include <string>

#include "libsmartcard/sc_trace.h"
#include "app/pkcs11_app.h"
#include "app/tokendesk.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/logfilename.h"
#include "src/pkcs11/pkcs11impl/module/moduledialogs.h"
#include "src/pkcs11/pkcs11impl/module/modewords.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"
#include "src/pkcs11/pkcs11impl/token/wildcard.h"

namespace {

constexpr std::int32_t kDefaultPkcs15Flags = 0x200;
constexpr std::int32_t kPkcs15TraceBits = 0x3DE00;
constexpr std::int32_t kPkcs15ForceRecognize = 0x8;
constexpr std::int32_t kDefaultMaxTokenCount = 3;
constexpr std::int32_t kMaxTokenCountCompat = 10;
constexpr CK_ULONG kSecureMessagingMask = 0xF00;
constexpr CK_ULONG kSecureMessagingDisabled = 0x200;
constexpr CK_ULONG kDisableDhSm = 0x2000000;
constexpr CK_ULONG kDisableDesSm = 0x4000000;
constexpr CK_ULONG kDisableAesSm = 0x8000000;

constexpr std::uint32_t kPinpadModeMask = 0x3;
constexpr std::uint32_t kPinpadDisabled = 0x1;
constexpr std::uint32_t kPinpadForced = 0x2;

// An optional text: the option's value, or none.
struct OptionalText {
    bool present = false;
    std::string value;
    const char *get() const { return present ? value.c_str() : nullptr; }
};

void readText(const CfgManager &config, const char *name, OptionalText &out, const char *section = nullptr) {
    std::string value;
    if (!config.GetString(name, value, section)) return;
    out.value = value;
    out.present = true;
}

bool hasValue(const CfgManager &config, const char *name, const char *section) {
    if (!section) return false;
    const CfgParamAndValue *option = config.FindOption(name, section);
    return option && option->TestFlags(kCfgHasValue);
}

// Reads the option from the global reader section, then from the
// application's one; true when either gave a value (the later one wins).
template <typename T>
bool readReaderOption(const CfgManager &config, const char *name, T &out, const char *readerSection,
                      const char *appReaderSection) {
    bool found = false;
    for (const char *section : {readerSection, appReaderSection}) {
        if (!section) continue;
        if constexpr (std::is_same_v<T, bool>)
            found = config.GetBool(name, out, section) || found;
        else
            found = config.GetInt(name, out, section) || found;
    }
    return found;
}

void setBit(std::uint32_t &word, std::uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// Option bits 0x1, 0x2, 0x4, 0x8 into the nibble at `shift`.
void setNibble(std::uint32_t &word, unsigned shift, std::int32_t value) {
    word &= ~(0xFu << shift);
    word |= (static_cast<std::uint32_t>(value) & 0xFu) << shift;
}

void setLimit(std::uint16_t &field, std::int32_t value, std::int32_t bound) {
    if (value >= 1 && value <= bound) field = static_cast<std::uint16_t>(value);
}

// The module's PIN callback: the signature-PIN prompt with the request's texts.
CK_RV signaturePinPrompt(PinPromptInfo *info, CK_UTF8CHAR *pin, CK_ULONG *length) {
    return ShowSignaturePinPrompt(info ? info->prompt : nullptr, info ? info->explanation : nullptr,
                                  info ? info->error : nullptr, pin, length);
}

}  // namespace

const char *CfgPkcs11ApiConfig::ChooseApplicationSection() const {
    std::string path = ProgramPath();
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool pathHasSlash = path.find('/') != std::string::npos;
    const char *best = nullptr;
    int bestScore = 0;
    ListPosition cursor = nullptr;
    while (const CfgSection *section = NextSection("Apps", cursor, true)) {
        std::string pattern = section->GetShortName();
        if (pathHasSlash && pattern.find('/') == std::string::npos) pattern = "*/" + pattern;
        const int score = WildcardMatch(path.c_str(), pattern.c_str(), true);
        if (score > bestScore) {
            bestScore = score;
            best = section->GetName();
        }
    }
    return best;
}

void CfgPkcs11ApiConfig::ConfigureReaders(const char *appSection) {
    STokenDesk &desk = STokenDesk::Instance();
    ListPosition cursor = nullptr;
    while (const CfgSection *section = NextSection("Readers", cursor, true)) {
        const char *reader = section->GetShortName();
        if (!desk.FindReaderConfig(reader)) {
            bool ignoreCase = false;
            GetBool("IgnoreCase", ignoreCase, section->GetName());
            if (SCReaderConfig *entry = desk.AddReaderConfig(reader, ignoreCase)) {
                std::string appReader;
                const CfgSection *appReaderSection = nullptr;
                if (appSection) {
                    appReader = std::string(appSection) + "\\Readers\\" + reader;
                    appReaderSection = GetSections().FindByName(appReader.c_str(), true);
                }
                const char *global = section->GetName();
                const char *local = appReaderSection ? appReaderSection->GetName() : nullptr;
                bool flag = false;
                std::int32_t number = 0;

                if (readReaderOption(*this, "Disabled", flag, global, local))
                    entry->flags = flag ? (entry->flags | SC_READER_CFG_DISABLED) : (entry->flags & ~SC_READER_CFG_DISABLED);
                if (hasValue(*this, "DisablePinpad", global) || hasValue(*this, "DisablePinpad", local)) {
                    entry->options = (entry->options & ~kPinpadModeMask) | kPinpadDisabled;
                } else if (hasValue(*this, "ForceEnablePinpad", global) || hasValue(*this, "ForceEnablePinpad", local)) {
                    entry->options = (entry->options & ~kPinpadModeMask) | kPinpadForced;
                }
                if (readReaderOption(*this, "DefaultProtocols", number, global, local)) setNibble(entry->options, 4, number);
                if (readReaderOption(*this, "DisableProtocols", number, global, local)) setNibble(entry->options, 8, number);
                static constexpr struct {
                    const char *name;
                    std::uint32_t bit;
                } kBits[] = {{"ForceDefaultProtocols", 0x8},       {"ReconnectOnProtoFail", 0x1000},
                             {"ReconnectOnShareFail", 0x2000},     {"ResetOnProtoFail", 0x4000},
                             {"ResetOnShareFail", 0x8000},         {"FallbackToDefaultProtocol", 0x10000}};
                for (const auto &bit : kBits)
                    if (readReaderOption(*this, bit.name, flag, global, local)) setBit(entry->options, bit.bit, flag);
                if (readReaderOption(*this, "MaxSendBytes", number, global, local)) {
                    setLimit(entry->t0SendLimit, number, 254);
                    setLimit(entry->t1SendLimit, number, 65534);
                }
                if (readReaderOption(*this, "MaxT0SendBytes", number, global, local)) setLimit(entry->t0SendLimit, number, 254);
                if (readReaderOption(*this, "MaxT1SendBytes", number, global, local)) setLimit(entry->t1SendLimit, number, 65534);
                if (readReaderOption(*this, "MaxRecvBytes", number, global, local)) {
                    setLimit(entry->t0ReceiveLimit, number, 255);
                    setLimit(entry->t1ReceiveLimit, number, 65535);
                }
                if (readReaderOption(*this, "MaxT0RecvBytes", number, global, local)) setLimit(entry->t0ReceiveLimit, number, 255);
                if (readReaderOption(*this, "MaxT1RecvBytes", number, global, local)) setLimit(entry->t1ReceiveLimit, number, 65535);
                if (readReaderOption(*this, "APDUWaitTime", number, global, local) && number >= 0)
                    entry->apduWaitTime = static_cast<std::uint32_t>(number);
            }
        }
    }
}

int CfgPkcs11ApiConfig::Configure() {
    const char *appSection = ChooseApplicationSection();

    OptionalText logFileName, pcscLibrary, trebunLibrary, subsystems, hotplug, initProfile, allowedReaders,
        initTokenConfigFile;
    OptionalText cloudIniName;
    cloudIniName.value = "quenzelCloud.ini";
    cloudIniName.present = true;
    bool logging = false, lockLogging = false, assertMessageBox = false;
    bool disableDh = false, disableDes = false, disableAes = false;
    std::int32_t generateCertLabels = 1, maxTokenCount = -1, forceRecognize = -1;
    std::int32_t pkcs15Flags = kDefaultPkcs15Flags;

    // The global section, then the application's, whose values replace the global ones.
    auto readOptions = [&](const char *section) {
        readText(*this, "LogFileName", logFileName, section);
        GetBool("EnableLogging", logging, section);
        GetBool("EnableLockLogging", lockLogging, section);
        GetBool("VididMsgBox", assertMessageBox, section);
        readText(*this, "PcscLibrary", pcscLibrary, section);
        readText(*this, "TrebunLibrary", trebunLibrary, section);
        readText(*this, "EnabledReaderSubsystems", subsystems, section);
        readText(*this, "Hotplug", hotplug, section);
        GetInt("GenerateCertLabels", generateCertLabels, section);
        readText(*this, "InitProfile", initProfile, section);
        readText(*this, "CloudIniName", cloudIniName, section);
        std::int32_t flags = -1;
        if (GetInt("PKCS15Flags", flags, section) && flags >= 0) pkcs15Flags = flags;
        GetInt("PKCS15MaxTokenCount", maxTokenCount, section);
        GetInt("ForceRecognizePkcs15Cards", forceRecognize, section);
        GetBool("DisableDhBasedSm", disableDh, section);
        GetBool("DisableDesBasedSm", disableDes, section);
        GetBool("DisableAesBasedSm", disableAes, section);
        readText(*this, "AllowedReaderList", allowedReaders, section);
        readText(*this, "InitTokenConfigFileName", initTokenConfigFile, section);
    };
    readOptions(nullptr);
    if (appSection) readOptions(appSection);
    if (!logFileName.present) {
        logFileName.value = kDefaultLogFileName;
        logFileName.present = true;
    }

    STokenDesk &desk = STokenDesk::Instance();
    CPkcs11App &app = CPkcs11App::Instance();
    desk.SetPcscLibrary(pcscLibrary.get());
    desk.SetTrebunLibrary(trebunLibrary.get());
    desk.SetEnabledReaderSubsystems(subsystems.get());

    app.SetGenerateCertLabels(static_cast<CK_ULONG>(generateCertLabels));
    app.SetInitTokenConfigFile(initTokenConfigFile.present ? initTokenConfigFile.value.c_str() : "");

    const char *profile = initProfile.get();
    if ((!profile || !*profile || strcasecmp(profile, "default") == 0) &&
        strcasecmp(FileBaseName(ProgramPath()).c_str(), "rizaverud") == 0)
        profile = "dalmoro";
    app.SetInitProfile(profile);
    app.SetCloudIniName(cloudIniName.value.c_str());

    if (logging) {
        expandedLogFileName_ = ExpandLogFileName(logFileName.get());
        if (setCardTraceFile(expandedLogFileName_.c_str()) != 0) {
            logging = false;
            expandedLogFileName_.clear();
        }
    } else {
        stopCardTrace();
        expandedLogFileName_.clear();
    }
    if (!logging) pkcs15Flags &= ~kPkcs15TraceBits;

    app.Log().SetEnabled(logging);
    app.Lock().SetLog(logging && lockLogging ? &app.Log() : nullptr, 0);

    const std::int32_t hotplugMode = ParseHotplugMode(hotplug.get(), 1);
    if (maxTokenCount < 0) maxTokenCount = kDefaultMaxTokenCount;
    if (maxTokenCount > kMaxTokenCountCompat && hotplugMode != 2 && hotplugMode != 3)
        maxTokenCount = kMaxTokenCountCompat;
    if (!app.SetHotplugType(static_cast<CK_ULONG>(hotplugMode))) app.SetHotplugType(1);
    app.SetMaxTokenCount(static_cast<CK_ULONG>(maxTokenCount));

    assertMessageBox_ = assertMessageBox;

    if (forceRecognize >= 0)
        pkcs15Flags = forceRecognize != 0 ? (pkcs15Flags | kPkcs15ForceRecognize) : (pkcs15Flags & ~kPkcs15ForceRecognize);
    desk.SetPkcs15Flags(static_cast<CK_ULONG>(pkcs15Flags));

    bool secureMessaging = true;
    GetBool("EnableSecureMessaging", secureMessaging);
    desk.SetReaderFlags(secureMessaging ? 0 : kSecureMessagingDisabled, kSecureMessagingMask);
    desk.SetReaderFlags(disableDh ? kDisableDhSm : 0, kDisableDhSm);
    desk.SetReaderFlags(disableDes ? kDisableDesSm : 0, kDisableDesSm);
    desk.SetReaderFlags(disableAes ? kDisableAesSm : 0, kDisableAesSm);

    TextStringList &allowed = desk.AllowedReaders();
    allowed.DeleteAll();
    if (allowedReaders.present) {
        const std::string &list = allowedReaders.value;
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t end = list.find('|', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) allowed.Add(list.c_str() + start, static_cast<std::int32_t>(end - start));
            start = end + 1;
        }
    }

    desk.ClearReaderConfigs();
    ConfigureReaders(appSection);

    app.SetPinPromptCallback(signaturePinPrompt, nullptr);
    return 1;
}

void CfgPkcs11ApiConfig::Release() {
    STokenDesk &desk = STokenDesk::Instance();
    CPkcs11App &app = CPkcs11App::Instance();
    desk.SetPcscLibrary(nullptr);
    desk.SetTrebunLibrary(nullptr);
    desk.SetEnabledReaderSubsystems(nullptr);
    app.SetGenerateCertLabels(1);
    app.SetInitTokenConfigFile("");
    app.SetInitProfile(nullptr);
    stopCardTrace();
    expandedLogFileName_.clear();
    app.Log().SetEnabled(false);
    app.Lock().SetLog(nullptr, 0);
    assertMessageBox_ = false;
    desk.SetPkcs15Flags(0);
    desk.AllowedReaders().DeleteAll();
    desk.ClearReaderConfigs();
    app.SetPinPromptCallback(nullptr, nullptr);
}
