#include "src/pkcs11/pkcs11impl/dialogs/optionsmodel.h"

#include <climits>
#include <cstdlib>

#include "src/pkcs11/pkcs11impl/dialogs/dlgtexts.h"

const std::vector<SecureMessagingItem> &SecureMessagingItems()
{
    static const std::vector<SecureMessagingItem> items = {
        {"Wyłączone", 512},
        {"Automatycznie (opcjonalne)", 0},
        {"Wymagaj, jeśli na karcie są klucze SM", 1024},
        {"Wymagaj, jeśli karta wspiera SM", 768},
        {"Wymagaj, odrzuć kartę, jeśli nie ma SM", 1024},
    };
    return items;
}

StoredOptions OptionsDialogModel::ReadStored() const
{
    StoredOptions stored;
    host_.GetBool("EnableLogging", stored.enableLogging);
    host_.GetString("LogFileName", stored.logFileName);
    host_.GetString("CloudIniName", stored.cloudIniName);
    host_.GetInt("PKCS15Flags", stored.pkcs15Flags);
    host_.GetInt("PKCS15MaxTokenCount", stored.maxTokenCount);
    host_.GetBool("HideUnsupportedSlots", stored.hideUnsupportedSlots);
    std::string mode;
    std::uint32_t parsed = kSmModeOff;
    if (host_.GetString("EnableSecureMessaging", mode) && host_.ParseSecureMessagingMode(mode.c_str(), parsed))
        stored.secureMessaging = parsed;
    return stored;
}

void OptionsDialogModel::Fill()
{
    const StoredOptions stored = ReadStored();
    logging = stored.enableLogging;
    logFileName = stored.logFileName;
    cloudIniName = stored.cloudIniName;
    logCard = stored.pkcs15Flags & kPkcs15FlagLogCard;
    logPcsc = stored.pkcs15Flags & kPkcs15FlagLogPcsc;
    logStructure = stored.pkcs15Flags & kPkcs15FlagLogStructure;
    hideUnsupportedSlots = stored.hideUnsupportedSlots;
    tokenCountText = std::to_string(stored.maxTokenCount);
    if (stored.maxTokenCount >= 6)
        maxEditable_ = 10;
    secureMessagingIndex = -1;
    const auto &items = SecureMessagingItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].mode == stored.secureMessaging) {
            secureMessagingIndex = int(i);
            break;
        }
}

bool OptionsDialogModel::SecureMessagingNoteEnabled() const
{
    return secureMessagingIndex > 0 && std::size_t(secureMessagingIndex) < SecureMessagingItems().size();
}

std::int32_t ParseTokenCount(const std::string &text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return std::int32_t(value);
}

std::string OptionsDialogModel::BadTokenCountMessage() const
{
    // Text 213: the typed text, then the limit.
    std::string text = kTextBadTokenCount;
    const std::string limit = std::to_string(maxEditable_);
    text.replace(text.find("%s"), 2, tokenCountText);
    text.replace(text.rfind("%d"), 2, limit);
    return text;
}

OptionsDialogModel::SaveResult OptionsDialogModel::Save(bool anyCount)
{
    const StoredOptions stored = ReadStored();
    const std::int32_t count = ParseTokenCount(tokenCountText);
    const bool countAccepted = count > 0 && (count == stored.maxTokenCount || count <= maxEditable_);
    if (!countAccepted && !anyCount)
        return SaveResult::BadTokenCount;

    std::int32_t flags = stored.pkcs15Flags;
    auto apply = [&flags](bool on, std::int32_t bit) { flags = on ? flags | bit : flags & ~bit; };
    apply(logCard, kPkcs15FlagLogCard);
    apply(logPcsc, kPkcs15FlagLogPcsc);
    apply(logStructure, kPkcs15FlagLogStructure);

    bool ok = true;
    if (logging != stored.enableLogging)
        ok &= host_.SetBool("EnableLogging", logging);
    if (logFileName != stored.logFileName)
        ok &= host_.SetString("LogFileName", logFileName.c_str());
    if (cloudIniName != stored.cloudIniName)
        ok &= host_.SetString("CloudIniName", cloudIniName.c_str());
    if (flags != stored.pkcs15Flags)
        ok &= host_.SetInt("PKCS15Flags", flags);
    if (hideUnsupportedSlots != stored.hideUnsupportedSlots) {
        const bool set = host_.SetBool("HideUnsupportedSlots", hideUnsupportedSlots);
        if (set)
            host_.SetHideUnsupportedSlots(hideUnsupportedSlots);
        ok &= set;
    }
    if (count != stored.maxTokenCount)
        ok &= host_.SetInt("PKCS15MaxTokenCount", count);
    const auto &items = SecureMessagingItems();
    if (secureMessagingIndex >= 0 && std::size_t(secureMessagingIndex) < items.size() &&
        items[secureMessagingIndex].mode != stored.secureMessaging)
        ok &= host_.SetString("EnableSecureMessaging",
                              host_.SecureMessagingModeName(items[secureMessagingIndex].mode).c_str());
    ok &= host_.Write();
    if (!ok)
        return SaveResult::WriteFailed;
    host_.Configure();
    return SaveResult::Saved;
}

std::string OptionsDialogModel::LogFileExample(const std::string &pattern) const
{
    return host_.ExpandLogFileName(pattern.c_str());
}

std::string MacroHelpText()
{
    static const char *const macros[][2] = {
        {"$A", "nazwa pliku aplikacji ładującej bibliotekę (bez ścieżki i rozsz.)"},
        {"$L", "nazwa pliku załadowanej biblioteki (bez ścieżki i rozszerzenia)"},
        {"$l", "nazwa wewnętrzna biblioteki"},
        {"$D", "data załadowania biblioteki w postaci YYYY-MM-DD"},
        {"$d", "data załadowania biblioteki w postaci YYYYMMDD"},
        {"$T", "czas załadowania biblioteki w postaci hh-mm-ss"},
        {"$t", "czas załadowania biblioteki w postaci hhmmss"},
        {"$K", "numer kompilacji biblioteki (2026051501)"},
        {"$p", "identyfikator procesu ładującego (dziesiętnie)"},
        {"$P", "identyfikator procesu ładującego (hex)"},
        {"$o", "system operacyjny (Win64)"},
        {"$O", "Platforma sprzętowa (x64)"},
        {"$V", "wersja główna biblioteki (4.99)"},
        {"$v", "pełna wersja biblioteki (4.99.5.32)"},
        {"$$", "znak '$'"},
    };
    std::string text;
    for (const auto &macro : macros)
        text += std::string(macro[0]) + "\t- " + macro[1] + "\n";
    return text;
}
