#include "libasn/asnchoice.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "libasn/asnany.h"
#include "libasn/asnio.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint32_t kChosenBits = ASN_FLAG_CONST | ASN_FLAG_COPY | ASN_FLAG_CONSTRUCTED;
// Bits that describe the CHOICE's own wrapper, not its alternatives.
constexpr std::uint8_t kWrapperBits = ASN_FLAG_EXPLICIT | ASN_FLAG_INDEFINITE;

bool sameClassAndNumber(std::uint8_t a, std::uint8_t b) { return ((a ^ b) & ~kConstructedBit) == 0; }

// The identifier an alternative starts with: the outer one when explicit.
std::uint8_t leadingTag(const ASNobject *alternative) {
    return (alternative->flags & ASN_FLAG_EXPLICIT) ? alternative->outerTag() : alternative->tag;
}

}  // namespace

ASNchoice::ASNchoice(std::uint8_t t) : ASNobject(t) {
    if (t & 0xC0) {
        flags |= ASN_FLAG_EXPLICIT;
        explTag = t | kConstructedBit;
    }
}

ASNobject **ASNchoice::alternatives() {
    ASNobject **objectList = this->objectList();
    VIDID_ASSERT(objectList != NULL);
    return objectList;
}

ASNobject *ASNchoice::chosen() {
    alternatives();
    VIDID_ASSERT(m_chosenObject != NULL);
    return m_chosenObject;
}

ASNobject *ASNchoice::alternativeFor(std::uint8_t id) {
    ASNobject **list = alternatives();
    for (int i = 0; list[i]; ++i)
        if ((list[i]->flags & ASN_FLAG_EXPLICIT) && sameClassAndNumber(leadingTag(list[i]), id)) return list[i];
    for (int i = 0; list[i]; ++i)
        if (sameClassAndNumber(list[i]->tag, id)) return list[i];
    return nullptr;
}

void ASNchoice::setChosen(ASNobject *alternative) {
    m_chosenObject = alternative;
    if (alternative) flags = (flags & ~kChosenBits) | (alternative->flags & kChosenBits);
}

void ASNchoice::chooseByTag(std::uint8_t t) {
    ASNobject **list = alternatives();
    for (int i = 0; list[i]; ++i)
        if (list[i]->tag == t) {
            setChosen(list[i]);
            return;
        }
    VIDID_ASSERT(0);
}

void ASNchoice::chooseByIndex(int index) {
    ASNobject **list = alternatives();
    for (int i = 0; list[i]; ++i)
        if (i == index) {
            setChosen(list[i]);
            return;
        }
    VIDID_ASSERT(0);
}

int ASNchoice::chosenIndex() {
    ASNobject **list = alternatives();
    if (!m_chosenObject) return -1;
    for (int i = 0; list[i]; ++i)
        if (list[i] == m_chosenObject) return i;
    return -1;
}

std::uint8_t ASNchoice::chosenTag() { return chosen()->outerTag(); }

std::uint8_t ASNchoice::defaultTag() { return m_chosenObject ? m_chosenObject->defaultTag() : TAG_ANY; }

// ---------------------------------------------------------------- reading

int ASNchoice::peekWrapper(GenericFile &in) {
    const int start = in.Tell();
    std::uint8_t id = 0;
    const int r = asnio::readOctet(in, id);
    if (r < 0 || in.Seek(start) != 0) return EASN_FILE;
    if (r == 0) return 0;
    // A constructed identifier of a non-universal class: explTag's class and
    // number, or any for TAG_ANY.
    if (!(id & 0xC0) || !(id & kConstructedBit)) return 0;
    return explTag == TAG_ANY || sameClassAndNumber(id, explTag) ? 1 : 0;
}

int ASNchoice::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    asnio::NestingGuard nesting;
    if (nesting.tooDeep()) return 0;
    if (maxLength == 0 || maxLength == 1) return 0;
    ASNobject **list = alternatives();
    VIDID_ASSERT(list[0] != NULL);
    const auto alternativeFlags = static_cast<std::uint8_t>(readFlags & ~kWrapperBits);

    int own = 0;
    int limit = maxLength;
    if (isExplicit()) {
        const int wrapper = peekWrapper(in);
        if (wrapper <= 0) return wrapper;
        // The CHOICE's own tag and length, read as one header; the wrapper
        // is constructed whatever the alternatives are.
        const std::uint32_t saved = flags & ASN_FLAG_CONSTRUCTED;
        flags = (flags & ~ASN_FLAG_EXPLICIT) | ASN_FLAG_CONSTRUCTED;
        int length = maxLength;
        own = readTagAndLength(in, length);
        flags = (flags & ~ASN_FLAG_CONSTRUCTED) | saved | ASN_FLAG_EXPLICIT;
        if (own <= 0) return own;
        explTag = tag;
        if (length >= 0 && (!asnio::fitsLimit(std::int64_t(own) + length, maxLength) || !asnio::fits(in, length)))
            return 0;
        limit = length;
    }
    const bool indefinite = isExplicit() && (flags & ASN_FLAG_INDEFINITE);

    const int start = in.Tell();
    std::uint8_t id = 0;
    const int peeked = asnio::readOctet(in, id);
    if (peeked < 0 || in.Seek(start) != 0) return EASN_FILE;
    if (peeked == 0) return 0;
    m_chosenObject = nullptr;

    ASNobject *alternative = alternativeFor(id);
    int r = 0;
    if (alternative) {
        r = alternative->read(in, limit, alternativeFlags);
    } else {
        for (int i = 0; list[i] && r <= 0; ++i) {
            if (in.Seek(start) != 0) return 0;
            r = list[i]->read(in, limit, alternativeFlags);
            if (r > 0) alternative = list[i];
        }
        if (!alternative) return 0;
    }
    setChosen(alternative);
    if (r <= 0) return r;
    // A definite wrapper holds exactly the alternative.
    if (isExplicit() && !indefinite && r != limit) return 0;
    const std::int64_t total = std::int64_t(own) + r + (indefinite ? 2 : 0);
    if (!asnio::fitsLimit(total, maxLength)) return 0;
    if (indefinite) {
        const int end = atEndOfContents(in);
        if (end <= 0) return end;
    }
    return static_cast<int>(total);
}

