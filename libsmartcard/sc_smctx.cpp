/*
 * Keeps the keys and state of a secure-messaging session and decides for a command or response
 * which protection applies. The mode picks the scheme and the level what is in force:
 * ProtectCommand and UnprotectResponse branch on the mode, copy bytes through at level 0 and
 * otherwise hand over to the ISO or GlobalPlatform routines. SetKeys starts from ClearKeys, so
 * static keys, card data, the saved DH set-up and option flags have to be set after it. The two
 * message methods do not look at the INACTIVE flag; scIsSecureMessagingActive combines it with
 * keys and level.
 */
#include "libsmartcard/sc_smctx.h"

#include <cstring>
#include <new>

#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smalg_bytes.h"
#include "libsmartcard/sc_smctx_assert.h"

namespace {

// A null pointer and a zero or negative length all count as no bytes; without the sign test a
// length of -1 would turn into a huge std::size_t.
std::size_t lengthOf(const std::uint8_t *bytes, int len) {
    return bytes != nullptr && len > 0 ? static_cast<std::size_t>(len) : 0;
}

// Gives null for an empty buffer, so callers can test the pointer alone. The pointer leads into
// the context's own storage and must not be used once that value is set again or cleared.
const std::uint8_t *bytesOf(const SCSecretBytes &bytes, int *len) {
    if (len) *len = static_cast<int>(bytes.Length());
    return bytes.Length() > 0 ? bytes.Data() : nullptr;
}

}  // namespace

SCSmCtx::SCSmCtx(int mode, int impl) : mode(mode), impl(impl) {}

// Inside a destructor the virtual call runs this class's ClearKeys; an override in a derived class
// is no longer reached.
SCSmCtx::~SCSmCtx() {
    ClearKeys();
}

// An error after ClearKeys leaves the context without usable keys, not with the earlier ones. The
// old state goes before the arguments are read, so they must not point into buffers obtained from
// this context's getters.
ScStatus SCSmCtx::SetKeys(int newLevel, int macType, int macBc, int macPad, const std::uint8_t *macKey, int macKeyLen,
                          const std::uint8_t *icv, int icvLen, const std::uint8_t *newSsc, int sscLen, int encMode,
                          int encBc, int encPad, const std::uint8_t *encKey, int encKeyLen, const std::uint8_t *iv,
                          int ivLen, int dekMode, int dekBc, int dekPad, const std::uint8_t *dek, int dekLen,
                          const std::uint8_t *dekIv, int dekIvLen) {
    // Comes before ClearKeys, so a refused SCP10 call leaves the present keys as they are.
    if (mode == SC_SM_MODE_SCP10) return SC_E_INCONSISTENT_DATA;
    ClearKeys();
    // A level of -1 has all bits set, so it demands both a MAC key and an encryption key here.
    const bool macBits = (newLevel & (SC_SM_LEVEL_CMAC | SC_SM_LEVEL_RMAC)) != 0;
    const bool encBit = (newLevel & SC_SM_LEVEL_CENC) != 0;
    if ((macBits && lengthOf(macKey, macKeyLen) == 0) || (encBit && lengthOf(encKey, encKeyLen) == 0))
        return SC_E_BAD_PARAMS;
    if (macBits) {
        // Only mode 1 with impl 4 and an AES cipher asks for 8 MAC bytes; mode 2 with the same
        // impl and cipher passes 0.
        const int macLen = mode == SC_SM_MODE_ISO && impl == 4 && scIsAes(macBc) ? 8 : 0;
        if (!macCtx.set(macType, macBc, macPad, macKey, macKeyLen, icv, icvLen, macLen)) return SC_E_BAD_PARAMS;
    } else {
        macCtx.set(SC_MAC_ALGO_NONE, macBc, macPad, macKey, macKeyLen, icv, icvLen, 0);
    }
    encCtx.set(encBit ? encMode : SC_ENC_ALGO_NONE, encBc, encPad, encKey, encKeyLen, iv, ivLen);
    if (lengthOf(dek, dekLen) > 0) dekCtx.set(dekMode, dekBc, dekPad, dek, dekLen, dekIv, dekIvLen);
    // The GlobalPlatform modes ignore newSsc, and so does level 0.
    if ((mode == SC_SM_MODE_ISO || mode == SC_SM_MODE_ISO_KEYEXCHANGE) && newLevel != 0) SetSsc(newSsc, sscLen);
    // The default level depends on the mode: -1 becomes 0x03 for modes 1 to 3 and 0x13 for SCP02.
    if (newLevel == -1) {
        if (mode >= SC_SM_MODE_ISO && mode <= SC_SM_MODE_SCP01)
            newLevel = SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC;
        else if (mode == SC_SM_MODE_SCP02)
            newLevel = SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC | SC_SM_LEVEL_RMAC;
        else if (mode != SC_SM_MODE_ANY)
            return SC_E_BAD_PARAMS;
    }
    // Raised last: ClearKeys zeroed the flags, so HasKeys stays false after an error return that
    // follows it.
    flags |= SC_SM_FLAG_KEYS;
    level = newLevel;
    return SC_OK;
}

