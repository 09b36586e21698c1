// The card's cryptography as token operations: random bytes, key pairs
// generated on the card, signatures and decryption with card keys.
#include <cstring>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15keylist.h"
#include "libpkcs15/scpkcs15prvkeylist.h"
#include "libpkcs15/scpkcs15pubkeylist.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_trace.h"
#include "objects/p11template.h"
#include "scardmgr/card_result.h"
#include "scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"
#include "scardmgr/qualified_part.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/mechanisms.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// Tested against the card's `flags`; the RSA bits below are tested against its `algorithms`, and
// kLocalKey goes into a key's access flags. Equal values such as 0x10 are therefore unrelated.
constexpr std::uint32_t kCardRandom = 0x10;
constexpr std::uint32_t kRsaGenerate = 0x01;
constexpr std::uint32_t kRsaSign = 0x10;
constexpr std::uint32_t kRsaDecrypt = 0x40;
constexpr std::uint32_t kLocalKey = 0x10;
// Block modes of the application's RSA operations.
constexpr int kRsaRaw = 1;
// Chosen for CKM_RSA_PKCS, and kRsaRaw for CKM_RSA_X_509.
constexpr int kRsaPkcs1 = 2;

// The handle table keeps the application's records under another pointer type; these two casts
// convert nothing, keep null as null and pass no ownership.
ASNobject *recordOf(CPkcs11Object *object) { return reinterpret_cast<ASNobject *>(object); }
CPkcs11Object *referenceOf(ASNobject *record) { return reinterpret_cast<CPkcs11Object *>(record); }

// Where CK_ULONG has 64 bits, a plain cast would wrap 0x100000005 to 5; such a length becomes
// 0xFFFFFFFF here.
std::uint32_t clampLength(CK_ULONG length) { return length > 0xFFFFFFFFUL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(length); }

// The private key's modulus and exponent as the public list's values, the
// key marked as generated on the card.
CK_RV publicValuesFromPrivate(SCPkcs15App &application, ASNobject *privateKey, SCPkcs15ObjectAttributeList &list)
{
    // The same values have different attribute types in a private and a public key, so each is
    // read under `from` and stored under `to`.
    const struct {
        std::uint32_t from, to;
    } pairs[] = {{SC_PKCS15_ATTR_RSA_MODULUS, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS},
                 {SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT, SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT}};
    for (const auto &pair : pairs) {
        SCPkcs15ObjectAttribute value(static_cast<std::int32_t>(pair.from));
        const ScStatus r = application.GetAttribute(privateKey, &value);
        if (r < 0) return MapScErrorToCkr(r);
        // Removes every earlier value of the type, such as one taken from the caller's template,
        // so that the key's own value is the one left.
        while (list.RemoveType(static_cast<std::int32_t>(pair.to))) {
        }
        SCPkcs15ObjectAttribute *added = list.NewAttribute(static_cast<std::int32_t>(pair.to));
        if (!added || !added->CopyValue(value)) return CKR_HOST_MEMORY;
    }
    // An access attribute already in the list is reused, so that the list does not get a second
    // one.
    SCPkcs15ObjectAttribute *access = list.Find(static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_ACCESS_FLAGS));
    if (!access) access = list.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_ACCESS_FLAGS));
    if (!access || !access->SetFlagsValue(kLocalKey, 0xFFFFFFFFu)) return CKR_HOST_MEMORY;
    return CKR_OK;
}

// Whether `length` octets fit a PKCS#1 v1.5 block of the key (RFC 8017
// 9.2: at most k - 11), so that a longer input is refused before the card is
// asked. A key whose modulus length cannot be read is left to the card.
bool fitsPkcs1Block(SCPkcs15App &application, ASNobject *key, CK_ULONG length)
{
    SCPkcs15ObjectAttribute modulusLength(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH));
    std::uint32_t bits = 0;
    if (application.GetAttribute(key, &modulusLength) < 0 || !modulusLength.GetInt(bits) || bits == 0) return true;
    // Rounds up to whole octets: 2048 bits give k = 256 and a limit of 245 octets. The sum is made
    // in 64 bits so that adding 7 cannot overflow.
    const std::uint64_t k = (static_cast<std::uint64_t>(bits) + 7) / 8;
    // Without the test k >= 11 the unsigned subtraction would wrap for a tiny key and let nearly
    // any length pass.
    return k >= 11 && length <= k - 11;
}

