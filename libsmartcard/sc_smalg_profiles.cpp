/*
 * Picks a secure-messaging profile from a fixed table and fills in the algorithm choices a caller
 * left open. Resolving settles the protection level and implementation, finds a profile if none is
 * named, clears what the level does not use, and replaces the remaining defaults. Choosing a
 * profile settles MAC type, MAC cipher and hash before it searches the table, where the first
 * matching row wins.
 */
#include <cstdio>

#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_status.h"

namespace {

struct SmProfile {
    int id;
    int hash;
    int mac;
    int macBc;
    int macPad;
    int encMode;
    int encBc;
    int encPad;
    const char *name;
};

// Row order decides which profile a partly open request gets: with all arguments at the default,
// the search returns 101.
constexpr SmProfile PROFILES[] = {
    {101, 1, 1, 1, 2, 2, 2, 2, "3des-devauth-sha1"},
    {102, 3, 1, 1, 2, 2, 2, 2, "3des-devauth-sha256"},
    {111, 0, 1, 1, 2, 2, 2, 2, "3des-roleauth"},
    {112, 0, 0, 0, 0, 2, 2, 2, "3des-minidriver-auth"},
    {201, 1, 5, 4, 2, 2, 4, 2, "aes128-devauth-sha1-emac"},
    {202, 1, 5, 5, 2, 2, 5, 2, "aes192-devauth-sha1-emac"},
    {203, 1, 5, 6, 2, 2, 6, 2, "aes256-devauth-sha1-emac"},
    {211, 1, 4, 4, 2, 2, 4, 2, "aes128-devauth-sha1-cmac"},
    {212, 1, 4, 5, 2, 2, 5, 2, "aes192-devauth-sha1-cmac"},
    {213, 1, 4, 6, 2, 2, 6, 2, "aes256-devauth-sha1-cmac"},
    {221, 3, 5, 4, 2, 2, 4, 2, "aes128-devauth-sha256-emac"},
    {222, 3, 5, 5, 2, 2, 5, 2, "aes192-devauth-sha256-emac"},
    {223, 3, 5, 6, 2, 2, 6, 2, "aes256-devauth-sha256-emac"},
    {231, 3, 4, 4, 2, 2, 4, 2, "aes128-devauth-sha256-cmac"},
    {232, 3, 4, 5, 2, 2, 5, 2, "aes192-devauth-sha256-cmac"},
    {233, 3, 4, 6, 2, 2, 6, 2, "aes256-devauth-sha256-cmac"},
    {251, 0, 5, 4, 2, 2, 4, 2, "aes128-roleauth-emac"},
    {252, 0, 5, 5, 2, 2, 5, 2, "aes192-roleauth-emac"},
    {253, 0, 5, 6, 2, 2, 6, 2, "aes256-roleauth-emac"},
    {261, 0, 4, 4, 2, 2, 4, 2, "aes128-roleauth-cmac"},
    {262, 0, 4, 5, 2, 2, 5, 2, "aes192-roleauth-cmac"},
    {263, 0, 4, 6, 2, 2, 6, 2, "aes256-roleauth-cmac"},
    {271, 0, 0, 0, 0, 2, 4, -1, "aes128-encryption"},
    {272, 0, 0, 0, 0, 2, 5, -1, "aes192-encryption"},
    {273, 0, 0, 0, 0, 2, 6, -1, "aes256-encryption"},
    {0, -1, -1, -1, -1, -1, -1, -1, "default"},
};

// Card types of the card interface.
constexpr int CARD_SETCOS441 = 1;
constexpr int CARD_COSMOPOLIC = 3;
constexpr int CARD_CLASSIC = 4;
constexpr int CARD_GLOBALPLATFORM = 6;

const SmProfile *profileById(int id) {
    for (const SmProfile &row : PROFILES)
        if (row.id == id) return &row;
    return nullptr;
}

bool matches(int argument, int value) {
    // Only the argument acts as a wildcard; a -1 in a row is compared as a plain value.
    return argument == SC_ALGO_DEFAULT || argument == value;
}

}  // namespace

int scSmProfileFind(int mac, int macBc, int macPad, int encMode, int encBc, int encPad, int hash) {
    for (const SmProfile &row : PROFILES) {
        if (matches(mac, row.mac) && matches(macBc, row.macBc) && matches(macPad, row.macPad) &&
            matches(encMode, row.encMode) && matches(encBc, row.encBc) && matches(encPad, row.encPad) &&
            matches(hash, row.hash))
            return row.id;
    }
    return -1;
}

int scSmProfileEncAlgo(int id) {
    const SmProfile *row = profileById(id);
    // Profile 0 is a real row, so it gives that row's -1, while an unknown id gives 0.
    return row ? row->encBc : 0;
}

int scSmProfileHashAlgo(int id) {
    const SmProfile *row = profileById(id);
    return row ? row->hash : 0;
}

