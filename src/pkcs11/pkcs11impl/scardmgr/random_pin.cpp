/*
 * Draws random PIN characters by treating a block of random bytes as one large number and
 * splitting it into digits of base n, n being the size of the alphabet. GenerateRandomPin reads
 * the alphabet into 16-bit units, fills the block from the card or the software generator, and
 * takes digits until enough characters are written or the number is used up, when it fills another
 * block. It does not call ResolvePinAlphabet, so a name such as "<alnum>" must be resolved before
 * the call or its own letters become the alphabet.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/random_pin.h"

#include <cstring>
#include <new>
#include <vector>

#include "laalgebra/lanumbers/lan.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "larbg/larbgofb.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_rbg.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

constexpr const char *kDigits = "0123456789";
constexpr const char *kAlpha = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char *kAlnum = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char *kPrintable =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ _!@#$%^&*/+-=:;,.?(){}[]";
// Random bytes asked for in one round; the work buffer is one byte longer for the leading 1.
constexpr std::uint32_t kMaxPassBytes = 128;
constexpr unsigned int kOfbCipherAes = 1;

// The characters of an alphabet: 16-bit units of a UTF-8 text with
// multi-byte sequences, else its bytes.
struct Alphabet {
    // One entry per character in text order; a character listed twice has two entries and is drawn
    // more often.
    std::vector<std::uint16_t> units;
    bool utf8 = false;
    // Set when a character above U+FFFF was cut to 16 bits; the units then no longer represent the
    // text, so users of the alphabet refuse it.
    bool beyond16Bits = false;
};

