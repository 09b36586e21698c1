/*
 * Turns ASN.1 values into text for the description rows and moves them between decoded objects,
 * octets and ASNany. The codec calls sit in try blocks, so a std::exception becomes false or an
 * empty string instead of reaching the code that builds the rows. The decimal helpers work
 * straight on big-endian octets, the signed one handing its magnitude to the unsigned one.
 */
#include "src/TokenDesk/rowtext.h"

#include <exception>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/texttools.h"

bool EncodeDer(ASNobject &value, std::string &out) {
    // Cleared first, so a failure leaves no earlier text behind.
    out.clear();
    try {
        std::vector<std::uint8_t> der;
        if (value.encode(der) <= 0) return false;
        out.assign(der.begin(), der.end());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool RereadAsAny(ASNobject &value, ASNany &any) {
    std::string der;
    if (!EncodeDer(value, der) || der.empty()) return false;
    try {
        const int r = any.readFrom(reinterpret_cast<const std::uint8_t *>(der.data()), static_cast<int>(der.size()),
                                   0);
        return r > 0;
    } catch (const std::exception &) {
        return false;
    }
}

CString DottedOid(const ASNobjectId &oid) {
    std::string text;
    try {
        if (!oid.toText(text)) return EmptyCString();
    } catch (const std::exception &) {
        return EmptyCString();
    }
    return Tx(text);
}

std::string DecimalOfMagnitude(const std::uint8_t *bytes, std::size_t length) {
    // Base 10^9 limbs, least significant first.
    std::vector<std::uint32_t> limbs;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint64_t carry = bytes[i];
        // Each octet multiplies the number so far by 256 and adds itself: octets 01 00 give one
        // limb of 1, then 1 * 256 + 0 = 256. The largest step, 999999999 * 256 + 255, needs the
        // 64-bit type.
        for (std::uint32_t &limb : limbs) {
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * 256 + carry;
            limb = static_cast<std::uint32_t>(v % 1000000000u);
            carry = v / 1000000000u;
        }
        while (carry) {
            limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
            carry /= 1000000000u;
        }
    }
    // Zero octets ahead of the first nonzero one add no limb, so an all-zero input ends here too.
    if (limbs.empty()) return "0";
    std::string out = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs[i]);
        // Lower limbs need their leading zeros: limbs 5 and 1, least significant first, read
        // 1000000005.
        out.append(9 - part.size(), '0');
        out += part;
    }
    return out;
}

std::string DecimalOfSigned(const std::uint8_t *bytes, std::size_t length) {
    if (length == 0 || !(bytes[0] & 0x80)) return DecimalOfMagnitude(bytes, length);
    // Negative: the magnitude is the two's complement of the octets.
    std::vector<std::uint8_t> magnitude(bytes, bytes + length);
    for (std::uint8_t &b : magnitude) b = static_cast<std::uint8_t>(~b);
    // Adds one, moving left only while an octet wraps to zero: FF 00 inverts to 00 FF, becomes 01
    // 00 and prints as -256.
    for (std::size_t i = magnitude.size(); i-- > 0;)
        if (++magnitude[i] != 0) break;
    std::string text = "-";
    text += DecimalOfMagnitude(magnitude.data(), magnitude.size());
    return text;
}

ObjectProperties *RowsTarget(ObjectProperties &node, const CString &groupCaption) {
    // Only a null caption means no group; an empty one that is not null still makes a group row.
    if (groupCaption.isNull()) return &node;
    return node.AddChild(groupCaption, EmptyCString());
}

bool DecodeWhole(ASNobject &value, ASNoctstr &octets) {
    if (octets.length <= 0) return false;
    try {
        // Octets left over count as failure: a value that ends after 10 of 12 octets gives false.
        return value.readFrom(octets.valueData(), octets.length, 0) == octets.length;
    } catch (const std::exception &) {
        return false;
    }
}

bool DecodeWhole(ASNobject &value, ASNany &element) {
    try {
        return value.decodeFromAny(element) == 1;
    } catch (const std::exception &) {
        return false;
    }
}

CString BitCountText(long bits) {
    return QString::number(bits) + " " + Tx(PolishPlural(static_cast<unsigned long long>(bits), "bit", "bity", "bitów"));
}
