// The default BS objects of SCCard_ClassIC: those of the master file
// (combination objects, the security environment, the SO and user PINs, a
// new system key) and of a directory, and the emptying of a directory.
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smctx.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Marks an unused reference as well as an option or access byte left at its default.
constexpr std::uint8_t kNone = 0xFF;
constexpr std::uint32_t kArrayLength = 9;
constexpr std::uint32_t kSmLength = 24;
constexpr std::uint32_t kKeyLength = 16;
constexpr std::uint32_t kMaxPin = 127;

// The constants down to kOpenAccess are bits of the flags argument of CreateDefaultMfBSObjects.
// ClearDirectory has its own meaning for its flags.
constexpr std::uint32_t kFreshCard = 0x1;
constexpr std::uint32_t kSkipSoCombinations = 0x10;
constexpr std::uint32_t kSkipSoPin = 0x20;
constexpr std::uint32_t kSkipUserCombinations = 0x100;
constexpr std::uint32_t kSkipUserPin = 0x200;
constexpr std::uint32_t kOpenAccess = 0x10000;
// A bit of the PIN record's flags, not of the flags argument, although kSkipUserPin has the same
// value.
constexpr std::uint32_t kSoPinFlag = 0x200;

constexpr const char *kNoMfHeaderRead = "SCCard_ClassIC::CreateDefaultMfBSObjects(): Error reading MF header";
constexpr const char *kNoMfHeader = "SCCard_ClassIC::CreateDefaultMfBSObjects(): MF header was not read";
constexpr const char *kBadGivenHeader =
    "SCCard_ClassIC::CreateDefaultMfBSObjects(): Invalid MF header was given - no AC or no SM conditions";
constexpr const char *kBadCardHeader =
    "SCCard_ClassIC::CreateDefaultMfBSObjects(): Invalid MF header read from card - no AC or no SM conditions";
constexpr const char *kUnsupportedHeader = "SCCard_ClassIC::CreateDefaultMfBSObjects(): unsupported MF header type "
                                           "and contents - can't modify card contents";
constexpr const char *kAuthenticationFailed =
    "SCCard_ClassIC::CreateDefaultMfBSObjects(): SysKey Authentication failed";

bool used(std::uint8_t reference)
{
    return reference != kNone;
}

// For deletions: an object that is absent or that the card won't delete doesn't stop the work,
// because the creation that follows shows whether that matters.
bool tolerated(ScStatus rv)
{
    return rv == SC_OK || rv == SC_E_NO_REFERENCED_DATA || rv == SC_E_ACCESS_DENIED;
}

// The static object outlives the call, so the returned reference stays valid when no profile is
// given.
const SCCardProfile &orNone(const SCCardProfile *profile)
{
    static const SCCardProfile none;
    return profile != nullptr ? *profile : none;
}

}  // namespace

// Members are stored as 5-bit numbers: 0x81 becomes 01. An unused second member stays FF instead
// of turning into 1F, and the third byte is passed through unchanged. Type 0x1000 has class byte
// 00, so the object is deleted again with the id `reference & 0x1F`.
ScStatus SCCard_ClassIC::createCombination(std::uint8_t reference, std::uint8_t first, std::uint8_t second,
                                           std::uint8_t third, std::uint32_t accessTemplate,
                                           const SCCardProfile &profile, int smScope)
{
    const std::uint8_t value[3] = {static_cast<std::uint8_t>(first & 0x1F),
                                   used(second) ? static_cast<std::uint8_t>(second & 0x1F) : kNone, third};
    const std::uint8_t access[7] = {0x00,  SelectTemplateReference(1, accessTemplate, &profile), kNone, kNone,
                                    kNone, SelectTemplateReference(3, accessTemplate, &profile), kNone};
    return CreateBsObject(reference & 0x1F, 0x1000, value, sizeof value, access, kNone, kNone, 0x00, kNone, nullptr,
                          nullptr, smScope);
}

