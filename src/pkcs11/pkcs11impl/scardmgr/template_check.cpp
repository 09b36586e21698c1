/*
 * Checks an initialisation template against the PIN and PUK limits of the card and stops at the
 * first refusal. ValidateInitTemplate reads the limits and the card family under a card
 * transaction and passes them to ValidateTemplateSections, which can also be called directly with
 * known limits. For each token section a SectionCheck tests the user PIN, user PUK, SO PIN and SO
 * PUK by one shared routine driven by SecretRule tables. The loop also gathers whether generated
 * card-wide SO secrets need the global output file, which is tested once after the last section.
 * Refusal texts go to the reader's token log, and the caller gets CKR_ARGUMENTS_BAD.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/template_check.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "labasic/lasecure.h"
#include "libsmartcard/sc_card.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pin_output.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"
#include "src/pkcs11/pkcs11impl/scardmgr/random_pin.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_values.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// The keys and messages of one secret of a token.
struct SecretRule {
    const char *valueKey;
    bool globalOnly;  // value, alphabet and lengths from the global section
    bool puk;
    const char *alphabetKey;
    const char *randomMessage;
    const char *minKey;
    const char *minMessage;  // null: refused without a text
    const char *maxKey;
    const char *maxMessage;
    const char *valueMessage;
};

// The user PIN and PUK are read in the token's scope, while the two SO rules set globalOnly, so
// that their keys come from the global section.
constexpr SecretRule kUserPin{"UserPin", false, false, "RandomUserPinChars",
                              "Invalid value for random chars for user PIN", "UserPinMinLen",
                              "Invalid value for minimum user pin length (valid lengths are from %lu to %lu)",
                              "UserPinMaxLen",
                              "Invalid value for maximum user pin length (valid lengths are from %lu to %lu)",
                              "Invalid user PIN value according minimum and maximum lengths (specified lengths are "
                              "from %lu to %lu)"};
constexpr SecretRule kUserPuk{"UserPuk", false, true, "RandomUserPukChars",
                              "Invalid value for random chars for user PUK", "UserPukMinLen",
                              "Invalid value for minimum user PUK length (valid lengths are from %lu to %lu)",
                              "UserPukMaxLen",
                              "Invalid value for maximum user PUK length (valid lengths are from %lu to %lu)",
                              "Invalid user PUK value according minimum and maximum lengths (specified lengths are "
                              "from %lu to %lu)"};
constexpr SecretRule kSoPin{"SoPin", true, false, "RandomSoPinChars",
                            "Invalid value for random chars for admin (Security Officer) PIN", "SoPinMinLen",
                            "Invalid value for minimum admin PIN length (valid lengths are from %lu to %lu)",
                            "SoPinMaxLen",
                            "Invalid value for maximum admin PIN length (valid lengths are from %lu to %lu)",
                            "Invalid admin (SO) PIN value according minimum and maximum lengths (specified lengths "
                            "are from %lu to %lu)"};
constexpr SecretRule kSoPuk{"SoPuk", true, true, "RandomSoPukChars",
                            "Invalid value for random chars for admin (Security Officer) PUK", "SoPukMinLen", nullptr,
                            "SoPukMaxLen",
                            "Invalid value for maximum admin PUK length (valid lengths are from %lu to %lu)",
                            "Invalid admin (SO) PUK value according minimum and maximum lengths (specified lengths "
                            "are from %lu to %lu)"};

// The format must hold exactly two %lu, the lower limit first. A text longer than 255 bytes is
// cut.
std::string limitsText(const char *format, unsigned long low, unsigned long high)
{
    char text[256];
    std::snprintf(text, sizeof text, format, low, high);
    return text;
}

// The checks of one token section. It keeps a reference to the reader, so it must not outlive it,
// and attaches the section's index and label to what fail records.
class SectionCheck {
public:
    SectionCheck(SCReaderInfo &reader, const CfgSectionList &profile, int index, const CardPinLimits &limits)
        : m_reader(reader), m_scope(TemplateScopeOf(profile, index)), m_index(index),
          m_label(GetProfileTokenLabel(profile, index, nullptr)), m_limits(limits)
    {
    }

    // Whether the secret is random; false in `ok` after a recorded failure.
    bool Secret(const SecretRule &rule, bool &ok)
    {
        std::string value;
        const char *text = rule.globalOnly ? GlobalTemplateText(m_scope, rule.valueKey, value)
                                           : TemplateText(m_scope, rule.valueKey, value);
        const PinValueKind kind = ClassifyPinValue(text);
        // Measured in bytes, and before the wipe below: text may point into value, so it must not
        // be read after that.
        const std::size_t given = kind == PinValueKind::Given ? std::strlen(text) : 0;
        laSecureWipe(value);
        // Stays false until the last test has passed, so each early return reports a refusal
        // without setting it again.
        ok = false;
        std::string alphabetText;
        const char *alphabet =
            ResolvePinAlphabet(TemplateAlphabetText(m_scope, rule.alphabetKey, rule.globalOnly, alphabetText));
        // The alphabet matters only when a value will be drawn; an unusable one beside a given PIN
        // isn't refused.
        if (kind == PinValueKind::Random && !IsUsablePinAlphabet(alphabet))
            return fail(rule.randomMessage, alphabet);

        const unsigned long low = rule.puk ? m_limits.pukMin : m_limits.pinMin;
        const unsigned long high = rule.puk ? m_limits.pukMax : m_limits.pinMax;
        std::string option;
        const char *minText = lengthText(rule, rule.minKey, option);
        const unsigned long minimum = ParseMinPinLength(minText, low, high);
        // A parsed length of 0 stands for a refused option, so 0 can never be a valid minimum or
        // maximum here.
        if (!minimum) return rule.minMessage ? fail(limitsText(rule.minMessage, low, high).c_str(), minText) : false;
        const char *maxText = lengthText(rule, rule.maxKey, option);
        const unsigned long maximum = ParseMaxPinLength(maxText, low, high);
        if (!maximum) return fail(limitsText(rule.maxMessage, low, high).c_str(), maxText);
        // With a minimum of 6 and a maximum of 8, a 5-byte PIN is refused with "from 6 to 8". The
        // range named is the template's, not the card's, and the data argument is null so that the
        // PIN itself isn't recorded.
        if (kind == PinValueKind::Given && (given < minimum || given > maximum))
            return fail(limitsText(rule.valueMessage, minimum, maximum).c_str(), nullptr);
        ok = true;
        return kind == PinValueKind::Random;
    }

    bool SoPinIsLocal()
    {
        std::string text;
        return ParseBoolWord(TemplateText(m_scope, "SoPinIsLocal", text), false);
    }

    // Returns false so that a check can record its message and leave in a single return statement.
    bool fail(const char *message, const char *data)
    {
        m_reader.LogTokenMessage(message, data, m_index, m_label.c_str());
        return false;
    }

    const TemplateScope &Scope() const { return m_scope; }
    const std::string &Label() const { return m_label; }

private:
    const char *lengthText(const SecretRule &rule, const char *key, std::string &text) const
    {
        return rule.globalOnly ? GlobalTemplateText(m_scope, key, text) : TemplateText(m_scope, key, text);
    }

    SCReaderInfo &m_reader;
    TemplateScope m_scope;
    int m_index;
    std::string m_label;
    CardPinLimits m_limits;
};

// The expanded OutputPinFile of the global section, or a recorded failure.
bool outputFile(SCReaderInfo &reader, const CfgSectionList &profile, const char *value, const std::string &prefix,
                std::string &path)
{
    // An option that is unset, can't be expanded or expands to nothing is refused alike. The
    // message is recorded with index -1 and no label, which is why the caller puts the section's
    // label in the prefix.
    if (value && ExpandProfileValue(value, profile, path, -1, ProfileExpansion::Path) && !path.empty()) return true;
    const std::string message = prefix + "Invalid option OutputPinFile value: " + (value ? value : "");
    Pkcs15Log(SC_E_PKCS15_BAD_CONFIG, "%s", message.c_str());
    reader.LogTokenMessage(message.c_str(), nullptr, -1, nullptr);
    return false;
}

bool canAppend(const std::string &path)
{
    // Opening the file is the test itself; it is closed again without anything being written to
    // it.
    std::FILE *file = OpenPinFileForAppend(path.c_str());
    if (!file) return false;
    std::fclose(file);
    return true;
}

} // namespace

// For CosmopolIC with PIN limits of 4 to 8 the result is {4, 8, 4, 16}; for another family the PUK
// limits repeat the PIN limits, giving {4, 8, 4, 8}.
CardPinLimits CardPinLimitsOf(unsigned long pinMin, unsigned long pinMax, unsigned long family)
{
    if (family == SC_CARD_TYPE_COSMOPOLIC) return {pinMin, pinMax, 4, 16};
    return {pinMin, pinMax, pinMin, pinMax};
}

CK_RV ValidateInitTemplate(SCReaderInfo *reader, const CfgSectionList &profile, bool checkOutput)
{
    if (!reader || !reader->CardObject()) return CKR_FUNCTION_FAILED;
    SCCard *card = CardOfRecord(reader);
    if (!card) return CKR_TOKEN_NOT_RECOGNIZED;
    // Held until the return, so the card information and the checks based on it belong to one
    // transaction.
    SCCardTransaction lock(*card, true);
    SCCardInfo info{};
    const ScStatus status = card->GetCardInfo(&info);
    if (status < 0) return MapScErrorToCkr(status);
    return ValidateTemplateSections(*reader, profile, CardPinLimitsOf(info.minPinLength, info.maxPinLength, info.cardType),
                                    info.cardType, checkOutput);
}

CK_RV ValidateTemplateSections(SCReaderInfo &reader, const CfgSectionList &profile, const CardPinLimits &limits,
                               std::uint32_t family, bool checkOutput)
{
    // Carried across the sections: set by a generated SO secret that isn't local, and cleared by a
    // section whose output already shows both SO secrets.
    bool globalNeeded = false;
    const int count = CountTokenSections(profile);
    for (int index = 0; index < count; ++index) {
        SectionCheck check(reader, profile, index, limits);
        bool ok = false;
        const bool userPin = check.Secret(kUserPin, ok);
        if (!ok) return CKR_ARGUMENTS_BAD;
        const bool userPuk = check.Secret(kUserPuk, ok);
        if (!ok) return CKR_ARGUMENTS_BAD;
        const bool local = check.SoPinIsLocal();
        // Tested before the SO secrets, since local decides below whether a generated value counts
        // for the global file.
        if (local && family != SC_CARD_TYPE_IAS_ECC) {
            check.fail("Admin (Security Officer) PIN can't be local for token", nullptr);
            return CKR_ARGUMENTS_BAD;
        }
        const bool soPin = check.Secret(kSoPin, ok);
        if (!ok) return CKR_ARGUMENTS_BAD;
        globalNeeded = globalNeeded || (soPin && !local);
        const bool soPuk = check.Secret(kSoPuk, ok);
        if (!ok) return CKR_ARGUMENTS_BAD;
        globalNeeded = globalNeeded || (soPuk && !local);

        if (!checkOutput || (userPin && userPuk && soPin && soPuk)) continue;
        std::string text;
        std::string path;
        if (!outputFile(reader, profile, TemplateText(check.Scope(), "OutputPinFile", text), check.Label() + ": ",
                        path))
            return CKR_ARGUMENTS_BAD;
        if (!canAppend(path)) {
            check.fail("Can't open file for writing generated pins", path.c_str());
            return CKR_ARGUMENTS_BAD;
        }
        const char *format = TokenPinFormat(profile, index);
        // Applies to the need found so far, this section included; a later section can raise it
        // again.
        if (globalNeeded && FormatShowsSoPin(format) && FormatShowsSoPuk(format)) globalNeeded = false;
    }
    if (!checkOutput || !globalNeeded) return CKR_OK;
    std::string text;
    std::string path;
    // Index -1 selects the scope without a token section, so OutputPinFile is read from the global
    // section.
    if (!outputFile(reader, profile, GlobalTemplateText(TemplateScopeOf(profile, -1), "OutputPinFile", text),
                    "Global optins: ", path))
        return CKR_ARGUMENTS_BAD;
    if (!canAppend(path)) {
        reader.LogTokenMessage("Can't open file for writing generated global admin pin", path.c_str(), -1, nullptr);
        return CKR_ARGUMENTS_BAD;
    }
    return CKR_OK;
}
