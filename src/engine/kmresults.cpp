#include "src/engine/kmresults.h"

#include <algorithm>

#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"

namespace {

struct KmResultRow {
    int keyManager;
    int engine;
    bool authentication;  // a row of the authentication path's translation
};

constexpr bool kAuthentication = true;
constexpr bool kOtherPaths = false;

constexpr KmResultRow kKmResults[] = {
    {EKM_BAD_PARAM, EORV_API_INV_PAR, kOtherPaths},
    {EKM_BAD_STATE, EORV_INV_WRK_MODE, kOtherPaths},
    {EKM_MEM, EORV_MEM, kAuthentication},
    {EKM_KEYFILE_OPEN, EORV_SFT_OPEN, kAuthentication},
    {EKM_KEYFILE_WRITE, EORV_SFT_WRITE, kAuthentication},
    {EKM_KEYFILE_READ, EORV_SFT_READ, kAuthentication},
    {EKM_READ, EORV_RD_INFILE, kOtherPaths},
    {EKM_CIPHER, EORV_DESPAD, kOtherPaths},
    {EKM_WRITE, EORV_WR_OUTFILE, kOtherPaths},
    {EKM_FORMAT, EORV_SFT_FMT, kAuthentication},
    {EKM_WRONG_PIN, EORV_PASSWORD, kAuthentication},
    {EKM_CRYPTO, EORV_RSA, kOtherPaths},
    {EKM_BAD_KEY, EORV_DEKKEY, kOtherPaths},
    {EKM_DECODE, EORV_SFT_FMT, kAuthentication},
    {EKM_TRV_COM, EORV_TRV, kAuthentication},
    {EKM_TRV_CERT, EORV_TRV, kAuthentication},
    {EKM_QVX_NOTF, EORV_QVX_NOT_FOUND, kAuthentication},
    {EKM_CRD_NOTF, EORV_CRD_NOT_FOUND, kAuthentication},
    {EKM_CRD_COM, EORV_CRD_COM, kAuthentication},
    {EKM_CRD_WRITE, EORV_CRD_COM, kOtherPaths},
    {EKM_CRD_BLOCKED, EORV_CRD_BLOCKED, kAuthentication},
    {EKM_TRV_NOT_FOUND, EORV_TRV_NOT_FOUND, kOtherPaths},
    {EKM_TRV_LIB, EORV_TRV_LIB, kOtherPaths},
    {EKM_TRV_FUNCTION, EORV_TRV_DLL_FNC_LOAD_ERR, kOtherPaths},
    {EKM_PKCS_NOT_INIT, EORV_PKCS_NOT_INIT, kAuthentication},
    {EKM_NO_PKCS_LIB, EORV_NO_PKCS_LIB, kAuthentication},
    {EKM_PKCS_LIB_INIT, EORV_PKCS_LIB_INIT, kAuthentication},
    {EKM_KEY_NOT_FOUND, EORV_KEY_NOT_FOUND, kAuthentication},
    {EKM_PROFILE_NOT_LOADED, EORV_PROFILE_NOT_LOADED, kAuthentication},
    {EKM_TOO_MANY_KEYS, EORV_TOO_MANY_KEYS, kAuthentication},
    {EKM_TOO_MANY_TOKENS, EORV_TOO_MANY_TOKENS, kAuthentication},
    {EKM_TOO_MANY_QVXS, EORV_TOO_MANY_QVXS, kAuthentication},
    {EKM_PKCS12_FORMAT, EORV_SFT_FMT, kAuthentication},
    {EKM_RBG_NOT_INITED, EORV_SEED_NOT_PRES, kAuthentication},
    {EKM_CERT_FORMAT, EORV_SFT_FMT, kAuthentication},
    {EKM_SGN_PIN_NOT_PRES, EORV_SGN_PIN_NOT_PRES, kAuthentication},
    {EKM_DEC_PIN_NOT_PRES, EORV_DEC_PIN_NOT_PRES, kAuthentication},
    {EKM_ROOTS_PIN_NOT_PRES, EORV_ROOTS_PIN_NOT_PRES, kAuthentication},
    {EKM_SGN_KEY_PIN_NOT_PRES, EORV_SGN_KEY_PIN_NOT_PRES, kOtherPaths},
    {EKM_ROOTS_PASSWORD, EORV_ROOTS_PASSWORD, kAuthentication},
    {EKM_SGN_KEY_PASSWORD, EORV_SGN_KEY_PASSWORD, kOtherPaths},
    {EKM_RECERTIFICATION_WITH_DIFF_DN, EORV_RECERTIFICATION_WITH_DIFF_DN, kAuthentication},
    {EKM_CANCELLED, EORV_ACTION_CANCELLED, kAuthentication},
    {EKM_UNSUPPORTED_KEY_LEN, EORV_UNSUPPORTED_KEY_LEN_CERT_VERSION, kAuthentication},
    {EKM_UNSUPPORTED_CURVE, EORV_UNSUPPORTED_CURVE_CERT_VERSION, kAuthentication},
    {EKM_UNSUPPORTED_ALGO, EORV_UNSUPPORTED_ALGO_CERT_VERSION, kAuthentication},
    {EKM_UNSUPPORTED_KEY_ALGO, EORV_UNSUPPORTED_KEY_ALGO_CERT_VERSION, kAuthentication},
    {EKM_CSP_ACQUIRE, EORV_CSP_ACQUIRE_CONTEXT, kOtherPaths},
    {EKM_CSP_KEYSET, EORV_CSP_KEYSET, kOtherPaths},
    {EKM_KEY_AGREEMENT, EORV_PUBKEY, kOtherPaths},
    {EKM_KEY_TYPE, EORV_KEY_TYPE, kOtherPaths},
    {EKM_SESSION_LOST, EORV_SGN_TOKEN_NOT_FOUND, kOtherPaths},
    {EKM_ZVERA_CANCELLED, EORV_ZVERA_SIGN_CANCELLED, kAuthentication},
    {EKM_ZVERA_KEY_NOT_FOUND, EORV_ZVERA_INTERNAL_ERROR, kOtherPaths},
    {EKM_KEY_SIZE_REFUSED, EORV_KEY_AND_DIGEST_LEN_NOT_MATCHING, kOtherPaths},
    {EKM_CONNECTION_FAILED, EORV_CONNECTION_FAILED, kAuthentication},
    {EKM_SIGN_SESSION_STATUS, EORV_IMPROPER_SIGN_SESSION_STATUS, kOtherPaths},
    {EKM_SEAL_RESULT_UNKNOWN, EORV_SIGN_SERVICE_ERROR, kOtherPaths},
    {EKM_KEY_BLOCKED, EORV_KEY_BLOCKED, kOtherPaths},
    {EKM_SIGN_SERVICE, EORV_SIGN_SERVICE_ERROR, kOtherPaths},
    {EKM_REMOTE_KEY_NOT_FOUND, EORV_KEY_NOT_FOUND, kOtherPaths},
    {EKM_SESSION_NOT_FOUND, EORV_SESSION_NOT_FOUND, kOtherPaths},
    {EKM_SEAL_KEY_ID_NOT_FOUND, EORV_JPELT_KEY_ID_NOT_FOUND, kOtherPaths},
    {EKM_INVALID_AUTH_TOKEN, EORV_JPELT_INVALID_AUTH_TOKEN, kOtherPaths},
    {EKM_WRONG_KEY_USAGE_TIME, EORV_JPELT_WRONG_KEY_USAGE_TIME, kOtherPaths},
    {EKM_KEY_CERT_STATUS, EORV_JPELT_INCORRECT_KEY_CRT_STATUS, kOtherPaths},
    {EKM_RATE_LIMIT, EORV_JPELT_OUT_OF_BINDWITH, kOtherPaths},
    {EKM_ZVERA_SESSION_NOT_FOUND, EORV_ZVERA_SESSION_NOT_FOUND, kOtherPaths},
    {EKM_ZVERA_INTERNAL, EORV_ZVERA_INTERNAL_ERROR, kOtherPaths},
    {EKM_ZVERA_SSL_CERT, EORV_ZVERA_SSL_CERT_ERROR, kOtherPaths},
    {EKM_ZVERA_SSL, EORV_ZVERA_SSL_ERROR, kOtherPaths},
    {EKM_MALFORMED_URL, EORV_MALFORMAT_URL, kOtherPaths},
    {EKM_HOST_NOT_RESOLVED, EORV_COULDNT_RESOLVE_HOST, kOtherPaths},
    {EKM_TIMEOUT, EORV_TCP_TIMEOUT, kOtherPaths},
    {EKM_CURL, EORV_CURL_ERROR, kOtherPaths},
    {EKM_KLOMA_CANCELLED, EORV_KLOMA_SIGN_CANCELLED, kAuthentication},
    {EKM_KLOMA_KEY_NOT_FOUND, EORV_KLOMA_KEY_NOT_FOUND, kOtherPaths},
    {EKM_SEAL_EMPTY_SIGNATURE, EORV_JPELT_SIGN_ERROR, kOtherPaths},
};

const KmResultRow *findRow(int code) {
    for (const KmResultRow &row : kKmResults)
        if (row.keyManager == code) return &row;
    return nullptr;
}

}  // namespace

int kmEngineResult(int code) {
    const KmResultRow *row = findRow(code);
    return row ? row->engine : kNoEngineResult;
}

int kmAuthenticationResult(int code) {
    const KmResultRow *row = findRow(code);
    return row && row->authentication ? row->engine : kNoEngineResult;
}

int kmEngineResult(int code, std::span<const int> accepted) {
    return std::find(accepted.begin(), accepted.end(), code) != accepted.end() ? kmEngineResult(code)
                                                                                 : kNoEngineResult;
}

bool kmResultClearsPinCache(int code) {
    return code == EKM_WRONG_PIN || code == EKM_ROOTS_PASSWORD || code == EKM_ZVERA_CANCELLED ||
           code == EKM_KLOMA_CANCELLED;
}
