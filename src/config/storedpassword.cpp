#include "src/config/storedpassword.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "libutils/src/base64.h"
#include "registry/registry.h"
#include "src/config/registryhelpers.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

constexpr std::size_t kBlock = 16;

// The default key, used while the machine has no StoredPasswordKey setting.
constexpr std::array<std::uint8_t, 16> kDefaultStoredPasswordKey = {
    0x7e, 0x2a, 0xd0, 0x5b, 0x91, 0x3c, 0x6f, 0x84, 0xe0, 0xb7, 0x5a, 0x29, 0xc4, 0xd1, 0x6f, 0x38};

struct WipedKey {
    std::array<std::uint8_t, 16> bytes = storedPasswordKey();
    ~WipedKey() { laSecureZero(bytes.data(), bytes.size()); }
};

void randomIv(std::uint8_t *out) {
    std::size_t done = 0;
    while (done < kBlock) {
        const ssize_t n = getrandom(out + done, kBlock - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Brak danych losowych systemu");
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::array<std::uint8_t, 16> storedPasswordKey() {
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::LocalMachine, kEngineRegistryKey, key) != 0 ||
        key.queryValue(kStoredPasswordKeyValue, value) != 0)
        return kDefaultStoredPasswordKey;
    std::array<std::uint8_t, 16> out{};
    const bool usable = value.type == orvalis::platform::kRegBinary && value.data.size() == out.size();
    if (usable)
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = value.data[i];
    laSecureZero(value.data.data(), value.data.size());
    if (!usable) throw std::runtime_error("Niepoprawne ustawienie StoredPasswordKey (16 bajtów REG_BINARY)");
    return out;
}

std::string encryptStoredPassword(const std::string &clear, std::size_t lineLength) {
    WipedKey key;
    std::vector<std::uint8_t> sealed(kBlock + (clear.size() / kBlock + 1) * kBlock);
    randomIv(sealed.data());
    LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
    cbc.setKey(key.bytes.data(), static_cast<unsigned int>(key.bytes.size()));
    const unsigned int n =
        cbc.process(0, sealed.data(), kBlock, reinterpret_cast<const LaOctet *>(clear.data()),
                    static_cast<unsigned int>(clear.size()), sealed.data() + kBlock);
    sealed.resize(kBlock + n);
    std::string text(static_cast<std::size_t>(base64Encode(sealed.data(), static_cast<std::int32_t>(sealed.size()),
                                                            nullptr)),
                     '\0');
    base64Encode(sealed.data(), static_cast<std::int32_t>(sealed.size()), text.data());
    if (lineLength == 0) return text;
    std::string out;
    out.reserve(text.size() + text.size() / lineLength * 2);
    for (std::size_t i = 0; i < text.size(); i += lineLength) {
        if (i) out += "\r\n";
        out.append(text, i, lineLength);
    }
    return out;
}

std::string decryptStoredPassword(const std::string &stored) {
    std::string text;
    text.reserve(stored.size());
    for (char c : stored)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') text += c;
    std::vector<std::uint8_t> sealed(text.size() / 4 * 3 + 3);
    LaWipeGuard sealedGuard(sealed);
    const std::int32_t n = text.empty() ? 0 : base64Decode(text.data(), static_cast<std::int32_t>(text.size()),
                                                           sealed.data());
    if (n < static_cast<std::int32_t>(2 * kBlock) || n % kBlock != 0)
        throw std::runtime_error("Niepoprawna postać zaszyfrowanego hasła");
    WipedKey key;
    std::vector<std::uint8_t> clear(static_cast<std::size_t>(n));
    LaWipeGuard clearGuard(clear);
    LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
    cbc.setKey(key.bytes.data(), static_cast<unsigned int>(key.bytes.size()));
    const unsigned int length = cbc.process(1, sealed.data(), kBlock, sealed.data() + kBlock,
                                            static_cast<unsigned int>(n) - kBlock, clear.data());
    return std::string(clear.begin(), clear.begin() + length);
}
