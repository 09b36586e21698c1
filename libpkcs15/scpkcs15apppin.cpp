// PIN verification, re-verification from the verified-PIN list, unblocking,
// and the queries on PIN objects and on who may write a file.
#include <cstring>
#include <vector>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15secinfo.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_secretbytes.h"

namespace {

constexpr const char *kUnit = "scpkcs15apppin.cpp";

// Bit 5 of the PKCS#15 pinFlags, needs-padding, as toUint() delivers it.
constexpr std::uint32_t kNeedsPadding = 0x20;
// The longest padded PIN a PIN object may ask for.
constexpr std::int64_t kMaxStoredLength = 256;
constexpr std::uint8_t kDefaultPad = 0xFF;
// The SDO of an IAS-ECC PIN is numbered by the low seven bits of its
// reference: bit 7 only marks a PIN local to the application (0x81 is 0xBF8101).
constexpr std::uint32_t kPinSdoNumberMask = 0x7F;

// How a PIN object wants its PIN sent.
struct PinFormat {
    // The two fields below carry a meaning only while this is true; for an unpadded PIN
    // pinFormatOf returns before it fills them.
    bool padded = false;
    std::size_t storedLength = 0;
    std::uint8_t pad = kDefaultPad;
};

// SC_E_INVALID_DATA_FORMAT when the object asks for padding to an unusable length.
ScStatus pinFormatOf(SCPkcs15PinObject &pin, PinFormat &format)
{
    ASNPkcs15PinAttributes &attributes = pin.typeAttributes;
    format.padded = (attributes.pinFlags.toUint() & kNeedsPadding) != 0;
    if (!format.padded)
        return SC_OK;
    // Padding to no octets would send a PIN as the empty status query.
    const std::int64_t stored = scPkcs15ReadInteger(attributes.storedLength, 0);
    // The integer is read without an upper bound, so the range is checked here. A value too wide
    // for 64 bits comes back as -1 and falls under the lower limit.
    if (stored < 1 || stored > kMaxStoredLength)
        return SC_E_INVALID_DATA_FORMAT;
    format.storedLength = static_cast<std::size_t>(stored);
    // Only the first octet of padChar counts. Without one, the 0xFF from the initialiser stays.
    if (attributes.wasPadChar && attributes.padChar.length > 0)
        format.pad = attributes.padChar.valueData()[0];
    return SC_OK;
}

// The PIN as sent: padded to storedLength (cut there) or its string. Appends to `out`.
std::size_t appendPin(const PinFormat &format, const char *pin, std::uint8_t *out)
{
    // A null PIN counts as an empty one, so a padded format turns it into a block made of pad
    // octets alone. Callers that mean "no PIN" must not call this.
    const std::size_t length = pin != nullptr ? std::strlen(pin) : 0;
    // The string goes out without its terminator and without a length check. The caller must have
    // room for sentLength() octets at `out`.
    if (!format.padded) {
        if (length > 0)
            std::memcpy(out, pin, length);
        return length;
    }
    // With a stored length of 8, "1234" becomes 31 32 33 34 FF FF FF FF under the default pad, and
    // a PIN of ten characters loses its last two. As `copied` never exceeds storedLength, the fill
    // length below cannot wrap round.
    const std::size_t copied = length < format.storedLength ? length : format.storedLength;
    if (copied > 0)
        std::memcpy(out, pin, copied);
    std::memset(out + copied, format.pad, format.storedLength - copied);
    return format.storedLength;
}

// Must agree with appendPin for the same arguments, because buffers are sized and split by this
// result before appendPin fills them.
std::size_t sentLength(const PinFormat &format, const char *pin)
{
    return format.padded ? format.storedLength : (pin != nullptr ? std::strlen(pin) : 0);
}

// Gives 0 both for a missing reference and for one that does not fit an octet. The content octets
// 00 81 read as 129 and give 0x81; a lone 81 is a negative INTEGER, -127, and gives 0.
std::uint8_t pinReferenceOf(const SCPkcs15PinObject &pin)
{
    auto &attributes = const_cast<SCPkcs15PinObject &>(pin).typeAttributes;
    if (!attributes.wasPinReference)
        return 0;
    const std::int64_t reference = scPkcs15ReadInteger(attributes.pinReference, 255);
    return reference > 0 ? static_cast<std::uint8_t>(reference) : 0;
}

// The IAS-ECC answer 6A81 to VERIFY: not initialised, blocked or the tries of the PIN SDO.
ScStatus iasVerifyAnswer(SCCard_IAS &ias, std::uint8_t reference, bool withPin, ScStatus result)
{
    // The life cycle is asked first: without the applet or its master file there is no PIN object
    // whose header could be read.
    const std::int32_t state = iasLifeCycleValue(ias);
    if (state == SCCard_IAS::kStateNoApplet || state == SCCard_IAS::kStateNoMasterFile)
        return SC_E_PIN_NOT_INITIALIZED;
    SCFileHeader_IAS header;
    // References 0x01 and 0x81 both lead to PIN object 1 here, since the mask drops bit 7. If the
    // header cannot be read, the card's own answer is passed on.
    if (!header.SetTemplateTag(SC_IAS_SDO_PIN | (reference & kPinSdoNumberMask)))
        return result;
    if (ias.ReadSdo(&header, SC_IAS_TAG_SDO_HEADER, false) != SC_OK)
        return result;
    std::uint32_t length = 0;
    const std::uint8_t *tries = header.FindInSdoHeader(0x9B, &length);
    if (tries == nullptr || length != 1)
        return result;
    // A counter of 0 means blocked, with or without a PIN in the command. Otherwise a status query
    // answers with the count itself, so 3 means three tries left, while a real verification keeps
    // the card's error.
    if (tries[0] == 0)
        return SC_E_PIN_BLOCKED;
    return withPin ? result : static_cast<ScStatus>(tries[0]);
}

}  // namespace

