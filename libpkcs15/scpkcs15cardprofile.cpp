// Card profile presets, free key references and default key types.
#include "libpkcs15/scpkcs15cardprofile.h"

#include <algorithm>
#include <memory>
#include <new>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"

namespace {

// Answers questions whose result depends on the card type: preset security references, profile
// OID, free key references and default key types. SetupCardProfile reads the type from the card
// and passes it with the application index to SetSecurityReferencesForCardType, which resets the
// profile and fills numbered positions through the helpers below. FindFreeReference and
// GetDefaultKeyType query the card information themselves on each call, so nothing is cached
// between calls. ApplyPinPolicyFlags works on plain bit words and needs no card.
constexpr const char *kUnit = "scpkcs15cardprofile.cpp";

struct RefValue {
    int position;
    std::uint8_t value;
};

// Touches just the positions listed, so a caller that wants a clean profile has to call Reset
// first.
void setRefs(SCCardProfile &refs, std::initializer_list<RefValue> values)
{
    for (const RefValue &v : values)
        refs.SetRef(v.position, v.value);
}

// The references of the main application of ClassIC and IAS-ECC cards.
void setMainValues(SCCardProfile &refs)
{
    setRefs(refs, {{1, 0x02}, {2, 0x03}, {4, 0x12}, {5, 0x13}, {14, 0x1E}, {15, 0x1D}, {16, 0x0E}, {17, 0x0C},
                   {18, 0x0D}, {19, 0x1C}, {20, 0x0B}, {21, 0x00}});
}

// The user PIN and PUK of application n (0 to 4) and the references that follow them.
void setApplicationValues(SCCardProfile &refs, int n, std::uint8_t mask, int pukBase, bool keysFollowPuk)
{
    // The mask wraps a negative sum into range: for ClassIC, n = 1 gives 2 - 14 = -12, and -12 &
    // 0x1F is 0x14. IAS-ECC reaches the same 0x14 from 2 + 0x12.
    const std::uint8_t puk = static_cast<std::uint8_t>((2 * n + pukBase) & mask);
    setRefs(refs, {{20, 0x0B}, {1, static_cast<std::uint8_t>((2 * n + 2) & mask)}, {4, puk}});
    // Application 0 has fixed key references; the others derive theirs from n.
    if (n == 0) {
        setRefs(refs, {{14, 0x1E}, {15, 0x1E}, {16, 0x1E}, {19, 0x1C}});
    } else {
        // For n = 1 this is 0x14, the PUK's reference, when `keysFollowPuk` is set, and 0x15 when
        // it is not. Position 19 then gets 5.
        const std::uint8_t key = keysFollowPuk ? puk : static_cast<std::uint8_t>((2 * n + 0x13) & mask);
        setRefs(refs, {{14, key}, {15, key}, {16, key}, {19, static_cast<std::uint8_t>((2 * n + 3) & mask)}});
    }
    refs.SetRef(21, 0x00);
}

// Seven IAS-ECC security environments: SE n names the PIN reference in its last byte.
bool appendIasEnvironments(SCCardProfile &refs)
{
    static const std::uint8_t kPins[7] = {0x01, 0x02, 0x12, 0x04, 0x14, 0x06, 0x16};
    std::uint8_t bytes[30] = {0xBF, 0xFB, 0x02, 0x1A, 0xA0, 0x0B, 0x80, 0x02, 0x00, 0x01,
                              0xA1, 0x05, 0x8C, 0x03, 0x85, 0xFF, 0x00, 0x7B, 0x0B, 0xA4,
                              0x09, 0x80, 0x01, 0x00, 0x95, 0x01, 0x08, 0x83, 0x01, 0x01};
    for (int i = 0; i < 7; ++i) {
        // Two bytes change per round: the first environment has 0x02 here and 0x01 at the end, the
        // seventh 0x08 and 0x16. The template's other bytes stay the same.
        bytes[2] = static_cast<std::uint8_t>(i + 2);
        bytes[29] = kPins[i];
        std::unique_ptr<SCFileHeader> header(new (std::nothrow) SCFileHeader(false));
        if (header == nullptr || !header->SetContent(bytes, sizeof bytes))
            return false;
        try {
            // The list takes the header over when AddTail returns, hence the release afterwards.
            // If it throws, this header is freed, while those appended in earlier rounds stay in
            // `refs`.
            refs.SecurityEnvironments().AddTail(header.get());
        } catch (const std::bad_alloc &) {
            return false;
        }
        header.release();
    }
    return true;
}

}  // namespace

