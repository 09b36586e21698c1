/*
 * Works out a key's size in bits and derives SHA-1 identifiers from the decoded key. getKeyType()
 * selects the case in both getKeyBits and computePkcs15Id, and an unhandled type gives 0 in
 * either. The two key identifiers hash the raw key octets, the short one being cut from the long
 * one, whereas computePkcs15Id hashes a single number taken from the key. The bit string's first
 * octet holds the count of unused bits, so the code steps over it.
 */
#include <climits>
#include <cstring>

#include "lahash/lasha1.h"
#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libx509/subpubkeyinfo.h"

namespace {

constexpr std::uint8_t TAG_INTEGER = 0x02;
constexpr std::uint8_t TAG_SEQUENCE_OF = 0x30;

// Counts whole octets, so the result is a multiple of 8: 256 significant octets give 2048.
int octetBits(ASNinteger &value) { return value.significantLength() * 8; }

// The value of an INTEGER parameter when it is a non-negative int.
bool intParameter(ASNany &parameters, int &value) {
    if (parameters.tag != TAG_INTEGER) return false;
    ASNinteger integer;
    if (integer.readFromAny(parameters) != 1 || integer.length < 1) return false;
    // The top bit of the first content octet is the sign, so a value such as 80 is negative and is
    // refused before the unsigned conversion.
    if (integer.valueData()[0] & 0x80) return false;
    if (integer.significantLength() > 4) return false;
    const std::uint64_t v = integer.toUint64();
    // Four octets can still exceed an int: 00 80 00 00 00 is 2147483648, one more than INT_MAX.
    if (v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// Diffie-Hellman domain parameters: a SEQUENCE of `required` INTEGERs (the
// first the prime p), up to `optional` INTEGERs more and, when
// `validation`, one SEQUENCE (X9.42 ValidationParms). The bits of p when
// they decode so; 0 otherwise.
int dhPrimeBits(ASNany &parameters, int required, int optional, bool validation) {
    if (parameters.tag != TAG_SEQUENCE_OF) return 0;
    const std::uint8_t *at = parameters.contentData();
    int left = parameters.contentLen;
    int integers = 0, bits = 0;
    bool validationSeen = false;
    while (left > 0) {
        ASNany element;
        const int used = element.readFrom(at, left, 0);
        if (used <= 0) return 0;
        if (element.tag == TAG_INTEGER && !validationSeen && integers < required + optional) {
            // The first INTEGER is measured, later ones are just counted. For contents 02 01 17 02
            // 01 05 with two required, left goes 6, 3, 0 and the result is 8; with three required
            // it is 0.
            if (integers++ == 0) {
                ASNinteger p;
                if (p.readFromAny(element) != 1) return 0;
                bits = octetBits(p);
            }
        } else if (element.tag == TAG_SEQUENCE_OF && validation && !validationSeen && integers >= required) {
            // Once this is set, both conditions above refuse a further element, so the SEQUENCE
            // must come last.
            validationSeen = true;
        } else {
            return 0;
        }
        at += used;
        left -= used;
    }
    return integers >= required ? bits : 0;
}

// The DH public value y decodes from the key octets.
bool dhPublicValueDecodes(ASNbitstr &key) {
    if (key.length < 2) return false;
    ASNinteger y;
    return y.readFrom(key.octets() + 1, key.length - 1, 0) > 0;
}

}  // namespace

int SubPubKeyInfo::getKeyBits() {
    const int keyType = getKeyType();
    switch (keyType) {
        case 1:
        case 4:
        case 5: {
            int bits = 0;
            // For key type 1 an INTEGER parameter states the size and wins over the modulus; a
            // NULL parameter fails the tag test and leaves the modulus to decide.
            if (keyType == 1 && algorithm.parametersPresent && intParameter(algorithm.parameters, bits))
                return bits;
            return octetBits(rsaKey.modulus);
        }
        case 2:
            return algorithm.parametersPresent ? octetBits(dsaParameters.p) : dsaKey.getKeyBits();
        case 3:
        case 51:
        case 52: {
            const int bits = algorithm.parametersPresent ? ecParameters.getFieldBits() : 0;
            return bits != 0 ? bits : ecKey.getKeyBits();
        }
        case 101:
        case 102:
            if (!algorithm.parametersPresent || !dhPublicValueDecodes(subjectPublicKey)) return 0;
            return keyType == 101 ? dhPrimeBits(algorithm.parameters, 2, 1, false)
                                  : dhPrimeBits(algorithm.parameters, 3, 1, true);
        case 201:
            // A length of 33, the unused-bits octet included, makes 256 bits.
            return subjectPublicKey.length > 0 ? (subjectPublicKey.length - 1) * 8 : 0;
        default:
            return 0;
    }
}

// The caller provides room for 20 octets; they stay untouched when the result is false.
bool SubPubKeyInfo::getKeyIdentifier(std::uint8_t *identifier) {
    if (subjectPublicKey.length < 2) return false;
    LaSha1 sha1;
    sha1.init();
    sha1.step(subjectPublicKey.octets() + 1, static_cast<unsigned int>(subjectPublicKey.length - 1));
    sha1.finish();
    std::memcpy(identifier, sha1.getHashPtr(), 20);
    return true;
}

int SubPubKeyInfo::computePkcs15Id(std::uint8_t *out) {
    const std::uint8_t *value = nullptr;
    int length = 0;
    // Declared outside the switch because value points into it until the hash is taken.
    ASNinteger y;
    switch (getKeyType()) {
        case 1:
        case 4:
        case 5:
            value = rsaKey.modulus.valueData();
            length = rsaKey.modulus.length;
            break;
        case 2:
            value = dsaKey.valueData();
            length = dsaKey.length;
            break;
        case 3:
        case 51:
        case 52: {
            if (subjectPublicKey.length < 3) return 0;
            const std::uint8_t *point = subjectPublicKey.octets() + 1;
            const int n = subjectPublicKey.length - 1;
            // 65 octets starting with 04 give a 32-octet x; the 33-octet compressed form gives the
            // same x and so the same id.
            if (point[0] == 0x04 && n % 2 == 1) {
                value = point + 1;
                length = (n - 1) / 2;
            } else if (point[0] == 0x02 || point[0] == 0x03) {
                value = point + 1;
                length = n - 1;
            } else {
                return 0;
            }
            break;
        }
        case 101:
        case 102:
            if (subjectPublicKey.length < 2 || y.readFrom(subjectPublicKey.octets() + 1, subjectPublicKey.length - 1, 0) <= 0)
                return 0;
            value = y.valueData();
            length = y.length;
            break;
        default:
            return 0;
    }
    // Leading zeros are dropped, so 00 A1 and A1 hash alike.
    while (length > 0 && value != nullptr && *value == 0) {
        ++value;
        --length;
    }
    if (value == nullptr || length <= 0) return 0;
    LaSha1 sha1;
    sha1.init();
    sha1.step(value, static_cast<unsigned int>(length));
    sha1.finish();
    std::memcpy(out, sha1.getHashPtr(), 20);
    return 1;
}

bool SubPubKeyInfo::getShortKeyIdentifier(std::uint8_t *identifier) {
    std::uint8_t full[20];
    if (!getKeyIdentifier(full)) return false;
    std::memcpy(identifier, full + 12, 8);
    // The last 8 of the 20 octets remain, their top four bits replaced by 0100: a first octet AB
    // becomes 4B.
    identifier[0] = static_cast<std::uint8_t>((identifier[0] & 0x0F) | 0x40);
    return true;
}
