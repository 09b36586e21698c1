#pragma once

#include <cstddef>
#include <cstdint>

// Identifiers of the symmetric algorithms of secure messaging and card
// authentication, their names and sizes, the named secure-messaging
// profiles, PKCS#1 DigestInfo prefixes, the counter KDF and small helpers.
// Every identifier is a signed 32-bit value; SC_ALGO_DEFAULT means "not
// chosen, use the default".

constexpr int SC_ALGO_DEFAULT = -1;

// Cipher modes (only ECB and CBC can be used).
constexpr int SC_ENC_ALGO_NONE = 0;
constexpr int SC_ENC_ALGO_ECB = 1;
constexpr int SC_ENC_ALGO_CBC = 2;
constexpr int SC_ENC_ALGO_OFB = 3;
constexpr int SC_ENC_ALGO_CFB = 4;
constexpr int SC_ENC_ALGO_CTR = 5;

// Block ciphers.
constexpr int SC_BC_ALGO_NONE = 0;
constexpr int SC_BC_ALGO_DES = 1;
constexpr int SC_BC_ALGO_3DES112 = 2;
constexpr int SC_BC_ALGO_3DES = 3;
constexpr int SC_BC_ALGO_AES = 4;
constexpr int SC_BC_ALGO_AES192 = 5;
constexpr int SC_BC_ALGO_AES256 = 6;
constexpr int SC_BC_ALGO_RC2 = 7;

// Paddings. ZERO serves MACs only, PKCS5 encryption only.
constexpr int SC_PAD_ALGO_NONE = 0;
constexpr int SC_PAD_ALGO_NOPAD = 1;
constexpr int SC_PAD_ALGO_GUARD = 2;  // 80 00 .., always at least one byte
constexpr int SC_PAD_ALGO_ZERO = 3;   // 00 .. to the block end
constexpr int SC_PAD_ALGO_PKCS5 = 4;

// MAC types.
constexpr int SC_MAC_ALGO_NONE = 0;
constexpr int SC_MAC_ALGO_RETAIL = 1;  // ISO/IEC 9797-1 MAC algorithm 3
constexpr int SC_MAC_ALGO_CBC = 2;     // ISO/IEC 9797-1 MAC algorithm 1
constexpr int SC_MAC_ALGO_HMAC = 3;
constexpr int SC_MAC_ALGO_CMAC = 4;    // AES only
constexpr int SC_MAC_ALGO_EMAC = 5;    // ISO/IEC 9797-1 MAC algorithm 2

// Hashes.
constexpr int SC_HASH_ALGO_NONE = 0;
constexpr int SC_HASH_ALGO_SHA1 = 1;
constexpr int SC_HASH_ALGO_SHA224 = 2;
constexpr int SC_HASH_ALGO_SHA256 = 3;
constexpr int SC_HASH_ALGO_SHA384 = 4;
constexpr int SC_HASH_ALGO_SHA512 = 5;
constexpr int SC_HASH_ALGO_MD5 = 6;
constexpr int SC_HASH_ALGO_MD2 = 7;
constexpr int SC_HASH_ALGO_RIPEMD128 = 8;
constexpr int SC_HASH_ALGO_RIPEMD160 = 9;

// Display names: static texts, "<default>" for SC_ALGO_DEFAULT, "" for
// values without a name.
const char *scCipherModeName(int mode);
const char *scBcAlgoName(int bc);
const char *scHashAlgoName(int hash);
const char *scPadAlgoName(int pad);

// "cipher-mode-padding" (3DES_112-CBC-GuardPad) into a 32-byte buffer; the length.
int scCipherName(char *buf, int mode, int bc, int pad);
// "hash-HMAC" for HMAC; otherwise "cipher-MAC", then "-padding" for a named
// padding other than 0, or "unknown_xx" for an unnamed one. 32-byte buffer; the length.
int scMacName(char *buf, int mac, int bcOrHash, int pad);

// The longest symmetric key (RC-2), in bytes.
constexpr int SC_MAX_SYM_KEY_LENGTH = 128;

// Byte counts, 0 for unknown values (RC-2: its longest key, 128).
int scBcBlockSize(int bc);
int scBcKeyLength(int bc);
int scHashLength(int hash);
int scMacBlockSize(int mac, int bcOrHash);
int scMacKeyLength(int mac, int bcOrHash);

bool scIs3Des(int bc);
bool scIsAes(int bc);
int scAesAlgoForKeyLength(int keyLen);
int scDesAlgoForKeyLength(int keyLen);

// Secure-messaging profiles. Find: the first row equal to the seven values,
// an argument of -1 matching anything; -1 when none.
int scSmProfileFind(int mac, int macBc, int macPad, int encMode, int encBc, int encPad, int hash);
int scSmProfileEncAlgo(int id);
int scSmProfileHashAlgo(int id);
int scSmProfileMacAlgo(int id);
int scSmProfileMacBcAlgo(int id);
// The row's name, or "unknown-<id>" in one shared static buffer.
const char *scSmProfileName(int id);
// The profile the default rules choose for the given values (-1 for defaults).
int scSmProfileChoose(int mac, int macBc, int macPad, int encMode, int encBc, int encPad);
// Resolves defaulted level, mode, impl and algorithm values for a card type;
// 0, SC_E_BAD_PARAMS or SC_E_CARD_UNSUPPORTED.
std::int32_t scSmResolveParams(int profileId, int cardType, int *level, int *mode, int *impl, int *mac,
                               int *macBc, int *macPad, int *encMode, int *encBc, int *encPad);

// PKCS#1 v1.5 DigestInfo. Prefix: the digest length (0 without a prefix).
int scDigestInfoPrefix(int hash, const std::uint8_t **prefix, int *prefixLen);
// Prefix then digest; the total, 0 for an unknown hash or a digest of the
// wrong length, the negative total when `out` cannot hold it.
int scDigestInfoEncode(int hash, const std::uint8_t *digest, int digestLen, std::uint8_t *out,
                       std::uint16_t outCapacity);
// The hash whose prefix starts `data` when `len` is the prefix length or the
// prefix and digest length; 0 otherwise.
int scDigestInfoHashAlgo(const std::uint8_t *data, int len);

// Counter KDF (ANSI X9.63, BSI TR-03111): hash(Z || C || otherInfo) for C =
// counter, counter + 1, ... (4 bytes big-endian) until `outLen` bytes.
bool scKdf(std::uint8_t *out, std::size_t outLen, int hash, const std::uint8_t *z, std::size_t zLen,
           std::uint32_t counter, const std::uint8_t *otherInfo, std::size_t otherInfoLen);

// Adds 1 to the n-byte big-endian number (modulo 2^(8n)); null or 0 does nothing.
void scCounterIncrement(std::uint8_t *buf, std::size_t n);
// out = a XOR b over n bytes.
void scXor(const std::uint8_t *a, const std::uint8_t *b, std::uint8_t *out, std::size_t n);

// One-shot helpers over a temporary context: the bytes written, 0 on any failure.
int scEncrypt(int mode, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *iv, int ivLen,
              const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
int scDecrypt(int mode, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *iv, int ivLen,
              const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
// HMAC and a CMAC over a non-AES cipher raise the setupCBCMac assertion.
int scMac(int mac, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *icv, int icvLen,
          const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
