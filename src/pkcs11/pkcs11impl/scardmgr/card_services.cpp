/*
 * Provides the card-level services of a reader record: serial number, PIN and key references, life
 * cycle, and the opening, inspection and closing of a GlobalPlatform secure channel. The methods
 * reach the card through CardOfRecord, so a refresh must have connected it first; some methods can
 * do that themselves when asked. Serial number and master file header are cached in the record and
 * shared with the refresh code. Channel state lives in the card's own secure messaging context,
 * which is why opening a channel and reading its keys are separate calls that share no field here.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/card_services.h"

#include <cstring>
#include <vector>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_filehdr_access.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_smctx.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// Marks "no reference". It is returned in place of an error code, so callers must test for it
// before using the value as a PIN or key number.
constexpr std::uint8_t kNoReference = 0xFF;
constexpr std::uint32_t kSerialCapacity = 256;
// Used in two ways: compared with the life cycle byte in secured(), and sent to the card as the
// new state by SetStatus.
constexpr std::uint8_t kLifeCycleSecured = 0x0F;
constexpr std::uint16_t kSwConditionsNotSatisfied = 0x6985;
// The card manager's SET STATUS of the card's life cycle.
constexpr std::uint8_t kSetStatusCard = 0x80;

std::uint32_t familyOf(SCCard &card) { return static_cast<std::uint32_t>(card.GetCardType(nullptr)); }

// Accepts the modes from SCP01 to SCP10 as one range, so it depends on the order of those
// constants. It asks for keys but not for an active channel; GetSmSessionKeys looks at the
// activity itself.
bool gpChannel(const SCCard &card)
{
    const SCSmCtx *ctx = card.GetSmCtx();
    if (!ctx || !ctx->HasKeys()) return false;
    return ctx->GetMode() >= SC_SM_MODE_SCP01 && ctx->GetMode() <= SC_SM_MODE_SCP10;
}

bool secured(SCCard &card)
{
    const auto *ias = dynamic_cast<SCCard_IAS *>(&card);
    // The life cycle is the second lowest byte: 0x0F07 >> 8 is 0x0F and counts as secured. A card
    // of another class fails the cast and is not secured.
    return ias && ((ias->GetAtrLifeCycle() >> 8) & 0xFF) == kLifeCycleSecured;
}

// The session keys of the channel: the first further key (MAC), the session
// key (encryption) and the second further key (data encryption).
struct SessionKeys {
    // The pointers are borrowed from the context and are not freed here. Use them only while that
    // context still holds its keys.
    const std::uint8_t *first = nullptr;
    int firstLength = 0;
    const std::uint8_t *session = nullptr;
    int sessionLength = 0;
    const std::uint8_t *second = nullptr;
    int secondLength = 0;
};

SessionKeys sessionKeysOf(const SCSmCtx &ctx)
{
    SessionKeys keys;
    keys.session = ctx.GetEncKey(&keys.sessionLength);
    keys.first = ctx.GetMacKey(&keys.firstLength);
    keys.second = ctx.GetStaticDek(&keys.secondLength);
    // A key without a positive length is turned into null, so that callers can test the pointer
    // alone and never copy with a bad length.
    if (!keys.session || keys.sessionLength <= 0) keys.session = nullptr;
    if (!keys.first || keys.firstLength <= 0) keys.first = nullptr;
    if (!keys.second || keys.secondLength <= 0) keys.second = nullptr;
    return keys;
}

// Whether both guarding conditions of the master file name PIN `pin` or always.
bool guardedByPin(const SCFileHeader &header, std::uint16_t pin)
{
    // Both operations must pass. A condition that cannot be read counts as not guarded, so a
    // doubtful header does not yield a security officer PIN.
    for (std::uint32_t operation : {SC_AC_OP_CREATE_FILE, SC_AC_OP_DELETE_CHILD}) {
        SCAccessCondition condition(operation);
        if (header.GetAccessCondition(&condition, nullptr) < 0) return false;
        if (!condition.Contains(static_cast<std::uint16_t>(SC_AC_PIN + pin)) && !condition.Contains(SC_AC_ALWAYS))
            return false;
    }
    return true;
}

}  // namespace

// A null application and an application without a layout both give 0xFF.
std::uint8_t GetAppPinReference(SCPkcs15App *application)
{
    const SCCardProfile *refs = application ? application->GetSecurityReferences() : nullptr;
    return refs ? refs->GetUserPinRef() : kNoReference;
}

std::uint8_t GetAppKeyReference(SCPkcs15App *application)
{
    const SCCardProfile *refs = application ? application->GetSecurityReferences() : nullptr;
    return refs ? refs->GetSysKeyRef() : kNoReference;
}

// Returns the length of the serial number or a negative error. With a null `buffer` it only
// reports the length, so a caller can ask first and allocate afterwards.
ScStatus STokenDesk::GetCardSerial(SCReaderInfo *reader, std::uint8_t *buffer, std::uint32_t size, bool refresh)
{
    if (!reader) return SC_E_BAD_USAGE;
    // Remembers that this call has refreshed the record, so that an empty cache after a requested
    // refresh does not cause a second one.
    bool refreshed = false;
    auto refreshAll = [&]() -> ScStatus {
        refreshed = true;
        const ScStatus rv = RefreshReaderInfo(reader, -1, false);
        // An unsupported card is let through here because it may still answer with a serial number
        // although its profile cannot be used.
        return rv < 0 && rv != SC_E_CARD_UNSUPPORTED ? rv : SC_OK;
    };
    if (refresh) {
        const ScStatus rv = refreshAll();
        if (rv != SC_OK) return rv;
    }
    if (!reader->ProductionData()) {
        if (!refreshed) {
            const ScStatus rv = refreshAll();
            if (rv != SC_OK) return rv;
        }
        SCCard *card = CardOfRecord(reader);
        if (!card) return SC_E_CARD_UNSUPPORTED;
        std::uint8_t serial[kSerialCapacity];
        const ScStatus length = card->GetSerialNumber(serial, sizeof serial);
        if (length <= 0) {
            // The failure is cached as a marker, so later calls that find it end with
            // SC_E_CARD_UNSUPPORTED without asking the card again.
            reader->SetProductionData(SCReaderInfo::UnavailableProductionData());
            return length == SC_E_UNSUPPORTED_FEATURE ? SC_E_CARD_UNSUPPORTED : length;
        }
        // Limits the count to the size of the local array, in case the card reports a longer
        // serial number than the array can hold.
        const auto count = static_cast<std::uint32_t>(length) < kSerialCapacity ? static_cast<std::uint32_t>(length)
                                                                                 : kSerialCapacity;
        if (!reader->SetProductionDataBytes(serial, count)) return SC_E_NO_MEMORY;
    }
    const std::vector<std::uint8_t> *data = reader->ProductionData();
    // The marker is recognised by its address, not by its content, so the pointer must be compared
    // before the data is used.
    if (data == SCReaderInfo::UnavailableProductionData() || data->empty()) return SC_E_CARD_UNSUPPORTED;
    if (buffer) {
        if (size < data->size()) return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(buffer, data->data(), data->size());
    }
    return static_cast<ScStatus>(data->size());
}

std::uint8_t STokenDesk::GetSoPinReference(SCReaderInfo *reader, bool refresh)
{
    if (!reader) return kNoReference;
    // The results of the refresh and of the header load are not looked at. Their failure shows
    // below as a missing card or a missing header, and both give 0xFF.
    if (refresh) RefreshReaderInfo(reader, -1, false);
    if (!reader->CardInfoHeader() && !reader->HasNoCardInfoHeader()) LoadMfHeader(reader, false);
    SCCard *card = CardOfRecord(reader);
    if (!card) return kNoReference;
    const std::uint32_t family = familyOf(*card);
    if (family == SC_CARD_TYPE_COSMOPOLIC) return 4;
    if (family == SC_CARD_TYPE_SETCOS441) {
        const SCFileHeader *header = reader->CardInfoHeader();
        if (!header) return kNoReference;
        // Takes the lowest matching PIN. If PIN 1 exists but guards only file creation, and PIN 3
        // guards creation and deletion, the answer is 3.
        for (std::uint16_t pin = 1; pin <= 7; ++pin)
            if (header->HasPinReference(pin) && guardedByPin(*header, pin)) return static_cast<std::uint8_t>(pin);
        return kNoReference;
    }
    SCCardProfile layout;
    if (!SetSecurityReferencesForCardType(family, layout, 0)) return kNoReference;
    return layout.GetSoPinRef();
}

// `family` may be null and is written only when a card is there. The return value is the life
// cycle state, or a negative error.
ScStatus STokenDesk::GetCardFamilyAndState(SCReaderInfo *reader, std::uint32_t *family)
{
    if (!reader) return SC_E_READER_NOT_FOUND;
    SCCard *card = CardOfRecord(reader);
    if (!card) return SC_E_NO_SMARTCARD;
    if (family) *family = familyOf(*card);
    return card->GetLifeCycleState();
}

ScStatus STokenDesk::OpenGpSecureChannel(SCReaderInfo *reader, int applicationIndex, const std::uint8_t *keys,
                                         std::uint32_t keyLength, bool refresh)
{
    if (!reader) return SC_E_READER_NOT_FOUND;
    if (refresh) {
        const ScStatus rv = RefreshReaderInfo(reader, applicationIndex, false);
        if (rv != SC_OK) return rv;
    }
    SCCard *card = CardOfRecord(reader);
    if (!card) return SC_E_NO_SMARTCARD;
    auto *gp = dynamic_cast<SCCard_GlobalPlatform *>(card);
    if (!gp) return SC_E_UNSUPPORTED_FEATURE;
    // Other key lengths are refused. The check follows the card class test, so a card without
    // GlobalPlatform gives SC_E_UNSUPPORTED_FEATURE even when no keys are passed.
    if (!keys || (keyLength != 16 && keyLength != 48)) return SC_E_PIN_TOO_SHORT;
    // 48 bytes are three keys in the order encryption, MAC, data encryption, at offsets 0, 16 and
    // 32. With 16 bytes the same key serves all three purposes.
    const std::uint8_t *mac = keyLength == 48 ? keys + 16 : keys;
    const std::uint8_t *enc = keys;
    const std::uint8_t *dek = keyLength == 48 ? keys + 32 : keys;
    const bool ias = familyOf(*card) == SC_CARD_TYPE_IAS_ECC;
    bool agentKey = ias && secured(*card);
    auto open = [&](int selector) {
        return card->OpenGpSecureChannel(static_cast<std::uint8_t>(selector), 0, nullptr, 0, mac, enc, dek,
                                         SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC, 0, -1, 1);
    };
    // Selector -1 becomes 0xFF in the cast to a byte. A card already secured starts with it;
    // others try 0 first.
    ScStatus rv = open(agentKey ? -1 : 0);
    if (rv != SC_OK) {
        rv = open(-1);
        if (ias) {
            gp->SetStatus(kSetStatusCard, kLifeCycleSecured, nullptr, 0);
            agentKey = true;
        }
    }
    if (agentKey && card->GetSmCtx()) card->GetSmCtx()->SetReopenOption(false);
    return rv;
}

ScStatus STokenDesk::CheckSmSessionKeys(SCReaderInfo *reader)
{
    // CardOfRecord answers null for a null record, so it may be called before `reader` is checked.
    SCCard *card = CardOfRecord(reader);
    if (!reader) return SC_E_READER_NOT_FOUND;
    if (!card) return SC_E_NO_SMARTCARD;
    if (!gpChannel(*card)) return SC_E_PKCS15_NOT_LOGGED_IN;
    const SessionKeys keys = sessionKeysOf(*card->GetSmCtx());
    if (!keys.session) return SC_E_PKCS15_NOT_LOGGED_IN;
    // Either both further keys are present or neither is. This check does not compare lengths, so
    // GetSmSessionKeys can still refuse keys that pass here.
    if ((keys.first != nullptr) != (keys.second != nullptr)) return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    return SC_OK;
}

// Returns the number of bytes needed, also when nothing was written. Callers must therefore
// compare the result with `size` before they read the buffer.
ScStatus STokenDesk::GetSmSessionKeys(SCReaderInfo *reader, std::uint8_t *buffer, std::uint32_t size)
{
    SCCard *card = CardOfRecord(reader);
    if (!reader) return SC_E_READER_NOT_FOUND;
    if (!card) return SC_E_NO_SMARTCARD;
    if (!gpChannel(*card)) return SC_E_PKCS15_NOT_LOGGED_IN;
    const SCSmCtx &ctx = *card->GetSmCtx();
    const SessionKeys keys = sessionKeysOf(ctx);
    if (!keys.session) return ctx.IsActive() ? SC_OK : SC_E_PKCS15_NOT_LOGGED_IN;
    std::uint32_t length = 0;
    if (!keys.first && !keys.second)
        length = static_cast<std::uint32_t>(keys.sessionLength);
    else if (keys.first && keys.second && keys.firstLength == keys.sessionLength &&
             keys.secondLength == keys.sessionLength)
        length = 3 * static_cast<std::uint32_t>(keys.sessionLength);
    else
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    if (!buffer || size < length) return static_cast<ScStatus>(length);
    std::uint8_t *at = buffer;
    // With 16-byte keys the MAC key goes to offset 0, the encryption key to 16 and the data
    // encryption key to 32. This is not the order OpenGpSecureChannel expects, so the result
    // cannot be passed back to it unchanged.
    if (keys.first) at = static_cast<std::uint8_t *>(std::memcpy(at, keys.first, keys.firstLength)) + keys.firstLength;
    at = static_cast<std::uint8_t *>(std::memcpy(at, keys.session, keys.sessionLength)) + keys.sessionLength;
    if (keys.second) std::memcpy(at, keys.second, keys.secondLength);
    return static_cast<ScStatus>(length);
}

ScStatus STokenDesk::CloseSecureChannel(SCReaderInfo *reader)
{
    SCCard *card = CardOfRecord(reader);
    if (!reader) return SC_E_READER_NOT_FOUND;
    if (!card) return SC_E_NO_SMARTCARD;
    if (!gpChannel(*card)) return SC_E_PKCS15_NOT_LOGGED_IN;
    card->CloseSecureChannel();
    return SC_OK;
}

// A failed card step is only logged; the return value reports nothing but a missing reader or
// card. `activate` matters for IAS-ECC cards alone, since ActivateFile runs with either value.
ScStatus STokenDesk::ActivateCardLifeCycle(SCReaderInfo *reader, bool activate)
{
    if (!reader) return SC_E_READER_NOT_FOUND;
    SCCard *card = CardOfRecord(reader);
    if (!card) return SC_E_NO_SMARTCARD;
    auto *ias = familyOf(*card) == SC_CARD_TYPE_IAS_ECC ? dynamic_cast<SCCard_IAS *>(card) : nullptr;
    ScStatus rv = SC_OK;
    // The channel is set up again only once the default application has been selected, and the
    // later steps run only if both succeed.
    if (ias && !ias->IsDefaultApplicationSelected()) {
        rv = ias->SelectDefaultApplication(nullptr);
        if (rv == SC_OK) rv = ias->ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
    }
    // An IAS-ECC card's life cycle is its master file's, and ACTIVATE FILE
    // acts on the current file (the PIN writes before leave another one).
    if (ias && rv == SC_OK) rv = ias->SelectMasterFile(nullptr);
    if (rv == SC_OK) rv = card->ActivateFile();
    if (ias && activate) {
        if (rv == SC_OK && !secured(*ias)) {
            rv = ias->SelectIsd(nullptr);
            if (rv == SC_OK) rv = ias->SetStatus(kSetStatusCard, kLifeCycleSecured, nullptr, 0);
            // Access denied, or status word 6985 carried as 0xE0016985, is answered by a fresh
            // channel and one more SET STATUS. Other errors are kept as they are.
            if (rv == SC_E_ACCESS_DENIED || rv == static_cast<ScStatus>(0xE0010000u + kSwConditionsNotSatisfied)) {
                rv = ias->ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
                if (rv == SC_OK) rv = ias->SetStatus(kSetStatusCard, kLifeCycleSecured, nullptr, 0);
            }
        }
        ias->RefreshAppletState();
    }
    if (ias && rv == SC_OK) {
        ias->CloseSecureChannel();
        if (activate) rv = ias->SelectDefaultApplication(nullptr);
    }
    // Runs after a failed step too, because earlier steps may already have changed the card.
    if (ias) ias->RefreshLifeCycleFromAtr();
    if (rv != SC_OK) Pkcs15Log(rv, "Unable to change card life cycle");
    return SC_OK;
}

ScStatus STokenDesk::GetSysAuthKey(SCReaderInfo *) { return SC_E_UNIMPLEMENTED_FEATURE; }
