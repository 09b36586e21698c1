/*
 * Defines the single 32-bit result type shared by the smart-card code, its known values and the
 * bit layout that lets unknown values still be classified. Card status words enter through
 * scStatusFromSw, which embeds them in the low 16 bits above a fixed base. The same bits are later
 * taken apart by scStatusText and scStatusName to word a message. Because errors and warnings are
 * both negative, a test for a value below zero catches either kind.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Result of every smart-card operation: 0 success, positive a count, negative
// an error (top nibble 0xE) or a warning (0xA); bit 29 marks library codes.
using ScStatus = std::int32_t;

// The only success value without a count; functions that return a length or number use positive
// values instead.
constexpr ScStatus SC_OK = 0;
// The values are written as unsigned hex and cast, because they do not fit a positive 32-bit
// signed integer. After the cast each of them is negative.
constexpr ScStatus SC_E_NO_READER_SUBSYSTEM = static_cast<ScStatus>(0xE0000065u);
constexpr ScStatus SC_E_READER_SUBSYSTEM_NOT_RUNNING = static_cast<ScStatus>(0xE0000066u);
constexpr ScStatus SC_E_READER_SUBSYSTEM_RESTARTED = static_cast<ScStatus>(0xE0000067u);
constexpr ScStatus SC_E_READER_NOT_FOUND = static_cast<ScStatus>(0xE0000068u);
constexpr ScStatus SC_E_READER_NOT_AVAILABLE = static_cast<ScStatus>(0xE0000069u);
constexpr ScStatus SC_E_NO_SMARTCARD = static_cast<ScStatus>(0xE00000C9u);
constexpr ScStatus SC_E_CARD_UNSUPPORTED = static_cast<ScStatus>(0xE00000CAu);
constexpr ScStatus SC_E_CARD_REMOVED = static_cast<ScStatus>(0xE00000CBu);
constexpr ScStatus SC_E_CARD_WAS_RESET = static_cast<ScStatus>(0xE00000CCu);
constexpr ScStatus SC_E_CARD_IS_USED = static_cast<ScStatus>(0xE00000CDu);
constexpr ScStatus SC_E_CARD_NEEDED_REINIT = static_cast<ScStatus>(0xE00000CEu);
constexpr ScStatus SC_E_CARD_PROTO_MISMATCH = static_cast<ScStatus>(0xE00000CFu);
constexpr ScStatus SC_E_TRANSMISSION_FAILED = static_cast<ScStatus>(0xE000012Du);
constexpr ScStatus SC_E_COMM_FAILED = static_cast<ScStatus>(0xE000012Eu);
constexpr ScStatus SC_E_TIMEOUT = static_cast<ScStatus>(0xE000012Fu);
constexpr ScStatus SC_E_SYSTEM_ERROR = static_cast<ScStatus>(0xE0000130u);
constexpr ScStatus SC_E_UNIMPLEMENTED_FEATURE = static_cast<ScStatus>(0xE0000001u);
// scSymAuthCryptogram returns this after storing the needed size in `*outLen`, so the caller can
// enlarge its buffer and call again.
constexpr ScStatus SC_E_INSUFFICIENT_BUFFER = static_cast<ScStatus>(0xE0000002u);
constexpr ScStatus SC_E_TOO_MUCH_DATA = static_cast<ScStatus>(0xE0000003u);
constexpr ScStatus SC_E_BAD_USAGE = static_cast<ScStatus>(0xE0000004u);
constexpr ScStatus SC_E_ASN_UNIMPLEMENTED = static_cast<ScStatus>(0xE0000005u);
constexpr ScStatus SC_E_CARD_NOT_CONNECTED = static_cast<ScStatus>(0xE0000006u);
constexpr ScStatus SC_E_NOT_DIR = static_cast<ScStatus>(0xE0000009u);
constexpr ScStatus SC_E_NOT_FILE = static_cast<ScStatus>(0xE000000Au);
constexpr ScStatus SC_E_ALREADY_INITIALIZED = static_cast<ScStatus>(0xE000000Cu);
constexpr ScStatus SC_E_AID_TOO_LONG = static_cast<ScStatus>(0xE000000Du);
constexpr ScStatus SC_E_FILE_STATUS_UNKNOWN = static_cast<ScStatus>(0xE000000Eu);
constexpr ScStatus SC_E_INVALID_FILE_TYPE = static_cast<ScStatus>(0xE000000Fu);
constexpr ScStatus SC_E_UNKNOWN_AC_TEMPLATE = static_cast<ScStatus>(0xE0000010u);
constexpr ScStatus SC_E_UNSUPPORTED_KEY_LENGTH = static_cast<ScStatus>(0xE0000011u);
constexpr ScStatus SC_E_LIFE_STATUS_CHANGE = static_cast<ScStatus>(0xE0000012u);
constexpr ScStatus SC_E_FILE_TOO_SMALL = static_cast<ScStatus>(0xE0000013u);
constexpr ScStatus SC_E_FILE_DEACTIVATED = static_cast<ScStatus>(0xE0000014u);
constexpr ScStatus SC_E_NO_MEMORY = static_cast<ScStatus>(0xE0004E8Fu);
// Not limited to bad arguments: scSymAuthCryptogram also returns it when the encryption yields an
// unexpected length.
constexpr ScStatus SC_E_BAD_PARAMS = static_cast<ScStatus>(0xE0004E90u);
constexpr ScStatus SC_E_UNSUPPORTED_FEATURE = static_cast<ScStatus>(0xE0000015u);
constexpr ScStatus SC_E_PIN_TOO_SHORT = static_cast<ScStatus>(0xE0000016u);
constexpr ScStatus SC_E_PUK_TOO_SHORT = static_cast<ScStatus>(0xE0000017u);
constexpr ScStatus SC_E_PIN_ALREADY_INITIALIZED = static_cast<ScStatus>(0xE0000018u);
constexpr ScStatus SC_E_PIN_NOT_INITIALIZED = static_cast<ScStatus>(0xE0000019u);
constexpr ScStatus SC_E_INVALID_KEY_LENGTH = static_cast<ScStatus>(0xE000001Au);
constexpr ScStatus SC_E_KEY_ALREADY_INITIALIZED = static_cast<ScStatus>(0xE000001Bu);
constexpr ScStatus SC_E_KEY_CONTAINS_NO_DATA = static_cast<ScStatus>(0xE000001Cu);
constexpr ScStatus SC_E_UNSUPPORTED_EXPONENT = static_cast<ScStatus>(0xE000001Du);
constexpr ScStatus SC_E_INVALID_EXPONENT = static_cast<ScStatus>(0xE000001Eu);
constexpr ScStatus SC_E_UNSUPPORTED_RSA_ALGO = static_cast<ScStatus>(0xE000001Fu);
constexpr ScStatus SC_E_UNSUPPORTED_HASH_ALGO = static_cast<ScStatus>(0xE0000020u);
// scSymAuthCheck gives this both when a decryption fails and when the card's answer does not
// match, so a caller cannot tell the two apart.
constexpr ScStatus SC_E_CRYPT_ERROR = static_cast<ScStatus>(0xE0000021u);
constexpr ScStatus SC_E_CARDS_MISMATCH = static_cast<ScStatus>(0xE0000022u);
constexpr ScStatus SC_E_CARD_INCORRECTLY_INITIALIZED = static_cast<ScStatus>(0xE0000023u);
constexpr ScStatus SC_E_INVALID_KEY = static_cast<ScStatus>(0xE0000024u);
constexpr ScStatus SC_E_INVALID_FILE_OFFSET = static_cast<ScStatus>(0xE0000025u);
constexpr ScStatus SC_E_INVALID_DATA_FORMAT = static_cast<ScStatus>(0xE0000026u);
// The value 0xE0000027 just before this one has no constant. A code like that is still a valid
// ScStatus and is printed in its numeric library form.
constexpr ScStatus SC_E_NO_SPACE_ON_CARD = static_cast<ScStatus>(0xE0000028u);
constexpr ScStatus SC_E_WRITE_PROTECTED = static_cast<ScStatus>(0xE0000029u);
constexpr ScStatus SC_E_MISMATCHED_HEADER = static_cast<ScStatus>(0xE000002Au);
constexpr ScStatus SC_E_PIN_NOT_BLOCKED = static_cast<ScStatus>(0xE000002Bu);
constexpr ScStatus SC_E_INSUFFICIENT_DATA = static_cast<ScStatus>(0xE000002Cu);
constexpr ScStatus SC_E_INCONSISTENT_DATA = static_cast<ScStatus>(0xE000002Du);
constexpr ScStatus SC_E_SECURE_MESSAGING_CORRUPTED = static_cast<ScStatus>(0xE000002Eu);
constexpr ScStatus SC_E_INVALID_DATA_VALUE = static_cast<ScStatus>(0xE000002Fu);
constexpr ScStatus SC_E_DIR_NOT_EMPTY = static_cast<ScStatus>(0xE0000030u);
constexpr ScStatus SC_E_CSE_NOT_SET = static_cast<ScStatus>(0xE0000031u);
constexpr ScStatus SC_E_SECURE_MESSAGING_TOO_LONG = static_cast<ScStatus>(0xE0000032u);
constexpr ScStatus SC_E_CARD_DATA_CHECK_FAILED = static_cast<ScStatus>(0xE0000033u);
constexpr ScStatus SC_E_SECURE_CHANNEL_CLOSED = static_cast<ScStatus>(0xE0000034u);
constexpr ScStatus SC_E_SHARED_MEM_CORRUPTED = static_cast<ScStatus>(0xE00001F4u);
constexpr ScStatus SC_E_SHARED_MEM_UNKNOWN_VERSION = static_cast<ScStatus>(0xE00001F5u);
constexpr ScStatus SC_E_SHARED_MEM_ACCESS = static_cast<ScStatus>(0xE00001F6u);
constexpr ScStatus SC_F_INTERNAL_ERROR = static_cast<ScStatus>(0xE00003E8u);
// From here to SC_E_AUTH_FAILED the values equal SC_STATUS_CARD_BASE plus a status word.
// scStatusFromSw(0x6A82) therefore yields exactly this constant, and callers can compare against
// it directly.
constexpr ScStatus SC_E_FILE_NOT_FOUND = static_cast<ScStatus>(0xE0016A82u);
constexpr ScStatus SC_E_ACCESS_DENIED = static_cast<ScStatus>(0xE0016982u);
// Matches the status word 6300 alone. A card that answers 63C2, with a retry counter in the last
// digit, gives 0xE00163C2, which is a different value.
constexpr ScStatus SC_E_VERIFY_FAILED = static_cast<ScStatus>(0xE0016300u);
constexpr ScStatus SC_E_PIN_BLOCKED = static_cast<ScStatus>(0xE0016983u);
constexpr ScStatus SC_E_NO_REFERENCED_DATA = static_cast<ScStatus>(0xE0016A88u);
constexpr ScStatus SC_E_INVALID_DATA_LENGTH = static_cast<ScStatus>(0xE0016700u);
constexpr ScStatus SC_E_AUTH_FAILED = static_cast<ScStatus>(0xE0016200u);
// Warnings start with 0xA, so they are negative like errors; code that wants to tolerate them must
// compare explicitly.
constexpr ScStatus SC_W_INVALID_FILEHDR_FORMAT = static_cast<ScStatus>(0xA0000001u);
constexpr ScStatus SC_W_UNKNOWN_DATA_OBJECT = static_cast<ScStatus>(0xA0000002u);
constexpr ScStatus SC_W_FEATURE_NOT_REQUIRED = static_cast<ScStatus>(0xA0000003u);

// Set in both the 0xE and the 0xA range, so it separates this library's codes from foreign ones
// but does not tell errors from warnings.
constexpr std::uint32_t SC_STATUS_LIBRARY_BIT = 0x20000000u;
// The library bit together with bit 16. A code is a card status only when both are set, so compare
// the masked value with the whole mask.
constexpr std::uint32_t SC_STATUS_CARD_MASK = 0x20010000u;
// Extra mark on a card status that came from the master card. It is not part of
// SC_STATUS_CARD_BASE, so scStatusFromSw never sets it.
constexpr std::uint32_t SC_STATUS_MASTER_CARD_BIT = 0x08000000u;
// Already contains both bits of SC_STATUS_CARD_MASK. The low half is zero, so adding any 16-bit
// status word cannot carry into the marker bits.
constexpr std::uint32_t SC_STATUS_CARD_BASE = 0xE0010000u;

// Status word 9000 gives SC_OK, any other SW gives 0xE0010000 + SW.
constexpr ScStatus scStatusFromSw(std::uint16_t sw)
{
    // Only 9000 counts as success. Words such as 6110, by which a card announces more data, also
    // become negative codes, here 0xE0016110, so they must be handled before or after this
    // conversion.
    return sw == 0x9000 ? SC_OK : static_cast<ScStatus>(SC_STATUS_CARD_BASE + sw);
}

// The Polish message of a code: a static text, or `buffer` holding the
// formatted text when it fits there (else a static fallback). `buffer` may be null.
const char *scStatusText(ScStatus code, char *buffer, std::size_t bufferSize);

// The symbolic name of a code, returned the same way.
const char *scStatusName(ScStatus code, char *buffer, std::size_t bufferSize);
