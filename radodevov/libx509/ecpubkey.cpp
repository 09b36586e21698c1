/*
 * Holds an EC point as a bit string, ties it to a curve domain and verifies ECDSA signatures with
 * it. Octet 0 of the contents is the unused-bits count and the point starts at octet 1, which
 * shifts the lengths and offsets used here by one. Changing the point or the domain clears the
 * loaded flag; the next verifyDigest() binds the domain, decodes the point and sets up the
 * verifier, and later calls reuse that state.
 */
#include "libx509/ecpubkey.h"

#include <memory>
#include <new>

#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"
#include "libutils/src/vidid.h"
#include "libx509/intrun.h"
#include "libx509/stdcurves.h"

namespace {

// These formats are sized as one coordinate after the format octet, those of fullFormat() as two.
bool compressedFormat(int f) { return f == 1 || f == 2 || f == 3 || f == 10 || f == 11; }
bool fullFormat(int f) { return f == 4 || f == 6 || f == 7 || f == 14 || f == 15; }

}  // namespace

ECPublicKey::ECPublicKey(std::uint8_t t) : ASNbitstr(t) {}

void ECPublicKey::assign(ECPublicKey &other) {
    copyFrom(other);
    // The domain stays, so the new point is decoded on the curve already selected here.
    loaded = false;
}

void ECPublicKey::clear() {
    ASNbitstr::clear();
    loaded = false;
    domain = nullptr;
}

int ECPublicKey::readContentsReset(GenericFile &in, int length) {
    loaded = false;
    return read_contents(in, length);
}

int ECPublicKey::pointFormat() { return length >= 2 ? octets()[1] : 0; }

bool ECPublicKey::setFromKey(const LaGeneralDsaPublicKey &source) {
    loaded = false;
    LaOctet encoding[2048];
    try {
        const unsigned int n = source.get(encoding, sizeof encoding);
        return n > 0 && setBits(encoding, static_cast<int>(n), 0) == 1;
    } catch (const LaException &) {
        return false;
    }
}

bool ECPublicKey::setPoint(ASNoctstr &point, ECDomainParameters *parameters) {
    loaded = false;
    // The point remains stored even when the domain is then refused; with null parameters the
    // present domain is kept.
    if (setBits(point.valueData(), point.length, 0) != 1) return false;
    return parameters == nullptr || setDomain(*parameters);
}

bool ECPublicKey::getPoint(ASNoctstr &out) {
    if (length < 1 || octets()[0] != 0) return false;
    // A length of 1 is the unused-bits octet alone: the point is empty, and that counts as success
    // whatever setValue() returns.
    return out.setValue(octets() + 1, length - 1) > 0 || length == 1;
}

bool ECPublicKey::setNamedCurve(const ASNobjectId &curve) {
    loaded = false;
    domain = getNamedCurveKeyDomain(curve);
    explicitDomainPending = domain != nullptr;
    return domain != nullptr;
}

ECSpecifiedDomain &ECPublicKey::specifiedDomain() {
    if (!explicitDomain) explicitDomain = std::make_unique<ECSpecifiedDomain>();
    // Only a named curve leaves this pending; after setSpecifiedDomain() the stored copy is
    // returned as it is. The reference belongs to this object.
    if (explicitDomainPending && domain != nullptr) {
        explicitDomain->setFromKeyDomain(*domain);
        explicitDomainPending = false;
    }
    return *explicitDomain;
}

bool ECPublicKey::setSpecifiedDomain(ECSpecifiedDomain &sd) {
    loaded = false;
    explicitDomainPending = false;
    try {
        if (!explicitDomain) explicitDomain = std::make_unique<ECSpecifiedDomain>();
        explicitDomain->assign(sd);
    } catch (const std::bad_alloc &) {
        domain = nullptr;
        return false;
    }
    // Points into this object's own copy, so the key does not depend on the lifetime of sd.
    domain = explicitDomain->keyDomain;
    return domain != nullptr;
}