// A false result does not mean that `refs` is unchanged. A known card type resets and partly fills
// it before the index is judged; an unknown type leaves it alone.
bool SetSecurityReferencesForCardType(std::uint32_t cardType, SCCardProfile &refs, int appIndex)
{
    const bool main = appIndex == -1;
    const bool application = appIndex >= 0 && appIndex <= 4;
    switch (cardType) {
    case SC_CARD_TYPE_SETCOS441:
        refs.Reset();
        setRefs(refs, {{0, 0x02}, {1, 0x81}, {7, 0x01}, {8, 0x02}, {9, 0x03}, {10, 0x04}});
        return true;
    case SC_CARD_TYPE_COSMOPOLIC:
        refs.Reset();
        setRefs(refs, {{0, 0x04}, {1, 0x01}, {2, 0x82}, {5, 0x82}});
        // The presets are written for any index, but just the main application reports success.
        return main;
    case SC_CARD_TYPE_CLASSIC:
        refs.Reset();
        setRefs(refs, {{0, 0x01}, {3, 0x11}, {7, 0x10}, {8, 0x10}, {9, 0x0F}, {10, 0x0F}, {11, 0x10},
                       {12, 0x11}, {13, 0x1F}});
        if (main)
            setMainValues(refs);
        else if (application)
            setApplicationValues(refs, appIndex, 0x1F, -14, false);
        return main || application;
    case SC_CARD_TYPE_IAS_ECC:
        refs.Reset();
        setRefs(refs, {{0, 0x01}, {3, 0x11}, {7, 0x01}, {8, 0x01}, {13, 0x12}});
        if (main)
            setMainValues(refs);
        else if (application)
            setApplicationValues(refs, appIndex, 0x7F, 0x12, true);
        else
            return false;
        // Appended last, so an index refused above adds no environments.
        return appendIasEnvironments(refs);
    default:
        return false;
    }
}

const char *GetApplicationProfileOid(std::uint32_t cardType, int variant)
{
    switch (cardType) {
    case SC_CARD_TYPE_SETCOS441:
        return "1.3.6.1.4.1.32473.2.7.1";
    case SC_CARD_TYPE_COSMOPOLIC:
        return "1.3.6.1.4.1.32473.2.7.2";
    case SC_CARD_TYPE_CLASSIC:
        return "1.3.6.1.4.1.32473.2.7.3.1";
    case SC_CARD_TYPE_IAS_ECC:
        return variant == 1 ? "1.3.6.1.4.1.32473.2.7.5" : "1.3.6.1.4.1.32473.2.7.4";
    default:
        return nullptr;
    }
}

// Handles each table row on its own and leaves option bits outside the table as they were. With
// pinFlags 0 and options 0, just the inverted row sets its bit, so options becomes 0x0004 and the
// result is true.
bool ApplyPinPolicyFlags(std::uint32_t pinFlags, std::uint32_t *options)
{
    struct Bit {
        std::uint32_t flag;
        std::uint32_t option;
        bool inverted;
    };
    static const Bit kBits[] = {
        {0x0020, 0x0008, false}, {0x0040, 0x0100, false}, {0x0080, 0x0200, false}, {0x0001, 0x0004, true},
        {0x0008, 0x0002, false}, {0x0004, 0x0001, false}, {0x0800, 0x1000, false},
    };
    const std::uint32_t before = *options;
    for (const Bit &bit : kBits) {
        const bool set = ((pinFlags & bit.flag) != 0) != bit.inverted;
        *options = set ? (*options | bit.option) : (*options & ~bit.option);
    }
    return *options != before;
}