// Whether `length` octets are a cipher text of the key: k octets (the
// modulus's length) read as an integer below the modulus n, so that no card
// is asked to decipher what no encryption under the key gives. A key whose
// modulus cannot be read is checked by its modulus length alone, one without
// either is left to the card.
CK_RV checkCipherText(SCPkcs15App &application, ASNobject *key, const CK_BYTE *data, CK_ULONG length)
{
    if (!data && length != 0) return CKR_ARGUMENTS_BAD;
    SCPkcs15ObjectAttribute modulus(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS));
    std::uint32_t k = 0;
    const std::uint8_t *n = nullptr;
    // GetBigInt sets k along with the pointer; the modulus length attribute is needed only when
    // this gives none.
    if (application.GetAttribute(key, &modulus) >= 0) n = modulus.GetBigInt(k);
    if (!n) {
        SCPkcs15ObjectAttribute modulusLength(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH));
        std::uint32_t bits = 0;
        if (application.GetAttribute(key, &modulusLength) < 0 || !modulusLength.GetInt(bits) || bits == 0)
            return CKR_OK;
        // Rounds up, so 2048 bits ask for exactly 256 octets of cipher text.
        k = (bits + 7) / 8;
    }
    if (length != k) return CKR_ENCRYPTED_DATA_LEN_RANGE;
    // Both numbers are big-endian and of equal length by now, so the byte order of memcmp is their
    // numeric order. A value equal to the modulus is refused too.
    if (n && std::memcmp(data, n, k) >= 0) return CKR_ENCRYPTED_DATA_INVALID;
    return CKR_OK;
}

}  // namespace

// Needs the card but no usable application, so it also works on a card that is not initialized. A
// card without generator is reported as CKR_RANDOM_NO_RNG, even for a length of 0.
CK_RV CPkcs15Token::GenerateRandom(CK_BYTE *buffer, CK_ULONG length)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCReaderInfo *record = GetReaderRecord();
    if (!record) return CKR_TOKEN_NOT_PRESENT;
    const ScStatus r = STokenDesk::Instance().RefreshReaderInfo(record, m_applicationIndex, false);
    if (r < 0 && r != SC_E_PKCS15_CARD_NOT_INITIALIZED) return MapScErrorToCkr(r);
    SCCardInfo info;
    if (!readCardInfo(record, info)) return CKR_TOKEN_NOT_PRESENT;
    if ((info.flags & kCardRandom) == 0) return CKR_RANDOM_NO_RNG;
    // Tested before the buffer, so a null buffer is accepted when nothing is asked for.
    if (length == 0) return CKR_OK;
    if (!buffer) return CKR_ARGUMENTS_BAD;
    const ScStatus g = cardOf(record)->GetRandom(buffer, clampLength(length));
    // A card may announce the generator and still refuse the command; that is reported like a card
    // without one.
    if (g == SC_E_UNIMPLEMENTED_FEATURE || g == SC_E_UNSUPPORTED_FEATURE) return CKR_RANDOM_NO_RNG;
    return g >= 0 ? CKR_OK : MapScErrorToCkr(g);
}

