#include "libpkcs15/asnpkcs15privatekeytype.h"

#include <new>

#include "libutils/src/vidid.h"

namespace {

constexpr int kRSA = 0;
constexpr int kEC = 1;
constexpr int kDH = 2;
constexpr int kDSA = 3;
constexpr int kDirect = 1;

// X9.42 parameters measure the key by the significant octets of the prime.
template <class Attributes>
int x942KeyLength(Attributes &attributes) {
    if (!attributes.wasKeyInfo || attributes.keyInfo.chosenIndex() != 1) return 0;
    return 8 * attributes.keyInfo.paramsAndOps.parameters.p.significantLength();
}

}  // namespace

ASNPkcs15PrivateKeyType::ASNPkcs15PrivateKeyType(std::uint8_t t) : ASNPkcs15KeyChoice("ASNPkcs15PrivateKeyType") {
    setParts(0, privateRSAKey);
    setParts(1, privateECKey);
    setParts(2, privateDHKey);
    setParts(3, privateDSAKey);
    setParts(4, privateKEAKey);
    chooseByTag(t);
}

ASNPkcs15PrivateKeyType::~ASNPkcs15PrivateKeyType() = default;

void ASNPkcs15PrivateKeyType::clear() {
    ASNchoice::clear();
    chooseByIndex(kRSA);
}

ASNPkcs15CommonPrivateKeyAttributes &ASNPkcs15PrivateKeyType::getCommonPrivateKeyAttributes() {
    return *required("getCommonPrivateKeyAttributes").subClass;
}

ASNPkcs15CommonPrivateKeyAttributes *ASNPkcs15PrivateKeyType::getCommonPrivateKeyAttributesOrNull() {
    const Parts *chosen = chosenParts();
    return chosen ? chosen->subClass : nullptr;
}

ASNPkcs15PrivateRSAKeyAttributes *ASNPkcs15PrivateKeyType::getPrivateRSAKeyAttributes() {
    return chosenIndex() == kRSA ? &privateRSAKey.typeAttributes : nullptr;
}

ASNPkcs15PrivateECKeyAttributes *ASNPkcs15PrivateKeyType::getPrivateECKeyAttributes() {
    return chosenIndex() == kEC ? &privateECKey.typeAttributes : nullptr;
}

ASNPkcs15PrivateDSAKeyAttributes *ASNPkcs15PrivateKeyType::getPrivateDSAKeyAttributes() {
    return chosenIndex() == kDSA ? &privateDSAKey.typeAttributes : nullptr;
}

int ASNPkcs15PrivateKeyType::getValueChoice() {
    const Parts *chosen = chosenParts();
    return chosen ? chosen->value->chosenIndex() : -1;
}

void ASNPkcs15PrivateKeyType::setValueChoice(int index) {
    const Parts *chosen = chosenParts();
    if (!chosen) return;
    if (index == -1)
        chosen->value->setChosen(nullptr);
    else
        chosen->value->chooseByIndex(index);
}

ASNPkcs15Path *ASNPkcs15PrivateKeyType::getValuePath() {
    const int choice = getValueChoice();
    if (choice != 0 && choice != 2) return nullptr;
    return static_cast<ASNPkcs15Path *>(chosenParts()->value->m_chosenObject);
}

bool ASNPkcs15PrivateKeyType::setValuePath(const ASNPkcs15Path &path) {
    const Parts *chosen = chosenParts();
    if (!chosen) return false;
    chosen->value->chooseByIndex(0);
    try {
        *static_cast<ASNPkcs15Path *>(chosen->value->m_chosenObject) = path;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool ASNPkcs15PrivateKeyType::setValuePath(const unsigned short *ids, int count) {
    const Parts *chosen = chosenParts();
    if (!chosen) return false;
    chosen->value->chooseByIndex(0);
    return static_cast<ASNPkcs15Path *>(chosen->value->m_chosenObject)->set(ids, count, 0, 0);
}

ASNobject *ASNPkcs15PrivateKeyType::getDirectValue() {
    return getValueChoice() == kDirect ? chosenParts()->value->m_chosenObject : nullptr;
}

ASNobject *ASNPkcs15PrivateKeyType::directValueOf(int index) {
    return chosenIndex() == index ? getDirectValue() : nullptr;
}

ASNPkcs15RSAPrivateKeyObject *ASNPkcs15PrivateKeyType::getRSAPrivateKeyObject() {
    return static_cast<ASNPkcs15RSAPrivateKeyObject *>(directValueOf(kRSA));
}

ASNinteger *ASNPkcs15PrivateKeyType::getDirectECValue() { return static_cast<ASNinteger *>(directValueOf(kEC)); }

ASNinteger *ASNPkcs15PrivateKeyType::getDirectDHValue() { return static_cast<ASNinteger *>(directValueOf(kDH)); }

ASNinteger *ASNPkcs15PrivateKeyType::getDirectDSAValue() { return static_cast<ASNinteger *>(directValueOf(kDSA)); }

ECDomainParameters *ASNPkcs15PrivateKeyType::getECDomainParameters() {
    if (chosenIndex() != kEC || privateECKey.typeAttributes.keyInfo.chosenIndex() != 1) return nullptr;
    return &privateECKey.typeAttributes.keyInfo.paramsAndOps.parameters;
}

int ASNPkcs15PrivateKeyType::getKeyLength() {
    const int index = chosenIndex();
    if (index < 0) return 0;
    if (index == kRSA) {
        ASNPkcs15PrivateRSAKeyAttributes &rsa = privateRSAKey.typeAttributes;
        const std::uint64_t bits = rsa.modulusLength.toUint64();
        if (bits != 0) return static_cast<int>(bits);
        ASNPkcs15RSAPrivateKeyObject *key = getRSAPrivateKeyObject();
        return key ? 8 * key->modulus.significantLength() : 0;
    }
    int bits = 0;
    if (index == kEC) {
        ECDomainParameters *parameters = privateECKey.typeAttributes.wasKeyInfo ? getECDomainParameters() : nullptr;
        if (parameters) bits = parameters->getFieldBits();
    } else if (index == kDH) {
        bits = x942KeyLength(privateDHKey.typeAttributes);
    } else if (index == kDSA) {
        bits = x942KeyLength(privateDSAKey.typeAttributes);
    } else {
        bits = x942KeyLength(privateKEAKey.typeAttributes);
    }
    if (bits != 0) return bits;
    auto *value = static_cast<ASNinteger *>(getDirectValue());
    return value ? 8 * value->significantLength() : 0;
}

SCPkcs15KeyObject *ASNPkcs15PrivateKeyType::getKeyObject() {
    const int index = chosenIndex();
    return index < 0 ? nullptr : keyObjects[index];
}

void ASNPkcs15PrivateKeyType::setKeyObject(SCPkcs15KeyObject *keyObject) {
    const int index = chosenIndex();
    if (index >= 0) keyObjects[index] = keyObject;
}

void ASNPkcs15PrivateKeyType::selectKeyType(int index) { chooseByIndex(index); }
