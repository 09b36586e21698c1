// Dotted text <-> DER content octets of object identifiers. Arcs are natural
// numbers of any size (LaN); conversions between a number and its base-128
// groups go through its big-endian octets, so they take linear time.

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "laalgebra/lanumbers/lan.h"
#include "libasn/asnobjid.h"

namespace {

const char *separatorSet(const char *separators) {
    return separators && *separators ? separators : ASNobjectId::DEFAULT_SEPARATORS;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits at `p` into `arc`; false when there is none.
bool readArc(const char *&p, LaN &arc) {
    if (!isDigit(*p)) return false;
    arc = 0u;
    while (isDigit(*p)) {
        // Up to nine digits at a time: arc = arc * 10^k + chunk.
        unsigned int chunk = 0, scale = 1;
        for (int k = 0; k < 9 && isDigit(*p); ++k, ++p) {
            chunk = chunk * 10 + static_cast<unsigned int>(*p - '0');
            scale *= 10;
        }
        arc *= scale;
        arc += chunk;
    }
    return true;
}

// Appends the base-128 subidentifier of `value`: most significant group
// first, bit 0x80 on every octet but the last, minimal (0 is one octet 00).
void appendSubidentifier(const LaN &value, std::vector<std::uint8_t> &out) {
    const unsigned int octetCount = std::max(value.getOctetLen(), 1u);
    std::vector<std::uint8_t> bigEndian(octetCount);
    value.getOctets(bigEndian.data(), octetCount, true);

    std::vector<std::uint8_t> groups;  // least significant first
    unsigned int accumulator = 0, bits = 0;
    for (auto it = bigEndian.rbegin(); it != bigEndian.rend(); ++it) {
        accumulator |= static_cast<unsigned int>(*it) << bits;
        bits += 8;
        while (bits >= 7) {
            groups.push_back(accumulator & 0x7F);
            accumulator >>= 7;
            bits -= 7;
        }
    }
    if (bits > 0) groups.push_back(accumulator & 0x7F);
    while (groups.size() > 1 && groups.back() == 0) groups.pop_back();

    for (std::size_t i = groups.size(); i-- > 0;) out.push_back(groups[i] | (i > 0 ? 0x80 : 0x00));
}

// The value of the base-128 groups `octets[0, count)` (continuation bits ignored).
LaN subidentifierValue(const std::uint8_t *octets, std::size_t count) {
    std::vector<std::uint8_t> bigEndian;  // built least significant first, then reversed
    bigEndian.reserve(count * 7 / 8 + 1);
    unsigned int accumulator = 0, bits = 0;
    for (std::size_t i = count; i-- > 0;) {
        accumulator |= static_cast<unsigned int>(octets[i] & 0x7F) << bits;
        bits += 7;
        if (bits >= 8) {
            bigEndian.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) bigEndian.push_back(static_cast<std::uint8_t>(accumulator));
    std::reverse(bigEndian.begin(), bigEndian.end());
    return LaN(bigEndian.data(), static_cast<unsigned int>(bigEndian.size()), 0);
}

}  // namespace

std::vector<std::uint8_t> ASNobjectId::parseOidText(const char *text, const char *separators) {
    std::vector<std::uint8_t> octets;
    if (!text) return octets;
    const char *set = separatorSet(separators);
    const char *p = text;

    LaN first, arc;
    if (!readArc(p, first)) return octets;
    const char separator = *p;
    if (separator == '\0' || !std::strchr(set, separator)) return octets;

    bool firstPair = true;
    while (*p == separator) {
        ++p;
        if (!readArc(p, arc)) return {};
        if (firstPair) {
            // X.660: first arc 0 or 1 with a second arc up to 39, or first arc 2.
            if (first > 2u || (first < 2u && arc > 39u)) return {};
            arc += 40 * first.getUInt();
            firstPair = false;
        }
        appendSubidentifier(arc, octets);
    }
    if (*p != '\0') return {};
    return octets;
}

std::string ASNobjectId::formatOidText(const std::uint8_t *octets, int length, const char *separators) {
    std::string out;
    if (!octets || length <= 0) return out;
    const char separator = separatorSet(separators)[0];
    const auto count = static_cast<std::size_t>(length);
    const auto invalid = [&] {
        return std::runtime_error("Niepoprawny OID " + std::string(reinterpret_cast<const char *>(octets), count));
    };
    if (octets[count - 1] & 0x80) throw invalid();

    const unsigned int firstArc = octets[0] >= 80 ? 2 : octets[0] / 40;
    out += static_cast<char>('0' + firstArc);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (octets[i] & 0x80) continue;
        LaN value = subidentifierValue(octets + start, i + 1 - start);
        if (start == 0) {
            // A non-minimal first subidentifier (leading 80) may lie below
            // the 40 x first arc its first octet implies: no text for it.
            if (value < 40 * firstArc) throw invalid();
            value -= 40 * firstArc;
        }
        out += separator;
        out += value.asConvASCII().getChars();
        start = i + 1;
    }
    return out;
}
