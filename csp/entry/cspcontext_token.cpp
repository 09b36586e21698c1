// What a provider context tells of its token: model, serial number, maker,
// reader, RSA abilities with the algorithm list, and random bytes.

#include <cstring>

#include "csp/device/csptrace.h"
#include "csp/entry/cspcontext.h"
#include "labasic/lasecure.h"
#include "src/TokenDesk/seededrandom.h"

namespace csp {

using namespace orvalis::platform;

namespace {

// A negative slot means no token and is refused before the cast, which would turn -1 into
// 4294967295.
bool tokenInfoOf(int slot, CK_TOKEN_INFO &info) {
    return slot >= 0 && getPkcs11Device().getTokenInfo(static_cast<std::uint32_t>(slot), &info, false) == kP11Ok;
}

struct FixedAlgorithm {
    ALG_ID id;
    DWORD defaultLen, minLen, maxLen, protocols;
    const char *name;
    const char *longName;
};

// A row's position is the index n of getAlgorithmEntry: these 17 rows answer to 0 to 16 and the
// RSA entries start at 17, so an inserted row moves every later index.
const FixedAlgorithm kFixed[] = {
    {0x6602, 128, 40, 128, 0, "RC2", "RSA Data Security's RC2"},
    {0x6801, 128, 40, 128, 0, "RC4", "RSA Data Security's RC4"},
    {0x6601, 56, 56, 56, 0, "DES", "Data Encryption Standard (DES)"},
    {0x6609, 112, 112, 112, 0, "3DES-112", "Two Key Triple DES"},
    {0x6603, 168, 168, 168, 0, "3DES", "Three Key Triple DES"},
    {0x6611, 128, 128, 128, 0, "AES", "Advanced Encryption Standard (AES)"},
    {0x660E, 128, 128, 128, 0, "AES-128", "Advanced Encryption Standard (AES-128)"},
    {0x660F, 192, 192, 192, 0, "AES-192", "Advanced Encryption Standard (AES-192)"},
    {0x6610, 256, 256, 256, 0, "AES-256", "Advanced Encryption Standard (AES-256)"},
    {0x8004, 160, 160, 160, 0x20, "SHA-1", "Secure Hash Algorithm (SHA-1)"},
    {0x800C, 256, 256, 256, 0x20, "SHA-256", "Secure Hash Algorithm (SHA-256)"},
    {0x800D, 384, 384, 384, 0x20, "SHA-384", "Secure Hash Algorithm (SHA-384)"},
    {0x800E, 512, 512, 512, 0x20, "SHA-512", "Secure Hash Algorithm (SHA-512)"},
    {0x8001, 128, 128, 128, 0x20, "MD2", "Message Digest 2 (MD2)"},
    {0x8002, 128, 128, 128, 0x20, "MD4", "Message Digest 4 (MD4)"},
    {0x8003, 128, 128, 128, 0x20, "MD5", "Message Digest 5 (MD5)"},
    {0x8008, 288, 288, 288, 0x20, "SSL3 SHAMD5", "SSL3 SHAMD5"},
};
constexpr int kFixedCount = sizeof kFixed / sizeof kFixed[0];

void fill(PROV_ENUMALGS_EX &out, ALG_ID id, DWORD defaultLen, DWORD minLen, DWORD maxLen, DWORD protocols,
          const char *name, const char *longName) {
    // Clearing the record first leaves zeros behind the names; as strncpy gets one byte less than
    // each array, the terminator survives even when a name is cut.
    out = PROV_ENUMALGS_EX{};
    out.aiAlgid = id;
    out.dwDefaultLen = defaultLen;
    out.dwMinLen = minLen;
    out.dwMaxLen = maxLen;
    out.dwProtocols = protocols;
    std::strncpy(out.szName, name, sizeof out.szName - 1);
    // Counts the terminator and measures the copy, not the source, so a cut name still has a
    // matching length: "RC2" gives 4.
    out.dwNameLen = static_cast<DWORD>(std::strlen(out.szName) + 1);
    std::strncpy(out.szLongName, longName, sizeof out.szLongName - 1);
    out.dwLongNameLen = static_cast<DWORD>(std::strlen(out.szLongName) + 1);
}

}  // namespace

// PKCS#11 text fields have a fixed width, blank padding and no terminator, so the size goes along
// with the pointer. An empty result means no token or a failed query.
std::string CSPcontext::getTokenModel() {
    CK_TOKEN_INFO info{};
    return tokenInfoOf(tokenSlot(), info) ? trimmedFixedField(info.model, sizeof info.model) : std::string();
}

std::string CSPcontext::getCardSerialNumber() {
    CK_TOKEN_INFO info{};
    return tokenInfoOf(tokenSlot(), info) ? trimmedFixedField(info.serialNumber, sizeof info.serialNumber)
                                          : std::string();
}

std::string CSPcontext::getTokenManufacturer() {
    CK_TOKEN_INFO info{};
    return tokenInfoOf(tokenSlot(), info) ? trimmedFixedField(info.manufacturerID, sizeof info.manufacturerID)
                                          : std::string();
}

std::string CSPcontext::getReaderName() {
    // The description held by a container already read wins; the device is asked only without one.
    if (containerRead && container.getSlotDescription() != nullptr) return container.getSlotDescription();
    std::string description;
    if (tokenSlot() >= 0) getPkcs11Device().getSlotDescription(static_cast<std::uint32_t>(tokenSlot()), description);
    return description;
}

// Fills `mechanisms`, from which getAlgorithmEntry builds its RSA entries, so it has to run before
// that enumeration. Without a slot, fixed values are used and the call succeeds.
bool CSPcontext::readMechanismInfo() {
    if (tokenSlot() < 0) {
        mechanisms = RsaMechanismInfo{1, 1, 1, 1, 1, 512, 16384};
        return true;
    }
    if (getPkcs11Device().getRsaMechanismInfo(static_cast<std::uint32_t>(tokenSlot()), mechanisms) != kP11Ok) {
        // A failed query may have left the structure partly written, so it is reset.
        mechanisms = RsaMechanismInfo{};
        setCspLastError(NTE_FAIL);
        return false;
    }
    return true;
}

bool CSPcontext::getAlgorithmEntry(int n, PROV_ENUMALGS_EX *out) const {
    if (n < 0) return false;
    PROV_ENUMALGS_EX entry{};
    if (n < kFixedCount) {
        const FixedAlgorithm &a = kFixed[n];
        fill(entry, a.id, a.defaultLen, a.minLen, a.maxLen, a.protocols, a.name, a.longName);
    } else {
        int rsa = n - kFixedCount;
        const bool sign = mechanisms.sign != 0, decrypt = mechanisms.decrypt != 0;
        // Without signing, the key exchange entry moves up so the list has no gap. With both
        // abilities n = 17 is RSA_SIGN and 18 is RSA_KEYX; with decryption alone 17 gives rsa = 1,
        // RSA_KEYX, and 18 ends the list.
        if (!sign) ++rsa;
        if (rsa > 1 || (rsa == 1 && !decrypt)) return false;
        // 1024 bits, pulled into the token's range: a minimum of 2048 gives 2048, a maximum of 512
        // gives 512.
        DWORD defaultLen = 1024;
        if (mechanisms.minKeyBits > 1024)
            defaultLen = mechanisms.minKeyBits;
        else if (mechanisms.maxKeyBits < 1024)
            defaultLen = mechanisms.maxKeyBits;
        if (rsa == 0)
            fill(entry, 0x2400, defaultLen, mechanisms.minKeyBits, mechanisms.maxKeyBits, 0x30, "RSA_SIGN",
                 "RSA Signature");
        else
            fill(entry, 0xA400, defaultLen, mechanisms.minKeyBits, mechanisms.maxKeyBits, 0x30, "RSA_KEYX",
                 "RSA Key Exchange");
    }
    if (out != nullptr) *out = entry;
    return true;
}

bool CSPcontext::genRandom(std::uint8_t *buffer, std::size_t length) {
    PKCS11Device &device = getPkcs11Device();
    const int i = tokenSlot();
    // Up to 64 bytes come straight from the token. Longer requests, and short ones the token did
    // not serve, go on to the generator below, seeded with 64 token bytes when it can give them.
    if (i >= 0 && length <= 64 && device.ensureSession(static_cast<std::uint32_t>(i), true) != 0 &&
        device.generateRandom(static_cast<std::uint32_t>(i), buffer, length) == kP11Ok)
        return true;
    std::uint8_t seed[64] = {};
    bool fromToken = false;
    if (i >= 0 && device.ensureSession(static_cast<std::uint32_t>(i), true) != 0)
        fromToken = device.generateRandom(static_cast<std::uint32_t>(i), seed, sizeof seed) == kP11Ok;
    const bool made = FillRandomFromSeed(buffer, length, fromToken ? seed : nullptr, fromToken ? sizeof seed : 0);
    // The seed is wiped before any of the returns below can leave the function.
    laSecureZero(seed, sizeof seed);
    if (made) return true;
    // The token is asked for the full length only if it has just delivered a seed.
    if (!fromToken) return false;
    return device.generateRandom(static_cast<std::uint32_t>(i), buffer, length) == kP11Ok;
}

}  // namespace csp
