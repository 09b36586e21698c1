// PKCS#10 requests written as DER.

#include "libx509/certreq.h"

#include <new>

namespace {

void appendHeader(std::vector<std::uint8_t> &out, std::uint8_t tag, std::size_t length) {
    out.push_back(tag);
    appendDerLength(out, length);
}

void appendElement(std::vector<std::uint8_t> &out, std::uint8_t tag, const std::vector<std::uint8_t> &body) {
    appendHeader(out, tag, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

bool encodeObject(ASNobject &object, std::vector<std::uint8_t> &out) {
    std::vector<std::uint8_t> der;
    try {
        if (object.encode(der) <= 0) return false;
    } catch (const std::exception &) {
        return false;
    }
    out.insert(out.end(), der.begin(), der.end());
    return true;
}

bool encodeOid(const ASNobjectId &oid, std::vector<std::uint8_t> &out) {
    try {
        ASNobjectId copy(oid);
        return encodeObject(copy, out);
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace

void appendDerLength(std::vector<std::uint8_t> &out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::uint8_t bytes[sizeof(std::size_t)];
    int count = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8) bytes[count++] = static_cast<std::uint8_t>(rest);
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    while (count > 0) out.push_back(bytes[--count]);
}

bool CertificationRequestInfo::addExtension(const ASNobjectId &oid, const std::vector<std::uint8_t> &value,
                                            bool critical) {
    Item item;
    if (!encodeOid(oid, item.typeDer)) return false;
    std::vector<std::uint8_t> body = item.typeDer;
    if (critical) body.insert(body.end(), {0x01, 0x01, 0xFF});
    appendElement(body, 0x04, value);
    item.critical = critical;
    appendElement(item.body, 0x30, body);
    for (Item &existing : extensions_) {
        if (existing.typeDer == item.typeDer) {
            existing = std::move(item);
            return true;
        }
    }
    extensions_.push_back(std::move(item));
    return true;
}

bool CertificationRequestInfo::addAttribute(const ASNobjectId &type,
                                            const std::vector<std::vector<std::uint8_t>> &values) {
    Item item;
    if (!encodeOid(type, item.typeDer)) return false;
    for (const auto &value : values) item.body.insert(item.body.end(), value.begin(), value.end());
    attributes_.push_back(std::move(item));
    return true;
}

int CertificationRequestInfo::encode(std::vector<std::uint8_t> &out) {
    try {
        std::vector<std::uint8_t> body = {0x02, 0x01, 0x00};
        if (!encodeObject(subject, body) || !encodeObject(subjectPKInfo, body)) return 0;
        std::vector<std::uint8_t> attributes;
        if (!extensions_.empty()) {
            std::vector<std::uint8_t> list;
            for (const Item &e : extensions_) list.insert(list.end(), e.body.begin(), e.body.end());
            std::vector<std::uint8_t> extensionsDer;
            appendElement(extensionsDer, 0x30, list);
            std::vector<std::uint8_t> attribute;
            if (!encodeOid(ASNobjectId("1.2.840.113549.1.9.14"), attribute)) return 0;
            appendElement(attribute, 0x31, extensionsDer);
            appendElement(attributes, 0x30, attribute);
        }
        for (const Item &a : attributes_) {
            std::vector<std::uint8_t> attribute = a.typeDer;
            appendElement(attribute, 0x31, a.body);
            appendElement(attributes, 0x30, attribute);
        }
        if (!attributes.empty()) appendElement(body, 0xA0, attributes);
        out.clear();
        appendElement(out, 0x30, body);
        return static_cast<int>(out.size());
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

int CertificationRequest::encode(std::vector<std::uint8_t> &out) {
    try {
        std::vector<std::uint8_t> body;
        if (info.encode(body) <= 0) return 0;
        if (!encodeObject(signatureAlgorithm, body)) return 0;
        std::vector<std::uint8_t> bits = {0x00};
        bits.insert(bits.end(), signature.begin(), signature.end());
        appendElement(body, 0x03, bits);
        out.clear();
        appendElement(out, 0x30, body);
        return static_cast<int>(out.size());
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
