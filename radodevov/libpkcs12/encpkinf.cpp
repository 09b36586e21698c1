/*
 * Encodes and decodes private key containers, plain and encrypted, and the digest block of PKCS#1.
 * Readers count the octets used by each member and accept an object only when its end is met
 * exactly, either by length or by end-of-contents. The setters of PrivateKeyInfo encode an
 * algorithm's own key structure into the privateKey octets and put its domain parameters into the
 * algorithm identifier. Optional members are null pointers when absent, and writing, measuring and
 * hashing must skip the same ones.
 */
#include "libpkcs12/encpkinf.h"

#include <new>

#include "libasn/asnany.h"

namespace {

// Context class is 0x80 and the constructed bit 0x20: [0] holding a list is 0xA0, [1] as a
// primitive BIT STRING is 0x81. A constructed [1], 0xA1, does not match.
constexpr std::uint8_t kAttributesTag = 0xA0;
constexpr std::uint8_t kPublicKeyTag = 0x81;

// Reads `member` with the remaining length into `used`; its result.
int readNext(ASNobject &member, GenericFile &in, int length, int &used) {
    // A negative length means unknown and is passed on as -1. Otherwise, with length 100 and used
    // 30, the member may take 70.
    const int r = member.read(in, length < 0 ? -1 : length - used, 0);
    if (r > 0) used += r;
    return r;
}

std::unique_ptr<ASNsequenceList<Attribute>> newAttributeList() {
    return std::make_unique<ASNsequenceList<Attribute>>(kAttributesTag);
}

std::unique_ptr<ASNbitstr> newPublicKey() { return std::make_unique<ASNbitstr>(kPublicKeyTag); }

// The optional member from an element already read: 1 taken, 0 refused.
template <class T>
int takeOptional(std::unique_ptr<T> &member, std::unique_ptr<T> fresh, ASNany &element) {
    // Decoding goes into the fresh object, so a refused element leaves the member as it was.
    if (fresh->readFromAny(element) != 1) return 0;
    member = std::move(fresh);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- OneAsymmetricKey

OneAsymmetricKey::OneAsymmetricKey(std::uint8_t t) : ASNsequenceF(t) {}

OneAsymmetricKey::~OneAsymmetricKey() = default;

// Definite form: needs the real length, since the last test compares the octets used with it.
int OneAsymmetricKey::read_contents(GenericFile &in, int length) {
    // Both optionals are dropped first, so a second read into the same object cannot keep old
    // ones.
    attributes.reset();
    publicKey.reset();
    int used = 0;
    for (ASNobject *member : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&privateKeyAlgorithm),
                              static_cast<ASNobject *>(&privateKey)}) {
        const int r = readNext(*member, in, length, used);
        if (r <= 0) return r;
    }
    // An element that is not [0] is kept for the [1] position.
    std::unique_ptr<ASNany> lookAhead;
    const auto readAhead = [&]() {
        lookAhead = std::make_unique<ASNany>(TAG_ANY);
        return readNext(*lookAhead, in, length, used) > 0;
    };
    if (used < length) {
        if (!readAhead()) return 0;
        if (lookAhead->tag == kAttributesTag) {
            if (!takeOptional(attributes, newAttributeList(), *lookAhead)) return 0;
            lookAhead.reset();
        }
    }
    // Reads another element only when none is being held: either [0] was just taken or nothing
    // followed the private key. In the latter case used equals length and nothing is read.
    if (!lookAhead && used < length && !readAhead()) return 0;
    if (lookAhead && lookAhead->tag == kPublicKeyTag) {
        if (!takeOptional(publicKey, newPublicKey(), *lookAhead)) return 0;
        lookAhead.reset();
    }
    // Fails on a held element that fitted neither position and on leftover octets. With [1] before
    // [0], the [1] is taken, the [0] stays unread and used falls short of length.
    return !lookAhead && used == length ? 1 : 0;
}

