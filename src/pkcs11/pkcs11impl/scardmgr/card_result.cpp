/*
 * Translates card-library and PKCS#15 layer results into PKCS#11 return values and into names and
 * texts for people. MapScErrorToCkr takes non-negative statuses as success, then sorts failures by
 * their facility bits into two switch tables, one for the PKCS#15 layer and one for the card
 * library. The name and text functions look in a small constant table first and hand other codes
 * to the library's formatters. Nothing here keeps state, so the functions need no call order.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"

#include <cstdint>

namespace {

// Both strings are literals, so a pointer handed out from a row stays valid for the whole run and
// must not be freed.
struct TokenLayerCode {
    ScStatus code;
    const char *name;
    const char *text;
};

// A code added to the header needs a row here to get its name and text, and a case in
// mapPkcs15Code if CKR_GENERAL_ERROR is too vague for it. The rows for a bad reader subsystem, an
// ignored reader, a bad configuration and the general warning have no such case.
constexpr TokenLayerCode kTokenLayerCodes[] = {
    {SC_E_PKCS15_NO_APPLICATION, "SC_E_PKCS15_NO_APPLICATION", "We wskazanym slocie nie ma karty z aplikacją PKCS#15"},
    {SC_E_PKCS15_NEED_CREATE_THREADS, "SC_E_PKCS15_NEED_CREATE_THREADS",
     "Biblioteka wymaga utworzenia nowych wątków, a aplikacja nie zezwala na to"},
    {SC_E_PKCS15_CANT_LOCK, "SC_E_PKCS15_CANT_LOCK",
     "Aplikacja nie zezwala na użycie mechanizmów wykluczania z systemu, a nie podała funkcji do obsługi "
     "wykluczania"},
    {SC_E_PKCS15_BAD_READER_SUBSYSTEM, "SC_E_PKCS15_BAD_READER_SUBSYSTEM",
     "Niepoprawny lub błędnie skonfigurowany podsystem czytników kart"},
    {SC_E_PKCS15_CARD_NOT_INITIALIZED, "SC_E_PKCS15_CARD_NOT_INITIALIZED", "Karta nie jest zainicjowana"},
    {SC_E_PKCS15_IGNORE_READER, "SC_E_PKCS15_IGNORE_READER", "Wybrany czytnik jest zaznaczony jako do ignorowania"},
    {SC_E_PKCS15_BAD_CONFIG, "SC_E_PKCS15_BAD_CONFIG", "Niepoprawna konfiguracja"},
    {SC_E_PKCS15_CARD_NOT_ACTIVATED, "SC_E_PKCS15_CARD_NOT_ACTIVATED", "Karta nie jest aktywowana"},
    {SC_E_PKCS15_GENERAL_WARNING, "SC_E_PKCS15_GENERAL_WARNING", "Są ostrzeżenia dotyczące ostatniego przetwarzania"},
};

// Scans the rows in order and answers null for a code without one, which the two callers take as
// the sign to ask the library's formatters instead.
const TokenLayerCode *findTokenLayerCode(ScStatus code)
{
    for (const TokenLayerCode &row : kTokenLayerCodes)
        if (row.code == code) return &row;
    return nullptr;
}

// Compares with `bits` instead of testing for non-zero, so a partial match does not count:
// 0xE0016985 & 0x20020000 is 0x20000000, which differs from the mask and gives false.
bool hasAllBits(ScStatus code, std::uint32_t bits)
{
    return (static_cast<std::uint32_t>(code) & bits) == bits;
}

// Both bits must be set for a PKCS#15 code. 0xE0021388 passes, and so does the warning 0xA0021388,
// because the bit that tells those two apart is not in this mask.
constexpr std::uint32_t kPkcs15Facility = 0x20020000u;

// Has no token-level switch: a missing application is CKR_TOKEN_NOT_PRESENT for both kinds of
// caller, unlike a missing card in mapCardLibraryCode.
CK_RV mapPkcs15Code(ScStatus code)
{
    switch (code) {
    case SC_E_PKCS15_NO_PROFILES:
    case SC_E_PKCS15_UNSUPPORTED_PROFILE:
    case SC_E_PKCS15_UNSUPPORTED_OBJECT:
    case SC_E_PKCS15_PIN_UNKNOWN: return CKR_TOKEN_NOT_RECOGNIZED;
    case SC_E_PKCS15_INVALID_ATTR:
    case SC_E_PKCS15_UNSUPPORTED_ATTR: return CKR_ATTRIBUTE_TYPE_INVALID;
    case SC_E_PKCS15_LIB_NOT_INITIATED: return CKR_CRYPTOKI_NOT_INITIALIZED;
    case SC_E_PKCS15_INVALID_HANDLE: return CKR_OBJECT_HANDLE_INVALID;
    case SC_E_PKCS15_PIN_NOT_FOUND: return CKR_USER_PIN_NOT_INITIALIZED;
    case SC_E_PKCS15_NOT_LOGGED_IN: return CKR_USER_NOT_LOGGED_IN;
    case SC_E_PKCS15_ATTR_UNEXTRACTABLE: return CKR_ATTRIBUTE_SENSITIVE;
    case SC_E_PKCS15_WRONG_HANDLE_TYPE:
    case SC_E_PKCS15_KEY_UNSUPPORTED: return CKR_KEY_HANDLE_INVALID;
    case SC_E_PKCS15_INVALID_ATTR_VALUE: return CKR_ATTRIBUTE_VALUE_INVALID;
    case SC_E_PKCS15_ATTRIBUTE_READ_ONLY:
    case SC_E_PKCS15_OBJECT_READ_ONLY: return CKR_ATTRIBUTE_READ_ONLY;
    case SC_E_PKCS15_TEMPLATE_INCOMPLETE: return CKR_TEMPLATE_INCOMPLETE;
    case SC_E_PKCS15_TEMPLATE_INCONSISTENT:
    case SC_E_PKCS15_UNSUPPORTED_TYPE: return CKR_TEMPLATE_INCONSISTENT;
    case SC_E_PKCS15_FILE: return CKR_FUNCTION_FAILED;
    case SC_E_PKCS15_NO_APPLICATION: return CKR_TOKEN_NOT_PRESENT;
    case SC_E_PKCS15_NEED_CREATE_THREADS: return CKR_NEED_TO_CREATE_THREADS;
    case SC_E_PKCS15_CANT_LOCK: return CKR_CANT_LOCK;
    case SC_E_PKCS15_CARD_NOT_INITIALIZED: return CKR_KALVEX_CARD_NOT_INITIALIZED;
    case SC_E_PKCS15_CARD_NOT_ACTIVATED: return CKR_KALVEX_CARD_NOT_ACTIVATED;
    default: return CKR_GENERAL_ERROR;
    }
}

CK_RV mapCardLibraryCode(ScStatus code, bool tokenLevel)
{
    switch (code) {
    case SC_E_NO_MEMORY: return CKR_HOST_MEMORY;
    case SC_E_UNIMPLEMENTED_FEATURE:
    case SC_E_BAD_USAGE:
    case SC_E_BAD_PARAMS:
    case SC_F_INTERNAL_ERROR:
    case SC_E_READER_SUBSYSTEM_RESTARTED:
    case SC_E_CARD_WAS_RESET:
    case SC_E_CARD_NEEDED_REINIT:
    case SC_E_TIMEOUT:
    case SC_E_SYSTEM_ERROR:
    case SC_E_PIN_NOT_BLOCKED:
    case SC_E_SECURE_MESSAGING_CORRUPTED:
    case SC_E_DIR_NOT_EMPTY:
    case SC_E_CSE_NOT_SET:
    case SC_E_SECURE_MESSAGING_TOO_LONG:
    case SC_E_CARD_DATA_CHECK_FAILED:
    case SC_E_SECURE_CHANNEL_CLOSED:
    case SC_E_SHARED_MEM_CORRUPTED:
    case SC_E_SHARED_MEM_UNKNOWN_VERSION:
    case SC_E_SHARED_MEM_ACCESS: return CKR_GENERAL_ERROR;
    case SC_E_NO_READER_SUBSYSTEM:
    case SC_E_READER_SUBSYSTEM_NOT_RUNNING: return CKR_FUNCTION_FAILED;
    case SC_E_INVALID_EXPONENT:
    case SC_E_INVALID_KEY:
    case SC_E_INVALID_DATA_VALUE:
    case SC_E_INVALID_DATA_LENGTH: return CKR_ATTRIBUTE_VALUE_INVALID;
    case SC_E_FILE_TOO_SMALL:
    case SC_E_NO_SPACE_ON_CARD: return CKR_DEVICE_MEMORY;
    // The only group that depends on the caller. A caller working on a token is told that the
    // token is absent, while another learns that the device went away in the middle of its work.
    case SC_E_READER_NOT_FOUND:
    case SC_E_READER_NOT_AVAILABLE:
    case SC_E_NO_SMARTCARD:
    case SC_E_CARD_REMOVED:
    case SC_E_CARD_NOT_CONNECTED: return tokenLevel ? CKR_TOKEN_NOT_PRESENT : CKR_DEVICE_REMOVED;
    case SC_E_CRYPT_ERROR: return CKR_ENCRYPTED_DATA_INVALID;
    case SC_E_VERIFY_FAILED: return CKR_PIN_INCORRECT;
    case SC_E_PIN_TOO_SHORT:
    case SC_E_PUK_TOO_SHORT: return CKR_PIN_LEN_RANGE;
    case SC_E_PIN_BLOCKED: return CKR_PIN_LOCKED;
    case SC_E_UNSUPPORTED_KEY_LENGTH:
    case SC_E_UNSUPPORTED_EXPONENT:
    case SC_E_UNSUPPORTED_RSA_ALGO:
    case SC_E_UNSUPPORTED_HASH_ALGO:
    case SC_E_INSUFFICIENT_DATA:
    case SC_E_INCONSISTENT_DATA: return CKR_TEMPLATE_INCONSISTENT;
    case SC_E_CARD_UNSUPPORTED:
    case SC_E_CARD_IS_USED:
    case SC_E_CARD_PROTO_MISMATCH:
    case SC_E_ASN_UNIMPLEMENTED: return CKR_TOKEN_NOT_RECOGNIZED;
    case SC_E_WRITE_PROTECTED: return CKR_TOKEN_WRITE_PROTECTED;
    case SC_E_ACCESS_DENIED: return CKR_USER_NOT_LOGGED_IN;
    case SC_E_PIN_NOT_INITIALIZED: return CKR_USER_PIN_NOT_INITIALIZED;
    case SC_E_INSUFFICIENT_BUFFER: return CKR_BUFFER_TOO_SMALL;
    case SC_E_TRANSMISSION_FAILED:
    case SC_E_COMM_FAILED:
    case SC_E_TOO_MUCH_DATA:
    case SC_E_NOT_DIR:
    case SC_E_NOT_FILE:
    case SC_E_ALREADY_INITIALIZED:
    case SC_E_AID_TOO_LONG:
    case SC_E_FILE_STATUS_UNKNOWN:
    case SC_E_INVALID_FILE_TYPE:
    case SC_E_UNKNOWN_AC_TEMPLATE:
    case SC_E_LIFE_STATUS_CHANGE:
    case SC_E_FILE_DEACTIVATED:
    case SC_E_UNSUPPORTED_FEATURE:
    case SC_E_PIN_ALREADY_INITIALIZED:
    case SC_E_INVALID_KEY_LENGTH:
    case SC_E_KEY_ALREADY_INITIALIZED:
    case SC_E_KEY_CONTAINS_NO_DATA:
    case SC_E_CARDS_MISMATCH:
    case SC_E_CARD_INCORRECTLY_INITIALIZED:
    case SC_E_INVALID_FILE_OFFSET:
    case SC_E_INVALID_DATA_FORMAT:
    case SC_E_MISMATCHED_HEADER:
    case SC_W_INVALID_FILEHDR_FORMAT:
    case SC_W_UNKNOWN_DATA_OBJECT:
    case SC_W_FEATURE_NOT_REQUIRED: return CKR_DEVICE_ERROR;
    // Codes without a case are split by their bits: one that carries the whole card mask came from
    // the card and counts as a device error, the rest as a general one.
    default: return hasAllBits(code, SC_STATUS_CARD_MASK) ? CKR_DEVICE_ERROR : CKR_GENERAL_ERROR;
    }
}

} // namespace

// The facility test has to come before the library switch, which lists no PKCS#15 codes and would
// flatten them into its default answer.
CK_RV MapScErrorToCkr(ScStatus code, bool tokenLevel)
{
    // Non-negative results may be lengths or states as well as SC_OK. A serial number length of 8
    // is therefore CKR_OK, not an unknown code.
    if (code >= 0) return CKR_OK;
    if (hasAllBits(code, kPkcs15Facility)) return mapPkcs15Code(code);
    return mapCardLibraryCode(code, tokenLevel);
}

// For a code in the table `buffer` stays untouched, so callers must use the returned pointer and
// not read the buffer. In the other case the result may live only as long as the buffer does.
const char *ScPkcs15ErrorName(ScStatus code, char *buffer, std::size_t bufferSize)
{
    if (const TokenLayerCode *row = findTokenLayerCode(code)) return row->name;
    return ScErrorText(code, buffer, bufferSize);
}

// Works like ScPkcs15ErrorName, with the same rule for `buffer`, but falls back on the library's
// Polish formatter.
const char *ScPkcs15ErrorText(ScStatus code, char *buffer, std::size_t bufferSize)
{
    if (const TokenLayerCode *row = findTokenLayerCode(code)) return row->text;
    return ScErrorTextPl(code, buffer, bufferSize);
}
