/*
 * Does the token side of key pair generation around a dialog that it prepares but does not show.
 * PrepareKeyGenerationDialog copies the token's mechanism limits and the user's settings into the
 * dialog; once the user has chosen, GenerateKeyPairFromDialog turns the choices into P11Device
 * calls and reports a KeyGenerationOutcome. In modes 2 and 4 the identifier is settled twice:
 * temporary bytes go into the generation, and the final value is computed from the new public key
 * and written to both keys. The device's last CK_RV is shared state, so errors found here are
 * stored in it too.
 */
#include "src/TokenDesk/keygencommand.h"

#include <cstring>
#include <exception>

#include "laasym/lagfpkeydomain.h"
#include "larbg/larbgdss.h"
#include "libutils/src/hexcodec.h"
#include "libx509/subpubkeyinfo.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/seededrandom.h"

namespace tokendesk {

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

// The slot of a key node read outside a token's lists.
struct SlotOwner : CardObjectOwner {
    int slot = 0;
    int GetSlotIndex() const override { return slot; }
    CString GetDefaultContainerName() const override { return EmptyCString(); }
};

// The view borrows the vector's memory, so the vector must stay alive and unchanged until the
// device call returns.
ByteView View(const std::vector<std::uint8_t> &bytes) {
    return ByteView{bytes.empty() ? nullptr : bytes.data(), static_cast<CK_ULONG>(bytes.size())};
}

// Leaves low and high untouched when the token does not report the mechanism, so the caller can
// put in fallback values.
bool MechanismLimits(P11Device &device, int slot, CK_MECHANISM_TYPE mechanism, int &low, int &high) {
    CK_MECHANISM_INFO info{};
    if (device.GetMechanismInfo(slot, mechanism, &info) != E_P11D_OK) return false;
    // CK_ULONG can exceed the range of int: a reported 0xFFFFFFFF becomes 0x7fffffff instead of a
    // negative limit.
    low = static_cast<int>(info.ulMinKeySize > 0x7fffffffUL ? 0x7fffffffUL : info.ulMinKeySize);
    high = static_cast<int>(info.ulMaxKeySize > 0x7fffffffUL ? 0x7fffffffUL : info.ulMaxKeySize);
    return true;
}

bool ModelContains(const CK_TOKEN_INFO &info, const char *text) {
    // The model field has a fixed width and no terminating zero, so the string is built from the
    // full size of the field.
    const std::string model(reinterpret_cast<const char *>(info.model), sizeof info.model);
    return model.find(text) != std::string::npos;
}

// The getter comes as a member pointer so that P, Q and G share the buffer handling. 2048 bytes
// hold 16384 bits, the largest size MakeDomainParameters lets through; the vector is then cut to
// the length returned.
std::vector<std::uint8_t> Octets(const LaGFpKeyDomain &domain, unsigned (LaGFpKeyDomain::*get)(LaOctet *, unsigned) const) {
    std::vector<std::uint8_t> out(2048);
    const unsigned length = (domain.*get)(out.data(), static_cast<unsigned>(out.size()));
    out.resize(length);
    return out;
}

}  // namespace

