#pragma once

// The card work of the key generation command (no widgets): the dialog's
// inputs from the token's mechanisms and the settings, the key pair
// generated from the dialog's choices with the retry in the other curve
// form, and the key identifier computed from the new public key.

#include <cstdint>
#include <vector>

#include "pkcs11.h"
#include "src/TokenDesk/keygendlg.h"

class SubPubKeyInfo;

namespace tokendesk {

class P11Device;

// Fills the size limits, the algorithms offered, the free length, the first
// request type, the public-key storage (from `savePublicKeys`), the X.509
// panel flags and the last used subject (`UserDN`) before the first showing.
void PrepareKeyGenerationDialog(P11Device &device, int slot, const CK_TOKEN_INFO &tokenInfo, bool advancedCommands,
                                CGenerateKeysDialog &dialog);
// HKCU `savePublicKeys`: 0 (on the device) for REG_DWORD or REG_BINARY
// with a byte not 0 or no value; 1 (to a file) when all bytes are 0.
int ReadSavePublicKeysStorage();
// REG_DWORD 1 when the storage is 0, else 0.
void WriteSavePublicKeysStorage(int storage);

// The key identifier bytes the dialog's mode asks for; modes 2 and 4 get
// `temporary` (replaced after the generation).
std::vector<std::uint8_t> KeyIdBytes(const CGenerateKeysDialog &dialog, const std::vector<std::uint8_t> &temporary);
// Domain parameters of `bits` for a DSA (with subprime) or DH key; false
// when they cannot be made.
bool MakeDomainParameters(bool dsa, int bits, std::vector<std::uint8_t> &prime, std::vector<std::uint8_t> &subprime,
                          std::vector<std::uint8_t> &base);
// The public key of a key object on the card as a SubjectPublicKeyInfo.
bool ReadPublicKeyInfo(P11Device &device, int slot, CK_OBJECT_HANDLE publicKey, CK_ULONG keyType,
                       SubPubKeyInfo &info);

struct KeyGenerationOutcome {
    // Device result of the generation; 1: `rv` holds the CK_RV.
    std::int32_t code = 0;
    CK_RV rv = CKR_OK;
    // 1054 or 1021 when the dialog is to be shown again; 0 otherwise.
    int focusControl = 0;
    // The EC key was made in the other form of its curve.
    bool otherCurveForm = false;
    CK_OBJECT_HANDLE privateKey = 0;
    CK_OBJECT_HANDLE publicKey = 0;
    // CKA_ID of both keys as it ends.
    std::vector<std::uint8_t> keyId;
    // The DER CKA_EC_PARAMS the key was made with.
    std::vector<std::uint8_t> ecParams;
    // The identifier of modes 2 and 4 could not be computed or set.
    bool keyIdFailed = false;
};

// The CK_RVs after which an EC key is tried once more in the other form.
bool IsEcFormRefusal(CK_RV rv);
// The control to correct after a refusal; 0 when the dialog is not shown again.
int FocusAfterRefusal(CK_RV rv);

// Generates the pair the dialog chose. `temporaryId`: the 20 random bytes of
// modes 2 and 4 (their final identifier is set on both keys afterwards). A
// hexadecimal identifier that is not hexadecimal makes nothing:
// CKR_ATTRIBUTE_VALUE_INVALID with the focus on 1129.
KeyGenerationOutcome GenerateKeyPairFromDialog(P11Device &device, int slot, CGenerateKeysDialog &dialog,
                                               const std::vector<std::uint8_t> &temporaryId);

}  // namespace tokendesk