// The length of the UTF-8 sequence at `at` and its value; 0 when invalid.
std::size_t utf8Sequence(const unsigned char *at, std::uint32_t &value)
{
    const unsigned char lead = at[0];
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // The text must end with a zero byte: that byte fails this test, so a sequence cut off at the
    // end is refused without reading past it.
    for (std::size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: C4 85 starts with 4 and becomes 4 * 64 + 5 = 0x105.
        value = (value << 6) | (at[i] & 0x3F);
    }
    // The minimum refuses overlong forms, such as C0 80 for 0.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// Returns false on memory shortage alone. One invalid sequence turns the whole text into a byte
// alphabet; plain ASCII is one too, since its bytes and characters are the same.
bool readAlphabet(const char *text, Alphabet &alphabet)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const std::size_t size = std::strlen(text);
    try {
        bool valid = true;
        bool multiByte = false;
        std::vector<std::uint16_t> units;
        for (std::size_t at = 0; at < size && valid;) {
            std::uint32_t value = 0;
            const std::size_t length = utf8Sequence(bytes + at, value);
            if (!length) {
                valid = false;
                break;
            }
            multiByte = multiByte || length > 1;
            if (value > 0xFFFF) alphabet.beyond16Bits = true;
            units.push_back(static_cast<std::uint16_t>(value));
            at += length;
        }
        alphabet.utf8 = valid && multiByte;
        if (!alphabet.utf8) {
            // A character beyond 16 bits may have come before the invalid sequence, but the flag
            // means nothing for bytes.
            alphabet.beyond16Bits = false;
            units.assign(bytes, bytes + size);
        }
        alphabet.units.swap(units);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The UTF-8 form of one 16-bit unit.
std::size_t utf8Encode(std::uint16_t unit, unsigned char (&out)[3])
{
    // Reverses utf8Sequence: 0x105 gives C0 | 4 and 80 | 5, that is C4 85.
    if (unit < 0x80) {
        out[0] = static_cast<unsigned char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    return 3;
}

// Random source of one generator call: the card until it says it has none.
class PinRandomSource {
public:
    explicit PinRandomSource(SCReaderInfo *reader) : m_card(CardOfRecord(reader))
    {
        if (m_card && m_card->GetCardType(nullptr) == static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC)) m_card = nullptr;
    }

    CK_RV Fill(std::uint8_t *buffer, std::uint32_t count)
    {
        if (m_card) {
            const ScStatus status = m_card->GetChallenge(buffer, count);
            if (status >= 0) {
                // The byte count answered; a short answer is completed in software.
                const std::uint32_t got = static_cast<std::uint32_t>(status);
                if (got >= count) return CKR_OK;
                return SoftwareRandomBytes(buffer + got, count - got) ? CKR_OK : CKR_FUNCTION_FAILED;
            }
            // Other card errors end the generation instead of being covered by software bytes.
            if (status != SC_E_UNSUPPORTED_FEATURE) return MapScErrorToCkr(status);
            // Later rounds of the same generator call go straight to software.
            m_card = nullptr;
        }
        return SoftwareRandomBytes(buffer, count) ? CKR_OK : CKR_FUNCTION_FAILED;
    }

private:
    SCCard *m_card;
};

} // namespace

// Rounded up, so that a block sized by it yields enough digits: 10 takes 4 bits, 62 takes 6, and
// 64, a power of two, takes 7 - 1 = 6.
std::uint32_t BitsPerSymbol(std::uint32_t n)
{
    if (n == 0) return 1;
    std::uint32_t bits = 0;
    for (std::uint32_t rest = n; rest; rest >>= 1) ++bits;
    return (n & (n - 1)) == 0 ? bits - 1 : bits;
}

// With n = 10 the number 01 2C, or 300, gives 0 and leaves 30; the next calls give 0 and 3, and
// then length is 0.
std::uint32_t TakeRandomDigit(std::uint8_t *number, std::uint32_t &length, std::uint32_t n)
{
    if (n <= 1 || !number || length == 0) return 0;
    const LaN value(number, length, 0);
    const std::uint32_t digit = (value % static_cast<int>(n)).getUInt();
    const LaN rest = value / static_cast<int>(n);
    // The quotient can be shorter than the old number, so the old bytes are wiped before it is
    // written.
    laSecureZero(number, length);
    if (rest == 0u) {
        length = 0;
        return digit;
    }
    length = rest.getOctets(number, length);
    return digit;
}

bool SoftwareRandomBytes(std::uint8_t *buffer, std::size_t count)
{
    // An empty request succeeds even with a null buffer.
    if (!count) return true;
    if (!buffer) return false;
    try {
        LaRbgOfb generator;
        generator.setCipher(kOfbCipherAes);
        std::vector<std::uint8_t> seed(generator.getMinSeedOctets());
        const bool seeded = scSystemRandom(seed.data(), seed.size());
        if (seeded) generator.init(seed.data(), static_cast<unsigned int>(seed.size()));
        // Wiped before the result is tested, so that both outcomes clear the seed.
        laSecureZero(seed.data(), seed.size());
        if (!seeded) return false;
        generator.fillOctets(buffer, static_cast<unsigned int>(count));
        return true;
    } catch (const LaException &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The result is a constant or the argument itself: nothing is to be freed, and a text passed
// through must outlive its use. An unknown name such as "<hex>" counts as an alphabet of its own
// characters.
const char *ResolvePinAlphabet(const char *text)
{
    if (!text || !*text || CfgSameName(text, "<default>", true) || CfgSameName(text, "<digits>", true)) return kDigits;
    if (CfgSameName(text, "<alpha>", true)) return kAlpha;
    if (CfgSameName(text, "<alnum>", true)) return kAlnum;
    if (CfgSameName(text, "<printable>", true) || CfgSameName(text, "<ascii>", true)) return kPrintable;
    return text;
}

bool HasTwoDistinctChars(const char *text)
{
    if (!text || !text[0] || !text[1]) return false;
    // Comparing with the first byte is enough: if none differs from it, all are equal.
    for (const char *at = text + 1; *at; ++at)
        if (*at != text[0]) return true;
    return false;
}

bool IsUsablePinAlphabet(const char *alphabet)
{
    Alphabet characters;
    if (!alphabet || !readAlphabet(alphabet, characters)) return false;
    // The byte test alone would accept "ąą": its bytes C4 85 C4 85 differ, yet both units are
    // 0x105, so the loop below refuses it.
    if (characters.units.size() < 2 || characters.beyond16Bits || !HasTwoDistinctChars(alphabet)) return false;
    // Letters of one character differ in their bytes: compare characters.
    for (std::uint16_t unit : characters.units)
        if (unit != characters.units.front()) return true;
    return false;
}

CK_RV GenerateRandomPin(SCReaderInfo *reader, char *out, CK_ULONG *length, CK_ULONG count, const char *alphabet)
{
    if (!alphabet || !*alphabet) alphabet = kDigits;
    Alphabet characters;
    if (!readAlphabet(alphabet, characters)) return CKR_HOST_MEMORY;
    const std::size_t size = characters.units.size();
    // A capacity of one byte per character is the least accepted, so a byte alphabet always fits,
    // while UTF-8 text may need up to three times count.
    if (size < 2 || characters.beyond16Bits || !length || *length < count || (count && !out))
        return CKR_ARGUMENTS_BAD;

    const CK_ULONG capacity = *length;
    PinRandomSource source(reader);
    std::uint8_t work[kMaxPassBytes + 1];
    CK_ULONG produced = 0;
    CK_RV rv = CKR_OK;
    for (CK_ULONG wanted = count; wanted && rv == CKR_OK;) {
        // Four decimal digits need 4 * 4 = 16 bits, or 2 bytes. With the leading 1 the number is
        // at least 65536, which has five digits, so one round is enough. For 400 digits the block
        // is cut to 128 bytes, which yield 309, and a second round brings the other 91.
        const std::uint64_t bits = static_cast<std::uint64_t>(BitsPerSymbol(static_cast<std::uint32_t>(size))) * wanted;
        const std::uint64_t needed = (bits + 7) / 8;
        const std::uint32_t bytes = needed > kMaxPassBytes ? kMaxPassBytes : static_cast<std::uint32_t>(needed);
        laSecureZero(work, sizeof work);
        // The leading 1 keeps the number above zero even when the random bytes are all zero, so
        // each round yields at least one character.
        work[0] = 1;
        rv = source.Fill(work + 1, bytes);
        if (rv != CKR_OK) break;
        try {
            for (std::uint32_t numberLength = bytes + 1; wanted && numberLength;) {
                const std::uint16_t unit = characters.units[TakeRandomDigit(work, numberLength, size)];
                unsigned char encoded[3] = {static_cast<unsigned char>(unit), 0, 0};
                const std::size_t encodedLength = characters.utf8 ? utf8Encode(unit, encoded) : 1;
                // Counting goes on past the capacity without writing, so produced ends as the
                // length needed.
                for (std::size_t i = 0; i < encodedLength; ++i, ++produced)
                    if (produced < capacity) out[produced] = static_cast<char>(encoded[i]);
                laSecureZero(encoded, sizeof encoded);
                --wanted;
            }
        } catch (const LaException &) {
            rv = CKR_FUNCTION_FAILED;
        } catch (const std::bad_alloc &) {
            rv = CKR_HOST_MEMORY;
        }
    }
    laSecureZero(work, sizeof work);
    laSecureZero(characters.units.data(), characters.units.size() * sizeof(std::uint16_t));
    if (rv != CKR_OK) {
        // On failure no part of a PIN stays in the output, and the caller's length is unchanged.
        if (out) laSecureZero(out, capacity);
        return rv;
    }
    *length = produced;
    // When the text did not fit, out holds its beginning. Another call draws new characters, whose
    // length may differ.
    return characters.utf8 && produced > capacity ? CKR_BUFFER_TOO_SMALL : CKR_OK;
}
