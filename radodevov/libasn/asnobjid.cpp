#include "libasn/asnobjid.h"

#include <cstring>
#include <new>

#include "libasn/asnio.h"
#include "libutils/src/vidid.h"

namespace {

std::uint8_t objectIdTag(unsigned int tag) {
    const auto t = static_cast<std::uint8_t>(tag);
    return (t & 0xC0) == 0 ? TAG_OBJECT_ID : t;
}

}  // namespace

ASNobjectId::ASNobjectId(unsigned int tag) : ASNobject(objectIdTag(tag)) {}

ASNobjectId::ASNobjectId(const char *text) : ASNobject(TAG_OBJECT_ID) {
    if (!set(text)) throw std::bad_alloc();
}

ASNobjectId::ASNobjectId(const ASNobjectId &other) : ASNobject(other.tag) {
    flags = 0;
    copyContentsFrom(other);
}

ASNobjectId::~ASNobjectId() { release(); }

ASNobjectId &ASNobjectId::operator=(const ASNobjectId &other) {
    VIDID_ASSERT(! ( flags & ASN_FLAG_CONST ));
    if (this != &other) copyContentsFrom(other);
    return *this;
}

void ASNobjectId::copyContentsFrom(const ASNobjectId &other) {
    std::uint8_t *copy = nullptr;
    if (other.length > 0) {
        copy = asnio::copyBuffer(other.getContents(), other.length, 0);
        if (!copy) throw std::bad_alloc();
    }
    clear();
    contents = copy;
    length = other.length;
}

void ASNobjectId::adopt(const std::vector<std::uint8_t> &octets) {
    if (octets.empty()) return;
    contents = asnio::copyBuffer(octets.data(), static_cast<int>(octets.size()), 0);
    if (!contents) throw std::bad_alloc();
    length = static_cast<std::int32_t>(octets.size());
}

int ASNobjectId::set(const char *text) { return set(text, nullptr); }

int ASNobjectId::set(const char *text, const char *separators) {
    VIDID_ASSERT(! ( flags & ASN_FLAG_CONST ));
    clear();
    if (!text) return 0;
    adopt(parseOidText(text, separators));
    return length > 0 ? 1 : 0;
}

void ASNobjectId::release() { asnio::freeBuffer(contents, length); }

// With ASN_FLAG_CONST the owned array is null, so only the length is reset.
void ASNobjectId::clear() {
    release();
    length = 0;
}

const std::uint8_t *ASNobjectId::getContents() const {
    if (length == 0) return nullptr;
    if (flags & ASN_FLAG_CONST) return const_cast<ASNobjectId *>(this)->keptContents();
    return contents;
}

bool ASNobjectId::operator==(const ASNobjectId &other) const {
    return length == other.length && (length == 0 || std::memcmp(getContents(), other.getContents(), length) == 0);
}

bool ASNobjectId::operator!=(const ASNobjectId &other) const { return !(*this == other); }

bool ASNobjectId::operator<(const ASNobjectId &other) const {
    if (length != other.length) return length < other.length;
    return length > 0 && std::memcmp(getContents(), other.getContents(), length) < 0;
}

bool ASNobjectId::operator==(const char *text) const {
    if (!text) return false;
    const std::vector<std::uint8_t> octets = parseOidText(text, nullptr);
    return !octets.empty() && static_cast<std::size_t>(length) == octets.size() &&
           std::memcmp(getContents(), octets.data(), octets.size()) == 0;
}

int ASNobjectId::toText(char *buffer, int size, bool withTerminator, const char *separators) const {
    const std::string formatted = formatOidText(getContents(), length, separators);
    const std::size_t needed = formatted.size() + (withTerminator ? 1 : 0);
    if (needed > 0x7FFFFFFF) throw std::bad_alloc();
    const int n = static_cast<int>(needed);
    if (!buffer || size < n) return n == 0 ? 0 : -n;
    std::memcpy(buffer, formatted.c_str(), needed);
    return n;
}

bool ASNobjectId::toText(std::string &out, const char *separators) const {
    out = formatOidText(getContents(), length, separators);
    return !out.empty();
}

void ASNobjectId::updateText() { text = formatOidText(getContents(), length, "."); }

int ASNobjectId::read_contents(GenericFile &in, int octetCount) {
    if (octetCount <= 0) return 0;
    clear();
    const std::uint8_t *octets = nullptr;
    if (flags & ASN_FLAG_CONST) {
        const int position = in.Tell();
        if (position < 0 || octetCount > 0x7FFFFFFF - position || in.Seek(position + octetCount) != 0) return 0;
        length = octetCount;
        octets = getContents();
        if (!octets) {
            length = 0;
            return 0;
        }
    } else {
        const int result = asnio::readNewBuffer(in, octetCount, 0, contents);
        if (result <= 0) return result;
        length = octetCount;
        octets = contents;
    }
    // The last subidentifier must be complete; nothing else is checked.
    if (octets[length - 1] & 0x80) {
        clear();
        return 0;
    }
    return 1;
}

int ASNobjectId::write_contents(GenericFile &out) {
    if (length == 0) return 1;
    return out.Write(length, getContents()) == 0 ? 1 : EASN_FILE;
}

int ASNobjectId::lenOfBody() { return length; }

std::uint8_t ASNobjectId::defaultTag() { return TAG_OBJECT_ID; }

void ASNobjectId::hashContents(LaHash *hash) { hashBytes(getContents(), length, hash); }