// Bits are only added to dialog.options, so restrictions set in the dialog before this call stay
// in force.
void PrepareKeyGenerationDialog(P11Device &device, int slot, const CK_TOKEN_INFO &tokenInfo, bool advancedCommands,
                                CGenerateKeysDialog &dialog) {
    // low and high point at the dialog's own fields, so MechanismLimits writes straight into them.
    // The EC row points at two locals: only the presence of the mechanism counts there, as the
    // dialog takes an EC size from the curve.
    struct Mechanism {
        CK_MECHANISM_TYPE type;
        std::uint32_t notOffered;
        int *low;
        int *high;
        int fallbackLow, fallbackHigh;
    };
    int ecLow = 0, ecHigh = 0;
    const Mechanism mechanisms[] = {
        {CKM_RSA_PKCS_KEY_PAIR_GEN, kKeyGenNoRsa, &dialog.rsaMin, &dialog.rsaMax, 512, 4096},
        {CKM_EC_KEY_PAIR_GEN, kKeyGenNoEcdsa, &ecLow, &ecHigh, 0, 0},
        {CKM_DSA_KEY_PAIR_GEN, kKeyGenNoDsa, &dialog.dsaMin, &dialog.dsaMax, 512, 1024},
        {CKM_DH_PKCS_KEY_PAIR_GEN, kKeyGenNoDh, &dialog.dhMin, &dialog.dhMax, 512, 1024},
    };
    for (const Mechanism &m : mechanisms) {
        if (MechanismLimits(device, slot, m.type, *m.low, *m.high)) continue;
        // With advanced commands an unreported algorithm stays on offer with its fallback limits,
        // RSA for example with 512 to 4096. Otherwise its bit keeps it out of the list that
        // FillAlgorithms builds.
        if (advancedCommands) {
            *m.low = m.fallbackLow;
            *m.high = m.fallbackHigh;
        } else {
            dialog.options |= m.notOffered;
        }
    }
    dialog.advancedCommands = advancedCommands;
    if (advancedCommands) dialog.options |= kKeyGenFreeLength;
    // 1 is the PKCS#10 request and 0 is none. FillRequestTypes still lowers it when the key type
    // allows no such request.
    dialog.requestType = advancedCommands ? 0 : 1;
    dialog.publicKeyStorage = ReadSavePublicKeysStorage();
    ReadUserDn(dialog.pkcs10Panel.subjectDn);
    dialog.cvPanel.SetKeyFileReader(ReadKeyFilePrivateKeys);
    dialog.x509PanelFlags = 0;
    CK_MECHANISM_INFO raw{};
    // A missing raw RSA mechanism and one without the signing flag count the same.
    if (device.GetMechanismInfo(slot, CKM_RSA_X_509, &raw) != E_P11D_OK || !(raw.flags & CKF_SIGN))
        dialog.x509PanelFlags |= 0x1;
    if (ModelContains(tokenInfo, "IAS-ECC")) dialog.x509PanelFlags |= 0x100;
}

int ReadSavePublicKeysStorage() {
    RegistryKey key;
    if (RegistryKey::open(RegistryHive::CurrentUser, kTokenDeskKey, key) != 0) return 0;
    RegistryValue value;
    if (key.queryValue("savePublicKeys", value) != 0) return 0;
    if (value.type != orvalis::platform::kRegDword && value.type != orvalis::platform::kRegBinary) return 0;
    // The registry holds the opposite sense of the result: DWORD 1, stored as 01 00 00 00, gives
    // 0, and DWORD 0 gives 1. Testing single bytes makes the width of the value irrelevant.
    for (std::uint8_t b : value.data)
        if (b != 0) return 0;
    return 1;
}

// Storage 1 and 2 are both written as DWORD 0, so a choice of 2 is read back as 1.
void WriteSavePublicKeysStorage(int storage) { WriteUserDword("savePublicKeys", storage == 0 ? 1 : 0); }

// The text modes give the UTF-8 bytes of the text, without a terminating zero. An empty result
// stands both for mode 0 and for hexadecimal text that cannot be read, so the caller has to tell
// these apart.
std::vector<std::uint8_t> KeyIdBytes(const CGenerateKeysDialog &dialog, const std::vector<std::uint8_t> &temporary) {
    switch (dialog.keyIdMode) {
        case 1: return std::vector<std::uint8_t>(dialog.randomId, dialog.randomId + sizeof dialog.randomId);
        case 2:
        case 4: return temporary;
        case 5: {
            const std::string text = ToUtf8String(dialog.hexIdText);
            // The first call has no buffer and only asks for the size; the second one writes, and
            // its result sets the final length.
            const std::int32_t needed = hexToBinary(text.c_str(), static_cast<std::int32_t>(text.size()), nullptr, 0);
            if (needed <= 0) return {};
            std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
            const std::int32_t written =
                hexToBinary(text.c_str(), static_cast<std::int32_t>(text.size()), out.data(), needed);
            if (written <= 0) return {};
            out.resize(static_cast<std::size_t>(written));
            return out;
        }
        case 6: {
            const std::string text = ToUtf8String(dialog.freeIdText);
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }
        case 7: {
            const std::string text = ToUtf8String(dialog.label);
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }
        default: return {};
    }
}

