// The application's security references: PIN references from its PIN
// objects, security-environment numbers and Diffie-Hellman parameters from
// EF(TokenInfo), and their write-back into the seInfo list.
#include <new>
#include <vector>

#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15secinfo.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libx509/dhparams.h"
#include "libx509/intrun.h"

namespace {

// Slots named after seInfo owners: the owner's arcs below 1.3.6.1.4.1.32473.2.9 and the reference position.
struct OwnerSlot {
    const char *oid;
    int position;
};
// ReadSecurityInfoFromTokenInfo copies the number of each seInfo entry with one of these owners
// into the slot beside it.
constexpr OwnerSlot kOwnerSlots[] = {
    {"1.3.6.1.4.1.32473.2.9.1.1", SC_PD_FLAG21},           {"1.3.6.1.4.1.32473.2.9.3.1", SC_PD_SYS_KEY},
    {"1.3.6.1.4.1.32473.2.9.3.4", SC_PD_REF10},            {"1.3.6.1.4.1.32473.2.9.4.1", SC_PD_SO_OR_SYS_KEY},
    {"1.3.6.1.4.1.32473.2.9.4.2", SC_PD_SO_SYS_KEY_OR_USER}, {"1.3.6.1.4.1.32473.2.9.4.3", SC_PD_SO_OR_PIN4},
    {"1.3.6.1.4.1.32473.2.9.4.4", SC_PD_OT_ALTERNATIVE},   {"1.3.6.1.4.1.32473.2.9.4.5", SC_PD_PIN3_OR_SO},
    {"1.3.6.1.4.1.32473.2.9.4.6", SC_PD_PIN4_OR_USER},     {"1.3.6.1.4.1.32473.2.9.4.8", SC_PD_SO_OR_USER},
    {"1.3.6.1.4.1.32473.2.9.4.9", SC_PD_SYS_KEY_OR_USER},
};
constexpr const char *kX942Owner = "1.3.6.1.4.1.32473.2.9.5.1.1";
constexpr const char *kPkcs3Owner = "1.3.6.1.4.1.32473.2.9.5.3.1";
constexpr const char *kIasEnvironmentOwner = "1.3.6.1.4.1.32473.2.9.1.2";
constexpr const char *kKeysOwner = "1.3.6.1.4.1.32473.2.9.3.4";
constexpr int kDhSlot = 22;

constexpr int kX942Algorithm = 49;
constexpr int kPkcs3Algorithm = 33;
// Limits the buffer built for a PKCS#3 private value: the reader accepts at most 8191 bits, which
// is 1024 octets.
constexpr std::int64_t kMaxPrivateValueBits = 8192;

// An entry is recognised by its algorithm number or by its OID, either the profile's own or the
// X9.42 one.
bool isX942(ASNPkcs15AlgorithmInfo &entry)
{
    return entry.getAlgorithm() == kX942Algorithm ||
           (entry.wasAlgId && (entry.algId == "1.3.6.1.4.1.32473.2.9.5.1.1" || entry.algId == "1.2.840.10046.2.1"));
}

bool isPkcs3(ASNPkcs15AlgorithmInfo &entry)
{
    // The same test for PKCS#3, whose standard OID is 1.2.840.113549.1.3.1.
    return entry.getAlgorithm() == kPkcs3Algorithm ||
           (entry.wasAlgId &&
            (entry.algId == "1.3.6.1.4.1.32473.2.9.5.3.1" || entry.algId == "1.2.840.113549.1.3.1"));
}

// `second` is the subgroup order q for X9.42 and the largest private value for PKCS#3. If any of
// the three numbers is empty, nothing is stored.
bool storeDhParameters(SCCardProfile &refs, ASNinteger &p, const std::uint8_t *second, std::size_t secondLength,
                       ASNinteger &g)
{
    const IntegerMagnitude pm = integerMagnitude(p), gm = integerMagnitude(g);
    if (pm.length == 0 || secondLength == 0 || gm.length == 0)
        return false;
    return refs.SetByteStrings(pm.data, pm.length, second, secondLength, gm.data, gm.length);
}

// The entry of `owner` in seInfo, appended when missing; null without memory.
ASNPkcs15SecEnvInfo *entryOf(ASNPkcs15TokenInfo &tokenInfo, const char *owner)
{
    // An existing entry is reused, so writing the same owner again updates its number and adds no
    // duplicate. If an owner occurs twice, the first entry is the one updated.
    for (ListPosition at = tokenInfo.seInfo.GetHeadPosition(); at != nullptr;) {
        ASNPkcs15SecEnvInfo *entry = tokenInfo.seInfo.GetNext(at);
        if (entry->wasOwner && entry->owner == owner)
            return entry;
    }
    ASNPkcs15SecEnvInfo *entry = tokenInfo.seInfo.AddNew();
    if (entry == nullptr)
        return nullptr;
    // An entry without its owner could not be found again, so it is taken out of the list and
    // freed here.
    if (entry->owner.set(owner) != 1) {
        tokenInfo.seInfo.RemoveAt(tokenInfo.seInfo.Find(entry));
        delete entry;
        return nullptr;
    }
    entry->wasOwner = true;
    return entry;
}

bool writeEntry(ASNPkcs15TokenInfo &tokenInfo, const char *owner, std::uint8_t number)
{
    ASNPkcs15SecEnvInfo *entry = entryOf(tokenInfo, owner);
    // The presence flag is set only once the number is stored.
    if (entry == nullptr || !SetSeNumber(*entry, number))
        return false;
    tokenInfo.wasSeInfo = true;
    return true;
}

}  // namespace

