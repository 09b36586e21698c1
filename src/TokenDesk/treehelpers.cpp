/*
 * Small stateless helpers for the tree nodes: byte checks, key identifier and time conversion, key
 * type and container name from a public key, and lookups on nodes. Failure is reported through the
 * return value: null, false or -1.
 */
#include "src/TokenDesk/treehelpers.h"

#include "libutils/src/hexcodec.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/cardobjectinfo.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/keynodes.h"

#include <cstring>

// An empty range counts as all zero; IsAllBlank treats it the same way.
bool IsAllZero(const void *bytes, std::size_t count)
{
    const auto *b = static_cast<const std::uint8_t *>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (b[i] != 0)
            return false;
    }
    return true;
}

bool IsAllBlank(const void *bytes, std::size_t count)
{
    const auto *b = static_cast<const std::uint8_t *>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (b[i] != ' ')
            return false;
    }
    return true;
}

const std::uint8_t *KeyIdValueToBytes(int source, const std::string &valueUtf8, std::uint8_t *buffer,
                                      std::size_t &size)
{
    if (source == 0) {
        size = 0;
        return nullptr;
    }
    // The text's own bytes are the identifier. The result points into valueUtf8, not into buffer,
    // so it is valid only while that string lives unchanged.
    if (source == 6 || source == 7) {
        size = valueUtf8.size();
        return reinterpret_cast<const std::uint8_t *>(valueUtf8.data());
    }
    // hexToBinary takes 32-bit signed lengths, so larger sizes are refused before the casts.
    if (valueUtf8.size() > 0x7FFFFFFF || size > 0x7FFFFFFF)
        return nullptr;
    const std::int32_t count = hexToBinary(valueUtf8.c_str(), static_cast<std::int32_t>(valueUtf8.size()), buffer,
                                           buffer ? static_cast<std::int32_t>(size) : 0);
    if (count == kHexInvalid)
        return nullptr;
    // A negative count gives the room needed: -20 sets size to 20 and returns null, so the caller
    // can retry with a larger buffer. The negation is done in 64 bits, where the lowest 32-bit
    // value cannot overflow.
    if (count < 0 || (count > 0 && !buffer)) {
        size = static_cast<std::size_t>(count < 0 ? -static_cast<std::int64_t>(count) : count);
        return nullptr;
    }
    size = static_cast<std::size_t>(count);
    return buffer;
}

void FormatTokenTime(std::string &text)
{
    const std::string in = text;
    std::string out = in.substr(0, 4);
    struct Step {
        std::size_t longerThan;
        const char *separator;
    } steps[] = {{4, "-"}, {6, "-"}, {8, ", "}, {10, ":"}, {12, ":"}, {14, "."}};
    // Each separator is added only if digits follow it, so short input stops early:
    // "1234567890123456" becomes "1234-56-78, 90:12:34.56", and "12345678" becomes "1234-56-78".
    for (const Step &s : steps) {
        if (in.size() > s.longerThan)
            out += s.separator + in.substr(s.longerThan, 2);
    }
    text = out;
}

long PublicKeyKeyType(SubPubKeyInfo &key)
{
    std::string oid;
    if (!key.algorithm.algorithm.toText(oid))
        return -1;
    static const struct {
        const char *oid;
        long type;
    } kTypes[] = {
        {"2.5.8.1.1", CKK_RSA},
        {"1.2.840.113549.1.1.1", CKK_RSA},
        {"1.2.840.113549.1.1.7", CKK_RSA},
        {"1.2.840.113549.1.1.10", CKK_RSA},
        {"1.2.840.10045.2.1", CKK_EC},
        {"1.3.132.1.12", CKK_EC},
        {"1.3.132.1.13", CKK_EC},
        {"2.16.840.1.101.2.1.1.22", CKK_KEA},
        {"1.2.840.10040.4.1", CKK_DSA},
        {"1.2.840.113549.1.3.1", CKK_DH},
        {"1.2.840.10046.2.1", CKK_X9_42_DH},
    };
    // Several identifiers map to one type, and one that is not listed gives -1.
    for (const auto &entry : kTypes) {
        if (oid == entry.oid)
            return entry.type;
    }
    return -1;
}

bool ContainerNameFromPublicKey(SubPubKeyInfo &key, CString &out)
{
    std::uint8_t id[20];
    if (!key.getKeyIdentifier(id))
        return false;
    out = QString::fromLatin1(guidText(id, GuidLayout::TextOrder, false, true).c_str());
    return true;
}

bool TokenEntryMatches(const TokenEntry &entry, const std::uint8_t *key, std::size_t length, const CString &text)
{
    // The sizes are compared first, and memcmp is skipped for length 0, when key may be null.
    return entry.key.size() == length && (length == 0 || std::memcmp(entry.key.data(), key, length) == 0) &&
           entry.text == text;
}

CertificateObj *GetKeyCertificate(CardObjectInfo *node)
{
    if (!node)
        return nullptr;
    const std::vector<CertificateObj *> *list = nullptr;
    if (node->GetKind() == kKindPrivateKey)
        list = &static_cast<PrvKey *>(node)->certificates;
    else if (node->GetKind() == kKindPublicKey)
        list = &static_cast<PublKey *>(node)->certificates;
    if (!list || list->empty())
        return nullptr;
    // The first decoded certificate is preferred; if none is decoded, the first in the list is
    // returned as it is.
    for (CertificateObj *certificate : *list) {
        if (certificate && certificate->isDecoded)
            return certificate;
    }
    return list->front();
}

bool HasReadError(const CardObjectInfo &node)
{
    // A certificate with a bad format was read but not decoded, so it is no read error. The
    // comparison is by text and must match the message exactly.
    return !node.errorText.isEmpty() && node.errorText != CStringFromUtf8("Nieprawidłowy format certyfikatu", -1);
}
