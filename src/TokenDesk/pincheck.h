#pragma once

// The card manager's PIN rules: a typed PIN against the card's length
// limits in its entry mode, the texts of a length range and of a PIN
// status, the status reads over a token's PIN list, the activation code's
// check and the PUK drawn for a new PIN.

#include <cstdint>

#include "pkcs11.h"
#include "src/TokenDesk/pintext.h"
#include "src/TokenDesk/textconv.h"

class Token;
namespace tokendesk {
struct PinList;
}

// The entry parameters of one PIN edit.
struct PinEntryExtraParams {
    std::uint32_t entryMode = PinEntryUtf8;
    bool noLengthLimit = false;
    std::uint32_t maxLength = 0;  // edit limit when the limit is switched back on
};

// PIN status values of a token's PIN list.
enum PinStatus : int {
    kPinBlocked = -3,
    kPinNotInitialized = -2,
    kPinStatusUnavailable = -1,
    kPinGood = 0,
};

// The card's answers that refuse the PIN itself (wrong, malformed, out of
// the length rule, blocked): the PIN is not offered for another try.
bool IsPinRefusal(CK_RV rv);

// Texts equal in content; the time depends only on the lengths.
bool SameSecretText(const CString &a, const CString &b);

// True when the PIN may be used (message empty). Without a confirmation no
// comparison is made; without parameters the mode is UTF-8 and the limits
// are on; an empty name is "PIN".
bool CheckPinValue(const CString &pin, const CString *confirmation, int minimum, int maximum, CString &message,
                   const CString &name, const PinEntryExtraParams *params);
// The length text under the PIN fields.
CString DescribePinLengthRange(int minimum, int maximum);
// "&" before the first "P" or "p" of the label.
CString InsertPinMnemonic(const CString &label);
// The PIN base's status text; true when the PIN is blocked or not
// initialised.
bool PinStatusText(int status, CK_RV code, CString &text);

// The token's PIN list (null without a token, device or list).
const tokendesk::PinList *TokenPinList(const Token *token);
// The list's status of PIN `index` without a refresh: -1 and 0 without a
// token or list or for an index outside.
CK_RV GetCachedPinStatus(const Token *token, int index, int &status);
// Reads the status anew: -1 and 0 without a token, list or index; -1 and
// the device's last result when the read fails.
CK_RV ReadPinStatus(Token *token, int index, int &status);
// The PIN's label in the list (empty outside it).
CString PinLabel(const Token *token, int index);
// Index of the entry with that PIN identifier, -1 when none.
int FindPinById(const tokendesk::PinList &list, std::uint32_t id);

// The activation code as the check dialogs see it.
struct ActivationCodeInfo {
    int state = 0;        // 0 empty, 1 does not decode, 2 wrong length, 3 valid (16 or 48 bytes)
    int characters = 0;   // without white space
    int bytes = 0;        // decoded
    CString lengthText;   // "Długość kodu: ..." (empty for state 0)
    CString statusText;
};
ActivationCodeInfo CheckActivationCode(const CString &code);

// An 8-digit unblocking code: from the token's random source, else from the
// software generator. False when both fail.
bool GenerateUnblockCode(Token *token, CString &out);
// "%08u" of the first four digest bytes (little-endian) of SHA-1 over the
// bytes, modulo 100000000.
CString UnblockCodeFromRandom(const std::uint8_t *bytes, std::size_t length);