// Turns the allocation exception into a return value, so callers can carry on with their other
// entries.
bool SetSeNumber(ASNPkcs15SecEnvInfo &entry, std::uint8_t number)
{
    try {
        entry.se.setUint64(number);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Numbers from seInfo come first, then the derived values of a classic card, then the
// Diffie-Hellman parameters. Entries that cannot be used are skipped and not reported: every path
// returns true.
bool ReadSecurityInfoFromTokenInfo(SCCardProfile &refs, ASNPkcs15TokenInfo &tokenInfo, bool classic)
{
    // -1 means that no such entry was seen. The owner doubles as a switch, since parameters of a
    // kind are taken from supportedAlgorithms only if its seInfo entry exists.
    std::int64_t x942Se = -1;
    std::int64_t pkcs3Se = -1;
    if (tokenInfo.wasSeInfo) {
        for (ListPosition at = tokenInfo.seInfo.GetHeadPosition(); at != nullptr;) {
            ASNPkcs15SecEnvInfo *entry = tokenInfo.seInfo.GetNext(at);
            if (!entry->wasOwner)
                continue;
            // A slot holds one octet, so a number above 255 comes back as -1 and its entry is
            // ignored.
            const std::int64_t se = scPkcs15ReadInteger(entry->se, 255);
            if (se < 0)
                continue;
            // If an owner occurs more than once, the last entry decides. For the two
            // Diffie-Hellman owners below it is the first.
            for (const OwnerSlot &slot : kOwnerSlots)
                if (entry->owner == slot.oid)
                    refs.SetRef(slot.position, static_cast<std::uint8_t>(se));
            if (x942Se < 0 && entry->owner == kX942Owner)
                x942Se = se;
            if (pkcs3Se < 0 && entry->owner == kPkcs3Owner)
                pkcs3Se = se;
        }
    }
    if (x942Se >= 0)
        refs.SetRef(kDhSlot, static_cast<std::uint8_t>(x942Se));
    else if (pkcs3Se >= 0)
        refs.SetRef(kDhSlot, static_cast<std::uint8_t>(pkcs3Se));

    if (classic) {
        // Runs after seInfo has been read, so a number stored on the card is not overwritten; only
        // slots still unused get the derived reference.
        if (refs.GetRef(SC_PD_SYS_KEY_OR_USER) == SC_PD_UNUSED)
            refs.SetRef(SC_PD_SYS_KEY_OR_USER, refs.GetDerivedReference());
        if (refs.GetRef(SC_PD_SO_OR_USER) == SC_PD_UNUSED)
            refs.SetRef(SC_PD_SO_OR_USER, refs.GetDerivedReference());
    }

    if (!tokenInfo.wasSupportedAlgorithms)
        return true;
    bool pkcs3Stored = false;
    for (ListPosition at = tokenInfo.supportedAlgorithms.GetHeadPosition(); at != nullptr;) {
        ASNPkcs15AlgorithmInfo *entry = tokenInfo.supportedAlgorithms.GetNext(at);
        const std::int64_t refv = entry->wasAlgRef ? scPkcs15ReadInteger(entry->algRef, 255) : 0;
        if (isX942(*entry)) {
            X942DomainParameters parameters;
            if (!entry->getParameters(parameters) || refv < 0 || x942Se < 0)
                continue;
            // The first complete X9.42 set ends the search. It also takes the slot from a PKCS#3
            // set found earlier in the list.
            if (storeDhParameters(refs, parameters.p, parameters.q.valueData(), parameters.q.length, parameters.g)) {
                refs.SetRef(kDhSlot, static_cast<std::uint8_t>(refv));
                return true;
            }
        } else if (isPkcs3(*entry)) {
            // Only the first usable PKCS#3 entry without an algRef is taken. The loop goes on
            // after it, because an X9.42 set may still follow.
            if (pkcs3Stored || entry->wasAlgRef || pkcs3Se < 0)
                continue;
            Pkcs3DHParameter parameters;
            if (!entry->getParameters(parameters))
                continue;
            // Without a stated length the private value is taken to have 160 bits.
            std::int64_t bits = 160;
            if (parameters.privateValueLengthPresent) {
                bits = scPkcs15ReadInteger(parameters.privateValueLength, kMaxPrivateValueBits - 1);
                if (bits < 0)
                    continue;
            }
            // Builds the largest number of `bits` bits, high octet first. 160 bits give 20 octets
            // of FF; 161 bits give 21, the first cut to 01 because 161 % 8 is 1. Zero bits give an
            // empty vector, which storeDhParameters refuses.
            std::vector<std::uint8_t> bound(static_cast<std::size_t>((bits + 7) / 8), 0xFF);
            if (!bound.empty() && bits % 8 != 0)
                bound[0] = static_cast<std::uint8_t>((1u << (bits % 8)) - 1);
            if (storeDhParameters(refs, parameters.prime, bound.data(), bound.size(), parameters.base)) {
                pkcs3Stored = true;
                refs.SetRef(kDhSlot, refv >= 0 ? static_cast<std::uint8_t>(refv) : static_cast<std::uint8_t>(pkcs3Se));
            }
        }
    }
    return true;
}

// Starts from the card type's presets and overlays the PIN references, then EF(TokenInfo), then
// the IAS-ECC data. The order matters, as later sources overwrite earlier ones. The directory
// lists must have been built, or the PIN lookups find nothing.
bool SCPkcs15App::ReadSecurityInfo(SCCardProfile &refs)
{
    SetupCardProfile(refs);

    // The first PIN whose authId is `id`, an unblocking PIN or not.
    auto pinWithId = [this](ASNoctstr &id, bool unblocking) -> ASNobject * {
        // Both attributes must match: the object's authId, and bit 0x40 of the PIN flags, which
        // marks an unblocking PIN. No match and no memory both give null.
        SCPkcs15ObjectAttributeList templ;
        SCPkcs15ObjectAttribute *byId = templ.NewAttribute(SC_PKCS15_ATTR_AUTH_OBJECT_ID);
        SCPkcs15ObjectAttribute *flags = templ.NewAttribute(SC_PKCS15_ATTR_PIN_FLAGS);
        ASNobject *found = nullptr;
        if (byId == nullptr || flags == nullptr || !byId->SetValue(id.valueData(), id.length) ||
            !flags->SetFlagsValue(unblocking ? 0x40 : 0, 0x40) ||
            FindFirstObject(m_authObjects, &templ, &found, false) != SC_OK)
            return nullptr;
        return found;
    };
    auto authIdOf = [](ASNobject *pin) -> ASNoctstr * {
        ASNPkcs15CommonObjectAttributes &common = static_cast<SCPkcs15PinObject *>(pin)->commonObjectAttributes;
        // An empty authId counts as none, so it is not used as a search key. The pointer leads
        // into the PIN record, which keeps ownership.
        return common.wasAuthId && common.authId.length > 0 ? &common.authId : nullptr;
    };

    ASNobject *user = nullptr;
    ASNoctstr *userAuthId = nullptr;
    if (GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user) == SC_OK && user != nullptr) {
        refs.SetRef(SC_PD_USER_PIN, GetPinReference(user));
        userAuthId = authIdOf(user);
        // The authId of the user PIN names the PIN that protects it. If that is an unblocking PIN,
        // it becomes PIN4; if none is found, the preset for PIN4 stays.
        if (ASNobject *puk = userAuthId != nullptr ? pinWithId(*userAuthId, true) : nullptr)
            refs.SetRef(SC_PD_PIN4, GetPinReference(puk));
    } else {
        user = nullptr;
        refs.SetRef(SC_PD_PIN4, SC_PD_UNUSED);
    }
    ASNobject *so = nullptr;
    if (GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so) != SC_OK)
        so = nullptr;
    // Without a declared SO PIN, an ordinary PIN that protects the user PIN takes its place.
    if (so == nullptr && userAuthId != nullptr)
        so = pinWithId(*userAuthId, false);
    if (so != nullptr) {
        refs.SetRef(SC_PD_SO_PIN, GetPinReference(so));
        ASNoctstr *soAuthId = authIdOf(so);
        ASNobject *soPuk = soAuthId != nullptr ? pinWithId(*soAuthId, true) : nullptr;
        // Unlike PIN4 above, PIN3 is marked unused when no unblocking PIN is found, so no preset
        // survives here.
        refs.SetRef(SC_PD_PIN3, soPuk != nullptr ? GetPinReference(soPuk) : SC_PD_UNUSED);
    } else {
        refs.SetRef(SC_PD_SO_PIN, SC_PD_UNUSED);
        refs.SetRef(SC_PD_PIN3, SC_PD_UNUSED);
    }

    // Without a loaded EF(TokenInfo) there are no seInfo entries to read, and only the card's own
    // IAS data can add anything.
    if ((m_tokenInfo.GetState() & SC_PKCS15_STATE_LOADED) == 0)
        return ReadIasSecurityInfo(*this, refs, nullptr);
    const bool classic =
        m_pCard != nullptr && m_pCard->GetCardType(nullptr) == static_cast<ScStatus>(SC_CARD_TYPE_CLASSIC);
    ReadSecurityInfoFromTokenInfo(refs, m_tokenInfo.Record(), classic);
    const std::uint8_t admin = refs.GetSysKeyRef();
    if (admin != SC_PD_UNUSED) {
        const auto condition = static_cast<std::uint16_t>(0x8000 | admin);
        // The system key is tested against EF(TokenInfo) itself: reference 1 gives condition
        // 0x8001. If that allows neither deleting nor writing the file, the slot is marked unused.
        if (!m_tokenInfo.CanDelete(condition) && !m_tokenInfo.CanWrite(condition, nullptr))
            refs.SetRef(SC_PD_SYS_KEY, SC_PD_UNUSED);
    }
    const bool result = ReadIasSecurityInfo(*this, refs, &m_tokenInfo.Record());
    // Comes last so that the template sees the references after the IAS-ECC data has been added.
    m_tokenInfo.SetCreationTemplate(m_tokenInfo.GetCreateKind(), m_tokenInfo.GetAccessFlags(), &refs);
    return result;
}

