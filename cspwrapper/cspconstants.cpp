/*
 * Turns numeric CryptoAPI arguments into readable text: algorithm ids, parameters, blob and
 * provider types, key specs and acquire flags. Most of the functions search a constant table and
 * print the number in hex when it has no row, so an unknown value still shows up in the text. Key
 * parameters are found by index instead, and acquire flags are taken apart bit by bit and joined
 * with "|". The tables are constant and nothing is kept between calls.
 */
#include "cspwrapper/cspconstants.h"

#include <cstdio>

namespace cspwrapper {

namespace {

struct Name {
    std::uint32_t value;
    const char *name;
};

// The first three rows are key specs, not algorithm ids; 3 is 1 and 2 combined. They must stay,
// because describeKeySpec looks them up here and doesn't check for a missing row. The other values
// are made of a class, a type and a number: 0x6610 is 0x6000 + 0x0600 + 0x10.
constexpr Name kAlgIds[] = {
    {1, "AT_KEYEXCHANGE"},
    {2, "AT_SIGNATURE"},
    {3, "AT_SIGNATURE|AT_KEYEXCHANGE"},
    {0x2000, "CALG_NO_SIGN"},
    {0x2200, "CALG_DSS_SIGN"},
    {0x2400, "CALG_RSA_SIGN"},
    {0x4c01, "CALG_SSL3_MASTER"},
    {0x4c02, "CALG_SCHANNEL_MASTER_HASH"},
    {0x4c03, "CALG_SCHANNEL_MAC_KEY"},
    {0x4c04, "CALG_PCT1_MASTER"},
    {0x4c05, "CALG_SSL2_MASTER"},
    {0x4c06, "CALG_TLS1_MASTER"},
    {0x4c07, "CALG_SCHANNEL_ENC_KEY"},
    {0x6601, "CALG_DES"},
    {0x6602, "CALG_RC2"},
    {0x6603, "CALG_3DES"},
    {0x6604, "CALG_DESX"},
    {0x6609, "CALG_3DES_112"},
    {0x660a, "CALG_SKIPJACK"},
    {0x660b, "CALG_TEK"},
    {0x660c, "CALG_CYLINK_MEK"},
    {0x660d, "CALG_RC5"},
    {0x660e, "CALG_AES_128"},
    {0x660f, "CALG_AES_192"},
    {0x6610, "CALG_AES_256"},
    {0x6611, "CALG_AES"},
    {0x6801, "CALG_RC4"},
    {0x6802, "CALG_SEAL"},
    {0x8001, "CALG_MD2"},
    {0x8002, "CALG_MD4"},
    {0x8003, "CALG_MD5"},
    {0x8004, "CALG_SHA1"},
    {0x8005, "CALG_MAC"},
    {0x8008, "CALG_SSL3_SHAMD5"},
    {0x8009, "CALG_HMAC"},
    {0x800a, "CALG_TLS1PRF"},
    {0x800b, "CALG_HASH_REPLACE_OWF"},
    {0x800c, "CALG_SHA_256"},
    {0x800d, "CALG_SHA_384"},
    {0x800e, "CALG_SHA_512"},
    {0xa003, "CALG_HUGHES_MD5"},
    {0xa400, "CALG_RSA_KEYX"},
    {0xaa01, "CALG_DH_SF"},
    {0xaa02, "CALG_DH_EPHEM"},
    {0xaa03, "CALG_AGREEDKEY_ANY"},
    {0xaa04, "CALG_KEA_KEYX"},
};

// The position is the parameter's value, so KP_IV is 1 and the last entry, KP_GET_USE_COUNT, is
// 42. An entry put in or taken out in the middle renames all that follow; new ones go at the end.
// Entry 0 only fills the place of a value that has no name.
constexpr const char *kKeyParams[] = {
    nullptr,          "KP_IV",          "KP_SALT",           "KP_PADDING",        "KP_MODE",
    "KP_MODE_BITS",   "KP_PERMISSIONS", "KP_ALGID",          "KP_BLOCKLEN",       "KP_KEYLEN",
    "KP_SALT_EX",     "KP_P",           "KP_G",              "KP_Q",              "KP_X",
    "KP_Y",           "KP_RA",          "KP_RB",             "KP_INFO",           "KP_EFFECTIVE_KEYLEN",
    "KP_SCHANNEL_ALG", "KP_CLIENT_RANDOM", "KP_SERVER_RANDOM", "KP_RP",           "KP_PRECOMP_MD5",
    "KP_PRECOMP_SHA", "KP_CERTIFICATE", "KP_CLEAR_KEY",      "KP_PUB_EX_LEN",     "KP_PUB_EX_VAL",
    "KP_KEYVAL",      "KP_ADMIN_PIN",   "KP_KEYEXCHANGE_PIN", "KP_SIGNATURE_PIN", "KP_PREHASH",
    "KP_ROUNDS",      "KP_OAEP_PARAMS", "KP_CMS_KEY_INFO",   "KP_CMS_DH_KEY_INFO", "KP_PUB_PARAMS",
    "KP_VERIFY_PARAMS", "KP_HIGHEST_VERSION", "KP_GET_USE_COUNT",
};

// There is no row for 3, which therefore comes out as "HP_UNKNOWN_00000003".
constexpr Name kHashParams[] = {
    {1, "HP_ALGID"}, {2, "HP_HASHVAL"}, {4, "HP_HASHSIZE"}, {5, "HP_HMAC_INFO"}, {6, "HP_TLS1PRF_LABEL"},
    {7, "HP_TLS1PRF_SEED"},
};

// Starts at 2 because 1 has two meanings, which describeProvParam settles before it searches here.
constexpr Name kProvParams[] = {
    {2, "PP_ENUMCONTAINERS"},
    {3, "PP_IMPTYPE"},
    {4, "PP_NAME"},
    {5, "PP_VERSION"},
    {6, "PP_CONTAINER"},
    {7, "PP_CHANGE_PASSWORD"},
    {8, "PP_KEYSET_SEC_DESCR"},
    {9, "PP_CERTCHAIN"},
    {10, "PP_KEY_TYPE_SUBTYPE"},
    {11, "PP_CONTEXT_INFO"},
    {12, "PP_KEYEXCHANGE_KEYSIZE"},
    {13, "PP_SIGNATURE_KEYSIZE"},
    {14, "PP_KEYEXCHANGE_ALG"},
    {15, "PP_SIGNATURE_ALG"},
    {16, "PP_PROVTYPE"},
    {17, "PP_KEYSTORAGE"},
    {18, "PP_APPLI_CERT"},
    {19, "PP_SYM_KEYSIZE"},
    {20, "PP_SESSION_KEYSIZE"},
    {21, "PP_UI_PROMPT"},
    {22, "PP_ENUMALGS_EX"},
    {24, "PP_DELETEKEY"},
    {25, "PP_ENUMMANDROOTS"},
    {26, "PP_ENUMELECTROOTS"},
    {27, "PP_KEYSET_TYPE"},
    {31, "PP_ADMIN_PIN"},
    {32, "PP_KEYEXCHANGE_PIN"},
    {33, "PP_SIGNATURE_PIN"},
    {34, "PP_SIG_KEYSIZE_INC"},
    {35, "PP_KEYX_KEYSIZE_INC"},
    {36, "PP_UNIQUE_CONTAINER"},
    {37, "PP_SGC_INFO"},
    {38, "PP_USE_HARDWARE_RNG"},
    {39, "PP_KEYSPEC"},
    {40, "PP_ENUMEX_SIGNING_PROT"},
    {41, "PP_CRYPT_COUNT_KEY_USE"},
    {42, "PP_USER_CERTSTORE"},
    {43, "PP_SMARTCARD_READER"},
    {44, "PP_PIN_PROMPT_STRING"},
    {45, "PP_SMARTCARD_GUID"},
    {46, "PP_ROOT_CERTSTORE"},
};

constexpr Name kBlobTypes[] = {
    {1, "SIMPLEBLOB"},        {6, "PUBLICKEYBLOB"},     {7, "PRIVATEKEYBLOB"},        {8, "PLAINTEXTKEYBLOB"},
    {9, "OPAQUEKEYBLOB"},     {10, "PUBLICKEYBLOBEX"},  {11, "SYMMETRICWRAPKEYBLOB"}, {12, "KEYSTATEBLOB"},
};

constexpr Name kProvTypes[] = {
    {1, "PROV_RSA_FULL"},       {2, "PROV_RSA_SIG"},        {3, "PROV_DSS"},           {4, "PROV_FORTEZZA"},
    {5, "PROV_MS_EXCHANGE"},    {6, "PROV_SSL"},            {12, "PROV_RSA_SCHANNEL"}, {13, "PROV_DSS_DH"},
    {14, "PROV_EC_ECDSA_SIG"},  {15, "PROV_EC_ECNRA_SIG"},  {16, "PROV_EC_ECDSA_FULL"}, {17, "PROV_EC_ECNRA_FULL"},
    {18, "PROV_DH_SCHANNEL"},   {20, "PROV_SPYRUS_LYNKS"},  {21, "PROV_RNG"},          {22, "PROV_INTEL_SEC"},
    {23, "PROV_REPLACE_OWF"},   {24, "PROV_RSA_AES"},
};

// Goes through the table in order and returns the first match, or null when there is none. The
// size comes from the array type, so a table can grow without a count to update, but a plain
// pointer can't be passed.
template <std::size_t N>
const char *find(const Name (&table)[N], std::uint32_t value) {
    for (const Name &entry : table)
        if (entry.value == value) return entry.name;
    return nullptr;
}

// The format must hold exactly one conversion for an unsigned long, such as %08lx. The compiler
// can't check this, as the format is a parameter and its warning is switched off around the call.
std::string fallback(const char *format, std::uint32_t value) {
    // The longest text made here, "CALG_UNKNOWN_" with eight digits, takes 13 + 8 + 1 = 22 bytes;
    // snprintf would cut a longer one short.
    char text[48];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(value));
#pragma GCC diagnostic pop
    return text;
}

}  // namespace

