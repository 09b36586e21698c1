// The SubjectPublicKeyInfo of an RSA public key blob.

#include <cstring>

#include "cryptoapi/cspprovider.h"

namespace orvalis::platform {

namespace {

// The longest modulus taken.
constexpr DWORD kMaxModulusBits = 16384;

// DER length: one byte below 0x80, otherwise 0x80 plus the number of octets, followed by the
// octets with the highest first. 270 becomes 82 01 0E.
void appendLength(std::vector<BYTE> &out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<BYTE>(length));
        return;
    }
    BYTE octets[sizeof(std::size_t)];
    int count = 0;
    // Collects the octets lowest first; the loop that writes them runs backwards to turn the order
    // round.
    for (std::size_t rest = length; rest; rest >>= 8) octets[count++] = static_cast<BYTE>(rest);
    out.push_back(static_cast<BYTE>(0x80 | count));
    while (count) out.push_back(octets[--count]);
}

void appendElement(std::vector<BYTE> &out, BYTE tag, const std::vector<BYTE> &content) {
    out.push_back(tag);
    appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

// A non-negative INTEGER of big-endian magnitude bytes.
void appendInteger(std::vector<BYTE> &out, std::vector<BYTE> magnitude) {
    // DER wants the shortest form, so leading zeros go, but the last byte stays even when it is
    // zero. The exponent 65537 arrives as 00 01 00 01 and is written as 02 03 01 00 01.
    std::size_t skip = 0;
    while (skip + 1 < magnitude.size() && magnitude[skip] == 0) ++skip;
    magnitude.erase(magnitude.begin(), magnitude.begin() + static_cast<std::ptrdiff_t>(skip));
    if (magnitude.empty()) magnitude.push_back(0);
    // A set top bit would make the number negative, so a zero byte goes in front: 80 becomes 00
    // 80.
    if (magnitude[0] & 0x80) magnitude.insert(magnitude.begin(), 0);
    appendElement(out, 0x02, magnitude);
}

}  // namespace

bool rsaPublicKeyBlobToSpki(const BYTE *blob, std::size_t length, std::vector<BYTE> &out) {
    BLOBHEADER header;
    RSAPUBKEY key;
    if (!blob || length < sizeof header + sizeof key) return false;
    std::memcpy(&header, blob, sizeof header);
    std::memcpy(&key, blob + sizeof header, sizeof key);
    // The subtraction cannot wrap, since the length was checked against both headers above. Bytes
    // after the modulus are accepted and ignored.
    if (header.bType != PUBLICKEYBLOB || key.magic != RSA1_MAGIC || key.bitlen == 0 || key.bitlen % 8 ||
        key.bitlen > kMaxModulusBits || length - sizeof header - sizeof key < key.bitlen / 8)
        return false;
    const BYTE *modulus = blob + sizeof header + sizeof key;
    std::vector<BYTE> n(modulus, modulus + key.bitlen / 8);
    std::vector<BYTE> e = {static_cast<BYTE>(key.pubexp >> 24), static_cast<BYTE>(key.pubexp >> 16),
                           static_cast<BYTE>(key.pubexp >> 8), static_cast<BYTE>(key.pubexp)};
    std::vector<BYTE> integers;
    // The blob holds the modulus lowest byte first, DER the highest first, hence the reversed
    // copy.
    appendInteger(integers, std::vector<BYTE>(n.rbegin(), n.rend()));
    appendInteger(integers, e);
    std::vector<BYTE> rsaKey;
    appendElement(rsaKey, 0x30, integers);
    // A BIT STRING starts with its count of unused bits, zero here because the key fills whole
    // bytes.
    std::vector<BYTE> bits = {0};
    bits.insert(bits.end(), rsaKey.begin(), rsaKey.end());
    static const std::vector<BYTE> kRsaAlgorithm = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                                                    0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
    std::vector<BYTE> content = kRsaAlgorithm;
    appendElement(content, 0x03, bits);
    // Reached only after the checks have passed, so a refused blob leaves the caller's vector as
    // it was.
    out.clear();
    appendElement(out, 0x30, content);
    return true;
}

}  // namespace orvalis::platform