// Indefinite form: the end is found by its marker, so it is looked for before each member instead
// of comparing lengths.
int OneAsymmetricKey::readIndefiniteContents(GenericFile &in, int maxLength) {
    attributes.reset();
    publicKey.reset();
    int used = 0;
    // With a known outer length, room for the end-of-contents must remain.
    const auto roomLeft = [&]() { return maxLength < 0 || maxLength - used >= 2; };
    for (ASNobject *member : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&privateKeyAlgorithm),
                              static_cast<ASNobject *>(&privateKey)}) {
        if (!roomLeft()) return 0;
        // The three mandatory members may not be cut short, so an end here, or a failure to look
        // for it, refuses the object.
        if (atEndOfContents(in) != 0) return 0;
        const int r = readNext(*member, in, maxLength, used);
        if (r <= 0) return r;
    }
    // Each optional position: the end-of-contents ends the object; an
    // element of another tag is left in the stream for the next position.
    const auto optional = [&](std::uint8_t expected, auto &member, auto fresh) -> int {
        if (!roomLeft()) return 0;
        const int end = atEndOfContents(in);
        // Results of this step: 2 the object ended properly, 1 go on to the next position, 0
        // failed.
        if (end != 0) return end == 1 ? 2 : 0;
        // The position is kept for stepping back, so the stream must support seeking.
        const std::int32_t start = in.Tell();
        const int before = used;
        ASNany element(TAG_ANY);
        if (readNext(element, in, maxLength, used) <= 0) return 0;
        if (element.tag != expected) {
            // The count goes back together with the stream; otherwise the element would be counted
            // twice when the next position reads it.
            used = before;
            return in.Seek(start) == 0 ? 1 : 0;
        }
        return takeOptional(member, std::move(fresh), element);
    };
    int r = optional(kAttributesTag, attributes, newAttributeList());
    // An end at this position is success with both optionals absent; it becomes the caller's 1.
    if (r != 1) return r == 2 ? 1 : 0;
    r = optional(kPublicKeyTag, publicKey, newPublicKey());
    if (r != 1) return r == 2 ? 1 : 0;
    if (!roomLeft()) return 0;
    // After [1] only the end marker is accepted, also when an unknown element was put back by the
    // step above.
    return atEndOfContents(in) == 1 ? 1 : 0;
}

int OneAsymmetricKey::write_contents(GenericFile &out) {
    for (ASNobject *member : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&privateKeyAlgorithm),
                              static_cast<ASNobject *>(&privateKey)}) {
        const int r = member->write(out);
        if (r <= 0) return r;
    }
    // Failure of an optional member is reported as 0, while the mandatory ones pass on their own
    // result.
    if (attributes && attributes->write(out) <= 0) return 0;
    if (publicKey && publicKey->write(out) <= 0) return 0;
    return 1;
}

// Must add up exactly the members that write_contents emits, because an encoded length precedes
// the body.
int OneAsymmetricKey::lenOfBody() {
    return version.encodedLength() + privateKeyAlgorithm.encodedLength() + privateKey.encodedLength() +
           (attributes ? attributes->encodedLength() : 0) + (publicKey ? publicKey->encodedLength() : 0);
}

void OneAsymmetricKey::hashContents(LaHash *hash) {
    version.hashEncoding(hash);
    privateKeyAlgorithm.hashEncoding(hash);
    privateKey.hashEncoding(hash);
    if (attributes) attributes->hashEncoding(hash);
    if (publicKey) publicKey->hashEncoding(hash);
}

// ---------------------------------------------------------------- PrivateKeyInfo

PrivateKeyInfo::~PrivateKeyInfo() = default;

// The whole encoded RSA key becomes the content of the privateKey octets. Attributes and public
// key stay untouched, here and in the other setters.
bool PrivateKeyInfo::setRSAKey(RSAPrivateKey &key) {
    version.setUint64(0);
    privateKeyAlgorithm.setRsaKeyAlgorithm();
    return key.encodeInto(privateKey) > 0;
}

bool PrivateKeyInfo::setDSAKey(DSAPrivateKey &key) {
    version.setUint64(0);
    DSAParameters parameters;
    key.getParameters(parameters);
    privateKeyAlgorithm.setDsaKeyAlgorithm(&parameters);
    // For DSA the octets hold just the INTEGER x; the domain parameters are in the algorithm
    // identifier.
    ASNinteger x;
    x.copyFrom(key.privateValue);
    return x.encodeInto(privateKey) > 0;
}

bool PrivateKeyInfo::setECKey(ECPrivateKey &key) {
    ASNoctstr point;
    // The point is computed before anything is stored, which is what keeps this object unchanged
    // on failure.
    if (!key.getPublicPoint(point, nullptr)) return false;
    // Parameters that the key does not carry are passed as null, not as an empty object.
    return setECKeyParts(key.privateKey, key.parametersPresent ? &key.parameters : nullptr, &point);
}

