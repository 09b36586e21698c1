// The certificate operations of CloudTokenConfig: the serial-number test and
// the replacement of a renewed certificate.

#include <array>
#include <cstring>
#include <vector>

#include "lahash/lasha1.h"
#include "libutils/src/base64.h"
#include "libx509/certificate.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/cloudconfig/cloudtokenconfig.h"

namespace {

constexpr char kCertificateReadError[] = "Wystąpił błąd odczytu certyfikatu!";
constexpr char kReplaceError[] = "Wystąpił błąd podczas zamiany certyfikatu w pliku z konfiguracją!";

// A token's CRT (its PEM body) decoded; false when it is not a certificate.
bool decodeTokenCertificate(const std::string &base64, SignedCertificate &out)
{
    std::string text;
    // Dropping line breaks and blanks first lets the length test below count Base64 characters
    // alone.
    for (const char c : base64)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            text += c;
    // Base64 comes in groups of four, and the upper bound keeps the size well inside the
    // std::int32_t cast below.
    if (text.empty() || text.size() % 4 != 0 || text.size() > (1u << 24))
        return false;
    std::vector<std::uint8_t> der(text.size() / 4 * 3);
    const std::int32_t n = base64Decode(text.data(), static_cast<std::int32_t>(text.size()), der.data());
    if (n <= 0)
        return false;
    // The buffer was sized for unpadded text; "QUI=" reserves 3 octets but decodes to 2, so the
    // surplus is cut before parsing.
    der.resize(static_cast<std::size_t>(n));
    return out.readFrom(der, 0) > 0;
}

std::vector<std::uint8_t> encoding(ASNobject &object)
{
    std::vector<std::uint8_t> out;
    // A failed encoding becomes an empty vector, which both callers have to test for.
    if (object.encode(out) <= 0)
        out.clear();
    return out;
}

// SHA-1 over the subjectPublicKey bits without the unused-bits octet.
bool keyHash(SignedCertificate &certificate, std::array<std::uint8_t, 20> &out)
{
    ASNbitstr &key = certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
    const std::uint8_t *octets = key.octets();
    // The length includes the leading unused-bits octet, so a length of 1 means there are no key
    // bits to hash.
    if (!octets || key.length < 2)
        return false;
    LaSha1 sha1;
    sha1.hash(octets + 1, static_cast<unsigned int>(key.length - 1));
    sha1.getHash(20, out.data());
    return true;
}

// Compares by hash where the token's key can be hashed, and otherwise falls back to comparing the
// two bit strings directly.
bool sameKey(SignedCertificate &renewed, const std::array<std::uint8_t, 20> &renewedHash, SignedCertificate &token)
{
    std::array<std::uint8_t, 20> hash{};
    if (keyHash(token, hash))
        return hash == renewedHash;
    return token.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.equals(
        renewed.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
}

}  // namespace

bool CloudTokenConfig::hasTokenCertificate(SignedCertificate &certificate)
{
    // Refreshes the list from disk; if the file cannot be read, the search runs over the tokens
    // loaded earlier.
    readTokens();
    const std::vector<std::uint8_t> serial = encoding(certificate.tbsCertificate.serialNumber);
    for (const CloudToken &token : tokens_) {
        SignedCertificate decoded;
        // Two failed encodings would compare equal, so an empty serial must not count as a match.
        if (decodeTokenCertificate(token.certificate, decoded) &&
            encoding(decoded.tbsCertificate.serialNumber) == serial && !serial.empty())
            return true;
    }
    return false;
}

// Searches tokens_ as last loaded, without refreshing it, so the list has to be read beforehand.
// After success tokens_ still holds the old certificate until the next readTokens().
void CloudTokenConfig::replaceCertificate(SignedCertificate &renewed)
{
    const std::vector<std::uint8_t> der = encoding(renewed);
    if (der.empty())
        throw CloudConfigError(kCertificateReadError);
    // The first call, with a null output, only supplies the length; the second fills the string.
    std::string base64(static_cast<std::size_t>(base64Encode(der.data(), static_cast<std::int32_t>(der.size()),
                                                             nullptr)),
                       '\0');
    base64Encode(der.data(), static_cast<std::int32_t>(der.size()), base64.data());
    SignedCertificate reread;
    std::array<std::uint8_t, 20> renewedHash{};
    // Decoding the new text the way token entries are decoded proves it readable before the file
    // is touched.
    if (!decodeTokenCertificate(base64, reread) || !keyHash(reread, renewedHash))
        throw CloudConfigError(kCertificateReadError);

    // Points into tokens_, so the list must not change before the last use below.
    const CloudToken *match = nullptr;
    for (const CloudToken &token : tokens_) {
        SignedCertificate decoded;
        if (decodeTokenCertificate(token.certificate, decoded) && sameKey(reread, renewedHash, decoded)) {
            match = &token;
            break;
        }
    }
    if (!match)
        throw CloudConfigError(kReplaceError);
    if (configPath_.empty())
        throw CloudConfigError("Brak ścieżki do pliku z konfiguracją!");
    std::string text = readExistingText();
    for (const CloudTokenEntry &entry : scanTokenEntries(text, true)) {
        if (entry.token.deviceId != match->deviceId)
            continue;
        // The search starts at the entry and a hit at or past its end is refused, so the same text
        // in a later entry is not altered.
        const std::size_t at = text.find(entry.token.certificate, entry.begin);
        if (at == std::string::npos || at >= entry.end)
            break;
        text.replace(at, entry.token.certificate.size(), base64);
        replaceConfigFile(configPath_, text);
        return;
    }
    throw CloudConfigError(kReplaceError);
}
