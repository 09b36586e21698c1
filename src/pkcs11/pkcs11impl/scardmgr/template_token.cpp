/*
 * Creates one token on a card from a section of the initialisation template. AddTokenFromProfile
 * locks the card and runs a TokenCreation, whose members carry the state from step to step: card
 * limits and reference layout, PIN states probed on the card, template values, generated secrets,
 * and policies. The steps depend on this order, since the template defaults use the layout and the
 * probed states, and the policies use the secrets. The resulting values are written back to the
 * profile before the application is committed to the card. With TestSettingsOnly the run ends
 * after that write-back and no application is created.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/template_token.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/tokendesk.h"
#include "labasic/lasecure.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15odf.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libpkcs15/scpkcs15tokeninfo.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_tlv.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"
#include "src/pkcs11/pkcs11impl/scardmgr/random_pin.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_check.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_values.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

constexpr std::uint8_t kNoRef = SC_PD_UNUSED;
constexpr std::size_t kLabelCapacity = 1024;
// The highest number tried as a suffix; if that label is taken too, uniqueLabel gives up.
constexpr int kMaxLabelNumber = 10000;
// Longest secret in bytes; the buffer has one more for the terminator.
constexpr CK_ULONG kSecretCapacity = 255;

// PIN usage flags of the card layer's PIN objects.
constexpr std::uint32_t kUsageUnblockDisabled = 0x0100;
constexpr std::uint32_t kUsageChangeDisabled = 0x0200;
constexpr std::uint32_t kUsageInitialised = 0x0400;
constexpr std::uint32_t kUsageSoPin = 0x1000;
constexpr std::uint32_t kUsageUnblocking = 0x2000;
// Comes to 0x2700. policyWordOf turns it into the PinFlags 0x5D: 0x01, 0x04, 0x08, 0x10 and 0x40.
constexpr std::uint32_t kUsagePuk = kUsageUnblocking | kUsageInitialised | kUsageChangeDisabled | kUsageUnblockDisabled;

// Authentication identifiers of the token's PIN objects.
constexpr std::uint8_t kUserPinId = 1;
// These identifiers link the objects: a PIN object names the object that unblocks it by one of
// them, or by 0 for none.
constexpr std::uint8_t kSoPinId = 2;
constexpr std::uint8_t kUserPukId = 14;
constexpr std::uint8_t kSoPukId = 15;

constexpr std::uint8_t kPkcs15Aid[] = {0xA0, 0x00, 0x00, 0x00, 0x63, 0x50, 0x4B, 0x43, 0x53, 0x2D, 0x31, 0x35};

// A PIN or PUK of the token: the template's text or a generated value,
// wiped when released.
class Secret {
public:
    Secret() { m_bytes.fill(0); }
    // Copying is disabled so that a secret stays in the one buffer the destructor wipes.
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    ~Secret() { laSecureZero(m_bytes.data(), m_bytes.size()); }

    // A null text makes the secret absent, while an empty text is present with no characters. The
    // old bytes are wiped first, because a shorter value would leave the tail of the longer one
    // behind. Text beyond 255 bytes is cut.
    void Set(const char *text)
    {
        m_present = text != nullptr;
        laSecureZero(m_bytes.data(), m_bytes.size());
        if (text) std::snprintf(m_bytes.data(), m_bytes.size(), "%s", text);
    }
    CK_RV Generate(SCReaderInfo *reader, unsigned long count, const char *alphabet)
    {
        // Goes in as the capacity and comes back as the length drawn. The capacity leaves out the
        // last byte of the buffer, so the terminator written below always fits.
        CK_ULONG length = kSecretCapacity;
        const CK_RV rv = GenerateRandomPin(reader, m_bytes.data(), &length, count, alphabet);
        if (rv != CKR_OK) {
            laSecureZero(m_bytes.data(), m_bytes.size());
            return rv;
        }
        m_bytes[length] = '\0';
        m_present = true;
        return CKR_OK;
    }
    bool Present() const { return m_present; }
    // Null tells an absent secret from an empty one. The pointer leads into this object and is
    // valid only as long as the object lives and isn't set again.
    const char *Text() const { return m_present ? m_bytes.data() : nullptr; }
    // The stored form: an absent secret is empty.
    const char *Stored() const { return m_present ? m_bytes.data() : ""; }

private:
    std::array<char, kSecretCapacity + 1> m_bytes;
    bool m_present = false;
};

// The keys of one secret group read from the template.
struct SecretGroup {
    PinValueKind kind = PinValueKind::Random;
    std::string alphabet;
    unsigned long minLength = 0;
    unsigned long maxLength = 0;
    long maxTries = 0;
    long useCount = -1;
    std::string label;
    Secret value;
};

std::string text(const TemplateScope &scope, const char *name)
{
    std::string value;
    return TemplateText(scope, name, value) ? value : std::string();
}

// The result may point into value, so it has to be used before the same string is handed to
// another read.
const char *textOrNull(const TemplateScope &scope, const char *name, std::string &value, bool globalOnly = false)
{
    return globalOnly ? GlobalTemplateText(scope, name, value) : TemplateText(scope, name, value);
}

// Reads the options of one secret, building their names from the prefix: "UserPin" leads to
// UserPinMinLen, UserPinMaxLen, UserPinMaxTries, UserPinUseCount and UserPinLabel. The card limits
// must be known by now, because the lengths are parsed against them.
void readGroup(const TemplateScope &scope, SecretGroup &group, const char *prefix, const char *alphabetKey,
               bool globalValue, bool globalAlphabet, bool puk, const CardPinLimits &limits, long triesDefault,
               const char *labelDefault)
{
    const std::string base(prefix);
    std::string value;
    const char *given = textOrNull(scope, base.c_str(), value, globalValue);
    group.kind = ClassifyPinValue(given);
    // A PUK's default is none; only "<random>" or an empty value draws one.
    if (puk && (!given || CfgSameName(given, "<default>", true))) group.kind = PinValueKind::None;
    // Beside random (and none for a PUK) every kind is the literal text.
    if (group.kind == PinValueKind::NotInitialised || group.kind == PinValueKind::Blocked ||
        (!puk && group.kind == PinValueKind::None))
        group.kind = PinValueKind::Given;
    // Must come before the wipe below, since given may point into value. The Secret keeps its own
    // copy.
    if (group.kind != PinValueKind::Random && group.kind != PinValueKind::None) group.value.Set(given);
    laSecureWipe(value);
    std::string alphabet;
    group.alphabet = ResolvePinAlphabet(TemplateAlphabetText(scope, alphabetKey, globalAlphabet, alphabet));
    const unsigned long low = puk ? limits.pukMin : limits.pinMin;
    const unsigned long high = puk ? limits.pukMax : limits.pinMax;
    // One buffer serves the reads below; each result is parsed or copied before the next read
    // overwrites it.
    std::string option;
    group.minLength = ParseMinPinLength(textOrNull(scope, (base + "MinLen").c_str(), option), low, high);
    group.maxLength = ParseMaxPinLength(textOrNull(scope, (base + "MaxLen").c_str(), option), low, high);
    group.maxTries = ParseCountOption(textOrNull(scope, (base + "MaxTries").c_str(), option), triesDefault);
    group.useCount = ParseCountOption(textOrNull(scope, (base + "UseCount").c_str(), option), -1);
    group.label = DefaultIfUnset(textOrNull(scope, (base + "Label").c_str(), option), labelDefault);
}

// The card layer's policy word of the usage flags, through the PKCS#15
// PinFlags the card layer converts.
std::uint32_t policyWordOf(std::uint32_t usage, std::uint32_t word)
{
    // The usage bits are translated one by one. An SO PIN without a PUK has usage 0x1100 and gives
    // 0x01, 0x08 and 0x80, together 0x89; a user PIN with usage 0 gives just 0x01.
    std::uint32_t pinFlags = 0x0001;  // case-sensitive
    if (usage & kUsageChangeDisabled) pinFlags |= 0x0004;
    if (usage & kUsageUnblockDisabled) pinFlags |= 0x0008;
    if (usage & kUsageInitialised) pinFlags |= 0x0010;
    if (usage & kUsageUnblocking) pinFlags |= 0x0040;
    if (usage & kUsageSoPin) pinFlags |= 0x0080;
    ApplyPinPolicyFlags(pinFlags, &word);
    return word;
}

// Joins a PIN and its PUK in one policy: the pin half takes limits, tries and usage from the PIN
// group, and the unblock half takes them from the PUK group, with the PUK's use count as its
// counter.
void fillPolicy(SCPkcs15PinPolicy &policy, const SecretGroup &pin, std::uint32_t pinUsage, const SecretGroup &puk,
                std::int32_t pukReference)
{
    policy.pin.maxTries = static_cast<std::int32_t>(pin.maxTries);
    policy.pin.minLength = static_cast<std::int32_t>(pin.minLength);
    policy.pin.maxLength = static_cast<std::int32_t>(pin.maxLength);
    policy.pin.flags = policyWordOf(pinUsage, policy.pin.flags);
    // Points into the PUK's own buffer, or is null without a PUK. The SecretGroup therefore has to
    // outlive the policy and keep its value until the policy has been used.
    policy.unblockValue = reinterpret_cast<const std::uint8_t *>(puk.value.Text());
    policy.unblockValueLength = 0;
    policy.unblock.maxTries = static_cast<std::int32_t>(puk.maxTries);
    policy.unblock.minLength = static_cast<std::int32_t>(puk.minLength);
    policy.unblock.maxLength = static_cast<std::int32_t>(puk.maxLength);
    policy.unblock.unblockCounter = static_cast<std::int32_t>(puk.useCount);
    policy.unblock.flags = policyWordOf(kUsagePuk, policy.unblock.flags);
    policy.unblockReference = pukReference;
}

// The side's unblocking reference, or its PIN's when the unblocking or PUK
// reference is unused.
std::uint8_t unblockReference(const SCCardProfile &layout, int unblock, int puk, int pin)
{
    // Either reference being unused is enough to fall back to the PIN's own reference; the
    // unblocking reference is used only when both are set.
    if (layout.GetRef(unblock) == kNoRef || layout.GetRef(puk) == kNoRef) return layout.GetRef(pin);
    return layout.GetRef(unblock);
}

// The card's answer to a PIN status query on IAS-ECC cards reads 6A81 as
// a PIN never set.
ScStatus pinStatus(SCCard &card, std::uint8_t reference, bool ias)
{
    const ScStatus status = card.VerifyPin(reference, nullptr, 0);
    // The translation is limited to IAS-ECC; for the other families the status is passed on as the
    // card gave it.
    if (ias && status == scStatusFromSw(0x6A81)) return SC_E_PIN_NOT_INITIALIZED;
    return status;
}

// Walks the TLV objects of `bytes`; the CRT A4 with key reference `from`
// and usage qualifier 08 gets `to`. Depth-bounded.
bool remapCrt(std::uint8_t *bytes, std::size_t length, std::uint8_t from, std::uint8_t to, int depth)
{
    // Visits the objects on one level and descends into constructed ones, stopping at the first
    // entry changed. An A4 object that doesn't match is stepped over, not entered. The depth limit
    // ends the recursion on deeply nested data.
    for (std::size_t at = 0; at < length && depth > 0;) {
        std::uint32_t tag = 0;
        const std::uint8_t *value = nullptr;
        std::size_t valueLength = 0;
        const std::size_t total = berGetValue(bytes + at, length - at, &tag, &value, &valueLength);
        // A length that can't be parsed ends the walk; going on would mean stepping by an unknown
        // amount.
        if (!total || !value) return false;
        // The parser hands out a read-only pointer into the same buffer, so its offset is applied
        // to the writable base.
        std::uint8_t *inner = bytes + (value - bytes);
        if (tag == 0xA4) {
            std::size_t keyHeader = 0, keyLength = 0, usageHeader = 0, usageLength = 0;
            const std::uint8_t *key = berFindTlv(inner, valueLength, 0x83, &keyHeader, &keyLength, nullptr, 0);
            const std::uint8_t *usage = berFindTlv(inner, valueLength, 0x95, &usageHeader, &usageLength, nullptr, 0);
            if (key && usage && keyLength == 1 && usageLength == 1 && key[keyHeader] == from &&
                usage[usageHeader] == 0x08) {
                // One byte replaces one byte, so the enclosing TLV lengths stay right and nothing
                // needs encoding again. With from 01 and to 81, the object 83 01 01 becomes 83 01
                // 81.
                inner[(key - inner) + keyHeader] = to;
                return true;
            }
        } else if (berTagIsConstructed(tag) && remapCrt(inner, valueLength, from, to, depth - 1)) {
            return true;
        }
        at += total;
    }
    return false;
}

// The template tag BF FB 00 to BF FB 7F of a security-data template.
bool isSecurityDataTemplate(const std::uint8_t *content, std::uint32_t length)
{
    return length >= 3 && content[0] == 0xBF && content[1] == 0xFB && content[2] <= 0x7F;
}

// A label not used yet: "%s %d" with 2, 3, ... after the first.
bool uniqueLabel(const std::string &first, std::string &label, const std::function<bool(const char *)> &used)
{
    label = first;
    char buffer[kLabelCapacity];
    // If "Card" and "Card 2" are taken, the loop ends with "Card 3". Each candidate is built from
    // first, not from the last try, so the numbers don't pile up as "Card 2 3".
    for (int number = 2; used(label.c_str()); ++number) {
        if (number > kMaxLabelNumber) return false;
        std::snprintf(buffer, sizeof buffer, "%s %d", first.c_str(), number);
        label = buffer;
    }
    return true;
}

// The created PIN object's PinAttributes take the configured maximum length
// when it differs from the card's.
void setMaxLength(ASNobject *object, unsigned long maximum, unsigned long cardMaximum)
{
    auto *pin = dynamic_cast<SCPkcs15PinObject *>(object);
    if (!pin || maximum == cardMaximum) return;
    // An exception while the number is set ends here, so it doesn't stop the creation of the
    // token.
    try {
        pin->typeAttributes.maxLength.setUint64(maximum);
        pin->typeAttributes.wasMaxLength = true;
    } catch (...) {
    }
}

} // namespace

// Compares length and bytes exactly, so labels that differ only in case count as different. A null
// label is never in use, and an application whose label can't be read is passed over.
bool IsAppLabelUsed(SCPkcs15Card &card, const char *label, const SCPkcs15App *skip)
{
    if (!label) return false;
    const std::size_t length = std::strlen(label);
    std::vector<std::uint8_t> buffer(kLabelCapacity);
    for (ListPosition at = card.GetHeadPosition(); at;) {
        SCPkcs15App *app = card.GetNext(at);
        if (!app || app == skip) continue;
        const int got = app->GetLabel(buffer.data(), static_cast<int>(buffer.size()));
        if (got >= 0 && static_cast<std::size_t>(got) == length && std::memcmp(buffer.data(), label, length) == 0)
            return true;
    }
    return false;
}

// Moves the first matching security-data entry from the old PIN reference to the new one and, if
// an AID is given, ties the header to that application. False means that no entry was changed or
// that a later step failed.
bool RemapLocalPinReference(SCCardProfile &layout, std::uint8_t newReference, std::uint8_t oldReference,
                            const std::uint8_t *aid, std::size_t aidLength)
{
    // The high bit marks a local reference. An old reference of 0x81 is therefore sought among the
    // further headers, and 0x01 among the security environments.
    SCFileHeaderList &list = (oldReference & 0x80) ? layout.FurtherHeaders() : layout.SecurityEnvironments();
    for (ListPosition at = list.GetHeadPosition(); at;) {
        SCFileHeader *header = list.GetNext(at);
        std::uint32_t length = 0;
        const std::uint8_t *content = header ? header->GetContent(&length) : nullptr;
        if (!content || !isSecurityDataTemplate(content, length)) continue;
        // The header's content is read-only, so a copy is changed and set back only if an entry in
        // it really matched.
        std::vector<std::uint8_t> changed(content, content + length);
        if (!remapCrt(changed.data(), changed.size(), oldReference, newReference, 4)) continue;
        if (!header->SetContent(changed.data(), static_cast<std::uint32_t>(changed.size()))) return false;
        if (!aid || !aidLength) return true;
        auto *ias = dynamic_cast<SCFileHeader_IAS *>(header);
        return ias && ias->SetAid(aid, aidLength);
    }
    return false;
}

CK_RV InitIasCardStructure(SCReaderInfo *reader, CfgSectionList &, SCCardProfile &, const char *, int)
{
    if (!reader || !reader->CardObject()) return CKR_FUNCTION_FAILED;
    SCCard *card = CardOfRecord(reader);
    if (!card || !reader->Reader()) return CKR_TOKEN_NOT_RECOGNIZED;
    card->GetCardType(nullptr);
    return CKR_TOKEN_WRITE_PROTECTED;
}

namespace {

// One run of AddTokenFromProfile, holding the card lock throughout.
class TokenCreation {
public:
    // Keeps references to its arguments, so the reader, the profile and both card objects must
    // outlive the run.
    TokenCreation(SCReaderInfo &reader, int index, CfgSectionList &profile, SCPkcs15Card &view, SCCard &card)
        : m_reader(reader), m_index(index), m_profile(profile), m_view(view), m_card(card),
          m_scope(TemplateScopeOf(profile, index)), m_tokens(CountTokenSections(profile))
    {
    }

    CK_RV Run(const char *soPin, int soPinLength);

private:
    CK_RV buildLayout();
    CK_RV probe();
    void readTemplate(const char *callerSoPin);
    CK_RV makeLocal();
    CK_RV generate();
    CK_RV createApplication();
    void addPinObjects();
    void preparePolicies();
    void storeRunTimeKeys(bool callerGaveSoPin);
    CK_RV settleSoPin(const char *callerSoPin);
    void blockGlobalUserPin();
    CK_RV readerError(const char *message)
    {
        m_reader.LogTokenMessage(message, nullptr, m_index, m_label.c_str());
        return CKR_ARGUMENTS_BAD;
    }
    bool isFamily(std::uint32_t family) const { return m_info.cardType == family; }

    SCReaderInfo &m_reader;
    int m_index;
    CfgSectionList &m_profile;
    SCPkcs15Card &m_view;
    SCCard &m_card;
    TemplateScope m_scope;
    int m_tokens;

    SCCardInfo m_info{};
    CardPinLimits m_limits{};
    SCCardProfile m_layout;
    std::vector<std::uint8_t> m_aid;
    // Also carries the "not initialized" or "not activated" state of the whole card, which probe
    // stores here when the master file can't be selected for that reason.
    ScStatus m_soStatus = SC_E_PKCS15_PIN_NOT_FOUND;
    // Keeps this value when the layout has no user PIN or the card isn't initialised, because
    // probe then asks for no status.
    ScStatus m_userStatus = SC_E_PIN_NOT_INITIALIZED;

    bool m_testMode = false;
    bool m_blockGlobal = false;
    bool m_userLocal = false;
    bool m_soLocal = false;
    SecretGroup m_userPin, m_userPuk, m_soPin, m_soPuk;
    // True only if this run drew the SO PIN, not if the caller or the template gave it.
    bool m_soGenerated = false;
    std::string m_label;
    std::string m_issuer, m_holder;

    std::uint32_t m_userPolicyUsage = 0;
    std::uint32_t m_soPolicyUsage = kUsageSoPin;
    // Set by createApplication and null until then, so in test mode it stays null throughout.
    SCPkcs15App *m_app = nullptr;
    // Stays null when no SO PIN object was created; settleSoPin then works with the bare
    // reference.
    ASNobject *m_soObject = nullptr;
    // Both hold pointers into the PUK values above, so these values must not change between
    // preparePolicies and the commit.
    SCPkcs15PinPolicy m_userPolicy, m_soPolicy;
};

// Chooses the PIN and PUK references for the card family and must come first, since the probe, the
// template defaults and the PIN objects all read them from m_layout.
CK_RV TokenCreation::buildLayout()
{
    switch (m_info.cardType) {
    case SC_CARD_TYPE_SETCOS441: {
        const std::uint8_t so = STokenDesk::Instance().GetSoPinReference(&m_reader, false);
        m_layout.SetRef(SC_PD_SO_PIN, so);
        // Default for a token index above 4, a local reference. Token 0 gets 1, and tokens 1 to 4
        // are counted on from the SO reference modulo 8: with an SO reference of 3, token 2 gets
        // 5.
        std::uint8_t user = 0x81;
        if (m_index == 0)
            user = 1;
        else if (m_index <= 4)
            user = static_cast<std::uint8_t>(((so & 7) + m_index) & 7);
        m_layout.SetRef(SC_PD_USER_PIN, user);
        m_layout.SetRef(kLayoutDirectoryRef, 1);
        return CKR_OK;
    }
    case SC_CARD_TYPE_COSMOPOLIC:
        // A single token uses the card-wide reference 1; with two or more sections each token gets
        // a local PIN, so that they don't share one.
        m_layout.SetRef(SC_PD_USER_PIN, m_tokens < 2 ? 1 : 0x81);
        m_layout.SetRef(SC_PD_SO_PIN, 4);
        return CKR_OK;
    case SC_CARD_TYPE_CLASSIC: {
        const bool fixed = CfgSameName(text(m_scope, "TokenProfile").c_str(), "dalmoro", true);
        return SetSecurityReferencesForCardType(SC_CARD_TYPE_CLASSIC, m_layout, fixed ? -1 : m_view.GetApplicationCount())
                   ? CKR_OK
                   : CKR_FUNCTION_FAILED;
    }
    case SC_CARD_TYPE_IAS_ECC: {
        if (!SetSecurityReferencesForCardType(SC_CARD_TYPE_IAS_ECC, m_layout, m_view.GetApplicationCount()))
            return CKR_FUNCTION_FAILED;
        std::uint8_t aid[SC_PKCS15_MAX_AID];
        const int length = m_view.Dir().MakeApplicationAid(aid);
        // If the directory yields no identifier, the built-in one is used. m_aid is thus never
        // empty on IAS-ECC, and makeLocal can bind the remapped entries to it.
        if (length > 0)
            m_aid.assign(aid, aid + length);
        else
            m_aid.assign(std::begin(kPkcs15Aid), std::end(kPkcs15Aid));
        return CKR_OK;
    }
    default: return CKR_TOKEN_NOT_RECOGNIZED;
    }
}

// Asks for the PIN states without presenting a PIN. readTemplate, generate and settleSoPin decide
// by the answers, so it has to run after buildLayout and before them.
CK_RV TokenCreation::probe()
{
    const bool ias = isFamily(SC_CARD_TYPE_IAS_ECC);
    ScStatus selected = m_card.SelectMasterFile(nullptr);
    // On IAS-ECC, status 6A86 to this selection is taken to mean a card that has no structure yet.
    if (ias && selected == scStatusFromSw(0x6A86)) selected = SC_E_PKCS15_CARD_NOT_INITIALIZED;
    // A blank card is a valid starting point, not an error. The state is kept in m_soStatus, and
    // the PIN queries are left out.
    if (selected == SC_E_PKCS15_CARD_NOT_INITIALIZED || selected == SC_E_PKCS15_CARD_NOT_ACTIVATED) {
        m_soStatus = selected;
        return CKR_OK;
    }
    if (selected < 0) return MapScErrorToCkr(selected);
    const std::uint8_t so = m_layout.GetSoPinRef();
    m_soStatus = so == kNoRef ? SC_E_PKCS15_PIN_NOT_FOUND : pinStatus(m_card, so, ias);
    const std::uint8_t user = m_layout.GetUserPinRef();
    if (user != kNoRef) m_userStatus = pinStatus(m_card, user, ias);
    return CKR_OK;
}

// Fills the four secret groups and the switches. It relies on m_limits, m_layout and m_userStatus,
// so it must follow the probe.
void TokenCreation::readTemplate(const char *callerSoPin)
{
    m_testMode = GlobalTemplateBool(m_scope, "TestSettingsOnly", false);
    // Blocking the global user PIN is the default only from two token sections on, where the
    // tokens use local PINs.
    m_blockGlobal = GlobalTemplateBool(m_scope, "BlockGlobalUserPin", m_tokens >= 2);
    readGroup(m_scope, m_userPin, "UserPin", "RandomUserPinChars", false, false, false, m_limits, 3,
              "PIN użytkownika");
    std::string option;
    // Without the option, the layout decides by the high bit: reference 0x81 makes the user PIN
    // local, 0x01 doesn't.
    m_userLocal = ParseBoolWord(textOrNull(m_scope, "UserPinIsLocal", option), (m_layout.GetUserPinRef() & 0x80) != 0);
    // A blocked card-wide user PIN can't serve the new token, so the token gets a local one
    // whatever the option says.
    if (isFamily(SC_CARD_TYPE_COSMOPOLIC) && m_userStatus == SC_E_PIN_BLOCKED) m_userLocal = true;
    readGroup(m_scope, m_userPuk, "UserPuk", "RandomUserPukChars", false, false, true, m_limits, 3,
              "Kod PUK użytkownika");
    readGroup(m_scope, m_soPin, "SoPin", "RandomSoPinChars", true, true, false, m_limits, 10, "PIN administratora");
    // The caller's SO PIN takes precedence over the template's, even over a random one, so none is
    // drawn later.
    if (callerSoPin) {
        m_soPin.kind = PinValueKind::Given;
        m_soPin.value.Set(callerSoPin);
    }
    m_soLocal = ParseBoolWord(textOrNull(m_scope, "SoPinIsLocal", option), (m_layout.GetSoPinRef() & 0x80) != 0);
    readGroup(m_scope, m_soPuk, "SoPuk", "RandomSoPukChars", true, true, true, m_limits, 10,
              "Kod PUK administratora");
    m_label = GetProfileTokenLabel(m_profile, m_index, nullptr);
    m_issuer = text(m_scope, "TokenIssuerId");
    m_holder = text(m_scope, "TokenHolderId");
}

// Turns the references local by setting the high bit, for example 0x01 into 0x81. It must run
// before the policies and the application are built, because they take the references from the
// layout.
CK_RV TokenCreation::makeLocal()
{
    if (m_userLocal) {
        if (isFamily(SC_CARD_TYPE_SETCOS441) || isFamily(SC_CARD_TYPE_COSMOPOLIC)) {
            m_layout.SetRef(SC_PD_USER_PIN, 0x81);
        } else if (isFamily(SC_CARD_TYPE_IAS_ECC)) {
            // The PIN and its PUK move together, as do the entries that refer to them. The entry
            // is remapped while old is still known, and a reference that is already local keeps
            // its value.
            for (int position : {int(SC_PD_USER_PIN), kLayoutUserPukRef}) {
                const std::uint8_t old = m_layout.GetRef(position);
                if (old == kNoRef) continue;
                const auto local = static_cast<std::uint8_t>(old | 0x80);
                RemapLocalPinReference(m_layout, local, old, m_aid.data(), m_aid.size());
                m_layout.SetRef(position, local);
            }
        } else {
            // Of the families buildLayout accepts, only the Classic one gets here.
            return readerError("User PIN can't be local for card");
        }
    }
    if (m_soLocal) {
        if (!isFamily(SC_CARD_TYPE_IAS_ECC)) return readerError("SO Pin can't be local for non IAS-ECC cards");
        for (int position : {int(SC_PD_SO_PIN), kLayoutSoPukRef}) {
            const std::uint8_t old = m_layout.GetRef(position);
            if (old == kNoRef) continue;
            const auto local = static_cast<std::uint8_t>(old | 0x80);
            RemapLocalPinReference(m_layout, local, old, m_aid.data(), m_aid.size());
            m_layout.SetRef(position, local);
        }
    }
    return CKR_OK;
}

CK_RV TokenCreation::generate()
{
    CK_RV rv = CKR_OK;
    if (m_soPin.kind == PinValueKind::Random) {
        // Only an SO PIN that the card reports as not initialised gets a new value. In any other
        // state the marker text takes its place, and m_soGenerated stays false.
        if (m_soStatus == SC_E_PIN_NOT_INITIALIZED) {
            rv = m_soPin.value.Generate(&m_reader, m_soPin.minLength, m_soPin.alphabet.c_str());
            m_soGenerated = rv == CKR_OK;
        } else {
            m_soPin.value.Set("<random>");
        }
    }
    // The other secrets are drawn whenever the template asks for it, since they belong to the new
    // token. The minimum length is passed as the count, and the first failure stops the rest.
    for (SecretGroup *group : {&m_soPuk, &m_userPin, &m_userPuk}) {
        if (rv == CKR_OK && group->kind == PinValueKind::Random)
            rv = group->value.Generate(&m_reader, group->minLength, group->alphabet.c_str());
    }
    return rv;
}

CK_RV TokenCreation::createApplication()
{
    const ScStatus status = m_view.AddApplication(&m_app, m_layout, m_label.c_str());
    // Success without an application object is reported as a memory error, so the steps after this
    // one can rely on m_app.
    if (status != SC_OK || !m_app) return MapScErrorToCkr(status != SC_OK ? status : SC_E_NO_MEMORY);
    ASNPkcs15TokenInfo &info = m_app->TokenInfo().Record();
    if (!m_issuer.empty()) info.setIssuerId(m_issuer.c_str());
    if (!m_holder.empty()) info.setHolderId(m_holder.c_str());
    SCPkcs15PathObjectInfo *aodf = m_app->FindDirectoryFile(SC_PKCS15_ODF_AUTH_OBJECTS, SC_PKCS15_DIRFILE_ADMIN);
    // Empties the list of authentication objects that comes with the new application, so that it
    // holds only what addPinObjects puts there.
    if (aodf && aodf->GetRecordList()) aodf->GetRecordList()->Clear();
    return CKR_OK;
}

// Describes the PINs and PUKs in the application's directory. It needs the usage flags from
// preparePolicies, and only secrets that have a value get an SO PIN or PUK object.
void TokenCreation::addPinObjects()
{
    static const std::uint16_t kRoot = 0x3F00;
    SCPkcs15PathObjectInfo *aodf = m_app->FindDirectoryFile(SC_PKCS15_ODF_AUTH_OBJECTS, SC_PKCS15_DIRFILE_ADMIN);
    auto add = [&](const SecretGroup &group, std::uint8_t reference, std::uint8_t id, std::uint8_t unblockedBy,
                   std::uint32_t usage, bool local, unsigned long cardMaximum) -> ASNobject * {
        ASNobject *object = nullptr;
        const ScStatus status =
            m_app->CreatePinObject(group.label.c_str(), reference, id, unblockedBy, static_cast<int>(group.minLength),
                                   usage, &object, local ? nullptr : &kRoot, local ? 0xFFFF : 1, aodf);
        if (status != SC_OK) return nullptr;
        setMaxLength(object, group.maxLength, cardMaximum);
        return object;
    };
    // Taken from the final references rather than from m_userLocal and m_soLocal, so the objects
    // always match the layout.
    const bool userLocal = (m_layout.GetUserPinRef() & 0x80) != 0;
    const bool soLocal = (m_layout.GetSoPinRef() & 0x80) != 0;
    const bool userPuk = m_userPuk.value.Present();
    const bool soPin = m_soPin.value.Present();
    // The user PIN names its PUK as the unblocking object, or else the SO PIN, or else nothing.
    const std::uint8_t userUnblock = userPuk ? kUserPukId : (soPin ? kSoPinId : 0);
    add(m_userPin, m_layout.GetUserPinRef(), kUserPinId, userUnblock, m_userPolicyUsage, userLocal, m_limits.pinMax);
    if (soPin && m_layout.GetSoPinRef() != kNoRef)
        m_soObject = add(m_soPin, m_layout.GetSoPinRef(), kSoPinId, m_soPuk.value.Present() ? kSoPukId : 0,
                         m_soPolicyUsage, soLocal, m_limits.pinMax);
    if (userPuk && m_layout.GetRef(kLayoutUserPukRef) != kNoRef)
        add(m_userPuk, m_layout.GetRef(kLayoutUserPukRef), kUserPukId, 0, kUsagePuk, userLocal, m_limits.pukMax);
    if (m_soPuk.value.Present() && m_layout.GetRef(kLayoutSoPukRef) != kNoRef)
        add(m_soPuk, m_layout.GetRef(kLayoutSoPukRef), kSoPukId, 0, kUsagePuk, soLocal, m_limits.pukMax);
}

// Must run after generate, because Present() tells only then which secrets exist, and before
// addPinObjects, which uses the flags set here.
void TokenCreation::preparePolicies()
{
    const bool userPuk = m_userPuk.value.Present();
    const bool soPin = m_soPin.value.Present();
    // On CosmopolIC the SO PIN can unblock the user PIN as well, so unblocking is disabled only if
    // both it and the PUK are absent. For the other families a missing PUK is enough.
    if (isFamily(SC_CARD_TYPE_COSMOPOLIC) ? !userPuk && !soPin : !userPuk) m_userPolicyUsage = kUsageUnblockDisabled;
    m_soPolicyUsage = kUsageSoPin | (m_soPuk.value.Present() ? 0 : kUsageUnblockDisabled);
    std::int32_t userPukReference = SC_PIN_CARD_DEFAULT;
    std::int32_t soPukReference = SC_PIN_CARD_DEFAULT;
    // Only Classic cards get explicit unblocking references, and only for a PUK whose text was
    // given; a random or absent one keeps the card default.
    if (isFamily(SC_CARD_TYPE_CLASSIC)) {
        if (m_userPuk.kind != PinValueKind::Random && m_userPuk.kind != PinValueKind::None)
            userPukReference = unblockReference(m_layout, kLayoutUserUnblockRef, kLayoutUserPukRef, SC_PD_USER_PIN);
        if (m_soPuk.kind != PinValueKind::Random && m_soPuk.kind != PinValueKind::None)
            soPukReference = unblockReference(m_layout, kLayoutSoUnblockRef, kLayoutSoPukRef, SC_PD_SO_PIN);
    }
    fillPolicy(m_userPolicy, m_userPin, m_userPolicyUsage, m_userPuk, userPukReference);
    fillPolicy(m_soPolicy, m_soPin, m_soPolicyUsage, m_soPuk, soPukReference);
}

// Writes the values really used back to the profile under the run-time keys, so that generated
// secrets and the numbered label can be read from there afterwards.
void TokenCreation::storeRunTimeKeys(bool callerGaveSoPin)
{
    // A template without a section for this token gets one, named after the label.
    CfgSection *token = m_scope.token ? m_scope.token : m_profile.Create(m_label.c_str(), false);
    if (token) {
        SetProfileText(token, "__SET_TokenLabel", m_label.c_str());
        struct Group {
            const char *prefix;
            const SecretGroup &group;
            bool useCount;
        } groups[] = {{"UserPin", m_userPin, false},
                      {"UserPuk", m_userPuk, true},
                      {"SoPin", m_soPin, false},
                      {"SoPuk", m_soPuk, true}};
        for (const Group &g : groups) {
            const std::string base = std::string(kProfileSetPrefix) + g.prefix;
            // An absent secret is stored as an empty text, so the key is written in either case.
            SetProfileText(token, base.c_str(), g.group.value.Stored());
            SetProfileText(token, (base + "Label").c_str(), g.group.label.c_str());
            SetProfileInt(token, (base + "MinLen").c_str(), static_cast<std::int32_t>(g.group.minLength));
            SetProfileInt(token, (base + "MaxLen").c_str(), static_cast<std::int32_t>(g.group.maxLength));
            SetProfileInt(token, (base + "MaxTries").c_str(), static_cast<std::int32_t>(g.group.maxTries));
            // Only the PUK groups have a use count worth keeping.
            if (g.useCount) SetProfileInt(token, (base + "UseCount").c_str(), static_cast<std::int32_t>(g.group.useCount));
        }
        SetProfileBool(token, "__SET_UserPinIsLocal", m_userLocal);
        SetProfileBool(token, "__SET_SoPinIsLocal", m_soLocal);
    }
    CfgSection *global = m_scope.global ? m_scope.global : m_profile.FindOrCreate("", true);
    // A card-global SO PIN drawn here is kept with the card's values as well,
    // so that the card's SO PIN line can show it.
    if (callerGaveSoPin || (m_soGenerated && !m_soLocal)) SetProfileText(global, "__SET_SoPin", m_soPin.value.Stored());
    SetProfileBool(global, "__SET_GlobalUserPinBlocked", false);
    SetProfileBool(global, "__SET_GlobalOTPPinBlocked", false);
    // The sections may have been created just above, so the scope is taken again; otherwise
    // blockGlobalUserPin could work with a missing global section.
    m_scope = TemplateScopeOf(m_profile, m_index);
}

// Makes sure the SO PIN exists and has been presented before the commit. SC_OK from the probe
// means nothing is left to do; an uninitialised PIN is created and then verified; in the other
// states the existing PIN is verified.
CK_RV TokenCreation::settleSoPin(const char *callerSoPin)
{
    const std::uint8_t reference = m_layout.GetSoPinRef();
    const char *value = m_soPin.value.Text();
    ScStatus status = SC_OK;
    if (m_soStatus != SC_OK && m_soStatus != SC_E_PIN_NOT_INITIALIZED) {
        // With a PIN object, the application does the verifying. Without one, the bare reference
        // is used, but only if the caller gave a PIN to present.
        if (m_soObject) {
            status = m_app->VerifyPin(m_soObject, value, true, nullptr);
        } else if (callerSoPin) {
            status = m_card.SelectMasterFile(nullptr);
            if (status >= 0)
                status = m_card.VerifyPin(reference, reinterpret_cast<const std::uint8_t *>(value ? value : callerSoPin),
                                          -1);
        }
    }
    if (status >= 0 && m_soStatus == SC_E_PIN_NOT_INITIALIZED) {
        // An empty value counts as none here, so the caller's PIN is used in its place.
        const char *pin = value && *value ? value : callerSoPin;
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(pin);
        status = m_card.SelectMasterFile(nullptr);
        if (status >= 0) status = m_card.CreatePin(reference, &m_soPolicy, bytes, -1, 0);
        // Creating the PIN isn't enough: it is presented as well, so that the commit runs with the
        // SO PIN verified.
        if (status >= 0) status = m_card.VerifyPin(reference, bytes, -1);
    }
    return status < 0 ? MapScErrorToCkr(status) : CKR_OK;
}

// Blocks the card-wide user PIN, reference 1, once the token has its own. A failure isn't
// reported, as the token is already finished; the flag is set only when the block succeeded.
void TokenCreation::blockGlobalUserPin()
{
    if (!m_blockGlobal || GetProfileBool(m_scope.global, "__SET_GlobalUserPinBlocked", false)) return;
    if (m_card.SelectMasterFile(nullptr) < 0) return;
    if (BlockCardPin(m_card, 1) >= 0) SetProfileBool(m_scope.global, "__SET_GlobalUserPinBlocked", true);
}

CK_RV TokenCreation::Run(const char *soPin, int soPinLength)
{
    const ScStatus read = m_card.GetCardInfo(&m_info);
    if (read < 0) return MapScErrorToCkr(read);
    m_limits = CardPinLimitsOf(m_info.minPinLength, m_info.maxPinLength, m_info.cardType);
    CK_RV rv = buildLayout();
    if (rv == CKR_OK) rv = probe();
    if (rv != CKR_OK) return rv;

    SCSecretBytes caller;
    // A length of 0 counts as no SO PIN, even with a pointer; a negative length means the text is
    // null-terminated.
    const bool given = soPin && soPinLength != 0;
    if (given) {
        const std::size_t length = soPinLength < 0 ? std::strlen(soPin) : static_cast<std::size_t>(soPinLength);
        if (!caller.Assign(reinterpret_cast<const std::uint8_t *>(soPin), length)) return CKR_HOST_MEMORY;
    }
    // Points into caller, which therefore has to stay in place until the end of the run.
    const char *callerSoPin = given ? reinterpret_cast<const char *>(caller.Data()) : nullptr;
    readTemplate(callerSoPin);

    const std::string first = m_label;
    // In test mode nothing is on the card to compare with, so the label is checked against the
    // other sections of the profile; otherwise against the applications on the card.
    const bool unique = m_testMode ? uniqueLabel(first, m_label,
                                                 [&](const char *label) {
                                                     return IsTokenLabelUsed(label, m_profile, m_index);
                                                 })
                                   : uniqueLabel(first, m_label, [&](const char *label) {
                                         return IsAppLabelUsed(m_view, label, nullptr);
                                     });
    if (!unique) return CKR_ARGUMENTS_BAD;

    // Test mode skips this step. The first token, or a blank card, goes through the structure
    // setup; a further token needs the secure-messaging session keys instead and is refused
    // without them.
    if (isFamily(SC_CARD_TYPE_IAS_ECC) && !m_testMode) {
        if (m_soStatus == SC_E_PKCS15_CARD_NOT_INITIALIZED || m_index == 0) {
            rv = InitIasCardStructure(&m_reader, m_profile, m_layout, callerSoPin, given ? -1 : 0);
            if (rv != CKR_OK) return rv;
        } else if (STokenDesk::Instance().CheckSmSessionKeys(&m_reader) != SC_OK) {
            return CKR_TOKEN_WRITE_PROTECTED;
        }
    }
    rv = makeLocal();
    if (rv != CKR_OK) return rv;
    // Without a user PUK the SO PIN does the unblocking on CosmopolIC, so it may be as long as a
    // PUK there, 16. It has to be set before the policies and the stored keys take the length
    // over.
    if (isFamily(SC_CARD_TYPE_COSMOPOLIC) && m_userPuk.kind == PinValueKind::None) m_soPin.maxLength = 16;
    rv = generate();
    if (rv != CKR_OK) return rv;
    preparePolicies();

    if (!m_testMode) {
        rv = createApplication();
        if (rv != CKR_OK) return rv;
        addPinObjects();
    }
    // Runs before the commit, so the profile holds the secrets even if a later card step fails.
    storeRunTimeKeys(given);
    if (m_testMode) return CKR_OK;
    // The SO PIN is settled ahead of the commit for each family but IAS-ECC, where the commit
    // follows directly.
    if (!isFamily(SC_CARD_TYPE_IAS_ECC)) rv = settleSoPin(callerSoPin);
    if (rv == CKR_OK) {
        const ScStatus created =
            m_view.CommitApplication(m_app, m_userPin.value.Text(), &m_userPolicy, m_soPin.value.Text(), &m_soPolicy);
        if (created < 0) rv = MapScErrorToCkr(created);
    }
    if (rv != CKR_OK) return rv;
    // Last on purpose: blocking the shared PIN before the commit had succeeded could leave the
    // card without a usable user PIN.
    if (isFamily(SC_CARD_TYPE_COSMOPOLIC)) blockGlobalUserPin();
    return CKR_OK;
}

} // namespace

// Checks the record and takes the card lock, then leaves the work to TokenCreation. A null reader
// is answered like one without a card view, with CKR_FUNCTION_FAILED.
CK_RV AddTokenFromProfile(SCReaderInfo *reader, int tokenIndex, CfgSectionList &profile, const char *soPin,
                          int soPinLength)
{
    SCPkcs15Card *view = reader ? reader->CardObject() : nullptr;
    if (!view) return CKR_FUNCTION_FAILED;
    SCCard *card = CardOfRecord(reader);
    if (!card) return CKR_TOKEN_NOT_RECOGNIZED;
    // Declared before creation, so it is released only after the run's secrets have been wiped.
    SCCardTransaction lock(*card, true);
    TokenCreation creation(*reader, tokenIndex, profile, *view, *card);
    return creation.Run(soPin, soPinLength);
}
