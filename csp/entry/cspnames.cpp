#include "csp/entry/cspnames.h"

#include <algorithm>
#include <cstdio>

#include "csp/entry/cspapp.h"
#include "lasterror/lasterror.h"

namespace csp {

using namespace orvalis::platform;

std::string acquireFlagsText(DWORD flags) {
    char buffer[200];
    std::size_t n = 0;
    auto put = [&](const char *text) {
        const int w = std::snprintf(buffer + n, sizeof buffer - n, "%s|", text);
        if (w > 0) n = std::min(sizeof buffer - 1, n + static_cast<std::size_t>(w));
    };
    buffer[0] = 0;
    const DWORD top = flags & 0xF0000000u;
    if (top == 0xF0000000u) {
        put("CRYPT_VERIFYCONTEXT");
    } else if (top != 0) {
        char item[40];
        std::snprintf(item, sizeof item, "CRYPT_VERIFYCONTEXT_%08lx", static_cast<unsigned long>(top));
        put(item);
    }
    if (flags & CRYPT_NEWKEYSET) put("CRYPT_NEWKEYSET");
    if (flags & CRYPT_DELETEKEYSET) put("CRYPT_DELETEKEYSET");
    if (flags & CRYPT_MACHINE_KEYSET) put("CRYPT_MACHINE_KEYSET");
    if (flags & CRYPT_SILENT) put("CRYPT_SILENT");
    if (flags & 0x80u) put("CRYPT_DEFAULT_CONTAINER_OPTIONAL");
    if (flags & 0x0FFFFF07u) {
        char item[40];
        std::snprintf(item, sizeof item, "unknownFlags=0x%08lx", static_cast<unsigned long>(flags & 0x0FFFFF07u));
        put(item);
    }
    if (n == 0) return "0";
    return std::string(buffer, n - 1);
}

const char *provParamName(DWORD param, bool setSide) {
    static const char *const names[] = {
        nullptr, "PP_ENUMALGS", "PP_ENUMCONTAINERS", "PP_IMPTYPE", "PP_NAME", "PP_VERSION", "PP_CONTAINER",
        "PP_CHANGE_PASSWORD", "PP_KEYSET_SEC_DESCR", "PP_CERTCHAIN", "PP_KEY_TYPE_SUBTYPE", "PP_CONTEXT_INFO",
        "PP_KEYEXCHANGE_KEYSIZE", "PP_SIGNATURE_KEYSIZE", "PP_KEYEXCHANGE_ALG", "PP_SIGNATURE_ALG", "PP_PROVTYPE",
        "PP_KEYSTORAGE", "PP_APPLI_CERT", "PP_SYM_KEYSIZE", "PP_SESSION_KEYSIZE", "PP_UI_PROMPT", "PP_ENUMALGS_EX",
        nullptr, "PP_DELETEKEY", "PP_ENUMMANDROOTS", "PP_ENUMELECTROOTS", "PP_KEYSET_TYPE", nullptr, nullptr,
        nullptr, "PP_ADMIN_PIN", "PP_KEYEXCHANGE_PIN", "PP_SIGNATURE_PIN", "PP_SIG_KEYSIZE_INC",
        "PP_KEYX_KEYSIZE_INC", "PP_UNIQUE_CONTAINER", "PP_SGC_INFO", "PP_USE_HARDWARE_RNG", "PP_KEYSPEC",
        "PP_ENUMEX_SIGNING_PROT", "PP_CRYPT_COUNT_KEY_USE", "PP_USER_CERTSTORE", "PP_SMARTCARD_READER",
        "PP_PIN_PROMPT_STRING", "PP_SMARTCARD_GUID", "PP_ROOT_CERTSTORE", "PP_SECURE_KEYEXCHANGE_PIN",
        "PP_SECURE_SIGNATURE_PIN"};
    if (param == 1 && setSide) return "PP_CLIENT_HWND";
    if (param < sizeof names / sizeof names[0] && names[param] != nullptr) return names[param];
    return "unknown";
}

const char *provTypeName(DWORD type) {
    switch (type) {
    case 1: return "PROV_RSA_FULL";
    case 2: return "PROV_RSA_SIG";
    case 3: return "PROV_DSS";
    case 4: return "PROV_FORTEZZA";
    case 5: return "PROV_MS_EXCHANGE";
    case 6: return "PROV_SSL";
    case 12: return "PROV_RSA_SCHANNEL";
    case 13: return "PROV_DSS_DH";
    case 14: return "PROV_EC_ECDSA_SIG";
    case 15: return "PROV_EC_ECNRA_SIG";
    case 16: return "PROV_EC_ECDSA_FULL";
    case 17: return "PROV_EC_ECNRA_FULL";
    case 18: return "PROV_DH_SCHANNEL";
    case 20: return "PROV_SPYRUS_LYNKS";
    case 21: return "PROV_RNG";
    case 22: return "PROV_INTEL_SEC";
    case 23: return "PROV_REPLACE_OWF";
    case 24: return "PROV_RSA_AES";
    default: return "unknown";
    }
}

const char *algIdName(ALG_ID alg) {
    static const struct {
        ALG_ID id;
        const char *name;
    } names[] = {{0x2000, "CALG_NO_SIGN"},     {0x2200, "CALG_DSS_SIGN"},     {0x2400, "CALG_RSA_SIGN"},
                 {0x4C01, "CALG_SSL3_MASTER"}, {0x4C02, "CALG_SCHANNEL_MASTER_HASH"},
                 {0x4C03, "CALG_SCHANNEL_MAC_KEY"}, {0x4C04, "CALG_PCT1_MASTER"}, {0x4C05, "CALG_SSL2_MASTER"},
                 {0x4C06, "CALG_TLS1_MASTER"}, {0x4C07, "CALG_SCHANNEL_ENC_KEY"}, {0x6601, "CALG_DES"},
                 {0x6602, "CALG_RC2"},         {0x6603, "CALG_3DES"},         {0x6604, "CALG_DESX"},
                 {0x6609, "CALG_3DES_112"},    {0x660A, "CALG_SKIPJACK"},     {0x660B, "CALG_TEK"},
                 {0x660C, "CALG_CYLINK_MEK"},  {0x660D, "CALG_RC5"},          {0x660E, "CALG_AES_128"},
                 {0x660F, "CALG_AES_192"},     {0x6610, "CALG_AES_256"},      {0x6611, "CALG_AES"},
                 {0x6801, "CALG_RC4"},         {0x6802, "CALG_SEAL"},         {0x8001, "CALG_MD2"},
                 {0x8002, "CALG_MD4"},         {0x8003, "CALG_MD5"},          {0x8004, "CALG_SHA1"},
                 {0x8005, "CALG_MAC"},         {0x8008, "CALG_SSL3_SHAMD5"},  {0x8009, "CALG_HMAC"},
                 {0x800A, "CALG_TLS1PRF"},     {0x800B, "CALG_HASH_REPLACE_OWF"}, {0x800C, "CALG_SHA_256"},
                 {0x800D, "CALG_SHA_384"},     {0x800E, "CALG_SHA_512"},      {0xA003, "CALG_HUGHES_MD5"},
                 {0xA400, "CALG_RSA_KEYX"},    {0xAA01, "CALG_DH_SF"},        {0xAA02, "CALG_DH_EPHEM"},
                 {0xAA03, "CALG_AGREEDKEY_ANY"}, {0xAA04, "CALG_KEA_KEYX"}};
    for (const auto &n : names)
        if (n.id == alg) return n.name;
    return "unknown";
}

const char *hashParamName(DWORD param) {
    switch (param) {
    case 1: return "HP_ALGID";
    case 2: return "HP_HASHVAL";
    case 4: return "HP_HASHSIZE";
    case 5: return "HP_HMAC_INFO";
    case 6: return "HP_TLS1PRF_LABEL";
    case 7: return "HP_TLS1PRF_SEED";
    default: return "unknown";
    }
}

std::string errorName(DWORD code) {
    switch (code) {
    case ERROR_INVALID_PARAMETER: return "ERROR_INVALID_PARAMETER";
    case ERROR_CALL_NOT_IMPLEMENTED: return "ERROR_CALL_NOT_IMPLEMENTED";
    case ERROR_MORE_DATA: return "ERROR_MORE_DATA";
    case ERROR_NO_MORE_ITEMS: return "ERROR_NO_MORE_ITEMS";
    case NTE_BAD_UID: return "NTE_BAD_UID";
    case NTE_BAD_HASH: return "NTE_BAD_HASH";
    case NTE_BAD_KEY: return "NTE_BAD_KEY";
    case NTE_BAD_LEN: return "NTE_BAD_LEN";
    case NTE_BAD_DATA: return "NTE_BAD_DATA";
    case NTE_BAD_SIGNATURE: return "NTE_BAD_SIGNATURE";
    case NTE_BAD_ALGID: return "NTE_BAD_ALGID";
    case NTE_BAD_FLAGS: return "NTE_BAD_FLAGS";
    case NTE_BAD_TYPE: return "NTE_BAD_TYPE";
    case NTE_BAD_KEY_STATE: return "NTE_BAD_KEY_STATE";
    case NTE_NO_KEY: return "NTE_NO_KEY";
    case NTE_NO_MEMORY: return "NTE_NO_MEMORY";
    case NTE_BAD_HASH_STATE: return "NTE_BAD_HASH_STATE";
    case NTE_EXISTS: return "NTE_EXISTS";
    case NTE_PERM: return "NTE_PERM";
    case NTE_BAD_KEYSET: return "NTE_BAD_KEYSET";
    case NTE_PROVIDER_DLL_FAIL: return "NTE_PROVIDER_DLL_FAIL";
    case NTE_FAIL: return "NTE_FAIL";
    case NTE_SILENT_CONTEXT: return "NTE_SILENT_CONTEXT";
    case SCARD_E_NO_SMARTCARD: return "SCARD_E_NO_SMARTCARD";
    case SCARD_E_CARD_UNSUPPORTED: return "SCARD_E_CARD_UNSUPPORTED";
    case SCARD_E_INVALID_CHV: return "SCARD_E_INVALID_CHV";
    case SCARD_E_WRITE_TOO_MANY: return "SCARD_E_WRITE_TOO_MANY";
    case SCARD_W_CHV_BLOCKED: return "SCARD_W_CHV_BLOCKED";
    case SCARD_W_CANCELLED_BY_USER: return "SCARD_W_CANCELLED_BY_USER";
    case SCARD_W_CARD_NOT_AUTHENTICATED: return "SCARD_W_CARD_NOT_AUTHENTICATED";
    case 0x80100069: return "SCARD_W_REMOVED_CARD";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
        return text;
    }
    }
}

std::string lastErrorText(long code) {
    return systemErrorText(code == -1 ? getCspLastError() : static_cast<DWORD>(code));
}

}  // namespace csp