std::string describeAlgId(std::uint32_t algId) {
    const char *name = find(kAlgIds, algId);
    // The null test must come before the conversion, since a std::string can't be built from a
    // null pointer. An id without a row, say 0x9999, gives "CALG_UNKNOWN_00009999".
    return name ? name : fallback("CALG_UNKNOWN_%08lx", algId);
}

std::string describeKeyParam(std::uint32_t param) {
    // The lower bound keeps out the null entry at 0, the upper one any index past the table. So 42
    // is the last value with a name, and 43 gives "KP_UNKNOWN_0000002b".
    if (param >= 1 && param < std::size(kKeyParams)) return kKeyParams[param];
    return fallback("KP_UNKNOWN_%08lx", param);
}

std::string describeHashParam(std::uint32_t param) {
    const char *name = find(kHashParams, param);
    return name ? name : fallback("HP_UNKNOWN_%08lx", param);
}

// Value 1 names one parameter when setting and another when getting, so the caller has to say
// which it is doing. For all other values the setting argument makes no difference.
std::string describeProvParam(std::uint32_t param, bool setting) {
    if (param == 1) return setting ? "PP_CLIENT_HWND" : "PP_ENUMALGS";
    const char *name = find(kProvParams, param);
    return name ? name : fallback("PP_UNKNOWN_%08lx", param);
}