// Checks templates and handles before the card is asked to generate, because a key pair made on
// the card would have to be removed again. The new objects are then entered under the handles the
// caller chose, and `flag` tells whether a public key object exists.
CK_RV CPkcs15Token::GenerateKeyPair(CK_MECHANISM_TYPE mechanism, CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                                    CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                                    CK_OBJECT_HANDLE publicHandle, CK_OBJECT_HANDLE privateHandle, CK_BYTE *flag)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    CK_BBOOL privateOnToken = CK_FALSE;
    CK_RV rv = GetTemplateBool(privateTemplate, privateCount, CKA_TOKEN, &privateOnToken);
    // The private key must be asked for as a token object explicitly: a missing CKA_TOKEN is an
    // incomplete template, a false one an inconsistent template.
    if (rv == CKR_ATTRIBUTE_NOT_FOUND) return CKR_TEMPLATE_INCOMPLETE;
    if (rv != CKR_OK) return CKR_ATTRIBUTE_VALUE_INVALID;
    if (!privateOnToken) {
        writeCardTraceLine("CPkcs15Token::GenerateKeyPair(): atrybut CKA_TOKEN nieustawiony dla prvKey");
        return CKR_TEMPLATE_INCONSISTENT;
    }
    rv = CheckKeyPairTemplates(mechanism, privateTemplate, privateCount, publicTemplate, publicCount);
    if (rv != CKR_OK) return rv;
    CK_BBOOL publicOnToken = CK_FALSE;
    rv = GetTemplateBool(publicTemplate, publicCount, CKA_TOKEN, &publicOnToken);
    // A missing CKA_TOKEN is allowed here and leaves the public key a session object.
    if (rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND) return CKR_ATTRIBUTE_VALUE_INVALID;
    // The caller supplies the handles, so one already in use is refused before anything is
    // created. Handle 0 means that no handle is wanted.
    if ((privateHandle && GetObjectOfHandle(privateHandle)) || (publicHandle && GetObjectOfHandle(publicHandle)))
        return CKR_OBJECT_HANDLE_INVALID;

    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    rv = CheckState(&application, &record);
    if (rv != CKR_OK) return rv;
    SCCardInfo info;
    if (!readCardInfo(record, info) || !application) return CKR_TOKEN_NOT_PRESENT;
    if ((info.algorithms & kRsaGenerate) == 0) return CKR_MECHANISM_INVALID;

    SCPkcs15ObjectAttributeList privateList, publicList;
    rv = SplitKeyPairTemplates(mechanism, privateTemplate, privateCount, publicTemplate, publicCount, privateList,
                               publicList);
    // The split may hand back a raw card status widened through 32 bits. The comparison repeats
    // that widening, since a direct cast of a negative status to a 64-bit CK_RV would extend the
    // sign and not match.
    if (rv == static_cast<CK_RV>(static_cast<std::uint32_t>(SC_E_NO_MEMORY))) return CKR_HOST_MEMORY;
    if (rv != CKR_OK) return rv;
    CK_BBOOL qualified = CK_FALSE;
    rv = GetTemplateBool(privateTemplate, privateCount, CKA_KALVEX_QUALIFIED_OBJECT, &qualified);
    // A template without the attribute passes; one that asks for a qualified object is refused.
    if ((rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND) || qualified) return CKR_ATTRIBUTE_VALUE_INVALID;

    const std::uint32_t flags = publicOnToken ? 0 : SC_PKCS15_OPTION_SESSION_PUBLIC_KEY;
    ASNobject *privateKey = nullptr;
    ASNobject *publicKey = nullptr;
    const ScStatus g = mechanism == CKM_EC_KEY_PAIR_GEN
                           ? application->GenerateEcKeyPair(&privateList, &publicList, &privateKey, &publicKey, flags)
                           : application->GenerateRsaKeyPair(&privateList, &publicList, &privateKey, &publicKey, flags);
    if (g < 0) return MapScErrorToCkr(g);
    // The application may generate the pair without giving a public key object. If one is wanted
    // on the token, it is built from the values read back from the private key and imported.
    if (!publicKey && publicOnToken) {
        rv = publicValuesFromPrivate(*application, privateKey, publicList);
        if (rv != CKR_OK) return rv;
        const ScStatus c = application->ImportPublicKey(&publicList, &publicKey, 0);
        if (c < 0) {
            // Removes the new private key again, so that a failed import does not leave half a
            // pair on the card; after SC_E_NO_MEMORY it is left in place. The import's error is
            // returned, whatever the deletion gives.
            if (c != SC_E_NO_MEMORY) application->DeleteObject(privateKey, true);
            return MapScErrorToCkr(c);
        }
    }
    if (privateHandle && privateKey) AddHandle(referenceOf(privateKey), privateHandle);
    if (publicHandle && publicKey) AddHandle(referenceOf(publicKey), publicHandle);
    // False is possible on success, when no token object was asked for and the application gave no
    // public key; publicHandle then stays without an object.
    if (flag) *flag = publicKey ? CK_TRUE : CK_FALSE;
    return CKR_OK;
}