// Changes only the record in memory. A failed entry does not stop the others; the result is false
// if any of them failed.
bool SCPkcs15App::WriteSecurityInfo(ASNPkcs15TokenInfo &tokenInfo, const SCCardProfile &refs)
{
    bool result = true;
    const ScStatus type = m_pCard != nullptr ? m_pCard->GetCardType(nullptr) : -1;
    if (type == static_cast<ScStatus>(SC_CARD_TYPE_CLASSIC)) {
        SCCardProfile defaults;
        // A classic card stores only what differs from the defaults for its type and application
        // index, since ReadSecurityInfo sets those defaults again before it reads seInfo.
        SetSecurityReferencesForCardType(SC_CARD_TYPE_CLASSIC, defaults, GetApplicationIndex());
        struct Slot {
            const char *oid;
            int position;
            int comparedWith;
        };
        // .2.9.1.1 is compared with the default of .2.9.3.1.
        static const Slot kOrder[] = {
            {"1.3.6.1.4.1.32473.2.9.1.1", SC_PD_FLAG21, SC_PD_SYS_KEY},
            {"1.3.6.1.4.1.32473.2.9.3.1", SC_PD_SYS_KEY, SC_PD_SYS_KEY},
            {"1.3.6.1.4.1.32473.2.9.4.1", SC_PD_SO_OR_SYS_KEY, SC_PD_SO_OR_SYS_KEY},
            {"1.3.6.1.4.1.32473.2.9.4.2", SC_PD_SO_SYS_KEY_OR_USER, SC_PD_SO_SYS_KEY_OR_USER},
            {"1.3.6.1.4.1.32473.2.9.4.8", SC_PD_SO_OR_USER, SC_PD_SO_OR_USER},
            {"1.3.6.1.4.1.32473.2.9.4.9", SC_PD_SYS_KEY_OR_USER, SC_PD_SYS_KEY_OR_USER},
            {"1.3.6.1.4.1.32473.2.9.4.5", SC_PD_PIN3_OR_SO, SC_PD_PIN3_OR_SO},
            {"1.3.6.1.4.1.32473.2.9.4.6", SC_PD_PIN4_OR_USER, SC_PD_PIN4_OR_USER},
            {"1.3.6.1.4.1.32473.2.9.4.3", SC_PD_SO_OR_PIN4, SC_PD_SO_OR_PIN4},
            {"1.3.6.1.4.1.32473.2.9.4.4", SC_PD_OT_ALTERNATIVE, SC_PD_OT_ALTERNATIVE},
        };
        for (const Slot &slot : kOrder)
            if (refs.GetRef(slot.position) != defaults.GetRef(slot.comparedWith) &&
                !writeEntry(tokenInfo, slot.oid, refs.GetRef(slot.position)))
                result = false;
    } else if (type == static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC)) {
        const SCFileHeaderList &environments = refs.SecurityEnvironments();
        for (ListPosition at = environments.GetHeadPosition(); at != nullptr;) {
            const SCFileHeader *header = environments.GetNext(at);
            const std::uint32_t reference = iasSdoReferenceOf(*header);
            // The low seven bits number the environment and the bits above them give the kind of
            // data object, so other kinds are passed over here.
            if ((reference & 0xFFFF80u) != SC_IAS_SDO_SECURITY_ENV)
                continue;
            // A new entry is added each time without a search by owner, because all environments
            // share one owner OID and differ only in number and AID.
            ASNPkcs15SecEnvInfo *entry = tokenInfo.seInfo.AddNew();
            if (entry == nullptr || entry->owner.set(kIasEnvironmentOwner) != 1 ||
                !SetSeNumber(*entry, static_cast<std::uint8_t>(reference & 0x7F))) {
                result = false;
                continue;
            }
            entry->wasOwner = true;
            std::size_t aidLength = 0;
            const auto *ias = dynamic_cast<const SCFileHeader_IAS *>(header);
            const std::uint8_t *aid = ias != nullptr ? ias->GetAid(&aidLength) : nullptr;
            // The AID is optional. If it cannot be stored, the entry stays without it and the
            // result becomes false.
            if (aid != nullptr && aidLength > 0) {
                if (entry->aid.setValue(aid, static_cast<int>(aidLength)) == 1)
                    entry->wasAid = true;
                else
                    result = false;
            }
            tokenInfo.wasSeInfo = true;
        }
    }
    // From here on the entries do not depend on the card type.
    if (refs.GetRef10() != SC_PD_UNUSED && !writeEntry(tokenInfo, kKeysOwner, refs.GetRef10()))
        result = false;
    const std::uint8_t dh = refs.GetRef(kDhSlot);
    // The number is written only if all three parameters are present, the same condition under
    // which storeDhParameters accepts a set.
    if (dh != SC_PD_UNUSED && refs.GetByteString(0).Length() > 0 && refs.GetByteString(1).Length() > 0 &&
        refs.GetByteString(2).Length() > 0) {
        // The same number goes under both owners, so a later read accepts whichever kind of
        // parameters supportedAlgorithms holds.
        if (!writeEntry(tokenInfo, kX942Owner, dh))
            result = false;
        if (!writeEntry(tokenInfo, kPkcs3Owner, dh))
            result = false;
    }
    // The flag finally follows the list itself, so an empty seInfo is marked absent even if the
    // flag was set before.
    tokenInfo.wasSeInfo = !tokenInfo.seInfo.IsEmpty();
    return result;
}