// A record qualifies when the directory file that holds it is one of the authentication-object
// files. VerifyPin and UnblockPin rely on this check before they cast the record to
// SCPkcs15PinObject.
bool SCPkcs15App::IsAuthObject(const ASNobject *record)
{
    SCPkcs15PathObjectInfo *holder = record != nullptr ? FindObjectList(record) : nullptr;
    return holder != nullptr && m_authObjects.Find(holder) != nullptr;
}

// Both conditions must hold: a cached entry does not count once its record is no longer found in
// an authentication-object file.
bool SCPkcs15App::IsPinVerified(const ASNobject *record)
{
    return IsAuthObject(record) && m_verifiedPins.FindPin(record) != nullptr;
}

// SC_OK with `hasPath` false means that the PIN object names no path, or an empty one, and nothing
// needs selecting. `path` is meaningful only when `hasPath` is true.
ScStatus SCPkcs15App::PinPath(const ASNobject *pinObject, SCPath &path, bool &hasPath)
{
    hasPath = false;
    auto &attributes = static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pinObject))->typeAttributes;
    if (!attributes.wasPath)
        return SC_OK;
    const int count = attributes.path.getFileIds(nullptr, 0);
    if (count <= 0)
        return SC_OK;
    // SCPath takes a 16-bit count, so a larger one would be cut by the cast below.
    if (count > 0xFFFF)
        return SC_E_INVALID_DATA_FORMAT;
    std::vector<unsigned short> ids;
    try {
        ids.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // The first call only asked for the number of ids; this one fills the buffer and must report
    // the same number.
    if (attributes.path.getFileIds(ids.data(), count) != count)
        return SC_E_INVALID_DATA_FORMAT;
    SCPath appPath;
    const ScStatus rv = GetApplicationPath(appPath);
    if (rv != SC_OK)
        return rv;
    if (!path.Set(ids.data(), static_cast<std::uint16_t>(count)) ||
        !path.MakeAbsolute(appPath.GetIds(), appPath.GetCount()))
        return SC_E_NO_MEMORY;
    hasPath = true;
    return SC_OK;
}

