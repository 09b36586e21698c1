#include "libpkcs15/asnpkcs15certificateattributes.h"

#include "libpkcs15/asnpkcs15read.h"

namespace {

// Takes `element` into the optional field `index`: refused (0) when it or a
// later field is present, so the fields come in order and at most once. A
// context-tagged field is taken implicitly, and explicitly when that does
// not match.
int takeInOrder(ASNany &element, ASNobject **fields, bool **present, int count, int index, bool tagged) {
    for (int later = index; later < count; ++later)
        if (*present[later]) return 0;
    *present[index] = true;
    return tagged ? pkcs15asn::takeEitherForm(*fields[index], element) : fields[index]->readFromAny(element);
}

}  // namespace

// ---------------------------------------------------------------- common certificate attributes

ASNPkcs15CommonCertificateAttributes::ASNPkcs15CommonCertificateAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15CommonCertificateAttributes::~ASNPkcs15CommonCertificateAttributes() = default;

void ASNPkcs15CommonCertificateAttributes::makeTaggedImplicit() {
    for (int i = kFirstTagged; i < kOptional; ++i) pkcs15asn::setExplicitForm(*optional[i], false);
}

void ASNPkcs15CommonCertificateAttributes::clear() {
    iD.clear();
    for (int i = 0; i < kOptional; ++i) {
        optional[i]->clear();
        *present[i] = false;
    }
    makeTaggedImplicit();
}

int ASNPkcs15CommonCertificateAttributes::read_contents(GenericFile &in, int length) {
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    const int first = iD.read(in, length, readFlags);
    if (first <= 0) return first;
    for (bool *flag : present) *flag = false;
    makeTaggedImplicit();
    int consumed = first;
    for (int count = 0; consumed < length && count < kOptional; ++count) {
        ASNany element;
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        int index = -1;
        if (element.tag == 0x01)
            index = 0;
        else if (element.tag == 0x30)
            index = 1;
        else if ((element.tag & 0xC0) == 0x80 && (element.tag & 0x1F) <= 3)
            index = kFirstTagged + (element.tag & 0x1F);
        if (index < 0) return 0;
        const int r = takeInOrder(element, optional, present, kOptional, index, index >= kFirstTagged);
        if (r != 1) return r;
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15CommonCertificateAttributes::write_contents(GenericFile &out) {
    const int r = iD.write(out);
    if (r <= 0) return r;
    for (int i = 0; i < kOptional; ++i) {
        if (!*present[i]) continue;
        const int w = optional[i]->write(out);
        if (w <= 0) return w;
    }
    return 1;
}

int ASNPkcs15CommonCertificateAttributes::lenOfBody() {
    int total = iD.encodedLength();
    for (int i = 0; i < kOptional; ++i)
        if (*present[i]) total += optional[i]->encodedLength();
    return total;
}

void ASNPkcs15CommonCertificateAttributes::hashContents(LaHash *hash) {
    iD.hashEncoding(hash);
    for (int i = 0; i < kOptional; ++i)
        if (*present[i]) optional[i]->hashEncoding(hash);
}

// ---------------------------------------------------------------- X.509 certificate attributes

ASNPkcs15X509CertificateAttributes::ASNPkcs15X509CertificateAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15X509CertificateAttributes::~ASNPkcs15X509CertificateAttributes() = default;

void ASNPkcs15X509CertificateAttributes::clear() {
    value.clear();
    for (int i = 0; i < kOptional; ++i) {
        optional[i]->clear();
        *present[i] = false;
    }
    pkcs15asn::setExplicitForm(issuer, false);
}

int ASNPkcs15X509CertificateAttributes::read_contents(GenericFile &in, int length) {
    for (bool *flag : present) *flag = false;
    pkcs15asn::setExplicitForm(issuer, false);
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    const int first = value.read(in, length, readFlags);
    if (first <= 0) return first;
    int consumed = first;
    for (int count = 0; consumed < length && count < kOptional; ++count) {
        ASNany element;
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        int index = -1;
        if (element.tag == 0x30)
            index = 0;
        else if (element.tag == 0x80 || element.tag == 0xA0)
            index = 1;
        else if (element.tag == 0x02 || element.tag == 0x22)
            index = 2;
        if (index < 0) return 0;
        const int r = takeInOrder(element, optional, present, kOptional, index, index == 1);
        if (r <= 0) return r;
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15X509CertificateAttributes::write_contents(GenericFile &out) {
    const int r = value.write(out);
    if (r <= 0) return r;
    for (int i = 0; i < kOptional; ++i) {
        if (!*present[i]) continue;
        const int w = optional[i]->write(out);
        if (w <= 0) return w;
    }
    return 1;
}

int ASNPkcs15X509CertificateAttributes::lenOfBody() {
    int total = value.encodedLength();
    for (int i = 0; i < kOptional; ++i)
        if (*present[i]) total += optional[i]->encodedLength();
    return total;
}

void ASNPkcs15X509CertificateAttributes::hashContents(LaHash *hash) {
    value.hashEncoding(hash);
    for (int i = 0; i < kOptional; ++i)
        if (*present[i]) optional[i]->hashEncoding(hash);
}
