// The standard security handler with the empty password: the file key of
// revisions 2 to 5 (R6 is not supported), checked against /U.

#include <cctype>
#include <cstring>
#include <string>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/lacbc.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"

namespace {

// Encryption data the handler cannot use: too short, a key length out of
// range, a missing /ID or /P, a user password needed.
constexpr std::int32_t kUnusable = 233;
constexpr int kMd5 = 8;
constexpr int kSha256 = 3;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The bytes of a string object, literal or hexadecimal.
std::string stringBytes(const PdfString &string) {
    const std::string &text = string.text();
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return decodeLiteralString(text.substr(1, text.size() - 2));
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') return decodeHexString(text);
    throw PdfFmtException("Wrong key format");
}

std::string sha256(const std::string &data) {
    std::uint8_t digest[32];
    pdfDigest(kSha256, data.data(), data.size(), digest, 32);
    return std::string(reinterpret_cast<const char *>(digest), 32);
}

std::string md5(const std::string &data) {
    std::uint8_t digest[16];
    pdfDigest(kMd5, data.data(), data.size(), digest, 16);
    return std::string(reinterpret_cast<const char *>(digest), 16);
}

// Algorithms 4 and 5 of ISO 32000-1: the /U the key gives for the empty
// user password matches the document's.
bool userKeyMatches(const PdfDocument &document, std::int32_t revision, const std::string &u, const std::string &id) {
    const auto *key = document.fileKey;
    const std::string padding(reinterpret_cast<const char *>(document.passwordPadding), 32);
    std::string value;
    if (revision == 2) {
        rc4Crypt(key, document.keyLength, reinterpret_cast<const std::uint8_t *>(padding.data()), 32, value);
        return value == u.substr(0, 32);
    }
    rc4Crypt(key, document.keyLength, reinterpret_cast<const std::uint8_t *>(md5(padding + id).data()), 16, value);
    std::uint8_t roundKey[16];
    for (int round = 1; round <= 19; ++round) {
        for (std::int32_t i = 0; i < document.keyLength; ++i) roundKey[i] = static_cast<std::uint8_t>(key[i] ^ round);
        std::string next;
        rc4Crypt(roundKey, document.keyLength, reinterpret_cast<const std::uint8_t *>(value.data()), value.size(), next);
        value.swap(next);
    }
    laSecureZero(roundKey, sizeof roundKey);
    return value == u.substr(0, 16);
}

std::int32_t integerOr(const PdfDictionary &dictionary, const char *key, std::int32_t fallback) {
    const auto value = pdfCast<PdfInteger>(dictionary.get(key));
    return value ? value->value : fallback;
}

}  // namespace

std::string decodeLiteralString(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 == text.size()) {
            out += c;
            break;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            break;  // a line continuation
        case '\n': break;
        default:
            if (isOctal(next)) {
                int value = next - '0';
                for (int digits = 1; digits < 3 && i + 1 < text.size() && isOctal(text[i + 1]); ++digits)
                    value = value * 8 + (text[++i] - '0');
                out += static_cast<char>(value & 0xff);
            } else {
                out += next;  // "(", ")", "\" and any other byte
            }
        }
    }
    return out;
}

std::string decodeHexString(const std::string &text) {
    std::string out;
    int high = -1;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) continue;
        const int digit = hexDigit(text[i]);
        if (digit < 0) throw PdfFmtException("Wrong key format", kUnusable);
        if (high < 0) {
            high = digit;
        } else {
            out += static_cast<char>(high << 4 | digit);
            high = -1;
        }
    }
    if (high >= 0) out += static_cast<char>(high << 4);
    return out;
}

bool readKeyString(const PdfDictionary &dictionary, const char *key, std::string &bytes) {
    const PdfObjectPtr value = dictionary.get(key);
    if (!value) return false;
    const auto string = pdfCast<PdfString>(value);
    if (!string || string->reservedLength != 0) throw PdfFmtException("Wrong key format");
    bytes = stringBytes(*string);
    return true;
}

