#pragma once

#include <cstddef>
#include <cstdint>

#include "libsmartcard/sc_status.h"

// The cryptography of the card authentications that key a secure-messaging
// context: the 40-byte key exchange (triple DES, retail MAC, as in ICAO Doc
// 9303 basic access control), the challenge-response authentication with
// key transport, and the device-authentication check. Outputs follow the
// card library's conventions; every temporary is wiped.

// K_ENC (16 or 24 bytes) and K_MAC (16, 24, 32 or 48 bytes) from a key seed:
// SHA-1(seed || 00000001)[0..15] || SHA-1(seed || 00000002)[0..15], odd
// parity, K1 K2 for encryption and K3 K4 for the MAC, extended by
// repetition. Other lengths raise the library assertion.
ScStatus scKeyExchangeDeriveKeys(const std::uint8_t *seed, std::size_t seedLen, std::uint8_t *encOut,
                                 std::size_t encLen, std::uint8_t *macOut, std::size_t macLen);
// The host's 40 bytes E || M for the card challenge (8 bytes) and RND.IFD ||
// K.IFD, the first 24 bytes of `randomData`. *outLen holds the capacity on
// entry and 40 on return; a null `out` only reports the length.
ScStatus scKeyExchangeAuthData(const std::uint8_t *cardChallenge, std::size_t cardChallengeLen,
                               const std::uint8_t *keySeed, std::size_t keySeedLen, std::uint8_t *out,
                               std::size_t *outLen, const std::uint8_t *randomData, std::size_t randomDataLen);
// Checks the card's 40 bytes against the host's and gives the session keys
// (16 bytes each) and the SSC (8 bytes). All three outputs or none.
ScStatus scKeyExchangeCheck(const std::uint8_t *cardResponse, std::size_t cardResponseLen,
                            const std::uint8_t *hostData, std::size_t hostDataLen, const std::uint8_t *keySeed,
                            std::size_t keySeedLen, std::uint8_t *macKeyOut, std::size_t *macKeyLen,
                            std::uint8_t *encKeyOut, std::size_t *encKeyLen, std::uint8_t *sscOut,
                            std::size_t *sscLen);

// The host cryptogram for a card challenge of one block of `bc`: CBC with a
// zero IV of challenge XOR every host-data block, followed by the host data;
// the challenge alone without host data. *outLen holds the capacity on entry
// and the bytes produced on return.
ScStatus scSymAuthCryptogram(int bc, const std::uint8_t *key, int keyLen, const std::uint8_t *challenge,
                             int challengeLen, const std::uint8_t *hostData, int hostDataLen, std::uint8_t *out,
                             int *outLen);
// Checks a card response against the host cryptogram (decrypted first unless
// `hostIsPlain`): the XOR of the decrypted response blocks must equal the
// cryptogram's first block. Gives that block and the transported MAC and
// encryption keys (null outputs are skipped).
ScStatus scSymAuthCheck(int bc, const std::uint8_t *key, int keyLen, const std::uint8_t *response, int responseLen,
                        const std::uint8_t *hostCryptogram, int hostLen, std::uint8_t *firstBlockOut,
                        int firstBlockLen, std::uint8_t *macKeyOut, int macKeyLen, std::uint8_t *encKeyOut,
                        int encKeyLen, bool hostIsPlain);

// The device-authentication answer of a secure-messaging profile: its MAC,
// the exchanged challenges and serial numbers, then the SSC and the session
// keys from K.IFD XOR K.ICC (null outputs are skipped).
ScStatus scDevAuthCheck(int profileId, const std::uint8_t *encKey, int encKeyLen, const std::uint8_t *macKey,
                        int macKeyLen, const std::uint8_t *response, int responseLen, const std::uint8_t *hostPlain,
                        int hostPlainLen, std::uint8_t *sscOut, int sscLen, std::uint8_t *encOut, int encLen,
                        std::uint8_t *macOut, int macLen, std::uint8_t *mac2Out, int mac2Len);
