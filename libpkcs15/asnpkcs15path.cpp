#include "libpkcs15/asnpkcs15path.h"

#include <new>
#include <vector>

#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

namespace {

constexpr const char *kUnit = "asnpkcs15path";

constexpr std::uint8_t TAG_INTEGER = 0x02;
constexpr std::uint8_t TAG_LENGTH = 0x80;

// Setting a value resets the flags of an octet-string type; its tagging
// form is kept.
void setKeepingForm(ASNinteger &member, std::uint64_t value) {
    const std::uint32_t form = member.flags & (ASN_FLAG_EXPLICIT | ASN_FLAG_CONTEXT);
    member.setUint64(value);
    member.flags |= form;
}

}  // namespace

ASNPkcs15Path::ASNPkcs15Path(std::uint8_t t) : ASNsequenceF(t), length(TAG_LENGTH) {
    pkcs15asn::setExplicitForm(length, false);
}

ASNPkcs15Path::~ASNPkcs15Path() = default;

void ASNPkcs15Path::clear() {
    path.clear();
    index.clear();
    length.clear();
    wasIndex = wasLength = false;
    pkcs15asn::setExplicitForm(length, false);
}

int ASNPkcs15Path::read_contents(GenericFile &in, int contentsLength) {
    // A set value leaves the path refusing the constructed form.
    path.flags |= ASN_FLAG_CONSTRUCTED;
    const int r = path.read(in, contentsLength, static_cast<std::uint8_t>(flags));
    if (r <= 0) return r;
    // Whole file identifiers only.
    if (path.length % 2 != 0) return 0;
    wasIndex = wasLength = false;
    pkcs15asn::setExplicitForm(length, false);
    const pkcs15asn::OrderedMember optional[] = {
        {TAG_INTEGER, false, &index, &wasIndex, pkcs15asn::take},
        {TAG_LENGTH, true, &length, &wasLength, pkcs15asn::takeEitherForm},
    };
    return pkcs15asn::readOrderedMembers(in, contentsLength - r, flags, optional);
}

int ASNPkcs15Path::write_contents(GenericFile &out) {
    int r = path.write(out);
    if (r <= 0) return r;
    if (wasIndex && (r = index.write(out)) <= 0) return r;
    if (wasLength && (r = length.write(out)) <= 0) return r;
    return 1;
}

int ASNPkcs15Path::lenOfBody() {
    int total = path.encodedLength();
    if (wasIndex) total += index.encodedLength();
    if (wasLength) total += length.encodedLength();
    return total;
}

void ASNPkcs15Path::hashContents(LaHash *hash) {
    path.hashEncoding(hash);
    if (wasIndex) index.hashEncoding(hash);
    if (wasLength) length.hashEncoding(hash);
}

ASNPkcs15Path &ASNPkcs15Path::operator=(const ASNPkcs15Path &other) {
    PKCS15_ASSERT(!(flags & ASN_FLAG_CONST), "!( flags & ASN_FLAG_CONST )", kUnit);
    if (this == &other) return *this;
    auto &source = const_cast<ASNPkcs15Path &>(other);
    wasIndex = other.wasIndex;
    wasLength = other.wasLength;
    path.copyFrom(source.path);
    if (wasLength) {
        const std::uint32_t form = length.flags & (ASN_FLAG_EXPLICIT | ASN_FLAG_CONTEXT);
        length.copyFrom(source.length);
        length.flags |= form;
        // The copy writes the length in the source's form.
        pkcs15asn::setExplicitForm(length, pkcs15asn::isExplicitForm(other.length));
    }
    if (wasIndex) index.copyFrom(source.index);
    return *this;
}

int ASNPkcs15Path::getFileIds(unsigned short *ids, int maxIds) {
    const int bytes = path.length;
    if (bytes % 2 != 0) return -1;
    if (!ids) return bytes / 2;
    if (static_cast<long long>(maxIds) * 2 < bytes) return -2;
    if (bytes == 0) return 0;
    const std::uint8_t *value = path.valueData();
    for (int i = 0; i < bytes / 2; ++i)
        ids[i] = static_cast<unsigned short>(value[2 * i] << 8 | value[2 * i + 1]);
    return bytes / 2;
}

bool ASNPkcs15Path::setFileIds(const unsigned short *ids, int count) {
    if (!ids || count <= 0) {
        path.clear();
        return true;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(2 * static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(ids[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(ids[i]);
    }
    return path.setValue(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

bool ASNPkcs15Path::setIndexAndLength(unsigned newIndex, unsigned partLength) {
    try {
        setKeepingForm(index, newIndex);
        setKeepingForm(length, partLength);
    } catch (const std::bad_alloc &) {
        return false;
    }
    wasIndex = wasLength = true;
    return true;
}

bool ASNPkcs15Path::set(const unsigned short *ids, int count, unsigned newIndex, unsigned partLength) {
    if (!setFileIds(ids, count)) return false;
    if (newIndex != 0 || partLength != 0) return setIndexAndLength(newIndex, partLength);
    index.clear();
    length.clear();
    wasIndex = wasLength = false;
    return true;
}
