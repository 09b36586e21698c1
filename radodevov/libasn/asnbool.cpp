#include "libasn/asnbool.h"

#include "libasn/asnio.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kBooleanTag = 1;
constexpr std::uint8_t kNullTag = 5;

}  // namespace

ASNbool::ASNbool(std::uint8_t t) : ASNobject(t < 0x40 ? kBooleanTag : t) {}

std::uint8_t ASNbool::defaultTag() { return kBooleanTag; }

void ASNbool::clear() { octet = 0xFF; }

int ASNbool::read_contents(GenericFile &in, int length) {
    if (length != 1) return 0;
    return asnio::readOctet(in, octet);
}

int ASNbool::write_contents(GenericFile &out) { return out.Write(1, &octet) == 0 ? 1 : EASN_FILE; }

int ASNbool::lenOfBody() { return 1; }

void ASNbool::hashContents(LaHash *hash) { hashBytes(&octet, 1, hash); }

void ASNbool::set(bool v) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    octet = v ? 0xFF : 0x00;
}

void ASNbool::copyFrom(ASNbool &other) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    octet = other.octet;
}

ASNnull::ASNnull(std::uint8_t t) : ASNobject(t < 0x40 ? kNullTag : t) {}

std::uint8_t ASNnull::defaultTag() { return kNullTag; }

int ASNnull::read_contents(GenericFile &, int length) { return length == 0 ? 1 : 0; }

int ASNnull::write_contents(GenericFile &) { return 1; }

int ASNnull::lenOfBody() { return 0; }

void ASNnull::hashContents(LaHash *) {}
