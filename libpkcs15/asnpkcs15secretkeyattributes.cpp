#include "libpkcs15/asnpkcs15secretkeyattributes.h"

// ---------------------------------------------------------------- common secret key attributes

ASNPkcs15CommonSecretKeyAttributes::ASNPkcs15CommonSecretKeyAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15CommonSecretKeyAttributes::~ASNPkcs15CommonSecretKeyAttributes() = default;

void ASNPkcs15CommonSecretKeyAttributes::clear() {
    keyLen.clear();
    wasKeyLen = false;
}

int ASNPkcs15CommonSecretKeyAttributes::read_contents(GenericFile &in, int length) {
    wasKeyLen = false;
    if (length == 0) return 1;
    const int r = keyLen.read(in, length, static_cast<std::uint8_t>(flags & ASN_FLAG_CONST));
    if (r <= 0) return r;
    wasKeyLen = true;
    return r == length ? 1 : 0;
}

int ASNPkcs15CommonSecretKeyAttributes::write_contents(GenericFile &out) {
    if (!wasKeyLen) return 1;
    const int r = keyLen.write(out);
    return r <= 0 ? r : 1;
}

int ASNPkcs15CommonSecretKeyAttributes::lenOfBody() { return wasKeyLen ? keyLen.encodedLength() : 0; }

void ASNPkcs15CommonSecretKeyAttributes::hashContents(LaHash *hash) {
    if (wasKeyLen) keyLen.hashEncoding(hash);
}

// ---------------------------------------------------------------- generic secret key attributes

ASNPkcs15GenericSecretKeyAttributes::ASNPkcs15GenericSecretKeyAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15GenericSecretKeyAttributes::~ASNPkcs15GenericSecretKeyAttributes() = default;

void ASNPkcs15GenericSecretKeyAttributes::clear() { value.clear(); }

int ASNPkcs15GenericSecretKeyAttributes::read_contents(GenericFile &in, int length) {
    const int r = value.read(in, length, static_cast<std::uint8_t>(flags & ASN_FLAG_CONST));
    if (r <= 0) return r;
    return r == length ? 1 : 0;
}

int ASNPkcs15GenericSecretKeyAttributes::write_contents(GenericFile &out) {
    const int r = value.write(out);
    return r <= 0 ? r : 1;
}

int ASNPkcs15GenericSecretKeyAttributes::lenOfBody() { return value.encodedLength(); }

void ASNPkcs15GenericSecretKeyAttributes::hashContents(LaHash *hash) { value.hashEncoding(hash); }

// ---------------------------------------------------------------- typed keys

ASNPkcs15GenericKeyAttributes::ASNPkcs15GenericKeyAttributes(std::uint8_t t) : ASNPkcs15TypedKey(t) {}

ASNPkcs15GenericKeyAttributes::~ASNPkcs15GenericKeyAttributes() = default;

ASNPkcs15OtherKey::ASNPkcs15OtherKey(std::uint8_t t) : ASNPkcs15TypedKey(t) {
    if (t != 0) tag = static_cast<std::uint8_t>(t | 0x20);
}

ASNPkcs15OtherKey::~ASNPkcs15OtherKey() = default;