int scSmProfileMacAlgo(int id) {
    const SmProfile *row = profileById(id);
    return row ? row->mac : 0;
}

int scSmProfileMacBcAlgo(int id) {
    const SmProfile *row = profileById(id);
    return row ? row->macBc : 0;
}

const char *scSmProfileName(int id) {
    // Shared by all calls, so the text for one unknown id is overwritten by the next; copy it to
    // keep it.
    static char unknown[32];
    if (const SmProfile *row = profileById(id)) return row->name;
    std::snprintf(unknown, sizeof unknown, "unknown-%d", id);
    return unknown;
}

int scSmProfileChoose(int mac, int macBc, int macPad, int encMode, int encBc, int encPad) {
    if (mac == SC_ALGO_DEFAULT) {
        // The type is derived from the cipher first, and a missing cipher from the type
        // afterwards, so each default can build on what was given.
        mac = scIsAes(macBc) ? SC_MAC_ALGO_CMAC : scIs3Des(macBc) ? SC_MAC_ALGO_CBC : SC_MAC_ALGO_RETAIL;
    }
    if (macBc == SC_ALGO_DEFAULT) {
        macBc = mac == SC_MAC_ALGO_CMAC ? SC_BC_ALGO_AES : mac == SC_MAC_ALGO_CBC ? SC_BC_ALGO_3DES112 : SC_BC_ALGO_DES;
    }
    const bool longEncKey = scIsAes(encBc) && scBcKeyLength(encBc) > 16;
    // scMacKeyLength counts both EMAC keys. With AES-128 for MAC and encryption, CBC mode and
    // guard padding, EMAC gives 32, hence SHA-256 and profile 221, while CMAC gives 16, hence
    // SHA-1 and profile 211.
    const bool longMacKey = mac != SC_MAC_ALGO_HMAC && scIsAes(macBc) && scMacKeyLength(mac, macBc) > 16;
    const int hash = longEncKey || longMacKey ? SC_HASH_ALGO_SHA256 : SC_HASH_ALGO_SHA1;
    return scSmProfileFind(mac, macBc, macPad, encMode, encBc, encPad, hash);
}

std::int32_t scSmResolveParams(int profileId, int cardType, int *level, int *mode, int *impl, int *mac,
                               int *macBc, int *macPad, int *encMode, int *encBc, int *encPad) {
    // An open level follows from the request: 3 for MAC and encryption, 1 for a MAC alone, 0
    // without a MAC. Values resolved before a later check fails stay changed in the caller's
    // variables.
    if (*level == SC_ALGO_DEFAULT) {
        *level = 0;
        if (*mac != 0 && *macBc != 0) *level = (*encMode != 0 && *encBc != 0) ? 3 : 1;
    }
    if (*mode == 0) *mode = 1;
    if (*mode != 1 || profileId == -1) return SC_E_BAD_PARAMS;
    if (*impl == SC_ALGO_DEFAULT) {
        switch (cardType) {
        case CARD_SETCOS441: *impl = 2; break;
        case CARD_COSMOPOLIC: *impl = 0; break;
        case CARD_CLASSIC: *impl = 3; break;
        case CARD_GLOBALPLATFORM: return SC_E_CARD_UNSUPPORTED;
        default: *impl = 4; break;
        }
    }
    if (profileId == 0) {
        profileId = scSmProfileChoose(*mac, *macBc, *macPad, *encMode, *encBc, *encPad);
        if (profileId == -1) return SC_E_BAD_PARAMS;
    }
    // Clearing waits until the profile is chosen, so the search still sees the full request. Level
    // 3 keeps both groups, level 1 only the MAC, and other levels neither.
    if (*level != 3) {
        *encMode = *encBc = *encPad = 0;
        if (*level != 1) *mac = *macBc = *macPad = 0;
    }
    if (*encMode == SC_ALGO_DEFAULT) *encMode = SC_ENC_ALGO_CBC;
    if (*encBc == SC_ALGO_DEFAULT) *encBc = scSmProfileEncAlgo(profileId);
    if (*encPad == SC_ALGO_DEFAULT) *encPad = SC_PAD_ALGO_GUARD;
    if (*mac == SC_ALGO_DEFAULT) *mac = scSmProfileMacAlgo(profileId);
    // Tests the MAC type, so that has to be resolved first.
    if (*macBc == SC_ALGO_DEFAULT) *macBc = *mac == SC_MAC_ALGO_HMAC ? SC_BC_ALGO_DES : scSmProfileMacBcAlgo(profileId);
    // Depends on the implementation settled above: a default that the card type turned into 3
    // leads to zero padding.
    if (*macPad == SC_ALGO_DEFAULT) *macPad = *impl == 3 ? SC_PAD_ALGO_ZERO : SC_PAD_ALGO_GUARD;
    return SC_OK;
}
