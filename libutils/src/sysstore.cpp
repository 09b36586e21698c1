/*
 * Collects the DER certificates held in the system stores. loadSystemStoreCertificates reads the
 * files of one store after another and passes the bytes of each to certificatesOfStoreFile, which
 * returns the file whole or gathers its PEM blocks. Certificate fields are not parsed here: a
 * binary file is judged by its outer tag and length alone.
 */
#include "libutils/src/sysstore.h"

#include <algorithm>
#include <string>

#include "certstore/certstore.h"
#include "libutils/src/armor.h"
#include "libutils/src/logger.h"

namespace {

constexpr const char *kStoreNames[] = {"CA", "AuthRoot", "ROOT"};
constexpr const char *kCertBegin = "-----BEGIN CERTIFICATE-----";
constexpr const char *kCertEnd = "-----END CERTIFICATE-----";

// Whether `content` is exactly one DER element with a definite length.
bool isSingleDerElement(const std::vector<std::uint8_t> &content) {
    // 0x30 is the SEQUENCE tag, the outermost element of a DER certificate.
    if (content.size() < 2 || content[0] != 0x30) return false;
    std::size_t header = 2;
    std::size_t length = content[1];
    // In the long form the low seven bits give the number of length octets: 30 82 01 0A has two,
    // so length is 266, header is 4 and the file must hold 270 bytes. Zero octets would mean an
    // indefinite length, and more than four are refused.
    if (length & 0x80) {
        std::size_t octets = length & 0x7F;
        if (octets == 0 || octets > 4 || content.size() < 2 + octets) return false;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = length << 8 | content[2 + i];
        header += octets;
    }
    // One extra byte after the element, such as a line break, makes this false, and the caller
    // then looks for PEM blocks.
    return header + length == content.size();
}

}  // namespace

std::vector<std::vector<std::uint8_t>> certificatesOfStoreFile(const std::vector<std::uint8_t> &content) {
    std::vector<std::vector<std::uint8_t>> certs;
    if (isSingleDerElement(content)) {
        certs.push_back(content);
        return certs;
    }
    // Lengths and offsets are 32-bit from here on, so a larger file yields an empty list.
    if (content.size() > static_cast<std::size_t>(INT32_MAX)) return certs;
    const char *text = reinterpret_cast<const char *>(content.data());
    auto left = static_cast<std::int32_t>(content.size());
    while (left > 0) {
        MemFile der;
        std::int32_t endPos = 0;
        std::int32_t decoded = decodeArmoredBody(text, left, der, kCertBegin, kCertEnd, 0, nullptr, &endPos);
        // A round that did not move forward must end the loop, or it would repeat for ever. A
        // negative result with a positive endPos drops that block alone and the search goes on
        // behind it.
        if (decoded == 0 || endPos <= 0) break;
        if (decoded > 0) {
            const std::uint8_t *bytes = der.GetPointer(0);
            certs.emplace_back(bytes, bytes + decoded);
        }
        text += endPos;
        left -= endPos;
    }
    return certs;
}

std::vector<std::vector<std::uint8_t>> loadSystemStoreCertificates() {
    std::vector<std::vector<std::uint8_t>> all;
    for (const char *name : kStoreNames) {
        std::vector<std::vector<std::uint8_t>> files;
        if (!orvalis::platform::readCertStoreFiles(name, files)) {
            getLogger()->warning((std::string("Could not open certificate store ") + name).c_str());
            continue;
        }
        // Repeats are looked up from this index on, so a certificate present in both "CA" and
        // "ROOT" appears twice in the result.
        const std::size_t storeStart = all.size();
        for (const auto &file : files)
            for (auto &cert : certificatesOfStoreFile(file))
                if (std::find(all.begin() + static_cast<std::ptrdiff_t>(storeStart), all.end(), cert) == all.end())
                    all.push_back(std::move(cert));
    }
    return all;
}
