#include "libpkcs15/asnunsupported.h"

ASNunsupported::ASNunsupported(std::uint8_t t) : ASNobject(t) { flags |= ASN_FLAG_CONSTRUCTED; }

ASNunsupported::~ASNunsupported() = default;

int ASNunsupported::write(GenericFile &) { return EASN_INDEFINITE; }

int ASNunsupported::read_contents(GenericFile &, int) { return EASN_INDEFINITE; }

int ASNunsupported::write_contents(GenericFile &) { return EASN_INDEFINITE; }

int ASNunsupported::lenOfBody() { return 0; }

std::uint8_t ASNunsupported::defaultTag() { return TAG_ANY; }

void ASNunsupported::hashContents(LaHash *) {}