int ASNchoice::read_contents(GenericFile &in, int length) {
    ASNobject *alternative = chosen();
    if (!isExplicit()) return alternative->read_contents(in, length);
    const int r = alternative->read(in, length, static_cast<std::uint8_t>(flags & ~kWrapperBits));
    return r > 0 ? 1 : r;
}

int ASNchoice::readFromAny(ASNany &any) {
    ASNobject **list = alternatives();
    if (!isExplicit()) {
        for (int i = 0; list[i]; ++i)
            if (sameClassAndNumber(leadingTag(list[i]), any.tag) && list[i]->readFromAny(any) == 1) {
                setChosen(list[i]);
                return 1;
            }
        return 0;
    }
    if (!sameClassAndNumber(any.tag, tag) || !(any.tag & kConstructedBit)) return 0;
    tag |= kConstructedBit;
    explTag = tag;
    if (any.contentLen < 2) return 0;
    const std::uint8_t *content = any.contentData();
    ASNobject *alternative = alternativeFor(content[0]);
    if (!alternative) return 0;
    MemFile in(const_cast<std::uint8_t *>(content), any.contentLen, false);
    const int r = alternative->read(in, any.contentLen, static_cast<std::uint8_t>(flags & ~kWrapperBits));
    if (r <= 0) return r;
    setChosen(alternative);
    return 1;
}

// ---------------------------------------------------------------- writing and lengths

int ASNchoice::wrapperHeader(std::uint8_t *header, int alternativeLength) {
    header[0] = explTag;
    return 1 + encodeLength(header + 1, (flags & ASN_FLAG_INDEFINITE) ? -1 : alternativeLength);
}

int ASNchoice::write(GenericFile &out) {
    ASNobject *alternative = chosen();
    if (!isExplicit()) return alternative->write(out);
    std::uint8_t header[6];
    const int headerOctets = wrapperHeader(header, alternative->encodedLength());
    if (out.Write(headerOctets, header) != 0) return EASN_FILE;
    const int r = alternative->write(out);
    if (r <= 0) return r;
    int total = headerOctets + r;
    if (flags & ASN_FLAG_INDEFINITE) {
        if (writeEndOfContents(out) < 0) return EASN_FILE;
        total += 2;
    }
    return total;
}

int ASNchoice::encodedLength() {
    ASNobject *alternative = chosen();
    const int inner = alternative->encodedLength();
    if (!isExplicit()) return inner;
    return (flags & ASN_FLAG_INDEFINITE) ? inner + 4 : inner + 1 + lengthOfLengthField(inner);
}

int ASNchoice::lenOfBody() {
    ASNobject *alternative = chosen();
    return isExplicit() ? alternative->encodedLength() : alternative->lenOfBody();
}

int ASNchoice::write_contents(GenericFile &out) {
    ASNobject *alternative = chosen();
    if (!isExplicit()) return alternative->write_contents(out);
    const int r = alternative->write(out);
    return r > 0 ? 1 : r;
}

void ASNchoice::hashEncoding(LaHash *hash) {
    ASNobject *alternative = chosen();
    if (!isExplicit()) {
        alternative->hashEncoding(hash);
        return;
    }
    std::uint8_t header[6];
    hashBytes(header, wrapperHeader(header, alternative->encodedLength()), hash);
    alternative->hashEncoding(hash);
    if (flags & ASN_FLAG_INDEFINITE) hashEndOfContents(hash);
}

void ASNchoice::hashContents(LaHash *hash) {
    ASNobject *alternative = chosen();
    if (isExplicit())
        alternative->hashEncoding(hash);
    else
        alternative->hashContents(hash);
}

// ---------------------------------------------------------------- value

void ASNchoice::clear() {
    ASNobject **list = alternatives();
    const std::uint8_t outer = outerTag();
    if ((outer & 0xC0) && outer != TAG_ANY)
        setExplicit();
    else
        clearExplicit();
    for (int i = 0; list[i]; ++i) list[i]->clear();
    m_chosenObject = nullptr;
}

ASNchoice *ASNchoice::assign(ASNchoice &other) {
    if (&other == this) return this;
    ASNobject **list = alternatives();
    const int index = other.chosenIndex();
    m_chosenObject = nullptr;
    for (int i = 0; list[i]; ++i) {
        if (i != index) {
            list[i]->clear();
            continue;
        }
        const int asnret = list[i]->ASNobject::assign(*other.m_chosenObject, static_cast<std::uint8_t>(flags & ~kWrapperBits));
        if (asnret != 1) {
            VIDID_ASSERT(asnret == EASN_FILE || asnret == EASN_MEM);
            throw std::bad_alloc();
        }
        m_chosenObject = list[i];
    }
    return this;
}

bool ASNchoice::equals(ASNchoice &other) {
    const int index = chosenIndex();
    if (index != other.chosenIndex()) return false;
    if (index < 0) return true;
    MemFile mine, theirs;
    if (write_contents(mine) <= 0 || other.write_contents(theirs) <= 0) return false;
    const int n = mine.GetSize();
    return n == theirs.GetSize() && (n == 0 || std::memcmp(mine.GetPointer(0), theirs.GetPointer(0), n) == 0);
}