// A null `pin` asks for the status only and leaves the cache alone. Format and path are settled
// before the transaction opens, so a malformed PIN object is refused without a VERIFY command.
// `pinObject` must be a record of this application.
ScStatus SCPkcs15App::VerifyPin(const ASNobject *pinObject, const char *pin, bool remember, SCPath *current)
{
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", kUnit);
    if (!IsAuthObject(pinObject))
        return SC_E_PKCS15_INVALID_HANDLE;
    auto &record = *static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pinObject));
    // The most recently verified PIN stays under the cache's control even if the caller did not
    // ask for it: a new value replaces the cached one, and a failure removes it.
    if (m_pLastVerified != nullptr && m_pLastVerified->GetPinObject() == pinObject)
        remember = true;
    PinFormat format;
    ScStatus rv = pinFormatOf(record, format);
    if (rv != SC_OK)
        return rv;
    SCPath path;
    bool hasPath = false;
    rv = PinPath(pinObject, path, hasPath);
    if (rv != SC_OK)
        return rv;
    // An empty PIN never reaches the card: padded, it would go as a wrong
    // PIN of full length and cost a try.
    if (pin != nullptr && pin[0] == '\0')
        return SC_E_VERIFY_FAILED;

    // The PIN as sent, kept in a buffer that is wiped when released.
    SCSecretBytes sent;
    // The buffer gets one octet more than `length`; that octet is not sent.
    const std::size_t length = pin != nullptr ? sentLength(format, pin) : 0;
    if (pin != nullptr && sent.Resize(length + 1, false) == nullptr)
        return SC_E_NO_MEMORY;
    if (pin != nullptr)
        appendPin(format, pin, sent.Data());
    const std::uint8_t reference = pinReferenceOf(record);
    {
        // The block bounds the transaction, so selecting and verifying belong together and the
        // early returns release it too. The cache is updated after it has ended.
        SCCardTransaction transaction(*m_pCard, true);
        // A PIN reference can be local to a directory, so the PIN's own path has to be current
        // before VERIFY. Without a path the present selection is used.
        if (hasPath) {
            rv = m_pCard->SelectFileByPath(path.GetIds(), path.GetCount(), nullptr);
            if (rv != SC_OK)
                return rv;
            // The caller learns the new selection only after it has succeeded, so `current` does
            // not name a file the card refused.
            if (current != nullptr && !current->Set(path.GetIds(), path.GetCount()))
                return SC_E_NO_MEMORY;
        }
        rv = pin != nullptr ? m_pCard->VerifyPin(reference, sent.Data(), static_cast<int>(length))
                            : m_pCard->VerifyPin(reference, nullptr, 0);
        // Only this one status word on an IAS-ECC card needs a second look; other results go back
        // unchanged. The cast checks that the card object really is of the IAS class before its
        // data objects are read.
        if (rv == scStatusFromSw(0x6A81) &&
            m_pCard->GetCardType(nullptr) == static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC)) {
            if (auto *ias = dynamic_cast<SCCard_IAS *>(m_pCard))
                rv = iasVerifyAnswer(*ias, reference, pin != nullptr, rv);
        }
    }
    if (remember && pin != nullptr) {
        if (rv == SC_OK) {
            // The cache keeps the PIN as sent, padding included. ReverifyPin passes it through the
            // format again, which changes nothing: an 8-octet value with stored length 8 is copied
            // whole and gets no further padding.
            VerifiedPin *entry = m_verifiedPins.Set(pinObject, reinterpret_cast<const char *>(sent.Data()),
                                                    static_cast<std::int32_t>(length));
            if (entry == nullptr) {
                // After a failed Set the old entry may be gone from the list. The pointer is kept
                // only if the list still holds it, otherwise it would dangle.
                if (m_pLastVerified != nullptr && m_verifiedPins.Find(m_pLastVerified) == nullptr)
                    m_pLastVerified = nullptr;
                return SC_E_NO_MEMORY;
            }
            m_pLastVerified = entry;
        } else {
            // Any failure drops the entry, not just a wrong PIN.
            ForgetVerifiedPin(pinObject);
        }
    }
    return rv;
}

// Passes `remember` as false, but VerifyPin switches it on for the most recently verified PIN. A
// failure therefore forgets that one, while another cached PIN keeps its entry.
ScStatus SCPkcs15App::ReverifyPin(const ASNobject *pinObject, SCPath *current)
{
    VerifiedPin *entry = pinObject != nullptr ? m_verifiedPins.FindPin(pinObject) : nullptr;
    if (entry != nullptr && entry->GetPin() != nullptr)
        return VerifyPin(pinObject, entry->GetPin(), false, current);
    // Tells two cases apart: another PIN has been verified but this one is not cached, or there is
    // no verified PIN at all.
    if (m_pLastVerified != nullptr && m_pLastVerified->GetPinObject() != nullptr)
        return SC_E_PKCS15_PIN_UNKNOWN;
    return SC_E_PKCS15_NOT_LOGGED_IN;
}

