/*
 * Looks a card up in the machine's smart-card registry database by its ATR. FindSmartCardType
 * walks the subkeys, opens each one and lets matches() compare the stored ATR with the card's
 * under the stored mask. The first match ends the walk and fills the caller's fixed-width fields
 * from the subkey name and the provider text. A missing, oversized or unreadable entry counts as
 * no match, so one bad entry does not stop the search.
 */
#include "src/pkcs11/pkcs11impl/pkcs15token/smartcarddb.h"

#include <cstring>
#include <string>

#include "registry/registry.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

constexpr const char *kSmartCards = "SOFTWARE\\Microsoft\\Cryptography\\Calais\\SmartCards";
constexpr std::size_t kBinaryRoom = 50;
constexpr std::size_t kTextRoom = 512;

// A binary value into a buffer of 50 bytes filled with 0xFF; false when it
// is missing or does not fit.
bool readBinary(const RegistryKey &key, const char *name, std::uint8_t (&buffer)[kBinaryRoom], std::size_t &length)
{
    // The fill matters for a mask shorter than its ATR: with 4 ATR bytes and 3 mask bytes, the
    // fourth is compared under 0xFF, that is, in full.
    std::memset(buffer, 0xFF, sizeof buffer);
    RegistryValue value;
    if (key.queryValue(name, value) != 0 || value.data.size() > sizeof buffer) return false;
    std::memcpy(buffer, value.data.data(), value.data.size());
    length = value.data.size();
    return true;
}

bool matches(const RegistryKey &key, const std::uint8_t *atr, std::uint32_t atrLength)
{
    std::uint8_t expected[kBinaryRoom];
    std::uint8_t mask[kBinaryRoom];
    std::size_t expectedLength = 0, maskLength = 0;
    if (!readBinary(key, "ATR", expected, expectedLength) || !readBinary(key, "ATRmask", mask, maskLength))
        return false;
    // Equal lengths also bound the reads of `atr` below; an ATR of more than 50 bytes cannot
    // match, as a stored value that long is refused.
    if (expectedLength != atrLength) return false;
    for (std::size_t i = 0; i < expectedLength; ++i)
        if ((expected[i] & mask[i]) != (atr[i] & mask[i])) return false;
    return true;
}

// The text of a string value, without its terminating NUL.
bool readText(const RegistryKey &key, const char *name, std::string &text)
{
    RegistryValue value;
    if (key.queryValue(name, value) != 0 || value.data.size() > kTextRoom) return false;
    text.assign(value.data.begin(), value.data.end());
    const std::size_t end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    return true;
}

}  // namespace

bool FindSmartCardType(const std::uint8_t *atr, std::uint32_t atrLength, CK_UTF8CHAR *label,
                       CK_UTF8CHAR *manufacturer)
{
    RegistryKey database;
    if (RegistryKey::open(RegistryHive::LocalMachine, kSmartCards, database) != 0) return false;
    std::string name;
    // Any nonzero result ends the walk, so an enumeration error looks the same as the end of the
    // list.
    for (std::uint32_t index = 0; database.enumSubkey(index, name) == 0; ++index) {
        RegistryKey type;
        if (RegistryKey::open(RegistryHive::LocalMachine, database.path() + "\\" + name, type) != 0) continue;
        if (!matches(type, atr, atrLength)) continue;
        if (label) {
            const std::size_t start = name.find_first_not_of(" \t\r\n\f\v");
            const std::string shown = start == std::string::npos ? std::string() : name.substr(start);
            PadBlankField(label, 32, shown.c_str(), static_cast<std::int32_t>(shown.size()));
        }
        std::string provider;
        // Without a readable provider the manufacturer field stays as the caller left it, and the
        // result is still true.
        if (manufacturer && readText(type, "Crypto Provider", provider))
            PadBlankField(manufacturer, 32, provider.c_str(), static_cast<std::int32_t>(provider.size()));
        return true;
    }
    return false;
}
