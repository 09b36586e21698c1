#pragma once

// The provider side of CryptoAPI: the 25 entry points a provider library
// exports under the names below (extern "C"), which the dispatcher binds
// with dlsym; CPHashData, CPDuplicateHash and CPDuplicateKey may be absent. Each returns TRUE, or FALSE with the error code handed to
// FuncSetLastError of the table it received in CPAcquireContext.

#include "cryptoapi/cryptoapitypes.h"

namespace orvalis::platform {

// The caller's table handed to CPAcquireContext. Version 4 (ours) adds
// FuncSetLastError, through which the provider sets the calling thread's
// last error of the dispatcher; it stays valid for the life of the process.
struct VTableProvStruc {
    DWORD Version;
    void (*FuncVerifyImage)();
    void (*FuncReturnhWnd)();
    DWORD dwProvType;
    BYTE *pbContextInfo;
    DWORD cbContextInfo;
    char *pszProvName;
    void (*FuncSetLastError)(DWORD code);
};
inline constexpr DWORD kVTableVersion = 4;
// FuncReturnhWnd is called as this: it stores in *window the caller's window
// for the provider's dialogs (here a native window id of the display), or
// null for none.
using FuncReturnhWndFn = void (*)(void **window);

extern "C" {
using CPAcquireContextFn = BOOL (*)(HCRYPTPROV *phProv, const char *szContainer, DWORD dwFlags,
                                    VTableProvStruc *pVTable);
using CPReleaseContextFn = BOOL (*)(HCRYPTPROV hProv, DWORD dwFlags);
using CPGenRandomFn = BOOL (*)(HCRYPTPROV hProv, DWORD dwLen, BYTE *pbBuffer);
using CPGetProvParamFn = BOOL (*)(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags);
using CPSetProvParamFn = BOOL (*)(HCRYPTPROV hProv, DWORD dwParam, const BYTE *pbData, DWORD dwFlags);
using CPGetUserKeyFn = BOOL (*)(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY *phUserKey);
using CPGetKeyParamFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen,
                                 DWORD dwFlags);
using CPDestroyKeyFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey);
using CPExportKeyFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hPubKey, DWORD dwBlobType, DWORD dwFlags,
                               BYTE *pbData, DWORD *pdwDataLen);
using CPCreateHashFn = BOOL (*)(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH *phHash);
using CPGetHashParamFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen,
                                  DWORD dwFlags);
using CPSetHashParamFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam, const BYTE *pbData,
                                  DWORD dwFlags);
using CPSignHashFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwKeySpec, const char16_t *szDescription,
                              DWORD dwFlags, BYTE *pbSignature, DWORD *pdwSigLen);
using CPDestroyHashFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash);
using CPHashDataFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, const BYTE *pbData, DWORD dwDataLen, DWORD dwFlags);
using CPGenKeyFn = BOOL (*)(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY *phKey);
using CPDeriveKeyFn = BOOL (*)(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags,
                               HCRYPTKEY *phKey);
using CPSetKeyParamFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam, const BYTE *pbData,
                                 DWORD dwFlags);
using CPImportKeyFn = BOOL (*)(HCRYPTPROV hProv, const BYTE *pbData, DWORD cbDataLen, HCRYPTKEY hPubKey,
                               DWORD dwFlags, HCRYPTKEY *phKey);
using CPEncryptFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal, DWORD dwFlags,
                             BYTE *pbData, DWORD *pcbDataLen, DWORD cbBufLen);
using CPDecryptFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal, DWORD dwFlags,
                             BYTE *pbData, DWORD *pcbDataLen);
using CPHashSessionKeyFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, HCRYPTKEY hKey, DWORD dwFlags);
using CPVerifySignatureFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, const BYTE *pbSignature, DWORD cbSigLen,
                                     HCRYPTKEY hPubKey, const char16_t *szDescription, DWORD dwFlags);
using CPDuplicateHashFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD *pdwReserved, DWORD dwFlags,
                                   HCRYPTHASH *phHash);
using CPDuplicateKeyFn = BOOL (*)(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD *pdwReserved, DWORD dwFlags,
                                  HCRYPTKEY *phKey);
}

}  // namespace orvalis::platform
