#pragma once

// CryptoAPI for the suite's callers: the dispatcher plays the operating
// system's part. A provider is named in the registry (HKEY_LOCAL_MACHINE
// SOFTWARE\Microsoft\Cryptography\Defaults\Provider\<name>: "Image Path",
// the library, and "Type", a REG_DWORD); without a name the default of the
// type is taken (HKEY_CURRENT_USER Software\Microsoft\Cryptography\Provider
// Type NNN, then HKEY_LOCAL_MACHINE
// SOFTWARE\Microsoft\Cryptography\Defaults\Provider Types\Type NNN, value
// "Name"). A library is loaded once per process
// and stays loaded; a provider whose registration is removed is no longer
// found (NTE_KEYSET_NOT_DEF). A verification-only context without a provider name
// takes the type's default; without one it needs no provider: its random
// bytes come from getrandom. A provider taken as a type's default serves
// that type whatever its own. CRYPT_DELETEKEYSET leaves no context: the call
// answers TRUE with *phProv 0.
//
// Every call returns TRUE, or FALSE with the thread's last error set
// (lasterror/lasterror.h). Handles belong to the dispatcher; a key or hash
// handle dies with its context. A key or hash handed in beside another
// handle must be of the same context (else NTE_BAD_KEY or NTE_BAD_HASH).
// Wide names are UTF-16, converted to the UTF-8 of the registry and the
// providers.

#include "cryptoapi/cryptoapitypes.h"
#include "lasterror/lasterror.h"

namespace orvalis::platform {

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider, DWORD dwProvType,
                          DWORD dwFlags);
BOOL CryptAcquireContextW(HCRYPTPROV *phProv, const char16_t *szContainer, const char16_t *szProvider,
                          DWORD dwProvType, DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE *pbBuffer);
BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags);
// With hProv 0 and PP_CLIENT_HWND, `pbData` points to the process's window
// (a native window id of the display in a void *) that every provider's
// FuncReturnhWnd gives from then on as the owner of its dialogs; a null
// `pbData` is ERROR_INVALID_PARAMETER. Anything else goes to the provider.
BOOL CryptSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE *pbData, DWORD dwFlags);
BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY *phUserKey);
BOOL CryptGetKeyParam(HCRYPTKEY hKey, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags);
BOOL CryptDestroyKey(HCRYPTKEY hKey);
// The key as a blob of `dwBlobType` (PUBLICKEYBLOB); a null `pbData` answers
// the length. An exchange key of another context is refused (NTE_BAD_KEY).
BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE *pbData,
                    DWORD *pdwDataLen);
// The registered provider at `dwIndex` (registry order), its name with the
// terminating NUL and its type; a null `szProvName` answers the length.
// ERROR_NO_MORE_ITEMS past the last one; `pdwReserved` must be null and
// `dwFlags` 0.
BOOL CryptEnumProvidersA(DWORD dwIndex, DWORD *pdwReserved, DWORD dwFlags, DWORD *pdwProvType, char *szProvName,
                         DWORD *pcbProvName);
// As CryptEnumProvidersA, the name in UTF-16; `pcbProvName` counts bytes.
BOOL CryptEnumProvidersW(DWORD dwIndex, DWORD *pdwReserved, DWORD dwFlags, DWORD *pdwProvType, char16_t *szProvName,
                         DWORD *pcbProvName);
// The public key of the key pair `dwKeySpec` as the DER of a
// SubjectPublicKeyInfo (RSA keys): a null `pbInfo` answers the length.
BOOL CryptExportPublicKeyInfo(HCRYPTPROV hProv, DWORD dwKeySpec, DWORD dwCertEncodingType, BYTE *pbInfo,
                              DWORD *pcbInfo);
BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH *phHash);
BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags);
BOOL CryptSetHashParam(HCRYPTHASH hHash, DWORD dwParam, const BYTE *pbData, DWORD dwFlags);
// The signature as the provider gives it (RSA: least significant byte first).
BOOL CryptSignHashA(HCRYPTHASH hHash, DWORD dwKeySpec, const char *szDescription, DWORD dwFlags, BYTE *pbSignature,
                    DWORD *pdwSigLen);
BOOL CryptSignHashW(HCRYPTHASH hHash, DWORD dwKeySpec, const char16_t *szDescription, DWORD dwFlags,
                    BYTE *pbSignature, DWORD *pdwSigLen);
// ERROR_CALL_NOT_IMPLEMENTED when the provider has no CPHashData.
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE *pbData, DWORD dwDataLen, DWORD dwFlags);
BOOL CryptDestroyHash(HCRYPTHASH hHash);
BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY *phKey);
// With CRYPT_UPDATE_KEY, *phKey is the key of hProv the provider updates.
BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY *phKey);
BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE *pbData, DWORD dwFlags);
BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY *phKey);
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE *pbData, DWORD *pdwDataLen,
                  DWORD dwBufLen);
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE *pbData, DWORD *pdwDataLen);
BOOL CryptHashSessionKey(HCRYPTHASH hHash, HCRYPTKEY hKey, DWORD dwFlags);
BOOL CryptVerifySignatureA(HCRYPTHASH hHash, const BYTE *pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey,
                           const char *szDescription, DWORD dwFlags);
BOOL CryptVerifySignatureW(HCRYPTHASH hHash, const BYTE *pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey,
                           const char16_t *szDescription, DWORD dwFlags);
// ERROR_CALL_NOT_IMPLEMENTED when the provider has no CPDuplicateHash or
// CPDuplicateKey; `pdwReserved` must be null.
BOOL CryptDuplicateHash(HCRYPTHASH hHash, DWORD *pdwReserved, DWORD dwFlags, HCRYPTHASH *phHash);
BOOL CryptDuplicateKey(HCRYPTKEY hKey, DWORD *pdwReserved, DWORD dwFlags, HCRYPTKEY *phKey);

}  // namespace orvalis::platform
