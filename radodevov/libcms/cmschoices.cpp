#include "libcms/cmschoices.h"

#include "libcms/seqmembers.h"

namespace {

constexpr std::uint8_t kConstructedBit = 0x20;

// After a read that chose `chosen`: true when its identifier has the
// class and number of its alternative (`expectedTags`, in list order; a
// context-tagged alternative takes over any context identifier on read).
bool chosenAsDeclared(ASNchoice &choice, const std::uint8_t *expectedTags) {
    const int index = choice.chosenIndex();
    if (index < 0) return false;
    ASNobject *chosen = choice.objectList()[index];
    if (((chosen->tag ^ expectedTags[index]) & ~kConstructedBit) == 0) return true;
    chosen->tag = expectedTags[index];
    choice.setChosen(nullptr);
    return false;
}

int readAsDeclared(ASNchoice &choice, const std::uint8_t *expectedTags, int r) {
    return r > 0 && !chosenAsDeclared(choice, expectedTags) ? 0 : r;
}

constexpr std::uint8_t kCertificateTags[5] = {TAG_SEQUENCE, 0xA0, 0xA1, 0xA2, 0xA3};
constexpr std::uint8_t kRevocationTags[2] = {TAG_SEQUENCE, 0xA1};

}  // namespace

CertificateChoices::CertificateChoices(std::uint8_t t)
    : ASNchoice(t), extendedCertificate(0xA0), v1AttrCert(0xA1), v2AttrCert(0xA2), other(0xA3) {}

int CertificateChoices::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    return readAsDeclared(*this, kCertificateTags, ASNchoice::read(in, maxLength, readFlags));
}

OtherRevocationInfoFormat::OtherRevocationInfoFormat(std::uint8_t t) : ASNsequenceF(t) {}

void OtherRevocationInfoFormat::clear() {
    otherRevInfoFormat.clear();
    otherRevInfo.clear();
}

int OtherRevocationInfoFormat::read_contents(GenericFile &in, int length) {
    return seqmembers::readInOrder(in, length, flags & ASN_FLAG_CONST, {&otherRevInfoFormat, &otherRevInfo});
}

int OtherRevocationInfoFormat::write_contents(GenericFile &out) {
    return seqmembers::write(out, {&otherRevInfoFormat, &otherRevInfo});
}

int OtherRevocationInfoFormat::lenOfBody() { return seqmembers::length({&otherRevInfoFormat, &otherRevInfo}); }

void OtherRevocationInfoFormat::hashContents(LaHash *hash) {
    seqmembers::hash(hash, {&otherRevInfoFormat, &otherRevInfo});
}

RevocationInfoChoice::RevocationInfoChoice(std::uint8_t t) : ASNchoice(t), other(0xA1) {}

int RevocationInfoChoice::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    return readAsDeclared(*this, kRevocationTags, ASNchoice::read(in, maxLength, readFlags));
}
