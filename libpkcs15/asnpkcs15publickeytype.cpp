#include "libpkcs15/asnpkcs15publickeytype.h"

ASNPkcs15PublicKeyType::ASNPkcs15PublicKeyType(std::uint8_t t) : ASNPkcs15KeyChoice("ASNPkcs15PublicKeyType") {
    setParts(0, publicRSAKey);
    setParts(1, publicECKey);
    chooseByTag(t);
}

ASNPkcs15PublicKeyType::~ASNPkcs15PublicKeyType() = default;

ASNPkcs15CommonPublicKeyAttributes *ASNPkcs15PublicKeyType::getCommonPublicKeyAttributes() {
    const Parts *chosen = chosenParts();
    return chosen ? chosen->subClass : nullptr;
}

ASNPkcs15PublicRSAKeyAttributes *ASNPkcs15PublicKeyType::getPublicRSAKeyAttributes() {
    return m_chosenObject == &publicRSAKey ? &publicRSAKey.typeAttributes : nullptr;
}

ASNPkcs15PublicECKeyAttributes *ASNPkcs15PublicKeyType::getPublicECKeyAttributes() {
    return m_chosenObject == &publicECKey ? &publicECKey.typeAttributes : nullptr;
}
