/*
 * Holds a DSA private key as six INTEGERs, encodes and decodes them as one run, and signs digests
 * with them. The pointer table in the class fixes the order shared by reading, writing, hashing,
 * copying and comparing. load() fills the library objects domain, key and signer from these values
 * and then raises loaded. Clearing, assigning, decoding or using a setter lowers the flag, so the
 * next signDigest fills them again.
 */
#include "libx509/dsaprvkey.h"

#include <vector>

#include "labasic/laexception.h"
#include "libx509/intrun.h"

namespace {

// Must equal the length of the members array in the class, because the run helpers are passed this
// count separately.
constexpr int kMembers = 6;

}  // namespace

DSAPrivateKey::DSAPrivateKey(std::uint8_t t) : ASNsequenceF(t) { version.setUint64(0); }

DSAPrivateKey::~DSAPrivateKey() = default;

void DSAPrivateKey::assign(DSAPrivateKey &other) {
    loaded = false;
    copyIntegerRun(members, other.members, kMembers);
}

bool DSAPrivateKey::operator==(DSAPrivateKey &other) { return equalIntegerRuns(members, other.members, kMembers); }

void DSAPrivateKey::clear() {
    loaded = false;
    for (ASNinteger *m : members) m->clear();
    version.setUint64(0);
}

int DSAPrivateKey::read_contents(GenericFile &in, int length) {
    clear();
    return readIntegerRun(members, kMembers, in, length);
}

int DSAPrivateKey::write_contents(GenericFile &out) { return writeIntegerRun(members, kMembers, out); }

int DSAPrivateKey::lenOfBody() { return lengthOfIntegerRun(members, kMembers); }

void DSAPrivateKey::hashContents(LaHash *hash) { hashIntegerRun(members, kMembers, hash); }

void DSAPrivateKey::setP(ASNinteger &value) {
    p.copyFrom(value);
    loaded = false;
}

void DSAPrivateKey::setQ(ASNinteger &value) {
    q.copyFrom(value);
    loaded = false;
}

void DSAPrivateKey::setG(ASNinteger &value) {
    g.copyFrom(value);
    loaded = false;
}

void DSAPrivateKey::setPublicValue(ASNinteger &value) {
    publicValue.copyFrom(value);
    loaded = false;
}

void DSAPrivateKey::setPrivateValue(ASNinteger &value) {
    privateValue.copyFrom(value);
    loaded = false;
}

void DSAPrivateKey::getParameters(DSAParameters &out) {
    out.p.copyFrom(p);
    out.q.copyFrom(q);
    out.g.copyFrom(g);
}

bool DSAPrivateKey::getPublicValue(ASNinteger &out) {
    if (publicValue.length > 0) {
        out.copyFrom(publicValue);
        return true;
    }
    DSAParameters parameters;
    getParameters(parameters);
    return parameters.computePublicKey(privateValue, out);
}

bool DSAPrivateKey::ensurePublicValue() {
    if (publicValue.length > 0) return true;
    ASNinteger y;
    if (!getPublicValue(y)) return false;
    // Going through the setter also lowers loaded, so a signer set up without this y is not used
    // again.
    setPublicValue(y);
    return true;
}

bool DSAPrivateKey::load() {
    // Lowered first, so an early return or a caught exception leaves the key marked as not loaded.
    loaded = false;
    try {
        const IntegerMagnitude pm = integerMagnitude(p), qm = integerMagnitude(q), gm = integerMagnitude(g);
        domain.setP(pm.data, pm.length);
        domain.setQ(qm.data, qm.length);
        domain.setG(gm.data, gm.length);
        // The domain must pass validation before the key is bound to it, and the key must report
        // ready before the signer gets it.
        if (!domain.validate()) return false;
        const IntegerMagnitude y = integerMagnitude(publicValue), x = integerMagnitude(privateValue);
        key.setY(y.data, y.length);
        key.setX(x.data, x.length);
        key.setDomain(&domain);
        if (!key.isReadyToSign()) return false;
        signer.setPrivateKey(&key);
    } catch (const LaException &) {
        return false;
    }
    loaded = true;
    return true;
}

int DSAPrivateKey::signDigest(const std::uint8_t *digest, int digestLength, int hashId, DSASignature &out,
                              LaRbg *rbg) {
    // Checked before the key, so a wrong length gives 3 even when the key could not be loaded.
    if (digestLength != digestOctetsOf(hashId)) return 3;
    if (!loaded && !load()) return 2;
    std::vector<std::uint8_t> signature;
    unsigned int n = 0;
    try {
        signer.setRbg(rbg);
        signer.setHashAlgo(LaHashAlgo(hashId));
        // Sized for the longest signature; sign returns the octets really used, and only those n
        // are parsed into out.
        signature.resize(signer.getMaxSignatureOctets());
        n = signer.sign(digest, static_cast<unsigned int>(digestLength), signature.data(),
                        static_cast<unsigned int>(signature.size()));
    } catch (const LaException &) {
        return 2;
    }
    return out.readContentsFrom(signature.data(), static_cast<int>(n)) ? 0 : 5;
}
