/*
 * Turns algorithm numbers into names, lengths and families, mostly through small tables indexed by
 * the number itself, so the order of a table has to follow the constants. A number outside a table
 * gives an empty name or 0. Compound names are printed into a caller's buffer, which must hold at
 * least 32 bytes, and the returned length is capped to what fits.
 */
#include <cstdio>

#include "libsmartcard/sc_smalg.h"

namespace {

constexpr int NAME_BUFFER = 32;

// N comes from the array, so the range check follows the table when a name is added. The result is
// never null and can go straight into a %s.
template <std::size_t N>
const char *nameOf(int value, const char *const (&names)[N]) {
    if (value == SC_ALGO_DEFAULT) return "<default>";
    if (value < 0 || static_cast<std::size_t>(value) >= N) return "";
    return names[value];
}

const char *macAlgoName(int mac) {
    static const char *const names[] = {"<none>", "Retail-MAC", "CBC-MAC", "HMAC", "CMAC", "EMAC"};
    return nameOf(mac, names);
}

// The length snprintf reports, limited to what the 32-byte buffer holds.
int writtenLength(int reported) {
    if (reported < 0) return 0;
    return reported < NAME_BUFFER ? reported : NAME_BUFFER - 1;
}

}  // namespace

const char *scCipherModeName(int mode) {
    static const char *const names[] = {"<none>", "ECB", "CBC", "OFB", "CFB", "CTR"};
    return nameOf(mode, names);
}

const char *scBcAlgoName(int bc) {
    static const char *const names[] = {"<none>", "DES", "3DES_112", "3DES", "AES", "AES192", "AES256", "RC-2"};
    return nameOf(bc, names);
}

const char *scHashAlgoName(int hash) {
    static const char *const names[] = {"<none>", "SHA-1",  "SHA-224",    "SHA-256",    "SHA-384",
                                        "SHA-512", "MD-5", "MD-2", "RIPEMD-128", "RIMPEMD-160"};
    return nameOf(hash, names);
}

const char *scPadAlgoName(int pad) {
    static const char *const names[] = {"<none>", "NoPad", "GuardPad", "ZeroPad", "Pkcs5Pad"};
    return nameOf(pad, names);
}

// Each part has at most 9 characters, so the longest text is 9 + 1 + 9 + 1 + 9 = 29 and fits the
// buffer.
int scCipherName(char *buf, int mode, int bc, int pad) {
    return writtenLength(std::snprintf(buf, NAME_BUFFER, "%s-%s-%s", scBcAlgoName(bc), scCipherModeName(mode),
                                       scPadAlgoName(pad)));
}

int scMacName(char *buf, int mac, int bcOrHash, int pad) {
    if (mac == SC_MAC_ALGO_HMAC) return writtenLength(std::snprintf(buf, NAME_BUFFER, "%s-HMAC", scHashAlgoName(bcOrHash)));
    int len = writtenLength(std::snprintf(buf, NAME_BUFFER, "%s-%s", scBcAlgoName(bcOrHash), macAlgoName(mac)));
    if (pad == 0) return len;
    const char *padName = scPadAlgoName(pad);
    const int room = NAME_BUFFER - len;
    // len is at most 31, so room is at least 1. A padding without a name prints its low byte in
    // hex: 0x105 ends in unknown_05.
    const int more = *padName != '\0' ? std::snprintf(buf + len, room, "-%s", padName)
                                      : std::snprintf(buf + len, room, "unknown_%02x", unsigned(pad) & 0xFFu);
    return writtenLength(len + (more < 0 ? 0 : more));
}

int scBcBlockSize(int bc) {
    static constexpr int sizes[] = {0, 8, 8, 8, 16, 16, 16, 8};
    return bc >= 0 && bc <= SC_BC_ALGO_RC2 ? sizes[bc] : 0;
}

int scBcKeyLength(int bc) {
    // Lengths are in bytes. RC-2 keys vary in length, and 128 is the cipher's maximum.
    static constexpr int sizes[] = {0, 8, 16, 24, 16, 24, 32, 128};
    return bc >= 0 && bc <= SC_BC_ALGO_RC2 ? sizes[bc] : 0;
}

int scHashLength(int hash) {
    static constexpr int sizes[] = {0, 20, 28, 32, 48, 64, 16, 16, 16, 20};
    return hash >= 0 && hash <= SC_HASH_ALGO_RIPEMD160 ? sizes[hash] : 0;
}

int scMacBlockSize(int mac, int bcOrHash) {
    switch (mac) {
    case SC_MAC_ALGO_RETAIL:
    case SC_MAC_ALGO_CBC:
    case SC_MAC_ALGO_CMAC:
    case SC_MAC_ALGO_EMAC:
        return scBcBlockSize(bcOrHash);
    case SC_MAC_ALGO_HMAC:
        // For HMAC the second argument is read as a hash number, and the digest length is
        // returned.
        return scHashLength(bcOrHash);
    default:
        return 0;
    }
}

int scMacKeyLength(int mac, int bcOrHash) {
    switch (mac) {
    case SC_MAC_ALGO_RETAIL:
    case SC_MAC_ALGO_EMAC:
        // These types use two keys, so DES needs 2 * 8 = 16 bytes and EMAC with AES-128 needs 2 *
        // 16 = 32.
        return 2 * scBcKeyLength(bcOrHash);
    case SC_MAC_ALGO_CBC:
    case SC_MAC_ALGO_CMAC:
        return scBcKeyLength(bcOrHash);
    case SC_MAC_ALGO_HMAC:
        return scHashLength(bcOrHash);
    default:
        return 0;
    }
}

bool scIs3Des(int bc) {
    return bc == SC_BC_ALGO_3DES112 || bc == SC_BC_ALGO_3DES;
}

bool scIsAes(int bc) {
    // Relies on the three AES constants being consecutive.
    return bc >= SC_BC_ALGO_AES && bc <= SC_BC_ALGO_AES256;
}

int scAesAlgoForKeyLength(int keyLen) {
    switch (keyLen) {
    case 16: return SC_BC_ALGO_AES;
    case 24: return SC_BC_ALGO_AES192;
    case 32: return SC_BC_ALGO_AES256;
    default: return SC_BC_ALGO_NONE;
    }
}

int scDesAlgoForKeyLength(int keyLen) {
    switch (keyLen) {
    case 8: return SC_BC_ALGO_DES;
    // Two-key triple DES; scExpandTdes112 widens such a key to 24 bytes.
    case 16: return SC_BC_ALGO_3DES112;
    case 24: return SC_BC_ALGO_3DES;
    default: return SC_BC_ALGO_NONE;
    }
}