bool ECPublicKey::setDomain(ECDomainParameters &parameters) {
    bool selected = false;
    switch (parameters.getParametersType()) {
        case 1: selected = setSpecifiedDomain(parameters.specified); break;
        case 2: selected = setNamedCurve(parameters.namedCurve); break;
        // An unsupported choice leaves the earlier domain in place.
        default: return false;
    }
    if (!selected) return false;
    try {
        key.setDomain(domain);
    } catch (const LaException &) {
        return false;
    }
    return true;
}

int ECPublicKey::loadPoint() {
    // The caller binds the domain to the key first, as verifyDigest() does. A length below 2 means
    // there is no format octet.
    if (length < 2 || domain == nullptr) return 2;
    try {
        key.setH(octets() + 1, static_cast<unsigned int>(length - 1));
        // A point off the curve is as malformed as one that does not decode.
        if (key.getH() == nullptr || !domain->getGroup()->isElement(key.getH())) return 2;
    } catch (const LaMemException &) {
        // Memory failures are caught ahead of the general handler so that they give 1 and not 2.
        return 1;
    } catch (const std::bad_alloc &) {
        return 1;
    } catch (const LaException &) {
        return 2;
    }
    return 0;
}

int ECPublicKey::getKeyBits() {
    const int f = pointFormat();
    // With a 32-octet field a compressed point has length 34 and 8 * 34 - 16 = 256; an
    // uncompressed one has length 66 and 4 * 66 - 8 = 256. The result is a whole number of octets,
    // so a 521-bit field gives 528.
    if (compressedFormat(f)) return 8 * length - 16;
    if (fullFormat(f)) return 4 * length - 8;
    return 0;
}

int ECPublicKey::getFieldBytes() {
    const int f = pointFormat();
    if (compressedFormat(f)) return length - 2;
    // For coordinates of n octets the length is 2n + 2, and the division drops the remainder: (4 *
    // 66 - 1) / 8 = 32.
    if (fullFormat(f)) return (4 * length - 1) / 8;
    return 0;
}

int ECPublicKey::verifyDigest(const std::uint8_t *digest, int digestLength, DSASignature &signature) {
    VIDID_ASSERT(digest != NULL);
    try {
        if (!loaded) {
            if (domain == nullptr) return -4;
            key.setDomain(domain);
            const int r = loadPoint();
            if (r == 1) return 0;
            if (r == 2) return -3;
            verifier.setPublicKey(&key);
            // Reached only when every step succeeded; after a failure the next call starts over.
            loaded = true;
        }
        return verifier.verify(digest, static_cast<unsigned int>(digestLength), signature.r.valueData(),
                               static_cast<unsigned int>(signature.r.length), signature.s.valueData(),
                               static_cast<unsigned int>(signature.s.length))
                   ? 1
                   : -1;
    } catch (const LaException &) {
        return -3;
    }
}

int ECPublicKey::verifyDigest(const std::uint8_t *digest, int digestLength, int hashId, DSASignature &signature) {
    // A wrong length gives -3 here, while the signing counterpart in ECPrivateKey returns -1.
    if (digestLength != digestOctetsOf(hashId)) return -3;
    return verifyDigest(digest, digestLength, signature);
}

int ECPublicKey::verifyMessage(const std::uint8_t *message, int messageLength, int hashId,
                               DSASignature &signature) {
    // Declared outside the try block because the digest is read from this object during the
    // verification below.
    std::unique_ptr<LaHash> hash;
    try {
        hash.reset(laHashCreateObject(LaHashAlgo(hashId)));
        hash->init();
        hash->step(message, static_cast<unsigned int>(messageLength));
        hash->finish();
    } catch (const LaArgumentRangeException &) {
        return -2;
    } catch (const LaException &) {
        return -3;
    }
    const int octets = static_cast<int>(hash->getHashOctets());
    return verifyDigest(hash->getHashPtr(), octets, hashId, signature);
}