// Passes no ICV and no DEK, so after success a DEK loaded earlier is gone.
ScStatus SCSmCtx::SetIsoKeys(int newLevel, int macType, int macBc, int macPad, const std::uint8_t *macKey,
                             int macKeyLen, const std::uint8_t *newSsc, int sscLen, int encMode, int encBc, int encPad,
                             const std::uint8_t *encKey, int encKeyLen, const std::uint8_t *iv, int ivLen) {
    return SetKeys(newLevel, macType, macBc, macPad, macKey, macKeyLen, nullptr, 0, newSsc, sscLen, encMode, encBc,
                   encPad, encKey, encKeyLen, iv, ivLen, SC_ENC_ALGO_NONE, SC_BC_ALGO_NONE, SC_PAD_ALGO_NONE, nullptr,
                   0, nullptr, 0);
}

// The assertion comes before any change, so a refused mode or impl leaves the keys intact. With
// keepKeys the level carries over and is read under the new mode's rules: level 0x01 includes the
// response MAC in mode 1 but not in mode 4.
bool SCSmCtx::SetMode(int newMode, int newImpl, bool keepKeys) {
    SC_SM_ASSERT(newMode != mode_default && newImpl != impl_default, "mode != mode_default && impl != impl_default");
    if (!keepKeys) ClearKeys();
    mode = newMode;
    impl = newImpl;
    return true;
}

// Mode and impl stay, so the context can be keyed again at once.
void SCSmCtx::ClearKeys() {
    // Keys, ICVs, IVs and objects go; the algorithm choices stay.
    const int macType = macCtx.getType(), macBc = macCtx.getCipher(), macPad = macCtx.getPadding();
    macCtx.clear();
    macCtx.set(macType, macBc, macPad, nullptr, 0, nullptr, 0, 0);
    const int encMode = encCtx.getMode(), encBc = encCtx.getCipher(), encPad = encCtx.getPadding();
    encCtx.set(encMode, encBc, encPad, nullptr, 0, nullptr, 0);
    const int dekMode = dekCtx.getMode(), dekBc = dekCtx.getCipher(), dekPad = dekCtx.getPadding();
    dekCtx.set(dekMode, dekBc, dekPad, nullptr, 0, nullptr, 0);
    rmacCtx.clear();
    ssc.Clear();
    staticMacOrBaseKey.Clear();
    staticEncKey.Clear();
    staticDek.Clear();
    cardData.Clear();
    // Drops only this context's share; the set-up lives on while another shared_ptr holds it.
    dhSetup.reset();
    lastCommand.Clear();
    // This also removes INACTIVE and the option bits: a context that was switched off counts as
    // active again, and options survive only if the caller saves them with GetOptionFlags and puts
    // them back with SetOptionFlags.
    flags = 0;
    level = 0;
    keyVersion = 0;
    keyId = 0;
}

bool SCSmCtx::IsCMacActive() const {
    return (level & SC_SM_LEVEL_CMAC) != 0 && macCtx.getType() != SC_MAC_ALGO_NONE && macCtx.hasKey();
}

// ISO messaging has one MAC bit for both directions, the GlobalPlatform modes a separate response
// bit. With a MAC key present, SCP02 gives false at level 0x03 and true at 0x13. For other modes
// the bit stays 0 and the result is false.
bool SCSmCtx::IsRMacActive() const {
    int bit = 0;
    if (mode == SC_SM_MODE_ISO || mode == SC_SM_MODE_ISO_KEYEXCHANGE)
        bit = SC_SM_LEVEL_CMAC;
    else if (mode >= SC_SM_MODE_SCP01 && mode <= SC_SM_MODE_SCP10)
        bit = SC_SM_LEVEL_RMAC;
    return (level & bit) != 0 && macCtx.getType() != SC_MAC_ALGO_NONE && macCtx.hasKey();
}

bool SCSmCtx::RequiresProtectedResponse() const {
    return HasKeys() && IsActive() && level != 0 && IsRMacActive();
}

bool SCSmCtx::HasDhParameters() const {
    return dhSetup != nullptr && !dhSetup->P.IsZero() && !dhSetup->Q.IsZero() && !dhSetup->G.IsZero();
}

// At most one of GetMacCipher and GetMacHash is non-zero: HMAC is described by its hash, the other
// types by their cipher.
int SCSmCtx::GetMacCipher() const {
    return macCtx.getType() == SC_MAC_ALGO_HMAC ? 0 : macCtx.getCipher();
}

int SCSmCtx::GetMacHash() const {
    return macCtx.getType() == SC_MAC_ALGO_HMAC ? macCtx.getHash() : 0;
}

const std::uint8_t *SCSmCtx::GetMacKey(int *len) const {
    if (len) *len = macCtx.getKeyLength();
    return macCtx.getKey();
}

const std::uint8_t *SCSmCtx::GetEncKey(int *len) const {
    if (len) *len = encCtx.getKeyLength();
    return encCtx.getKey();
}

const std::uint8_t *SCSmCtx::GetSsc(int *len) const {
    return bytesOf(ssc, len);
}

const std::uint8_t *SCSmCtx::GetCardData(int *len) const {
    return bytesOf(cardData, len);
}

const std::uint8_t *SCSmCtx::GetStaticMacOrBaseKey(int *len) const {
    return bytesOf(staticMacOrBaseKey, len);
}

const std::uint8_t *SCSmCtx::GetStaticEncKey(int *len) const {
    return bytesOf(staticEncKey.Length() > 0 ? staticEncKey : staticMacOrBaseKey, len);
}

const std::uint8_t *SCSmCtx::GetStaticDek(int *len) const {
    return bytesOf(staticDek.Length() > 0 ? staticDek : staticMacOrBaseKey, len);
}

void SCSmCtx::SetSsc(const std::uint8_t *bytes, int len) {
    scSetOwnedBytes(ssc, bytes, lengthOf(bytes, len));
}

void SCSmCtx::SetCardData(const std::uint8_t *bytes, int len) {
    scSetOwnedBytes(cardData, bytes, lengthOf(bytes, len));
}

void SCSmCtx::SetStaticMacOrBaseKey(const std::uint8_t *key, int len) {
    scSetOwnedBytes(staticMacOrBaseKey, key, lengthOf(key, len));
}

void SCSmCtx::SetStaticEncKey(const std::uint8_t *key, int len) {
    scSetOwnedBytes(staticEncKey, key, lengthOf(key, len));
}

void SCSmCtx::SetStaticDek(const std::uint8_t *key, int len) {
    scSetOwnedBytes(staticDek, key, lengthOf(key, len));
}

// *outLen goes in as the capacity and comes out as the needed length, even when the room is too
// small. With 16 needed and 10 given it becomes 16 and the status is SC_E_INSUFFICIENT_BUFFER; a
// null out gives SC_OK.
ScStatus SCSmCtx::reportLength(std::uint32_t needed, const std::uint8_t *out, std::uint32_t *outLen) {
    const std::uint32_t room = *outLen;
    *outLen = needed;
    return out != nullptr && room < needed ? SC_E_INSUFFICIENT_BUFFER : SC_OK;
}

ScStatus SCSmCtx::copyThrough(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen) {
    const ScStatus status = reportLength(len, out, outLen);
    // memmove allows out to overlap in, so data can pass through in place.
    if (status == SC_OK && out != nullptr && len > 0) std::memmove(out, in, len);
    return status;
}

ScStatus SCSmCtx::ProtectCommand(std::uint8_t *cla, std::uint8_t *ins, std::uint8_t *p1, std::uint8_t *p2,
                                 std::uint32_t *le, const std::uint8_t *data, std::uint32_t lc, std::uint8_t *out,
                                 std::uint32_t *outLen) {
    SC_SM_ASSERT(cla != nullptr && ins != nullptr && p1 != nullptr && p2 != nullptr && le != nullptr && outLen != nullptr,
                 "cla && ins && p1 && p2 && le && outLen");
    if (lc > 0xFFFF || (lc > 0 && data == nullptr)) return SC_E_BAD_PARAMS;
    switch (mode) {
    case SC_SM_MODE_ISO:
    case SC_SM_MODE_ISO_KEYEXCHANGE:
    case SC_SM_MODE_SCP10:
        // The header stays untouched here, since copyThrough never gets the pointer to CLA.
        if (level == 0) return copyThrough(data, lc, out, outLen);
        return protectIso(cla, *ins, *p1, *p2, *le, data, lc, out, outLen);
    case SC_SM_MODE_SCP01:
    case SC_SM_MODE_SCP02:
        if (level == 0) return copyThrough(data, lc, out, outLen);
        return protectGp(cla, *ins, *p1, *p2, data, lc, out, outLen);
    default:
        return SC_E_UNSUPPORTED_FEATURE;
    }
}