// A null `newPin` unblocks without setting a new value. Both PINs are formatted, each by its own
// PIN object, before the transaction starts; the command sequence then depends on the card type.
ScStatus SCPkcs15App::UnblockPin(const ASNobject *pinObject, const char *unblockingPin, const char *newPin)
{
    if (!IsAuthObject(pinObject))
        return SC_E_PKCS15_INVALID_HANDLE;
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", kUnit);
    auto &record = *static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pinObject));
    const std::uint8_t reference = pinReferenceOf(record);
    SCPath path;
    bool hasPath = false;
    ScStatus rv = PinPath(pinObject, path, hasPath);
    if (rv != SC_OK)
        return rv;
    ASNobject *unblocking = nullptr;
    // Without a separate unblocking object the PIN object stands in for it, so its reference and
    // its padding apply to `unblockingPin` as well.
    if (FindAuthObjectOf(pinObject, &unblocking, true) != SC_OK || unblocking == nullptr)
        unblocking = const_cast<ASNobject *>(pinObject);
    auto &unblockingRecord = *static_cast<SCPkcs15PinObject *>(unblocking);
    const std::uint8_t unblockingReference = pinReferenceOf(unblockingRecord);

    PinFormat unblockingFormat;
    PinFormat newFormat;
    rv = pinFormatOf(unblockingRecord, unblockingFormat);
    if (rv == SC_OK)
        rv = pinFormatOf(record, newFormat);
    if (rv != SC_OK)
        return rv;
    const std::size_t unblockingLength = sentLength(unblockingFormat, unblockingPin);
    // Null must give length 0 here even for a padded format, because sentLength would report the
    // full stored length and a block of pad octets would be set as the new PIN.
    const std::size_t newLength = newPin != nullptr ? sentLength(newFormat, newPin) : 0;
    SCSecretBytes values;
    // Both values share one wiped buffer, back to back: with two 8-octet PINs the unblocking value
    // takes octets 0 to 7 and the new one 8 to 15. The extra octet keeps the size above zero when
    // both are empty.
    if (values.Resize(unblockingLength + newLength + 1, false) == nullptr)
        return SC_E_NO_MEMORY;
    appendPin(unblockingFormat, unblockingPin, values.Data());
    if (newPin != nullptr)
        appendPin(newFormat, newPin, values.Data() + unblockingLength);
    // An empty value is passed to the card as a null pointer, not as a pointer with length 0.
    const std::uint8_t *unblockingValue = unblockingLength > 0 ? values.Data() : nullptr;
    const std::uint8_t *newValue = newLength > 0 ? values.Data() + unblockingLength : nullptr;

    const ScStatus cardType = m_pCard->GetCardType(nullptr);
    const bool classic = cardType == static_cast<ScStatus>(SC_CARD_TYPE_CLASSIC) && unblockingReference != 0xFF;
    // The IAS-ECC reset never carries the unblocking PIN: the card takes it
    // by its own verification, and forgets it again after the reset.
    const bool verifiesUnblocking = cardType == static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC) &&
                                    unblocking != pinObject && unblockingReference != 0xFF &&
                                    unblockingValue != nullptr;
    {
        SCCardTransaction transaction(*m_pCard, true);
        if (hasPath) {
            rv = m_pCard->SelectFileByPath(path.GetIds(), path.GetCount(), nullptr);
            if (rv != SC_OK)
                return rv;
        }
        // A classic card gets the unblocking PIN first, without a new value. If that fails, the
        // function returns before the new PIN is sent.
        if (classic) {
            rv = m_pCard->UnblockPin(reference, unblockingValue, static_cast<int>(unblockingLength), nullptr, 0);
            if (rv != SC_OK)
                return rv;
        }
        // The reset is sent only after the unblocking PIN has been accepted; otherwise the error
        // of that verification is the result.
        if (verifiesUnblocking) {
            rv = m_pCard->VerifyPin(unblockingReference, unblockingValue, static_cast<int>(unblockingLength));
            if (rv == SC_OK)
                rv = m_pCard->UnblockPin(reference, unblockingValue, static_cast<int>(unblockingLength), newValue,
                                         static_cast<int>(newLength));
            // Runs whether or not the steps above succeeded, so the unblocking PIN does not stay
            // verified on the card.
            m_pCard->ResetPinStatus(unblockingReference);
        } else {
            rv = m_pCard->UnblockPin(reference, unblockingValue, static_cast<int>(unblockingLength), newValue,
                                     static_cast<int>(newLength));
        }
        if (classic)
            m_pCard->ResetPinStatus(unblockingReference);
    }
    // The cached value is replaced only for the most recently verified PIN. The card has already
    // changed its PIN at this point, so SC_E_NO_MEMORY below reports a lost cache entry, not a
    // failed reset.
    if (newPin != nullptr && m_pLastVerified != nullptr && m_pLastVerified->GetPinObject() == pinObject) {
        if (rv == SC_OK) {
            VerifiedPin *entry = m_verifiedPins.Set(pinObject, reinterpret_cast<const char *>(newValue),
                                                    static_cast<std::int32_t>(newLength));
            m_pLastVerified = entry;
            if (entry == nullptr)
                return SC_E_NO_MEMORY;
        } else if (rv == SC_E_VERIFY_FAILED || rv == SC_E_PIN_BLOCKED) {
            // These two results concern the PIN itself and drop the cached value; other errors
            // leave it in place.
            ForgetVerifiedPin(pinObject);
        }
    }
    return rv;
}