void SCPkcs15AppInterface::SetupCardProfile(SCCardProfile &refs)
{
    SCCard *card = GetAppCard();
    PKCS15_ASSERT(card != nullptr, "m_pCard", kUnit);
    SCCardInfo info{};
    // Without card information the profile stays as the caller passed it.
    if (card->GetCardInfo(&info) != SC_OK)
        return;
    SetSecurityReferencesForCardType(info.cardType, refs, GetApplicationIndex());
}

// Returns the lowest free reference at or above `lowest`, or a negative status. On SETCOS441 cards
// 0 is a valid result, so callers must test for negative values and not for zero.
ScStatus SCPkcs15AppInterface::FindFreeReference(const std::uint16_t *path, std::uint16_t count, bool checkOthers,
                                                 int lowest, const ASNobject *object)
{
    // This range also applies when there is no card or its information cannot be read.
    int bottom = 1;
    int top = 31;
    SCCard *card = GetAppCard();
    SCCardInfo info{};
    if (card != nullptr && card->GetCardInfo(&info) == SC_OK) {
        if (info.cardType == SC_CARD_TYPE_SETCOS441) {
            bottom = 0;
        } else if (info.cardType == SC_CARD_TYPE_COSMOPOLIC) {
            top = 30;
        } else if (info.cardType == SC_CARD_TYPE_IAS_ECC) {
            // IAS-ECC references start high, so a `lowest` of 1 begins the search at 129, while
            // 160 is refused below as a bad parameter.
            bottom = 129;
            top = 159;
        }
    }
    if (lowest > top)
        return SC_E_BAD_PARAMS;
    // Certificate, data and authentication object files, EF(TokenInfo), EF(ODF).
    if (IsPathUsed(path, count, 0x31F0, object))
        return SC_E_INVALID_FILE_TYPE;
    for (int ref = std::max(lowest, bottom); ref <= top; ++ref) {
        // A reference already used by a key under this path is passed over before the wider check,
        // which is made on request only.
        if (IsKeyPathUsed(static_cast<std::uint8_t>(ref), path, count, 0x000F, object))
            continue;
        if (!checkOthers || IsReferenceFreeElsewhere(ref, path, count, object))
            return ref;
    }
    return SC_E_NO_REFERENCED_DATA;
}

std::uint32_t SCPkcs15AppInterface::GetDefaultKeyType(std::uint32_t objectClass)
{
    SCCard *card = GetAppCard();
    SCCardInfo info{};
    if (card == nullptr || card->GetCardInfo(&info) != SC_OK)
        return 0;
    const std::uint32_t rsa = info.algorithms;
    const std::uint32_t ec = info.curveAlgorithms;
    const std::uint32_t secret = info.thirdAlgorithms;
    // The card record of this library carries no DSA capability word: DSA is never the default.
    switch (objectClass & 0x00FFFF00u) {
    // The mask has dropped the top and the lowest byte, so class 0x01010100 arrives here as
    // 0x010100.
    case 0x010100:
        // 0x04010100 is chosen only if `rsa` has none of its mask bits and `ec` has one. With
        // neither capability the answer is still 0x01010100.
        return (rsa & 0x55) == 0 && (ec & 0x15) != 0 ? 0x04010100 : 0x01010100;
    case 0x020100:
        return (rsa & 0xA9) == 0 && (ec & 0x29) != 0 ? 0x04020100 : 0x01020100;
    case 0x030100:
        // The low mask wins: `secret` 0x0101 gives 0x05030100, 0x0100 alone gives 0x0F030100, and
        // 0 falls back to 0x05030100.
        return ((secret & 0x33) != 0 || (secret & 0x3300) == 0) ? 0x05030100 : 0x0F030100;
    default:
        return 0;
    }
}