// Shared path of Sign and Decrypt. It resolves the key, brings the reader record up to date,
// checks mechanism and input, runs the card command with retries and then turns the status into a
// PKCS#11 code. ECDSA branches off early, with its own length rules.
CK_RV CPkcs15Token::keyOperation(bool signing, CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE keyHandle,
                                 const CK_BYTE *data, CK_ULONG dataLength, CK_BYTE *output, CK_ULONG *outputLength)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    if (!outputLength) return CKR_ARGUMENTS_BAD;
    ASNobject *key = recordOf(GetObjectOfHandle(keyHandle));
    if (!key) return CKR_OBJECT_HANDLE_INVALID;
    // Public objects may be used without login; a private one needs the normal user, so an SO or
    // agent login is not enough.
    if (m_loggedInUser != CKU_USER && IsPrivateObject(key)) return CKR_USER_NOT_LOGGED_IN;
    SCReaderInfo *record = GetReaderRecord();
    if (!record) return CKR_TOKEN_NOT_PRESENT;
    const ScStatus refreshed = STokenDesk::Instance().RefreshReaderInfo(record, m_applicationIndex, false);
    if (refreshed < 0) return MapScErrorToCkr(refreshed);
    SCCardInfo info;
    SCPkcs15App *application = record->ApplicationObject(m_applicationIndex);
    if (!readCardInfo(record, info) || !application) return CKR_TOKEN_NOT_PRESENT;

    std::uint32_t produced = clampLength(*outputLength);
    const std::uint32_t inputLength = clampLength(dataLength);
    ScStatus r = SC_OK;
    if (mechanism == CKM_ECDSA) {
        if (signing) {
            std::uint32_t size = 0;
            std::uint32_t used = inputLength;
            // Asks for the signature size with a null output. An ECDSA signature is two numbers of
            // equal length, so half of it is the most hash the curve uses: with 64 octets of
            // signature, a 64-octet SHA-512 hash is cut to its first 32. If the query fails, the
            // input goes on uncut.
            if (application->SignEc(key, 0, data, inputLength, nullptr, &size) >= 0 && size / 2 > 0 &&
                size / 2 < used)
                used = size / 2;
            // The command overwrites `produced`, so each attempt must start again from the
            // caller's buffer size.
            const std::uint32_t room = produced;
            r = RetryWhileCardUpset(record->Reader(), CardStep::Commands, [&] {
                produced = room;
                return application->SignEc(key, 0, data, used, output, &produced);
            });
        } else {
            r = RetryWhileCardUpset(record->Reader(), CardStep::Commands, [&] {
                produced = 0xFFFFFFFFu;
                return application->DeriveEc(key, data, inputLength, output, &produced);
            });
        }
        *outputLength = produced;
        return MapScErrorToCkr(r);
    }
    // ECDSA has returned above, so from here on just the two RSA mechanisms are left.
    if (mechanism != CKM_RSA_PKCS && mechanism != CKM_RSA_X_509) return CKR_MECHANISM_INVALID;
    // Signing and decryption are separate abilities of a card, so the bit tested depends on the
    // direction.
    if ((info.algorithms & (signing ? kRsaSign : kRsaDecrypt)) == 0) return CKR_MECHANISM_INVALID;
    // Uses the caller's full length and not the clamped one. Raw RSA input has no padding block
    // and is left to the application.
    if (signing && mechanism == CKM_RSA_PKCS && !fitsPkcs1Block(*application, key, dataLength))
        return CKR_DATA_LEN_RANGE;
    if (!signing) {
        // Refuses bad cipher text with its own error code before any card command is sent.
        const CK_RV checked = checkCipherText(*application, key, data, dataLength);
        if (checked != CKR_OK) return checked;
    }
    const int mode = mechanism == CKM_RSA_PKCS ? kRsaPkcs1 : kRsaRaw;
    // Another program's use of the card may upset the key's commands as it
    // may the connection and the profile read.
    const std::uint32_t room = produced;
    // As with ECDSA, the buffer size is restored for each attempt, since a failed one may have
    // changed it.
    r = RetryWhileCardUpset(record->Reader(), CardStep::Commands, [&] {
        produced = room;
        return signing ? application->SignRsa(key, mode, 0, data, inputLength, output, &produced)
                       : application->DecryptRsa(key, mode, data, inputLength, output, &produced);
    });
    // If the key is protected by the qualified PIN, the remembered verification of that PIN is
    // dropped after the operation, whether it succeeded or not. The next use then needs the PIN
    // again, which LoginContextSpecific has the application remember on this card type.
    if (info.cardType == SC_CARD_TYPE_COSMOPOLIC) {
        ASNobject *qualifiedPin = nullptr;
        ASNobject *protecting = nullptr;
        if (FindQualifiedPin(*application, &qualifiedPin) >= 0 && qualifiedPin &&
            application->FindAuthObjectOf(key, &protecting, false) >= 0 && protecting == qualifiedPin)
            application->ForgetVerifiedPin(qualifiedPin);
    }
    // On a Classic card this status may come from an expired user PIN, so the PIN's state is asked
    // before the general error is given. The expired case returns without touching the caller's
    // length.
    if (info.cardType == SC_CARD_TYPE_CLASSIC && r == SC_E_NO_REFERENCED_DATA) {
        const CK_OBJECT_HANDLE userPin = GetPinHandleForUser(CKU_USER);
        if (userPin && GetPinStatus(userPin, nullptr) == CKR_PIN_EXPIRED) return CKR_PIN_EXPIRED;
    }
    *outputLength = produced;
    // The same card status means a bad data length when signing and a bad cipher text length when
    // decrypting.
    if (r == SC_E_INVALID_DATA_LENGTH) return signing ? CKR_DATA_LEN_RANGE : CKR_ENCRYPTED_DATA_LEN_RANGE;
    return MapScErrorToCkr(r);
}

CK_RV CPkcs15Token::Sign(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                         CK_ULONG dataLength, CK_BYTE *signature, CK_ULONG *signatureLength)
{
    return keyOperation(true, mechanism, keyHandle, data, dataLength, signature, signatureLength);
}

CK_RV CPkcs15Token::Decrypt(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                            CK_ULONG dataLength, CK_BYTE *output, CK_ULONG *outputLength)
{
    return keyOperation(false, mechanism, keyHandle, data, dataLength, output, outputLength);
}