// Works in a fixed order: read the header, find the system key, authenticate, then the security
// environment, the SO objects, the user objects and finally the new system key. The key comes last
// because the steps before it run under the old one. An error returns at once and leaves what was
// already created on the card.
ScStatus SCCard_ClassIC::CreateDefaultMfBSObjects(const SCCardProfile *profile, SCFileHeader *mfHeader,
                                                  const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                                                  const std::uint8_t *userPin, int userPinLength,
                                                  SCPinCreation *userPinParams, const std::uint8_t *soPin,
                                                  int soPinLength, SCPinCreation *soPinParams, int type,
                                                  const std::uint8_t *newSystemKey, std::uint32_t newSystemKeyLength,
                                                  std::uint32_t flags)
{
    const SCCardProfile &p = orNone(profile);
    const auto fail = [this](ScStatus rv, const char *text) {
        TraceError(rv, text);
        return rv;
    };

    // A header given by the caller wins over the cached one; the card is read only when neither
    // exists.
    SCFileHeader *header = mfHeader != nullptr ? mfHeader : GetCachedMfHeader();
    if (header == nullptr) {
        const ScStatus rv = RefreshMfHeader();
        if (rv != SC_OK)
            return fail(rv, kNoMfHeaderRead);
        header = GetCachedMfHeader();
        if (header == nullptr)
            return fail(SC_E_CARD_UNSUPPORTED, kNoMfHeader);
    }
    std::uint16_t acLength = 0, smLength = 0;
    const std::uint8_t *headerAc = header->GetSecurityAttributes(&acLength);
    const std::uint8_t *headerSm = header->FindTag(0xCB, &smLength);
    // The 9 access bytes are required. The SM conditions may be absent, but if present they must
    // be 24 bytes. The error tells whether the caller's header or the card's was unusable.
    if (headerAc == nullptr || acLength != kArrayLength || (headerSm != nullptr && smLength != kSmLength))
        return mfHeader != nullptr ? fail(SC_E_BAD_PARAMS, kBadGivenHeader)
                                   : fail(SC_E_CARD_UNSUPPORTED, kBadCardHeader);
    // Local copies, because UpdateMfHeader below is handed the same header and ac may be
    // overwritten here.
    std::uint8_t ac[kArrayLength], sm[kSmLength];
    std::memcpy(ac, headerAc, kArrayLength);
    if (headerSm != nullptr)
        std::memcpy(sm, headerSm, kSmLength);
    else
        std::memset(sm, kNone, kSmLength);
    // True when all 24 condition bytes are FF, which is also what a header without tag CB gives.
    bool plainCard = true;
    for (std::uint8_t b : sm)
        plainCard = plainCard && b == kNone;

    const std::uint8_t s = p.GetSoPinRef(), u = p.GetUserPinRef(), bigK = p.GetSysKeyRef();
    std::uint8_t k = bigK;
    if (!plainCard) {
        // With SM conditions, the key is accepted only if bytes 2, 12 and 14 name one reference
        // and bytes 3, 13 and 15 another, none of them FF. Then access byte 6 names the system
        // key, with 00 standing for the profile's: a byte of 05 gives k = 5, and FF ends in the
        // unsupported-header error below.
        const bool keys =
            sm[2] == sm[12] && sm[2] == sm[14] && used(sm[2]) && sm[3] == sm[13] && sm[3] == sm[15] && used(sm[3]);
        k = ac[6] == 0x00 ? bigK : ac[6];
        if (!keys)
            k = kNone;
    }
    if (!used(k))
        return fail(SC_E_CARD_INCORRECTLY_INITIALIZED, kUnsupportedHeader);

    // Without a key the method goes on with the access rights the card grants already.
    if (systemKey != nullptr && systemKeyLength != 0) {
        if (systemKeyLength != kKeyLength)
            return SC_E_INVALID_KEY_LENGTH;
        const ScStatus rv = AuthenticateWithSystemKey(k, systemKey, nullptr, nullptr, plainCard ? 0 : -1);
        if (rv != SC_OK)
            return fail(rv, kAuthenticationFailed);
    }
    // Creation and deletion have separate scopes because they depend on different condition bytes.
    // A card with bytes 12 to 15 set but 10 and 11 at FF creates with scope 0 and deletes with
    // scope 2. Only one of bytes 10 and 11 set is refused.
    const int createScope = plainCard ? 2 : 0;
    if (used(sm[10]) != used(sm[11]))
        return SC_E_CARD_INCORRECTLY_INITIALIZED;
    const int deleteScope = used(sm[10]) ? 0 : 2;

    if ((flags & kOpenAccess) != 0 && used(ac[6])) {
        static const std::uint8_t open[kArrayLength] = {};
        const ScStatus rv = UpdateMfHeader(nullptr, 0, open, nullptr, header, createScope);
        // From here on ac stands for the opened file: its byte 2 decides which objects may be
        // replaced, and its bytes become the access of a newly created system key. After a refusal
        // the old bytes stay in force. The key reference k was chosen before and does not change.
        if (rv == SC_OK || rv == SC_E_BAD_PARAMS)
            std::memset(ac, 0x00, sizeof ac);
        else if (rv != SC_E_ACCESS_DENIED)
            return rv;
    }

    const std::uint8_t c = p.GetSoOrSysKeyRef(), o = p.GetSoOrUserRef(), y = p.GetSysKeyOrUserRef(),
                       e = p.GetSoSysKeyOrUserRef(), p3 = p.GetPin3OrSoRef(), p4 = p.GetSoOrPin4Ref(),
                       q4 = p.GetPin4OrUserRef(), ta = p.GetOtAlternativeRef(), ot = p.GetOtPinRef(), r3 = p.GetRef(3),
                       r4 = p.GetRef(4), r21 = p.GetRef(21);
    std::uint32_t accessTemplate = 0x8800;
    // The reference put into the first access byte of a PIN record that leaves it at the card
    // default: c normally, the system key for type 0x80000012, none for 0x80000013 to 0x80000015.
    std::uint8_t b = c;
    const std::uint32_t profileType = static_cast<std::uint32_t>(type);
    if (profileType == 0x80000012) {
        accessTemplate = 0x8000;
        b = k;
    } else if (profileType >= 0x80000013 && profileType <= 0x80000015) {
        accessTemplate = 0;
        b = kNone;
    }
    const bool fresh = (flags & kFreshCard) != 0;
    // Taken after the access update above, so an opened master file counts with condition 00.
    const std::uint8_t creationCondition = ac[2];
    // On a fresh card there is nothing to delete, and no command is sent.
    const auto remove = [&](std::uint8_t reference) -> ScStatus {
        if (fresh)
            return SC_OK;
        const ScStatus rv = DeleteBsObject(reference & 0x1F, deleteScope);
        return tolerated(rv) ? SC_OK : rv;
    };
    // WhenReplaceable leaves an existing object alone if MayReplaceObject says no, but the
    // creation is still attempted.
    enum class Before { Always, WhenReplaceable };
    // One combination object; `refusal` tolerates a creation the card refuses.
    const auto combination = [&](std::uint8_t reference, std::uint8_t first, std::uint8_t second, std::uint8_t third,
                                 bool refusal, Before before) -> ScStatus {
        if (before == Before::Always || MayReplaceObject(p, reference, creationCondition)) {
            const ScStatus rv = remove(reference);
            if (rv != SC_OK)
                return rv;
        }
        const ScStatus rv = createCombination(reference, first, second, third, accessTemplate, p, createScope);
        // Only the creation's refusal is tolerated; other errors still reach the caller.
        return refusal && rv == SC_E_ACCESS_DENIED ? SC_OK : rv;
    };
    // The SO and user PINs: the caller's record or a default one.
    const auto pin = [&](std::uint8_t reference, const std::uint8_t *value, int length, SCPinCreation *given,
                         bool officer, std::uint8_t second) -> ScStatus {
        // Works on a copy, which goes back to the caller's record after CreatePin whatever its
        // result.
        SCPinCreation record = given != nullptr ? *given : scDefaultPinCreation();
        if (given == nullptr && officer) {
            // These defaults apply to the SO PIN only when the caller gives no record; a given
            // record keeps its own tries and flags.
            record.pin.maxTries = 10;
            record.pin.flags |= kSoPinFlag;
        }
        if (record.accessReferences[0] == SC_PIN_CARD_DEFAULT)
            record.accessReferences[0] = b;
        if (record.accessReferences[1] == SC_PIN_CARD_DEFAULT)
            record.accessReferences[1] = second;
        // CreatePin gets a pointer to record and may change it, while the comparison further down
        // needs the limits as they were asked for.
        SCPinCreation before = record;
        ScStatus rv = CreatePin(reference, &record, value, length, createScope);
        if (given != nullptr)
            *given = record;
        if (rv != SC_E_PIN_ALREADY_INITIALIZED)
            return rv;
        // A PIN that is there already must have this value.
        SCCardInfo card;
        PinForm form;
        rv = GetCardInfo(&card);
        // normalisePin supplies the pad byte and the maximum length that the stored PIN is
        // compared with.
        if (rv >= 0)
            rv = normalisePin(before.pin, card, false, form);
        if (rv < 0)
            return rv;
        const int n = length < 0 ? static_cast<int>(std::strlen(reinterpret_cast<const char *>(value))) : length;
        std::uint8_t padded[kMaxPin];
        // The value is presented at full length: "1234" with a maximum of 8 and a pad byte of FF
        // is sent as 31 32 33 34 FF FF FF FF.
        std::memset(padded, form.padByte, sizeof padded);
        std::memcpy(padded, value, static_cast<std::size_t>(std::min(n, form.maxLength)));
        rv = VerifyPin(reference, padded, form.maxLength);
        laSecureZero(padded, sizeof padded);
        return rv;
    };

    ScStatus rv = SC_OK;
    if (used(r21)) {
        bool create = fresh;
        bool deletionRefused = false;
        // An environment that can be restored is kept as it is. One that is missing is created,
        // and one that refuses the restore is deleted first.
        if (!fresh) {
            rv = RestoreSecurityEnvironment(r21);
            if (rv == SC_E_ACCESS_DENIED) {
                // The guard lives only in this branch, so the creation below runs under its own
                // scope.
                SCSmCtxStateGuard scope(GetSmCtx(), deleteScope);
                rv = SendCommand(0x80, 0xE4, 0x01, 0x6D, &r21, 1);
                if (rv == scStatusFromSw(0x6984))
                    rv = SC_E_NO_REFERENCED_DATA;
                if (!tolerated(rv))
                    return rv;
                // Remembered because a refused deletion followed by a refused creation means the
                // card's state can't be repaired here, which gets its own error.
                deletionRefused = rv == SC_E_ACCESS_DENIED;
                create = true;
            } else if (rv == SC_E_NO_REFERENCED_DATA) {
                create = true;
            } else if (rv != SC_OK) {
                return rv;
            }
        }
        if (create) {
            // Three data objects: 83 with the reference, 86 with two zero bytes and 8F with six, 3
            // + 4 + 8 = 15 bytes.
            const std::uint8_t environment[15] = {0x83, 0x01, r21,  0x86, 0x02, 0x00, 0x00, 0x8F,
                                                  0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
            SCSmCtxStateGuard scope(GetSmCtx(), createScope);
            rv = PutData(0x01, 0x6D, environment, sizeof environment);
            if (rv == SC_E_ACCESS_DENIED && deletionRefused)
                return SC_E_CARD_INCORRECTLY_INITIALIZED;
            if (rv != SC_OK)
                return rv;
        }
    }

    // References with bit 0x80 belong to a directory and are left to CreateDfDefaultObjects. rv is
    // SC_OK on entry, and each step below runs only while it stays so, which is why one check
    // after the group is enough.
    if (used(s) && s < 0x80) {
        if ((flags & kSkipSoCombinations) == 0) {
            // A combination whose reference equals one of its members is skipped, here and below:
            // its number is that of the key or PIN itself, and no separate object is needed.
            if (used(c) && c != k && c != s)
                rv = combination(c, k, s, kNone, false, Before::WhenReplaceable);
            if (rv == SC_OK && used(p3) && used(r3) && p3 != r3 && p3 != s)
                rv = combination(p3, s, r3, kNone, false, Before::Always);
            if (rv == SC_OK && used(r3))
                rv = remove(r3);
            // If the old PIN may not be replaced it stays, and the pin step then verifies the
            // given value against it.
            if (rv == SC_OK && MayReplaceObject(p, s, creationCondition))
                rv = remove(s);
            if (rv != SC_OK)
                return rv;
        }
        if (soPin != nullptr && (flags & kSkipSoPin) == 0) {
            rv = pin(s, soPin, soPinLength, soPinParams, true, p3);
            if (rv != SC_OK)
                return rv;
        }
        // Nested in the SO part because both combinations have the SO PIN as first member.
        if ((flags & kSkipUserCombinations) == 0 && used(u) && u < 0x80) {
            if (used(o) && o != s && o != u && o != c && o != e)
                rv = combination(o, s, u, kNone, false, Before::WhenReplaceable);
            if (rv == SC_OK && used(p4) && p4 != s && p4 != r4)
                rv = combination(p4, s, r4, kNone, true, Before::Always);
            if (rv != SC_OK)
                return rv;
        }
    }

    if (used(u) && u < 0x80) {
        if ((flags & kSkipUserCombinations) == 0) {
            // Comes before the removal of r4, as p4 does above; the card may refuse it without
            // stopping the work.
            if (used(q4) && used(r4) && q4 != r4 && q4 != u)
                rv = combination(q4, u, r4, kNone, true, Before::Always);
            if (rv == SC_OK && used(r4))
                rv = remove(r4);
            if (rv == SC_OK && MayReplaceObject(p, u, creationCondition))
                rv = remove(u);
            if (rv != SC_OK)
                return rv;
        }
        if (userPin != nullptr && (flags & kSkipUserPin) == 0) {
            rv = pin(u, userPin, userPinLength, userPinParams, false, q4);
            if (rv != SC_OK)
                return rv;
        }
        if ((flags & kSkipUserCombinations) == 0) {
            // A nested combination: its second member c is itself a combination object when it
            // differs from k and s, so e accepts any of the three.
            if (used(c) && c != k && c != s && used(e) && e != u && e != k)
                rv = combination(e, u, c, kNone, true, Before::WhenReplaceable);
            bool secondDone = false;
            if (rv == SC_OK && used(y) && y != u && y != k && y != c) {
                rv = combination(y, u, k, kNone, true, Before::WhenReplaceable);
                secondDone = rv == SC_OK;
            }
            // Covers the profiles where the first attempt was skipped because c is the key or the
            // SO PIN itself. A refusal that was tolerated for y counts as done too.
            if (rv == SC_OK && secondDone && e != y && y != s)
                rv = combination(e, u, c, kNone, true, Before::WhenReplaceable);
            // The only combination here with third byte 00; the others pass FF.
            if (rv == SC_OK && used(ta) && ta != u)
                rv = combination(ta, u, ot, 0x00, true, Before::Always);
            if (rv != SC_OK)
                return rv;
        }
    }

    // A new key equal to the one just used for authentication needs no write. The lengths are
    // compared first, so the comparison doesn't read past the shorter key. Without systemKey there
    // is nothing to compare and the new key is written.
    const bool newKey = newSystemKey != nullptr && newSystemKeyLength != 0 &&
                        (systemKey == nullptr || newSystemKeyLength != systemKeyLength ||
                         !laConstTimeEqual(newSystemKey, systemKey, newSystemKeyLength));
    if (!newKey)
        return SC_OK;
    // The key value is changed in place when it already has the profile's reference, or when the
    // header names no SM keys. Otherwise a new object is created at bigK and the old keys are
    // deleted.
    if (k == bigK || !used(sm[12]) || !used(sm[13])) {
        SCCardSecretTrace secret(*this);
        SCSmCtxStateGuard scope(GetSmCtx(), !used(sm[12]) || !used(sm[13]) ? 2 : 0);
        return SendCommand(0x80, 0x24, 0x00, k, newSystemKey, static_cast<std::uint16_t>(newSystemKeyLength));
    }
    rv = CreateBsObject(bigK, 0x2000, newSystemKey, newSystemKeyLength, ac, kNone, kNone, 0x00, kNone, nullptr, nullptr,
                        createScope);
    // With bytes 12 and 13 at 02 and 03 the ids are 0x1003, 0x1002 and then k. The loop tests rv
    // before each deletion, so a failed creation leaves the old keys in place, while a key that is
    // already absent is passed over.
    const std::uint16_t smKeys[3] = {static_cast<std::uint16_t>(0x1000 + sm[13]),
                                     static_cast<std::uint16_t>(0x1000 + sm[12]), k};
    for (std::uint16_t id : smKeys) {
        if (rv != SC_OK && rv != SC_E_NO_REFERENCED_DATA)
            break;
        rv = DeleteBsObject(id, deleteScope);
    }
    // The old keys may be gone by now, so the channel is closed on success and on failure; a
    // caller that needs it has to authenticate again.
    CloseSecureChannel();
    return rv;
}

// Creates the PIN first and then the combinations that refer to it, all with scope 0. Unlike the
// master file's method it deletes nothing and tolerates no refusal, so the first error is
// returned.
ScStatus SCCard_ClassIC::CreateDfDefaultObjects(const SCCardProfile *profile, SCFileHeader *, const std::uint8_t *pin,
                                                int pinLength, SCPinCreation *pinParams, int type)
{
    const SCCardProfile &p = orNone(profile);
    std::uint32_t accessTemplate = 0x8800;
    switch (static_cast<std::uint32_t>(type)) {
    case 0x80000022:
        accessTemplate = 0x8000;
        break;
    case 0x80000023:
    case 0x80000024:
    case 0x80000026:
        accessTemplate = 0;
        break;
    case 0x80000025:
        accessTemplate = 0x8880;
        break;
    default:
        break;
    }
    const std::uint8_t u = p.GetUserPinRef();
    // Only a user PIN local to the directory, with bit 0x80 set, leads to objects here; otherwise
    // the call succeeds without touching the card.
    if (!used(u) || (u & 0x80) == 0)
        return SC_OK;
    ScStatus rv = SC_OK;
    // A null pin skips just the PIN; the combinations are still created.
    if (pin != nullptr) {
        // The caller's record stays as it was passed.
        SCPinCreation record = pinParams != nullptr ? *pinParams : scDefaultPinCreation();
        rv = CreatePin(u, &record, pin, pinLength, 0);
    }
    // Reference 14 merely decides whether the combination is wanted; its number comes from
    // GetSoSysKeyOrUserRef. References 15 and 17 below work the same way.
    if (rv == SC_OK && used(p.GetRef(14)))
        rv = createCombination(p.GetSoSysKeyOrUserRef(), u, p.GetSoOrSysKeyRef(), kNone, accessTemplate, p, 0);
    if (rv == SC_OK && used(p.GetRef(18)))
        rv = createCombination(p.GetRef(18), u, p.GetOtPinRef(), 0x00, accessTemplate, p, 0);
    if (rv == SC_OK && used(p.GetSoPinRef())) {
        if (used(p.GetRef(15)))
            rv = createCombination(p.GetSoOrUserRef(), p.GetSoPinRef(), u, kNone, accessTemplate, p, 0);
        if (rv == SC_OK && used(p.GetRef(17)))
            rv = createCombination(p.GetSoOrPin4Ref(), p.GetSoPinRef(), p.GetRef(4), kNone, accessTemplate, p, 0);
    }
    return rv;
}

// Deletes the files first, then the BS objects that the type and flags select. The directory must
// already be selected, and a failure leaves the earlier deletions done.
ScStatus SCCard_ClassIC::ClearDirectory(const SCCardProfile *profile, const std::uint16_t *childIds, int count,
                                        int type, std::uint32_t flags)
{
    const SCCardProfile &p = orNone(profile);
    for (int i = 0; childIds != nullptr && i < count; ++i) {
        ScStatus rv = DeleteChildFile(childIds[i]);
        // A child that is already gone is fine, so an interrupted clearing can be repeated with
        // the same list.
        if (rv == SC_E_FILE_NOT_FOUND)
            continue;
        if (rv == SC_E_DIR_NOT_EMPTY)
            rv = DeleteDirectoryTree(childIds[i], profile, nullptr, 0);
        if (rv != SC_OK) {
            // The selection's own result is ignored; the caller gets the error of the deletion.
            SCFileHeader *header = nullptr;
            SelectEf(childIds[i], &header);
            ReleaseHeader(header);
            return rv;
        }
    }

    std::vector<std::uint16_t> ids;
    ids.reserve(620);
    // Classes 20 and 30 are emptied for every type, 62 ids in all: reference 5 gives 0x2005 and
    // 0x3005.
    for (std::uint16_t i = 1; i <= 31; ++i) {
        ids.push_back(static_cast<std::uint16_t>(0x2000 | i));
        ids.push_back(static_cast<std::uint16_t>(0x3000 | i));
    }
    const auto addUsed = [&](std::initializer_list<int> positions) {
        for (int position : positions)
            if (used(p.GetRef(position)))
                ids.push_back(p.GetRef(position));
    };
    switch (static_cast<std::uint32_t>(type)) {
    case 0x80000025:
        addUsed({2, 5, 18});
        break;
    case 0x80000021:
    case 0x80000022:
    case 0x80000026:
        addUsed({2, 5, 18, 17, 4, 3, 1, 0, 14, 15, 13});
        break;
    // Any other type clears nearly everything: class 10 except two references, classes 00 and 01
    // except the profile's own, and then those of its own that the flags don't spare.
    default: {
        const std::uint8_t r11 = p.GetRef(11), r12 = p.GetRef(12);
        // Needs both exceptions to be set; otherwise no class 10 object is listed at all. With 1
        // and 2 as exceptions, 0x1003 to 0x101F are deleted.
        for (std::uint16_t i = 1; i <= 31; ++i)
            if (used(r11) && used(r12) && i != r11 && i != r12)
                ids.push_back(static_cast<std::uint16_t>(0x1000 | i));
        static const int kKept[] = {2, 5, 18, 17, 4, 3, 1, 0, 14, 15, 13, 9, 7};
        for (std::uint16_t i = 1; i <= 31; ++i) {
            bool kept = false;
            for (int position : kKept)
                kept = kept || p.GetRef(position) == i;
            if (!kept) {
                ids.push_back(i);
                ids.push_back(static_cast<std::uint16_t>(0x0100 | i));
            }
        }
        // Each with the flags that spare it.
        static const struct {
            int position;
            std::uint32_t spare;
        } kOwn[] = {{2, 0},     {5, 0},       {18, 0},     {17, 0},    {4, 0x2000}, {3, 0x200}, {1, 0x1000},
                    {0, 0x100}, {14, 0x4400}, {15, 0x100}, {13, 0x10}, {9, 0x4},    {7, 0x1}};
        // A spare value of 0 means the object is deleted whatever the flags are. One matching bit
        // is enough to keep it: 0x100 spares positions 0 and 15, and 0x400 alone spares 14.
        for (const auto &own : kOwn)
            if (used(p.GetRef(own.position)) && (flags & own.spare) == 0)
                ids.push_back(p.GetRef(own.position) & 0x1F);
        break;
    }
    }
    // Many ids name objects that were never created, so missing data is expected. A refusal ends
    // the loop here, unlike in the removals for the master file.
    for (std::uint16_t id : ids) {
        const ScStatus rv = DeleteBsObject(id, 0);
        if (rv != SC_OK && rv != SC_E_NO_REFERENCED_DATA)
            return rv;
    }
    return SC_OK;
}
