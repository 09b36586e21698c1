#pragma once

// The types, handles and constants of CryptoAPI that the suite's callers and
// providers use, with their documented numbers.

#include <cstdint>

namespace orvalis::platform {

using BOOL = int;
using BYTE = std::uint8_t;
using DWORD = std::uint32_t;
using ALG_ID = std::uint32_t;
// Handles are opaque, never 0 when valid.
using HCRYPTPROV = std::uintptr_t;
using HCRYPTKEY = std::uintptr_t;
using HCRYPTHASH = std::uintptr_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Provider types.
inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr DWORD PROV_RSA_AES = 24;

// CryptAcquireContext flags.
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
inline constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
inline constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010;
inline constexpr DWORD CRYPT_MACHINE_KEYSET = 0x00000020;
inline constexpr DWORD CRYPT_SILENT = 0x00000040;

// Enumeration flags.
inline constexpr DWORD CRYPT_FIRST = 1;
inline constexpr DWORD CRYPT_NEXT = 2;

// Provider parameters.
inline constexpr DWORD PP_ENUMALGS = 1;
// The set side of 1: the process's window for the providers' dialogs.
inline constexpr DWORD PP_CLIENT_HWND = 1;
inline constexpr DWORD PP_ENUMCONTAINERS = 2;
inline constexpr DWORD PP_IMPTYPE = 3;
inline constexpr DWORD PP_NAME = 4;
inline constexpr DWORD PP_VERSION = 5;
inline constexpr DWORD PP_CONTAINER = 6;
inline constexpr DWORD PP_KEYSET_SEC_DESCR = 8;
inline constexpr DWORD PP_PROVTYPE = 16;
inline constexpr DWORD PP_KEYSTORAGE = 17;
inline constexpr DWORD PP_UI_PROMPT = 21;
inline constexpr DWORD PP_ENUMALGS_EX = 22;
inline constexpr DWORD PP_KEYSET_TYPE = 27;
inline constexpr DWORD PP_SIG_KEYSIZE_INC = 34;
inline constexpr DWORD PP_KEYX_KEYSIZE_INC = 35;
inline constexpr DWORD PP_UNIQUE_CONTAINER = 36;
inline constexpr DWORD PP_KEYSPEC = 39;
inline constexpr DWORD PP_SMARTCARD_READER = 43;
inline constexpr DWORD PP_PIN_PROMPT_STRING = 44;
inline constexpr DWORD PP_SMARTCARD_GUID = 45;
inline constexpr DWORD PP_ROOT_CERTSTORE = 46;
inline constexpr DWORD PP_KEYEXCHANGE_PIN = 32;
inline constexpr DWORD PP_SIGNATURE_PIN = 33;

// Hash and key parameters.
inline constexpr DWORD HP_ALGID = 1;
inline constexpr DWORD HP_HASHVAL = 2;
inline constexpr DWORD HP_HASHSIZE = 4;
inline constexpr DWORD KP_IV = 1;
inline constexpr DWORD KP_ALGID = 7;
inline constexpr DWORD KP_BLOCKLEN = 8;
inline constexpr DWORD KP_KEYLEN = 9;
inline constexpr DWORD KP_CERTIFICATE = 26;

// Key generation, derivation and import flags.
inline constexpr DWORD CRYPT_EXPORTABLE = 0x00000001;
inline constexpr DWORD CRYPT_UPDATE_KEY = 0x00000008;

// The two key pairs of a container.
inline constexpr DWORD AT_KEYEXCHANGE = 1;
inline constexpr DWORD AT_SIGNATURE = 2;

// Key blob types and the blob version.
inline constexpr BYTE SIMPLEBLOB = 0x1;
inline constexpr BYTE PUBLICKEYBLOB = 0x6;
inline constexpr BYTE PRIVATEKEYBLOB = 0x7;
inline constexpr BYTE PLAINTEXTKEYBLOB = 0x8;
inline constexpr BYTE SYMMETRICWRAPKEYBLOB = 0xB;
inline constexpr BYTE CUR_BLOB_VERSION = 2;
// "RSA1": the magic of an RSA public key blob.
inline constexpr DWORD RSA1_MAGIC = 0x31415352;

// Certificate encodings.
inline constexpr DWORD X509_ASN_ENCODING = 0x00000001;
inline constexpr DWORD PKCS_7_ASN_ENCODING = 0x00010000;

// Algorithm classes (bits 0xE000 of an ALG_ID) and identifiers.
inline constexpr ALG_ID ALG_CLASS_MASK = 0xE000;
inline constexpr ALG_ID ALG_CLASS_SIGNATURE = 0x2000;
inline constexpr ALG_ID ALG_CLASS_DATA_ENCRYPT = 0x6000;
inline constexpr ALG_ID ALG_CLASS_HASH = 0x8000;
inline constexpr ALG_ID ALG_CLASS_KEY_EXCHANGE = 0xA000;
inline constexpr ALG_ID CALG_MD5 = 0x8003;
inline constexpr ALG_ID CALG_SHA1 = 0x8004;
inline constexpr ALG_ID CALG_SHA_256 = 0x800C;
inline constexpr ALG_ID CALG_SHA_384 = 0x800D;
inline constexpr ALG_ID CALG_SHA_512 = 0x800E;
inline constexpr ALG_ID CALG_RSA_SIGN = 0x2400;
inline constexpr ALG_ID CALG_RSA_KEYX = 0xA400;
inline constexpr ALG_ID CALG_DES = 0x6601;
inline constexpr ALG_ID CALG_RC2 = 0x6602;
inline constexpr ALG_ID CALG_3DES = 0x6603;
inline constexpr ALG_ID CALG_3DES_112 = 0x6609;
inline constexpr ALG_ID CALG_AES_128 = 0x660E;
inline constexpr ALG_ID CALG_AES_192 = 0x660F;
inline constexpr ALG_ID CALG_AES_256 = 0x6610;
inline constexpr ALG_ID CALG_AES = 0x6611;
inline constexpr ALG_ID CALG_RC4 = 0x6801;

// One entry of the PP_ENUMALGS enumeration.
struct PROV_ENUMALGS {
    ALG_ID aiAlgid;
    DWORD dwBitLen;
    DWORD dwNameLen;
    char szName[20];
};

// One entry of the PP_ENUMALGS_EX enumeration.
struct PROV_ENUMALGS_EX {
    ALG_ID aiAlgid;
    DWORD dwDefaultLen;
    DWORD dwMinLen;
    DWORD dwMaxLen;
    DWORD dwProtocols;
    DWORD dwNameLen;
    char szName[20];
    DWORD dwLongNameLen;
    char szLongName[40];
};

// The header of a key blob; an RSA public key blob goes on with RSAPUBKEY
// and the modulus, least significant byte first; a PLAINTEXTKEYBLOB with a
// DWORD length and the key bytes; a SYMMETRICWRAPKEYBLOB with the wrapped key.
struct BLOBHEADER {
    BYTE bType;
    BYTE bVersion;
    std::uint16_t reserved;
    ALG_ID aiKeyAlg;
};
struct RSAPUBKEY {
    DWORD magic;
    DWORD bitlen;
    DWORD pubexp;
};

// Last-error codes.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD NTE_BAD_UID = 0x80090001;
inline constexpr DWORD NTE_BAD_HASH = 0x80090002;
inline constexpr DWORD NTE_BAD_KEY = 0x80090003;
inline constexpr DWORD NTE_BAD_LEN = 0x80090004;
inline constexpr DWORD NTE_BAD_DATA = 0x80090005;
inline constexpr DWORD NTE_BAD_SIGNATURE = 0x80090006;
inline constexpr DWORD NTE_BAD_VER = 0x80090007;
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008;
inline constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
inline constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
inline constexpr DWORD NTE_NO_KEY = 0x8009000D;
inline constexpr DWORD NTE_NO_MEMORY = 0x8009000E;
inline constexpr DWORD NTE_NOT_FOUND = 0x80090011;
inline constexpr DWORD NTE_BAD_PUBLIC_KEY = 0x80090015;
inline constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
inline constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
inline constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr DWORD NTE_PROV_TYPE_NO_MATCH = 0x8009001B;
inline constexpr DWORD NTE_PROVIDER_DLL_FAIL = 0x8009001D;
inline constexpr DWORD NTE_FAIL = 0x80090020;
inline constexpr DWORD NTE_SILENT_CONTEXT = 0x80090022;
inline constexpr DWORD CRYPT_E_NOT_FOUND = 0x80092004;
inline constexpr DWORD CRYPT_E_ASN1_BADTAG = 0x8009310B;
inline constexpr DWORD SCARD_E_READER_UNAVAILABLE = 0x80100017;
inline constexpr DWORD SCARD_W_WRONG_CHV = 0x8010006B;
inline constexpr DWORD SCARD_W_CHV_BLOCKED = 0x8010006C;
inline constexpr DWORD SCARD_W_CANCELLED_BY_USER = 0x8010006E;
inline constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000C;
inline constexpr DWORD NTE_EXISTS = 0x8009000F;
inline constexpr DWORD NTE_PERM = 0x80090010;
inline constexpr DWORD SCARD_E_INVALID_CHV = 0x8010002A;
inline constexpr DWORD SCARD_E_NO_SMARTCARD = 0x8010000C;
inline constexpr DWORD SCARD_E_CARD_UNSUPPORTED = 0x8010001C;
inline constexpr DWORD SCARD_E_WRITE_TOO_MANY = 0x80100028;
inline constexpr DWORD SCARD_W_CARD_NOT_AUTHENTICATED = 0x8010006F;

}  // namespace orvalis::platform