// Makes new parameters on each call, with a 160-bit subprime for DH as well. The outputs count
// only when the result is true: they are assigned one after another, and an exception can leave
// some of them set.
bool MakeDomainParameters(bool dsa, int bits, std::vector<std::uint8_t> &prime, std::vector<std::uint8_t> &subprime,
                          std::vector<std::uint8_t> &base) {
    // This also stops a length of 0, which the dialog gives for typed text that is not a number.
    if (bits < 512 || bits > 16384) return false;
    std::unique_ptr<LaRbgDss32> rbg = CreateSeededRandom();
    if (!rbg) return false;
    try {
        std::unique_ptr<LaGFpKeyDomain> domain;
        if (dsa)
            domain = std::make_unique<LaDsaKeyDomain>();
        else
            domain = std::make_unique<LaDhGFpKeyDomain>();
        if (!domain->generateKeyDomain(*rbg, 160, static_cast<unsigned>(bits), nullptr, nullptr)) return false;
        prime = Octets(*domain, &LaGFpKeyDomain::getP);
        subprime = Octets(*domain, &LaGFpKeyDomain::getQ);
        base = Octets(*domain, &LaGFpKeyDomain::getG);
    } catch (const std::exception &) {
        return false;
    }
    // The subprime is not checked because the DH generation takes only the prime and the base.
    return !prime.empty() && !base.empty();
}

bool ReadPublicKeyInfo(P11Device &device, int slot, CK_OBJECT_HANDLE publicKey, CK_ULONG keyType,
                       SubPubKeyInfo &info) {
    // The node keeps a pointer to the owner, so the owner is declared first and destroyed last.
    SlotOwner owner;
    owner.slot = slot;
    PublKey node(keyType);
    node.SetDevice(&device);
    node.token = &owner;
    node.handle = publicKey;
    // The key info is made from what this read loads into the node, so any result other than 1
    // ends here.
    if (node.ReadFromCard() != 1) return false;
    return node.MakePublicKeyInfo(info);
}

// CKR_MECHANISM_INVALID is left out: another encoding of the curve cannot help when the mechanism
// itself is refused.
bool IsEcFormRefusal(CK_RV rv) {
    switch (rv) {
        case CKR_FUNCTION_FAILED:
        case CKR_ATTRIBUTE_TYPE_INVALID:
        case CKR_ATTRIBUTE_VALUE_INVALID:
        case CKR_DATA_INVALID:
        case CKR_TEMPLATE_INCONSISTENT:
        case CKR_DOMAIN_PARAMS_INVALID: return true;
        default: return false;
    }
}

int FocusAfterRefusal(CK_RV rv) {
    // Only refusals that another algorithm or another length can cure name a control.
    if (rv == CKR_MECHANISM_INVALID) return kCtlKeyAlgorithm;
    if (rv == CKR_DOMAIN_PARAMS_INVALID || rv == CKR_TEMPLATE_INCONSISTENT) return kCtlKeyLength;
    return 0;
}

