#pragma once

// Small helpers of the card tree and its commands: identifier and time
// conversions, the key type and container name of a public key, the token
// entries a reader's fill has listed, and two queries on card objects.

#include "pkcs11.h"
#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CardObjectInfo;
class CertificateObj;
class SubPubKeyInfo;

// True when all `count` bytes are 0 (true for none).
bool IsAllZero(const void *bytes, std::size_t count);
// True when all `count` bytes are blanks.
bool IsAllBlank(const void *bytes, std::size_t count);

// The CKA_ID bytes of a key-identifier value: source 0 none (size 0, null);
// 6 and 7 the text itself (size its byte length); others the text read as
// hexadecimal into `buffer` (size in: its capacity, out: the byte count;
// null and the needed count when it is too small, null for text that is
// not hexadecimal).
const std::uint8_t *KeyIdValueToBytes(int source, const std::string &valueUtf8, std::uint8_t *buffer,
                                      std::size_t &size);

// YYYYMMDDhhmmss plus two digits as "YYYY-MM-DD, hh:mm:ss.xx", as far as
// the text reaches.
void FormatTokenTime(std::string &text);

// CK_KEY_TYPE by the key's algorithm identifier, -1 for another one.
long PublicKeyKeyType(SubPubKeyInfo &key);
// The first 16 bytes of the key identifier as "{xxxxxxxx-xxxx-xxxx-xxxx-
// xxxxxxxxxxxx}"; false (text untouched) for a key without key bits.
bool ContainerNameFromPublicKey(SubPubKeyInfo &key, CString &out);

// A token already listed under a reader: its key bytes and text.
struct TokenEntry {
    std::vector<std::uint8_t> key;
    CString text;
};
bool TokenEntryMatches(const TokenEntry &entry, const std::uint8_t *key, std::size_t length, const CString &text);

// The key's certificate: the first decoded one of its list, else the first;
// null for other nodes and an empty list.
CertificateObj *GetKeyCertificate(CardObjectInfo *node);
// The node's error text is set and is not the certificate format error.
bool HasReadError(const CardObjectInfo &node);
