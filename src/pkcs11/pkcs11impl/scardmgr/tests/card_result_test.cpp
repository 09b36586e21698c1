/*
 * Pins two translations of card status codes: into PKCS#11 return values, and into names and
 * Polish texts. The first test walks a table of codes, each with the flag passed to the mapping
 * and the value expected back. The second passes its own buffer with each lookup and checks the
 * string returned and, at the end, whether the buffer was written. No card or reader is needed,
 * and the two tests share no state.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct MapCase {
    ScStatus code;
    bool tokenLevel;
    CK_RV expected;
};

TEST(MapScErrorToCkr, TableOfCodes)
{
    // The flag can decide between two answers for one code: SC_E_NO_SMARTCARD gives
    // CKR_TOKEN_NOT_PRESENT with true and CKR_DEVICE_REMOVED with false. The positive value 5 is
    // no error and must give CKR_OK. The rows expecting 0x80002002 and 0x80002003 lie in PKCS#11's
    // vendor-defined range, hence plain numbers there.
    const MapCase cases[] = {
        {SC_OK, false, CKR_OK},
        {5, true, CKR_OK},
        {SC_E_NO_SMARTCARD, true, CKR_TOKEN_NOT_PRESENT},
        {SC_E_NO_SMARTCARD, false, CKR_DEVICE_REMOVED},
        {SC_E_CARD_NOT_CONNECTED, true, CKR_TOKEN_NOT_PRESENT},
        {SC_E_READER_NOT_FOUND, false, CKR_DEVICE_REMOVED},
        {scStatusFromSw(0x6A80), false, CKR_DEVICE_ERROR},
        {SC_E_ACCESS_DENIED, false, CKR_USER_NOT_LOGGED_IN},
        {SC_E_VERIFY_FAILED, false, CKR_PIN_INCORRECT},
        {SC_E_PIN_BLOCKED, false, CKR_PIN_LOCKED},
        {SC_E_FILE_NOT_FOUND, false, CKR_DEVICE_ERROR},
        {SC_E_INVALID_DATA_LENGTH, false, CKR_ATTRIBUTE_VALUE_INVALID},
        {SC_E_NO_MEMORY, false, CKR_HOST_MEMORY},
        {SC_E_INSUFFICIENT_BUFFER, false, CKR_BUFFER_TOO_SMALL},
        {SC_E_NO_SPACE_ON_CARD, false, CKR_DEVICE_MEMORY},
        {SC_E_CARD_UNSUPPORTED, true, CKR_TOKEN_NOT_RECOGNIZED},
        {SC_E_WRITE_PROTECTED, false, CKR_TOKEN_WRITE_PROTECTED},
        {SC_E_NO_READER_SUBSYSTEM, false, CKR_FUNCTION_FAILED},
        {SC_E_CARD_WAS_RESET, false, CKR_GENERAL_ERROR},
        {SC_W_FEATURE_NOT_REQUIRED, false, CKR_DEVICE_ERROR},
        {SC_E_UNSUPPORTED_EXPONENT, false, CKR_TEMPLATE_INCONSISTENT},
        {SC_E_CRYPT_ERROR, false, CKR_ENCRYPTED_DATA_INVALID},
        {SC_E_PIN_NOT_INITIALIZED, false, CKR_USER_PIN_NOT_INITIALIZED},
        // PKCS#15 layers.
        {SC_E_PKCS15_NO_PROFILES, false, CKR_TOKEN_NOT_RECOGNIZED},
        {SC_E_PKCS15_PIN_NOT_FOUND, false, CKR_USER_PIN_NOT_INITIALIZED},
        {SC_E_PKCS15_NOT_LOGGED_IN, false, CKR_USER_NOT_LOGGED_IN},
        {SC_E_PKCS15_OBJECT_READ_ONLY, false, CKR_ATTRIBUTE_READ_ONLY},
        {SC_E_PKCS15_FILE, false, CKR_FUNCTION_FAILED},
        {SC_E_PKCS15_LIB_NOT_INITIATED, false, CKR_CRYPTOKI_NOT_INITIALIZED},
        {SC_E_PKCS15_UNSUPPORTED_TYPE, false, CKR_TEMPLATE_INCONSISTENT},
        {SC_E_PKCS15_NO_APPLICATION, false, CKR_TOKEN_NOT_PRESENT},
        {SC_E_PKCS15_CANT_LOCK, false, CKR_CANT_LOCK},
        {SC_E_PKCS15_NEED_CREATE_THREADS, false, CKR_NEED_TO_CREATE_THREADS},
        {SC_E_PKCS15_CARD_NOT_INITIALIZED, true, 0x80002002UL},
        {SC_E_PKCS15_CARD_NOT_ACTIVATED, false, 0x80002003UL},
        {SC_E_PKCS15_IGNORE_READER, false, CKR_GENERAL_ERROR},
        {SC_W_PKCS15_OPERATION_NOT_RELIABLE, false, CKR_GENERAL_ERROR},
        {SC_E_PKCS15_GENERAL_WARNING, false, CKR_GENERAL_ERROR},
        // A PKCS#15 code no row names, and a plain negative code.
        {static_cast<ScStatus>(0xE0020017u), false, CKR_GENERAL_ERROR},
        {static_cast<ScStatus>(0x80000001u), false, CKR_GENERAL_ERROR},
    };
    // EXPECT lets the remaining rows run after a mismatch, so the message has to name the row: its
    // code in hex and its flag.
    for (const MapCase &c : cases)
        EXPECT_EQ(MapScErrorToCkr(c.code, c.tokenLevel), c.expected)
            << std::hex << static_cast<unsigned>(c.code) << " token level " << c.tokenLevel;
}

TEST(ScPkcs15Error, TokenLayerRowsFirstThenTheCardLibrary)
{
    char buffer[64];
    EXPECT_STREQ(ScPkcs15ErrorName(0, buffer, sizeof buffer), "SC_OK");
    // The code is written as a number to tie the name to the value itself; a constant here would
    // not notice a renumbering.
    EXPECT_STREQ(ScPkcs15ErrorName(static_cast<ScStatus>(0xE002138Du), buffer, sizeof buffer),
                 "SC_E_PKCS15_IGNORE_READER");
    EXPECT_STREQ(ScPkcs15ErrorName(SC_E_PKCS15_FILE, buffer, sizeof buffer), "SC_E_PKCS15_FILE");
    EXPECT_STREQ(ScPkcs15ErrorText(SC_E_PKCS15_CARD_NOT_ACTIVATED, buffer, sizeof buffer),
                 "Karta nie jest aktywowana");
    char other[64];
    // Two buffers, because a text may be written into the caller's one: with a shared buffer both
    // pointers could be equal and the comparison would prove nothing.
    EXPECT_STREQ(ScPkcs15ErrorText(SC_E_VERIFY_FAILED, buffer, sizeof buffer),
                 ScErrorTextPl(SC_E_VERIFY_FAILED, other, sizeof other));

    // A token-layer row leaves the buffer alone.
    std::memset(buffer, 'x', sizeof buffer);
    // The returned name is ignored here; the fill byte still standing in the first place shows
    // that nothing was copied.
    ScPkcs15ErrorName(SC_E_PKCS15_BAD_CONFIG, buffer, sizeof buffer);
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace
