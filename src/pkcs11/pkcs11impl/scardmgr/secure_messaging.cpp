// The secure-messaging channel of a token's application: symmetric keys
// named by the application's key references and matched against the
// built-in key sets, or a Diffie-Hellman agreement over its parameters,
// under the desk's secure-messaging mode.
#include <cstdint>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15secinfo.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/token/builtinkeys.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// Prefix of the log lines below, the same for each step of the setup.
constexpr const char *kName = "STokenDesk::RefreshReaderInfo";
// Reference positions of the secure-messaging key and the DH group.
constexpr int kSmKeyPosition = SC_PD_REF10;
constexpr int kDhGroupPosition = SC_PD_FLAG22;
// Marks a reference as unused. Writing it with SetRef is also how a method here is switched off:
// SetupSecureMessaging tests for it before it tries the symmetric key or the DH group.
constexpr std::uint8_t kNone = 0xFF;
// The symmetric secure channel of the IAS-ECC device authentication.
constexpr int kIsoChannel = 1;
constexpr int kMacAndEncryption = 3;

// What the refresh logs with every line.
struct SmContext {
    const char *reader;
    int index;
};

// The key type of a DES-family or AES key of that length, 0 when none.
int keyTypeOf(bool aes, std::uint32_t length)
{
    // Lengths are in bytes. The same 16 bytes give SC_BC_ALGO_AES for an AES key but
    // SC_BC_ALGO_3DES112 for a DES-family one, so the caller must settle the family first. A
    // length outside the lists gives 0, and no key set is looked up for it.
    if (aes) return length == 16 ? SC_BC_ALGO_AES : length == 24 ? SC_BC_ALGO_AES192 : length == 32 ? SC_BC_ALGO_AES256 : 0;
    return length == 8 ? SC_BC_ALGO_DES : length == 16 ? SC_BC_ALGO_3DES112 : length == 24 ? SC_BC_ALGO_3DES : 0;
}

const char *keyTypeName(int type)
{
    // Indexed directly by the key type value, so the order of the names must follow the numbering
    // of the SC_BC_ALGO_* constants. The bound of 8 in the next statement is the length of this
    // table and has to change with it.
    static constexpr const char *kNames[] = {"<none>", "DES", "3DES_112", "3DES", "AES", "AES192", "AES256", "RC-2"};
    return type >= 0 && type < 8 ? kNames[type] : "<default>";
}

// True only for a context that has keys, is active and whose mode lies between SCP01 and SCP10.
// Both setup paths give way to such a channel and leave their references untouched, so a later
// call can still use them.
bool gpChannel(const SCSmCtx *ctx)
{
    if (!ctx || !ctx->HasKeys() || !ctx->IsActive()) return false;
    return ctx->GetMode() >= SC_SM_MODE_SCP01 && ctx->GetMode() <= SC_SM_MODE_SCP10;
}

bool channelOpen(const SCCard &card) { return card.IsSecureMessagingActive(); }

void switchToAutomatic(SCCard &card, const SmContext &at)
{
    Pkcs15Log(SC_OK, "%s(%s, idx %d), Secure messaging setup success, setting to automatic re-setup:", kName,
              at.reader, at.index);
    // Called only after a setup has succeeded, because the flag belongs to the context which that
    // setup left on the card. Without a context there is nothing to mark.
    if (SCSmCtx *ctx = card.GetSmCtx()) ctx->SetAutoReestablish(true);
}

// The symmetric walk over the key descriptors; true when a channel was set up.
bool setupSymmetric(SCCard &card, SCCardProfile &refs, bool desAllowed, bool aesAllowed, const SmContext &at,
                    ScStatus &rv)
{
    // Read once before the loop. The loop may overwrite the stored reference with kNone, and the
    // comparisons must still use the value it started with.
    const std::uint8_t keyRef = refs.GetRef(kSmKeyPosition);
    const SCSmCtx *ctx = card.GetSmCtx();
    if (gpChannel(ctx)) {
        Pkcs15Log(SC_OK, "%s(%s, idx %d), found info about SM keys, but GlobalPlatform SM is active, skipping now",
                  kName, at.reader, at.index);
        return false;
    }
    // An ISO channel already running under this key reference counts as success, so a repeated
    // call doesn't negotiate again.
    if (channelOpen(card) && ctx->GetMode() == SC_SM_MODE_ISO && ctx->GetKeyId() == keyRef) return true;
    Pkcs15Log(SC_OK, "%s(%s, idx %d), found info about SM params - checking Secure Messaging setting using key %d",
              kName, at.reader, at.index, keyRef);
    bool lookedUp = false;
    bool setFound = false;
    const SCFileHeaderList &keys = refs.FurtherHeaders();
    for (ListPosition pos = keys.GetHeadPosition(); pos;) {
        const SCFileHeader *header = keys.GetNext(pos);
        // The low 24 bits hold the object identifier. It is split below into a reference (the low
        // 7 bits) and a kind (the bits above them).
        const std::uint32_t identifier = iasSdoReferenceOf(*header) & 0xFFFFFF;
        std::uint32_t length = header->GetFileSize();
        // A descriptor without a size is taken as a 16-byte key, so it is logged as 128-bit and
        // becomes 3DES112 or AES according to its kind.
        if (length == 0) length = 16;
        const unsigned bits = length * 8;
        // The value 0xFF is kept whole instead of being cut to 0x7F. As the caller never comes
        // here with a key reference of 0xFF, such a descriptor matches nothing, whereas a cut one
        // could be mistaken for key 0x7F.
        const std::uint32_t reference = identifier == 0xFF ? 0xFF : identifier & 0x7F;
        if (reference != keyRef) {
            Pkcs15Log(SC_OK, "%s(%s, idx %d), SM key reference doesn't match, ignoring %d-bit key 0x%06x", kName,
                      at.reader, at.index, bits, identifier);
            continue;
        }
        const std::uint32_t kind = identifier & ~0x7Fu;
        const bool aes = kind == SC_IAS_SDO_SYMMETRIC2;
        // Only the two symmetric kinds can open this channel; another object that happens to share
        // the reference is passed over without a log line.
        if (kind != SC_IAS_SDO_SYMMETRIC && !aes) continue;
        if (aes ? !aesAllowed : !desAllowed) {
            Pkcs15Log(SC_OK, "%s(%s, idx %d), %s-key-based SM is not allowed, ignoring %d-bit %s key 0x%06x", kName,
                      at.reader, at.index, aes ? "AES" : "DES", bits, aes ? "AES" : "DES", identifier);
            continue;
        }
        const int type = keyTypeOf(aes, length);
        const SCSymKeySet *set = type ? FindBuiltinKeySet(type, nullptr) : nullptr;
        lookedUp = true;
        setFound = set != nullptr;
        if (!set) {
            Pkcs15Log(SC_OK, "%s(%s, idx %d), Couldn't find builtin %d-bit %s key for object 0x%06x, ignoring key",
                      kName, at.reader, at.index, bits, aes ? "AES" : "DES", identifier);
            continue;
        }
        Pkcs15Log(SC_OK, "%s(%s, idx %d), found info about SM params - setting up Secure Messaging using %s key %d",
                  kName, at.reader, at.index, keyTypeName(type), keyRef);
        // Each attempt overwrites rv, so after several failures the caller sees the last one. AES
        // keys are paired with CMAC, while the DES family takes the default MAC algorithm.
        rv = card.EstablishSecureChannel(keyRef, 0, nullptr, 0, set->key.Data(), static_cast<int>(set->key.Length()),
                                         nullptr, 0, nullptr, 0, kMacAndEncryption, kIsoChannel, -1, type,
                                         aes ? SC_MAC_ALGO_CMAC : SC_ALGO_DEFAULT, -1, -1, -1, -1, -1);
        if (rv == SC_OK) {
            switchToAutomatic(card, at);
            return true;
        }
        // GetNext has already moved pos on, so a null pos means the key that just failed was the
        // last descriptor. Only then is the reference cleared; before that, another descriptor may
        // still match.
        if (pos) {
            Pkcs15Log(rv, "%s(%s, idx %d), Secure messaging setup failed, trying next key:", kName, at.reader, at.index);
        } else {
            Pkcs15Log(rv, "%s(%s, idx %d), Secure messaging setup failed, disabling it:", kName, at.reader, at.index);
            refs.SetRef(kSmKeyPosition, kNone);
        }
    }
    if (!lookedUp || !setFound) {
        Pkcs15Log(SC_OK,
                  "%s(%s, idx %d), Couldn't find matching builtin Secure Messaging key, disabling symmetric-based SM:",
                  kName, at.reader, at.index);
        // With the reference cleared, a later pass over the same references skips the symmetric
        // walk and goes straight to the DH parameters.
        refs.SetRef(kSmKeyPosition, kNone);
    }
    return false;
}

// Tries one DH agreement. A forbidden or failed agreement clears the group reference, so it isn't
// repeated over these references; a channel that is already open leaves the reference as it is. rv
// is changed only on success.
void setupDh(SCCard &card, SCCardProfile &refs, bool dhAllowed, const SmContext &at, ScStatus &rv)
{
    const std::uint8_t group = refs.GetRef(kDhGroupPosition);
    if (!dhAllowed) {
        Pkcs15Log(SC_OK, "%s(%s, idx %d), Assymmetric-based SM is not allowed, ignoring DH params %u", kName,
                  at.reader, at.index, group);
        refs.SetRef(kDhGroupPosition, kNone);
        return;
    }
    const SCSmCtx *ctx = card.GetSmCtx();
    if (gpChannel(ctx)) {
        Pkcs15Log(SC_OK, "%s(%s, idx %d), found info about DH SM params, but GlobalPlatform SM is active, skipping now",
                  kName, at.reader, at.index);
        return;
    }
    if (channelOpen(card)) {
        // Another channel, or one agreed over this group already.
        return;
    }
    Pkcs15Log(SC_OK, "%s(%s, idx %d), found info about DH SM params - setting up Secure Messaging using %u dhgroup",
              kName, at.reader, at.index, group);
    SCDhParams params;
    const SCSecretBytes &p = refs.GetByteString(0);
    const SCSecretBytes &q = refs.GetByteString(1);
    const SCSecretBytes &g = refs.GetByteString(2);
    // Starts as the memory error, so that a failed copy of P, Q or G, which cuts the condition
    // short, ends in the same failure branch as a refusal by the card.
    ScStatus result = SC_E_NO_MEMORY;
    if (params.P.Assign(p.Data(), static_cast<std::uint32_t>(p.Length())) &&
        params.Q.Assign(q.Data(), static_cast<std::uint32_t>(q.Length())) &&
        params.G.Assign(g.Data(), static_cast<std::uint32_t>(g.Length())))
        result = card.SetupDhSecureMessagingWithNewKey(params, group, -1, nullptr, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                                       nullptr, -1);
    if (result != SC_OK) {
        Pkcs15Log(result, "%s(%s, idx %d), Secure messaging setup failed, disabling it:", kName, at.reader, at.index);
        refs.SetRef(kDhGroupPosition, kNone);
        return;
    }
    // rv may still hold the error of a symmetric attempt made before; the DH channel replaces it,
    // so that error must not reach the caller.
    rv = SC_OK;
    switchToAutomatic(card, at);
}

}  // namespace

// Tries the symmetric key first and the DH group second, then lets the desk's mode decide whether
// having no channel is an error. Without a card or security references it returns SC_OK before the
// mode is read.
ScStatus SetupSecureMessaging(SCReaderInfo &record, int index, SCPkcs15App &application, std::uint32_t family)
{
    STokenDesk &desk = STokenDesk::Instance();
    SCCard *card = CardOfRecord(&record);
    SCCardProfile *refs = application.GetSecurityReferences();
    if (!card || !refs) return SC_OK;
    const SmContext at{record.Name() ? record.Name() : "<unknown reader>", index};
    // The bits are prohibitions: a set bit forbids that kind, and a mask of 0 allows DH, DES and
    // AES alike.
    const CK_ULONG kinds = desk.GetSmOptions(kSmKindMask);
    const bool dhAllowed = !(kinds & kSmNoDh);
    const bool desAllowed = !(kinds & kSmNoDes);
    const bool aesAllowed = !(kinds & kSmNoAes);
    const bool isIas = family == SC_CARD_TYPE_IAS_ECC;
    ScStatus rv = SC_OK;

    bool done = false;
    if (refs->GetRef(kSmKeyPosition) != kNone && isIas && (desAllowed || aesAllowed))
        done = setupSymmetric(*card, *refs, desAllowed, aesAllowed, at, rv);
    // The group must be below 0x80 and P, Q and G must all be non-empty; otherwise DH isn't tried
    // and its reference stays as it was.
    const std::uint8_t group = refs->GetRef(kDhGroupPosition);
    if (!done && group != kNone && group < 0x80 && refs->GetByteString(0).Length() > 0 &&
        refs->GetByteString(1).Length() > 0 && refs->GetByteString(2).Length() > 0)
        setupDh(*card, *refs, dhAllowed, at, rv);

    // The card is asked rather than done, so a channel opened before this call also meets the
    // required modes.
    if (channelOpen(*card)) return rv;
    const CK_ULONG mode = desk.GetSmMode(kSmModeSelector);
    if (mode == kSmModeRequiredIfSupported) {
        if (!isIas) return SC_OK;
        // A negative rv comes from a real attempt and says more, so it is kept. The profile error
        // is used only when no attempt left an error behind.
        if (rv >= 0) rv = SC_E_PKCS15_UNSUPPORTED_PROFILE;
        Pkcs15Log(rv, "%s(%s, idx %d), Failed to setup required (if supported by card) SM:", kName, at.reader, at.index);
        return rv;
    }
    if (mode == kSmModeAlwaysRequired) {
        if (rv >= 0) rv = SC_E_PKCS15_UNSUPPORTED_PROFILE;
        Pkcs15Log(rv, "%s(%s, idx %d), Failed to setup required (always) SM:", kName, at.reader, at.index);
        return rv;
    }
    // In the remaining modes secure messaging is optional, so a failed setup has only been logged
    // and its rv is dropped.
    return SC_OK;
}