bool PrivateKeyInfo::setECKeyParts(ASNoctstr &privateValue, ECDomainParameters *parameters,
                                   ASNoctstr *publicPoint) {
    version.setUint64(0);
    ECPrivateKey inner;
    if (!inner.setPrivateKey(privateValue)) return false;
    if (publicPoint != nullptr) {
        // Zero unused bits: the point is made of whole octets.
        if (inner.publicKey.setBits(publicPoint->valueData(), publicPoint->length, 0) <= 0) return false;
        inner.publicKeyPresent = true;
    }
    // Explicit and implicit domains travel in the algorithm identifier only.
    if (parameters != nullptr && parameters->getParametersType() == 2) {
        inner.parameters.assign(*parameters);
        inner.parametersPresent = true;
    }
    privateKeyAlgorithm.setEcKeyAlgorithm(parameters);
    return inner.encodeInto(privateKey) > 0;
}

void PrivateKeyInfo::assign(PrivateKeyInfo &source) {
    version.copyFrom(source.version);
    privateKeyAlgorithm = source.privateKeyAlgorithm;
    privateKey.copyFrom(source.privateKey);
    if (source.attributes) {
        // The copy is completed before it replaces the present list, so an exception midway leaves
        // the old attributes in place.
        auto copy = newAttributeList();
        for (ListPosition pos = source.attributes->GetHeadPosition(); pos;) {
            Attribute *from = source.attributes->GetNext(pos);
            auto attribute = std::make_unique<Attribute>();
            attribute->assign(*from);
            copy->AddTail(attribute.get());
            // Ownership is given up only after the append; if AddTail throws, the attribute is
            // still freed here.
            attribute.release();
        }
        attributes = std::move(copy);
    }
    if (source.publicKey) {
        auto copy = newPublicKey();
        copy->copyFrom(*source.publicKey);
        publicKey = std::move(copy);
    }
}

bool PrivateKeyInfo::addAttribute(const ASNobjectId &type, ASNobject &value, bool replace) {
    if (attributes) return setAttributeValue(*attributes, type, value, replace);
    auto fresh = newAttributeList();
    // A new list is attached only once it holds the value, so failure does not leave an empty [0]
    // to be written.
    if (!setAttributeValue(*fresh, type, value, replace)) return false;
    attributes = std::move(fresh);
    return true;
}

// ---------------------------------------------------------------- EncryptedPrivateKeyInfo

EncryptedPrivateKeyInfo::EncryptedPrivateKeyInfo(std::uint8_t t) : ASNsequenceF(t) {}

EncryptedPrivateKeyInfo::~EncryptedPrivateKeyInfo() = default;

int EncryptedPrivateKeyInfo::read_contents(GenericFile &in, int length) {
    int used = 0;
    int r = readNext(encryptionAlgorithm, in, length, used);
    if (r <= 0) return r;
    if ((r = readNext(encryptedData, in, length, used)) <= 0) return r;
    // Both members must fill the length exactly; trailing octets are refused.
    return used == length ? 1 : 0;
}

int EncryptedPrivateKeyInfo::write_contents(GenericFile &out) {
    const int r = encryptionAlgorithm.write(out);
    if (r <= 0) return r;
    const int d = encryptedData.write(out);
    // A positive write result is reduced to 1, while zero or a negative one is passed on.
    return d > 0 ? 1 : d;
}

int EncryptedPrivateKeyInfo::lenOfBody() { return encryptionAlgorithm.encodedLength() + encryptedData.encodedLength(); }

void EncryptedPrivateKeyInfo::hashContents(LaHash *hash) {
    encryptionAlgorithm.hashEncoding(hash);
    encryptedData.hashEncoding(hash);
}

// ---------------------------------------------------------------- PKCS1DigestEnv

PKCS1DigestEnv::PKCS1DigestEnv(std::uint8_t t) : ASNsequenceF(t) {}

int PKCS1DigestEnv::read_contents(GenericFile &in, int length) {
    int used = 0;
    int r = readNext(digestAlgorithm, in, length, used);
    if (r <= 0) return r;
    if ((r = readNext(digest, in, length, used)) <= 0) return r;
    // Same rule as for the encrypted key: nothing may follow the digest.
    return used == length ? 1 : 0;
}

int PKCS1DigestEnv::write_contents(GenericFile &out) {
    const int r = digestAlgorithm.write(out);
    if (r <= 0) return r;
    const int d = digest.write(out);
    return d > 0 ? 1 : d;
}

int PKCS1DigestEnv::lenOfBody() { return digestAlgorithm.encodedLength() + digest.encodedLength(); }
