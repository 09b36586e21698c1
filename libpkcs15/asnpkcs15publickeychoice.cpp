#include "libpkcs15/asnpkcs15publickeychoice.h"

ASNPkcs15RSAPublicKeyChoice::ASNPkcs15RSAPublicKeyChoice(std::uint8_t t)
    : ASNPkcs15PublicKeyChoice<RSAPublicKey>(t, 0x30, 0xA1) {}

ASNPkcs15RSAPublicKeyChoice::~ASNPkcs15RSAPublicKeyChoice() = default;

RSAPublicKey *ASNPkcs15RSAPublicKeyChoice::getRawKey() {
    if (m_chosenObject == &raw) return &raw;
    if (m_chosenObject == &spki && spki.isRSA()) return &spki.rsaKey;
    return nullptr;
}

ASNPkcs15ECPublicKeyChoice::ASNPkcs15ECPublicKeyChoice(std::uint8_t t)
    : ASNPkcs15PublicKeyChoice<ASNoctstr>(t, 0x04, 0x30) {}

ASNPkcs15ECPublicKeyChoice::~ASNPkcs15ECPublicKeyChoice() = default;

ASNoctstr *ASNPkcs15ECPublicKeyChoice::getRawKey() {
    if (m_chosenObject == &raw) return &raw;
    if (m_chosenObject != &spki || !spki.isEC() || spki.subjectPublicKey.length < 1) return nullptr;
    const std::uint8_t *octets = spki.subjectPublicKey.octets();
    return raw.setValue(octets + 1, spki.subjectPublicKey.length - 1) == 1 ? &raw : nullptr;
}