void PdfDocument::loadEncryption(const PdfDictionary &trailer) {
    const PdfObjectPtr encrypt = trailer.get("/Encrypt");
    std::shared_ptr<PdfDictionary> dictionary;
    if (const auto reference = pdfCast<PdfIndirectReference>(encrypt))
        dictionary = getDictionary(reference->objectNumber());
    else
        dictionary = pdfCast<PdfDictionary>(encrypt);  // a direct /Encrypt stands where it is read
    if (!dictionary) throw PdfFmtException(kUnusable);

    std::string id;
    bool hasId = false;
    if (const PdfObjectPtr idValue = trailer.get("/ID")) {
        const auto first = pdfCast<PdfString>(resolveArray(idValue)->at(0));
        if (!first) throw PdfFmtException(kUnusable);
        id = stringBytes(*first);
        hasId = true;
    }

    std::string o, u, oe, ue;
    const bool hasO = readKeyString(*dictionary, "/O", o);
    const bool hasU = readKeyString(*dictionary, "/U", u);
    const bool hasOe = readKeyString(*dictionary, "/OE", oe);
    const bool hasUe = readKeyString(*dictionary, "/UE", ue);
    if (!hasO || !hasU) throw PdfFmtException("Missing /O or /U");
    const auto metadata = pdfCast<PdfBoolean>(dictionary->get("/EncryptMetadata"));
    const bool encryptMetadata = metadata ? metadata->value : true;

    const std::int32_t v = integerOr(*dictionary, "/V", 0);
    const std::int32_t r = integerOr(*dictionary, "/R", 0);
    keyLength = r == 2 ? 5 : integerOr(*dictionary, "/Length", 0) / 8;
    std::int32_t method = v, revision = r;
    cipher = 0;
    if (v >= 4) {
        const auto filters = pdfCast<PdfDictionary>(dictionary->get("/CF"));
        if (!filters) throw PdfFmtException("Missing /CF");
        const auto standard = pdfCast<PdfDictionary>(filters->get("/StdCF"));
        if (!standard) throw PdfFmtException(kUnusable);
        const auto cfm = pdfCast<PdfName>(standard->get("/CFM"));
        keyLength = integerOr(*standard, "/Length", 16);
        const std::string name = cfm ? cfm->text() : std::string();
        if (name == "/AESV2") {
            cipher = 1;
            method = 2;
            revision = 3;
        } else if (name == "/AESV3") {
            cipher = 2;
            method = 5;
        } else if (name == "/V2") {
            cipher = 0;
            method = 2;
            revision = 3;
        } else {
            cipher = 3;
        }
    }
    const auto permissionsValue = pdfCast<PdfInteger>(dictionary->get("/P"));
    if (permissionsValue) permissions = permissionsValue->value;

    const bool aes256 = method == 5 || method == 6;
    if (aes256) {
        if (keyLength != 32 || o.size() < 48 || u.size() < 48 || !hasOe || !hasUe || oe.size() < 32 ||
            ue.size() < 32)
            throw PdfFmtException(kUnusable);
    } else if (cipher != 3) {
        if (keyLength < 5 || keyLength > 16 || o.size() < 32 || u.size() < 32 || !hasId || !permissionsValue)
            throw PdfFmtException(kUnusable);
    }
    computeFileKey(method, revision, o, u, hasOe ? &oe : nullptr, hasUe ? &ue : nullptr, id, fileKey, encryptMetadata);
    // Without this check a document that needs a user password would be
    // extended under a wrong key.
    if (!aes256 && cipher != 3 && !userKeyMatches(*this, revision, u, id))
        throw PdfFmtException("File key cannot be calculated", kUnusable);
}

void PdfDocument::computeFileKey(std::int32_t v, std::int32_t r, const std::string &o, const std::string &u,
                                 const std::string *oe, const std::string *ue, const std::string &id,
                                 std::uint8_t *key, bool encryptMetadata) {
    if (v == 5 || v == 6) {
        if (o.size() < 48 || u.size() < 48) throw PdfFmtException("File key cannot be calculated");
        std::string intermediate;
        const std::string *wrapped = nullptr;
        if (sha256(o.substr(32, 8) + u.substr(0, 48)) == o.substr(0, 32)) {
            intermediate = sha256(o.substr(40, 8) + u.substr(0, 48));
            wrapped = oe;
        } else if (sha256(u.substr(32, 8)) == u.substr(0, 32)) {
            intermediate = sha256(u.substr(40, 8));
            wrapped = ue;
        } else {
            throw PdfFmtException("File key cannot be calculated");
        }
        if (!wrapped || wrapped->size() < 32) throw PdfFmtException("File key cannot be calculated");
        const std::uint8_t iv[16] = {};
        try {
            LaCbc cbc(LA_BC_AES, LA_SYM_PAD_NONE);
            cbc.setKey(reinterpret_cast<const LaOctet *>(intermediate.data()), 32);
            if (cbc.process(1, iv, 16, reinterpret_cast<const LaOctet *>(wrapped->data()), 32, key) != 32)
                throw PdfFmtException("File key cannot be calculated");
        } catch (const LaException &) {
            throw PdfFmtException("File key cannot be calculated");
        }
        laSecureZero(intermediate.data(), intermediate.size());
        return;
    }
    if (keyLength < 1 || keyLength > 16 || o.size() < 32) throw PdfFmtException(kUnusable);
    std::string material(reinterpret_cast<const char *>(passwordPadding), 32);
    material += o.substr(0, 32);
    const auto p = static_cast<std::uint32_t>(permissions);
    for (int shift = 0; shift < 32; shift += 8) material += static_cast<char>(p >> shift & 0xff);
    material += id;
    if (!encryptMetadata) material += std::string(4, '\xff');
    std::string digest = md5(material);
    if (r >= 3)
        for (int round = 0; round < 50; ++round) digest = md5(digest.substr(0, static_cast<std::size_t>(keyLength)));
    std::memset(key, 0, 32);
    std::memcpy(key, digest.data(), static_cast<std::size_t>(keyLength));
    laSecureZero(digest.data(), digest.size());
}