ScStatus SCSmCtx::UnprotectResponse(const std::uint8_t *response, std::uint32_t len, std::uint8_t *out,
                                    std::uint32_t *outLen, std::uint16_t *sw) {
    SC_SM_ASSERT(outLen != nullptr && sw != nullptr, "outLen && sw");
    *sw = 0;
    // *sw is already 0 at this point, and only unprotectIso is given the pointer to fill it in.
    if (len > 0 && response == nullptr) return SC_E_BAD_PARAMS;
    switch (mode) {
    case SC_SM_MODE_ISO:
    case SC_SM_MODE_ISO_KEYEXCHANGE:
    case SC_SM_MODE_SCP10:
        if (len < 2) return SC_E_INVALID_DATA_FORMAT;
        if (level == 0) return copyThrough(response, len, out, outLen);
        return unprotectIso(response, len, out, outLen, sw);
    case SC_SM_MODE_SCP01:
        // Response bytes pass unchanged in this mode, whatever the level.
        return copyThrough(response, len, out, outLen);
    case SC_SM_MODE_SCP02:
        // The status word is not among the arguments, so SetResponseStatusWord must have been
        // called for this response first.
        if ((level & SC_SM_LEVEL_RMAC) != 0) return checkScp02ResponseMac(response, len, out, outLen);
        return copyThrough(response, len, out, outLen);
    default:
        return SC_E_UNSUPPORTED_FEATURE;
    }
}

// For non-empty input a null out does not end in SC_OK: the length arrives in *outLen together
// with SC_E_INSUFFICIENT_BUFFER, unlike in copyThrough.
ScStatus SCSmCtx::cryptWithDek(bool encrypting, const std::uint8_t *in, std::uint32_t len, std::uint8_t *out,
                               std::uint32_t *outLen) {
    SC_SM_ASSERT(outLen != nullptr, "outLen");
    if (len == 0) {
        *outLen = 0;
        return SC_OK;
    }
    if (in == nullptr || len > 0xFFFF) return SC_E_BAD_PARAMS;
    // The cap keeps a very large *outLen from turning negative in the cast to int.
    const int capacity = out != nullptr ? static_cast<int>(*outLen > 0xFFFFu ? 0xFFFFu : *outLen) : 0;
    const int inLen = static_cast<int>(len);
    int n = encrypting ? dekCtx.encrypt(in, inLen, out, capacity) : dekCtx.decrypt(in, inLen, out, capacity);
    if (n != 0) {
        *outLen = static_cast<std::uint32_t>(n);
        return capacity < n ? SC_E_INSUFFICIENT_BUFFER : SC_OK;
    }
    // A 0 does not tell short room from refused input, so the call is repeated without a buffer: a
    // length now means too little room, another 0 means bad parameters.
    n = encrypting ? dekCtx.encrypt(in, inLen, nullptr, 0) : dekCtx.decrypt(in, inLen, nullptr, 0);
    if (n == 0) return SC_E_BAD_PARAMS;
    *outLen = static_cast<std::uint32_t>(n);
    return SC_E_INSUFFICIENT_BUFFER;
}

ScStatus SCSmCtx::EncryptData(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen) {
    return cryptWithDek(true, in, len, out, outLen);
}

ScStatus SCSmCtx::DecryptData(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen) {
    return cryptWithDek(false, in, len, out, outLen);
}

// With a request other than 1 or 2 the state is still recorded here and written back at the end.
SCSmCtxStateGuard::SCSmCtxStateGuard(SCSmCtx *ctx, int request) : ctx(ctx), wasActive(ctx && ctx->IsActive()) {
    if (ctx == nullptr) return;
    if (request == 1) ctx->SetActive(true);
    if (request == 2) ctx->SetActive(false);
}

// Writes the recorded state back even if keys were set or cleared within the scope, so the context
// must outlive the guard.
SCSmCtxStateGuard::~SCSmCtxStateGuard() {
    if (ctx) ctx->SetActive(wasActive);
}

bool scOpenSecureChannel(std::unique_ptr<SCSmCtx> &ctx, int mode, int impl) {
    if (ctx) return ctx->SetMode(mode, impl, mode == ctx->GetMode() && impl == ctx->GetImpl());
    scCloseSecureChannel(ctx);
    try {
        ctx = std::make_unique<SCSmCtx>(mode, impl);
    } catch (...) {
        return false;
    }
    return true;
}

void scCloseSecureChannel(std::unique_ptr<SCSmCtx> &ctx) {
    ctx.reset();
}

bool scIsSecureMessagingActive(const SCSmCtx *ctx) {
    return ctx != nullptr && ctx->HasKeys() && ctx->IsActive() && ctx->GetLevel() != 0;
}

// The protocol numbers are hexadecimal: SCP10 is 0x10, which is 16, so a decimal 10 gives 0.
int scSmModeOfGpProtocol(int scp) {
    switch (scp) {
    case 0x01: return SC_SM_MODE_SCP01;
    case 0x02: return SC_SM_MODE_SCP02;
    case 0x10: return SC_SM_MODE_SCP10;
    default: return 0;
    }
}