// Write conditions are a kind in the top bits and a reference below: 0xC002 stands for PIN 2,
// 0x8001 for key 1. The SO PIN is tried first and the system key second. `bySe` becomes false only
// when the SO PIN itself grants access.
bool SCPkcs15App::CanWriteWithSoPin(SCPkcs15PathObjectInfo &object, bool *exists, bool *bySe)
{
    if (bySe != nullptr)
        *bySe = true;
    if (exists != nullptr)
        *exists = false;
    const auto admin = static_cast<std::uint16_t>(0x8000 | m_securityRefs.GetSysKeyRef());
    ASNobject *so = nullptr;
    const ScStatus found = GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so);
    bool fileExists = false;
    bool answer = false;
    // Only a definite "no such PIN" falls back to the system key alone. Another lookup error ends
    // with false, and with `exists` false as well.
    if (found == SC_E_PKCS15_PIN_NOT_FOUND) {
        answer = object.CanWrite(admin, &fileExists);
    } else if (found != SC_OK || so == nullptr) {
        return false;
    } else if (object.CanWrite(static_cast<std::uint16_t>(0xC000 | pinReferenceOf(*static_cast<SCPkcs15PinObject *>(so))),
                               &fileExists)) {
        if (bySe != nullptr)
            *bySe = false;
        answer = true;
    } else {
        // The existence of the file is already known from the failed SO PIN check, so it is not
        // asked for again.
        answer = object.CanWrite(admin, nullptr);
    }
    const std::uint64_t flags = object.GetAccessFlags();
    // A file that does not exist yet is judged by its access flags: bit 31 clear, at least one bit
    // of 0x2200 set and 0x20 clear. Flags of 0x0200 give true; 0x0220 does not change the answer.
    if (!fileExists && (flags & 0x80000000u) == 0 && (flags & 0x2200u) != 0 && (flags & 0x20u) == 0)
        answer = true;
    if (exists != nullptr)
        *exists = fileExists;
    return answer;
}

bool SCPkcs15App::CanWriteWithUserPin(SCPkcs15PathObjectInfo &object, bool *exists)
{
    ASNobject *user = nullptr;
    // Without a user PIN record the reference is 0, and the condition tested below is 0xC000.
    const std::uint8_t reference = GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user) == SC_OK && user != nullptr
                                       ? pinReferenceOf(*static_cast<SCPkcs15PinObject *>(user))
                                       : 0;
    bool fileExists = false;
    const bool userFile = (object.GetAccessFlags() & 0x80000020u) == 0x20u;
    bool answer = object.CanWrite(static_cast<std::uint16_t>(0xC000 | reference), &fileExists);
    // If the user PIN does not grant access, an existing file may still be writable under
    // condition 0. A missing file is judged by its flags: 0x20 gives true, 0x80000020 gives false.
    if (!answer)
        answer = fileExists ? object.CanWrite(0, nullptr) : userFile;
    if (exists != nullptr)
        *exists = fileExists;
    return answer;
}

// A `length` of -1 says that the PIN needs no padding: `out` is left untouched and the caller
// sends its own string. `pinObject` must be a PIN record, as it is cast without a check.
ScStatus SCPkcs15App::PinAsSent(const ASNobject *pinObject, const char *pin, SCSecretBytes &out, int &length)
{
    PinFormat format;
    const ScStatus rv = pinFormatOf(*static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pinObject)), format);
    if (rv != SC_OK)
        return rv;
    if (!format.padded) {
        length = -1;
        return SC_OK;
    }
    if (out.Resize(format.storedLength + 1, false) == nullptr)
        return SC_E_NO_MEMORY;
    length = static_cast<int>(appendPin(format, pin, out.Data()));
    // The buffer has one octet more than the stored length, so the padded value also ends in a
    // zero that `length` does not count: a stored length of 8 puts it at index 8.
    out.Data()[length] = 0;
    return SC_OK;
}