KeyGenerationOutcome GenerateKeyPairFromDialog(P11Device &device, int slot, CGenerateKeysDialog &dialog,
                                               const std::vector<std::uint8_t> &temporaryId) {
    KeyGenerationOutcome out;
    if (dialog.keyIdMode == 5 && !dialog.hexIdText.trimmed().isEmpty() && KeyIdBytes(dialog, temporaryId).empty()) {
        // Hexadecimal text that gives no bytes: no key without the identifier asked for.
        out.code = 1;
        out.rv = CKR_ATTRIBUTE_VALUE_INVALID;
        out.focusControl = kCtlKeyIdText;
        device.SetLastRv(out.rv);
        return out;
    }
    const std::string label = ToUtf8String(dialog.label);
    const char *labelText = label.empty() ? nullptr : label.c_str();
    std::vector<std::uint8_t> id = KeyIdBytes(dialog, temporaryId);
    // Storage 1 and 2 both ask for a public key that is not kept on the token; the difference
    // between them plays no part in the generation.
    const int publicToken = dialog.publicKeyStorage == 0 ? 1 : 0;
    const int modifiable = -1;
    // Reads the last CK_RV directly after the generation, before another device call can replace
    // it.
    auto finish = [&](std::int32_t code) {
        out.code = code;
        out.rv = code == E_P11D_OK ? CKR_OK : device.GetLastRv();
    };
    switch (dialog.keyType) {
        case kKeyRsa: {
            // The public exponent 65537 as three big-endian bytes.
            static const std::uint8_t exponent[] = {0x01, 0x00, 0x01};
            finish(device.GenerateRsaKeyPair(slot, static_cast<CK_ULONG>(dialog.keyLength), ByteView{exponent, 3},
                                             true, true, labelText, View(id), ByteView{}, publicToken, modifiable,
                                             &out.privateKey, &out.publicKey));
            break;
        }
        case kKeyEc: {
            out.ecParams = EncodeEcParameters(dialog.ecParameters);
            finish(device.GenerateEcKeyPair(slot, View(out.ecParams), 1, labelText, View(id), ByteView{}, publicToken,
                                            modifiable, &out.privateKey, &out.publicKey));
            ECDomainParameters other(0x30);
            if (out.code == 1 && IsEcFormRefusal(out.rv) && OtherCurveForm(dialog.ecParameters, other)) {
                const std::vector<std::uint8_t> otherDer = EncodeEcParameters(other);
                // finish overwrites code and rv in place, so the first result is copied before the
                // second try.
                const KeyGenerationOutcome first = out;
                finish(device.GenerateEcKeyPair(slot, View(otherDer), 1, labelText, View(id), ByteView{},
                                                publicToken, modifiable, &out.privateKey, &out.publicKey));
                if (out.code == E_P11D_OK) {
                    out.otherCurveForm = true;
                    // The reported parameters have to match the key that now exists, so the form
                    // that worked replaces the refused one.
                    out.ecParams = otherDer;
                } else {
                    // The first refusal names what to correct.
                    out.code = first.code;
                    out.rv = first.rv;
                }
            }
            break;
        }
        case kKeyDsa:
        case kKeyDh: {
            std::vector<std::uint8_t> p, q, g;
            if (!MakeDomainParameters(dialog.keyType == kKeyDsa, dialog.keyLength, p, q, g)) {
                // The device was not called for this failure, so its last CK_RV is set by hand.
                // The code after the switch turns this value into the focus on the key length.
                out.code = 1;
                out.rv = CKR_DOMAIN_PARAMS_INVALID;
                device.SetLastRv(out.rv);
                break;
            }
            if (dialog.keyType == kKeyDsa)
                finish(device.GenerateDsaKeyPair(slot, View(p), View(q), View(g), 1, labelText, View(id), ByteView{},
                                                 publicToken, modifiable, &out.privateKey, &out.publicKey));
            else
                finish(device.GenerateDhKeyPair(slot, View(p), View(g), -1, labelText, View(id), ByteView{},
                                                publicToken, modifiable, &out.privateKey, &out.publicKey));
            break;
        }
        default:
            out.code = 1;
            out.rv = CKR_MECHANISM_INVALID;
            device.SetLastRv(out.rv);
            break;
    }
    if (out.code != E_P11D_OK) {
        // rv chooses a control only with code 1; any other device code gives 0, and the dialog is
        // not shown again.
        out.focusControl = out.code == 1 ? FocusAfterRefusal(out.rv) : 0;
        return out;
    }
    out.keyId = id;
    // These identifiers depend on the public key, which exists only now. From here on a failure
    // does not undo the pair: code stays E_P11D_OK and keyIdFailed reports it.
    if (dialog.keyIdMode == 2 || dialog.keyIdMode == 4) {
        SubPubKeyInfo info;
        std::uint8_t computed[20] = {};
        bool made = ReadPublicKeyInfo(device, slot, out.publicKey, static_cast<CK_ULONG>(dialog.keyType), info);
        try {
            // The leading test keeps both computations away from an info that could not be read.
            made = made && (dialog.keyIdMode == 2 ? info.getKeyIdentifier(computed) : info.computePkcs15Id(computed) == 1);
        } catch (const std::exception &) {
            made = false;
        }
        if (made) {
            // Setting the attributes may change the last CK_RV, so the value from before is put
            // back.
            const CK_RV saved = device.GetLastRv();
            const bool set =
                device.SetAttribute(slot, out.privateKey, CKA_ID, computed, sizeof computed) == E_P11D_OK &&
                device.SetAttribute(slot, out.publicKey, CKA_ID, computed, sizeof computed) == E_P11D_OK;
            device.SetLastRv(saved);
            // The computed bytes are reported only when both keys accepted them; otherwise keyId
            // stays the temporary identifier.
            if (set) out.keyId.assign(computed, computed + sizeof computed);
            out.keyIdFailed = !set;
        } else {
            out.keyIdFailed = true;
        }
    }
    return out;
}

}  // namespace tokendesk
