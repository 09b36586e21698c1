#include "src/pkcs11/pkcs11impl/module/modewords.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"

namespace {

struct ModeWord {
    const char *name;
    std::int32_t mode;
};

constexpr ModeWord kHotplugWords[] = {
    {"disable", 0},   {"none", 0},    {"disabled", 0}, {"no", 0},   {"off", 0},  {"compat", 1},
    {"safe", 1},      {"on", 1},      {"yes", 1},      {"expanding", 2}, {"optimal", 2}, {"full", 3},
    {"real", 3},
};

constexpr ModeWord kSecureMessagingWords[] = {
    {"disabled", 0x200},
    {"disable", 0x200},
    {"none", 0x200},
    {"false", 0x200},
    {"no", 0x200},
    {"off", 0x200},
    {"auto", 0x000},
    {"true", 0x100},
    {"enable", 0x300},
    {"yes", 0x000},
    {"on", 0x400},
    {"autoifpresent", 0x400},
    {"ignoreerrors", 0x400},
    {"ignoresmerrors", 0x400},
    {"ifsupported", 0x300},
    {"requireifsupported", 0x300},
    {"requiredifsupported", 0x300},
    {"required", 0x400},
    {"require", 0x400},
    {"always", 0x400},
    {"requirealways", 0x400},
    {"requiredalways", 0x400},
    {"force", 0x400},
    {"failifnosm", 0x400},
};

constexpr std::size_t kMaxNormalised = 31;

// Blanks, '-', '.', ':' and '_' dropped, lower case, at most 31 characters.
std::string normalised(const char *text) {
    std::string out;
    for (; *text && out.size() < kMaxNormalised; ++text) {
        const char c = *text;
        if (c == ' ' || c == '-' || c == '.' || c == ':' || c == '_') continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// An exact name, or the beginning of names that share one mode.
template <std::size_t N>
bool lookUp(const ModeWord (&table)[N], const char *text, std::int32_t &mode) {
    if (!text) return false;
    const std::string word = normalised(text);
    if (word.empty()) return false;
    for (const ModeWord &entry : table)
        if (word == entry.name) {
            mode = entry.mode;
            return true;
        }
    bool found = false;
    for (const ModeWord &entry : table) {
        if (std::strncmp(entry.name, word.c_str(), word.size()) != 0) continue;
        if (found && entry.mode != mode) return false;
        mode = entry.mode;
        found = true;
    }
    return found;
}

template <std::size_t N>
const char *firstName(const ModeWord (&table)[N], std::int32_t mode, char (&invalid)[32]) {
    for (const ModeWord &entry : table)
        if (entry.mode == mode) return entry.name;
    std::snprintf(invalid, sizeof invalid, "<invalid: %d>", static_cast<int>(mode));
    return invalid;
}

char g_invalidHotplug[32];
char g_invalidSecureMessaging[32];

}  // namespace

bool ParseModeNumber(const char *text, unsigned long &out) {
    if (!text) return false;
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(p, &end, 0);
    if (end == p || errno == ERANGE) return false;
    if (value == 0 && *end) return false;
    out = value;
    return true;
}

std::int32_t ParseHotplugMode(const char *text, std::int32_t defaultMode) {
    std::int32_t mode;
    if (lookUp(kHotplugWords, text, mode)) return mode;
    unsigned long number;
    if (ParseModeNumber(text, number) && number <= 3) return static_cast<std::int32_t>(number);
    return defaultMode;
}

const char *HotplugModeName(std::int32_t mode) { return firstName(kHotplugWords, mode, g_invalidHotplug); }

std::int32_t ParseSecureMessagingMode(const char *text, std::int32_t defaultMode) {
    if (!text) return defaultMode;
    bool on;
    if (CfgParseBool(text, on)) return on ? 0x000 : 0x200;
    std::int32_t mode = 0;
    if (lookUp(kSecureMessagingWords, text, mode)) return mode;
    unsigned long number;
    if (ParseModeNumber(text, number) && (number == 0 || number == 2 || number == 3 || number == 4))
        return static_cast<std::int32_t>(number * 0x100);
    return defaultMode;
}

const char *SecureMessagingModeName(std::int32_t mode) {
    return firstName(kSecureMessagingWords, mode & 0xF00, g_invalidSecureMessaging);
}