std::string describeBlobType(std::uint32_t blobType) {
    const char *name = find(kBlobTypes, blobType);
    return name ? name : fallback("UNKNOWNBLOB_%08lx", blobType);
}

std::string describeKeySpec(std::uint32_t keySpec) {
    // The result of find is used without a null test, which holds only while the algorithm table
    // keeps its rows for 1, 2 and 3.
    if (keySpec >= 1 && keySpec <= 3) return find(kAlgIds, keySpec);
    return fallback("0x%08lx", keySpec);
}

std::string describeProvType(std::uint32_t provType) {
    const char *name = find(kProvTypes, provType);
    return name ? name : fallback("0x%08lx", provType);
}

// Names the known bits in a fixed order, clearing each as it goes, so that what remains at the end
// is unknown. For example 0xF00000C0 gives "CRYPT_VERIFYCONTEXT|CRYPT_SILENT|UNKNOWN_0x00000080".
std::string describeAcquireFlags(std::uint32_t flags) {
    if (flags == 0) return "0";
    std::string text;
    // Any one of the four top bits is enough for the name, and all four are cleared together. A
    // value of 0x80000000 thus reads the same as 0xF0000000, with no unknown rest.
    if (flags & 0xF0000000u) {
        text = "CRYPT_VERIFYCONTEXT";
        flags &= ~0xF0000000u;
    }
    constexpr Name kFlags[] = {
        {0x8, "CRYPT_NEWKEYSET"}, {0x10, "CRYPT_DELETEKEYSET"}, {0x20, "CRYPT_MACHINE_KEYSET"}, {0x40, "CRYPT_SILENT"}};
    for (const Name &flag : kFlags) {
        if (!(flags & flag.value)) continue;
        // The separator goes in only after earlier text, so the result never begins with "|".
        if (!text.empty()) text += "|";
        text += flag.name;
        flags &= ~flag.value;
    }
    // Bits without a name are printed together as one number, so no set bit is lost from the text.
    if (flags) {
        if (!text.empty()) text += "|";
        char rest[32];
        std::snprintf(rest, sizeof rest, "UNKNOWN_0x%08x", static_cast<unsigned>(flags));
        text += rest;
    }
    return text;
}

}  // namespace cspwrapper
