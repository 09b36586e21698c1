#pragma once

// The options dialog's fields, their filling from the module's options and
// their validation and storing.

#include <cstdint>
#include <string>
#include <vector>

#include "src/pkcs11/pkcs11impl/dialogs/dialoghost.h"

// Option defaults the dialog assumes.
inline constexpr const char kDefaultLogFileName[] = "~/$L-$v-$A-$d-$t.log";
inline constexpr const char kDefaultCloudIniName[] = "quenzelCloud.ini";
inline constexpr std::int32_t kDefaultPkcs15Flags = 512;
inline constexpr std::int32_t kDefaultMaxTokenCount = 3;
inline constexpr std::uint32_t kSmModeOff = 512;

// Bits of PKCS15Flags the dialog edits.
inline constexpr std::int32_t kPkcs15FlagLogCard = 0x1000;
inline constexpr std::int32_t kPkcs15FlagLogPcsc = 0x10000;
inline constexpr std::int32_t kPkcs15FlagLogStructure = 0x400;

struct SecureMessagingItem {
    const char *label;
    std::uint32_t mode;
};
// The items of the secure-messaging list, in order.
const std::vector<SecureMessagingItem> &SecureMessagingItems();

// Option values as stored, defaults in place of missing ones.
struct StoredOptions {
    bool enableLogging = false;
    std::string logFileName = kDefaultLogFileName;
    std::string cloudIniName = kDefaultCloudIniName;
    std::int32_t pkcs15Flags = kDefaultPkcs15Flags;
    std::int32_t maxTokenCount = kDefaultMaxTokenCount;
    bool hideUnsupportedSlots = false;
    std::uint32_t secureMessaging = kSmModeOff;
};

class OptionsDialogModel {
public:
    explicit OptionsDialogModel(P11DialogHost &host) : host_(host) {}

    P11DialogHost &Host() const { return host_; }
    StoredOptions ReadStored() const;
    // Fills the fields from the stored options (start and "Przywróć").
    void Fill();

    // The fields the view edits.
    bool logging = false;
    std::string logFileName;
    std::string cloudIniName;
    bool logCard = false;       // 1009
    bool logPcsc = false;       // 1051
    bool logStructure = false;  // 1052
    bool hideUnsupportedSlots = false;
    std::string tokenCountText;
    int secureMessagingIndex = -1;  // into SecureMessagingItems(), -1 none

    // Upper limit of the token count: 5, or 10 once a stored count of 6 or
    // more was seen by this dialog.
    std::int32_t MaxEditableTokenCount() const { return maxEditable_; }
    // Whether the secure-messaging note is enabled.
    bool SecureMessagingNoteEnabled() const;

    enum class SaveResult { Saved, BadTokenCount, WriteFailed };
    // Validates and stores the fields; `anyCount` accepts any typed count.
    // Saved re-applied the options to the module.
    SaveResult Save(bool anyCount);
    // The message for a refused token count.
    std::string BadTokenCountMessage() const;

    // The macro help's example for a log-file name.
    std::string LogFileExample(const std::string &pattern) const;

private:
    P11DialogHost &host_;
    std::int32_t maxEditable_ = 5;
};

// The wide-text-to-long reading of the token count in base 10 (0 without a
// number), kept within 32 bits.
std::int32_t ParseTokenCount(const std::string &text);
// The macro list of the macro help: "<macro>\t- <description>\n" per macro.
std::string MacroHelpText();
