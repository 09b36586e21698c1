/*
 * Reads, builds and writes a public key as an algorithm identifier followed by a bit string, and
 * keeps typed views of the key beside them. Reading and setKey store these two members first and
 * then let decodeKey fill the view that the algorithm calls for. setRSAKey from raw numbers goes
 * the other way and encodes the bit string from rsaKey. Writing, length and hashing use just the
 * two members, so a change made to a view alone does not reach the output.
 */
#include "libx509/subpubkeyinfo.h"

#include <new>
#include <vector>

#include "libasn/asnoids.h"
#include "libx509/sigalg.h"

namespace {

constexpr std::uint8_t TAG_BIT_STRING = 0x03;

// The key octets of a bit string (after its unused-bits octet).
struct KeyOctets {
    // Borrowed from the bit string's own storage, so it must not be used after that bit string
    // changes or is gone.
    const std::uint8_t *data;
    int length;
};

KeyOctets keyOctetsOf(ASNbitstr &bits) {
    // The stored length counts the unused-bits octet: a length of 66 means 65 key octets, and a
    // length of 1 means none.
    if (bits.length < 1) return {nullptr, 0};
    return {bits.octets() + 1, bits.length - 1};
}

// `object` decodes from the key octets as one complete element.
bool decodeFromKeyOctets(ASNobject &object, ASNbitstr &bits) {
    const KeyOctets key = keyOctetsOf(bits);
    return key.length > 0 && object.readFrom(key.data, key.length, 0) > 0;
}

}  // namespace

SubPubKeyInfo::SubPubKeyInfo(std::uint8_t t) : ASNsequenceF(t) { ecParameters.clear(); }

void SubPubKeyInfo::assign(SubPubKeyInfo &other) {
    if (&other == this) return;
    algorithm = other.algorithm;
    subjectPublicKey.copyFrom(other.subjectPublicKey);
    rsaKey.assign(other.rsaKey);
    dsaKey.assign(other.dsaKey);
    dsaParameters.assign(other.dsaParameters);
    ecKey.assign(other.ecKey);
    ecParameters.assign(other.ecParameters);
    mldsaKey.copyFrom(other.mldsaKey);
}

void SubPubKeyInfo::clear() {
    algorithm.clear();
    subjectPublicKey.clear();
    rsaKey.clear();
    dsaKey.clear();
    dsaParameters.clear();
    ecKey.clear();
    ecParameters.clear();
    // A key decoded before must not answer for the next one.
    mldsaKey.clear();
}

int SubPubKeyInfo::read_contents(GenericFile &in, int length) {
    clear();
    const int a = algorithm.read(in, length, 0);
    if (a < 1) return a;
    // The key may use only what the algorithm left of the element, and a result below 1 from
    // either read is handed on unchanged.
    const int k = subjectPublicKey.read(in, length - a, 0);
    if (k < 1) return k;
    try {
        // Composite keys too: members that end early would leave the
        // stream inside this element.
        return decodeKey() && a + k == length ? 1 : 0;
    } catch (const std::bad_alloc &) {
        // Kept apart from 0, so that the caller can tell lack of memory from a key that does not
        // decode.
        return EASN_MEM;
    }
}

int SubPubKeyInfo::write_contents(GenericFile &out) {
    const int r = algorithm.write(out);
    return r <= 0 ? r : subjectPublicKey.write(out);
}

// Must add up the same members that write_contents writes, or the length in the header would not
// fit the body.
int SubPubKeyInfo::lenOfBody() { return algorithm.encodedLength() + subjectPublicKey.encodedLength(); }

void SubPubKeyInfo::hashContents(LaHash *hash) {
    algorithm.hashEncoding(hash);
    subjectPublicKey.hashEncoding(hash);
}

// Worked out from the identifier on each call, so it follows a change of algorithm at once.
int SubPubKeyInfo::getKeyType() const { return keyTypeOfAlgorithm(algorithm.algorithm); }

bool SubPubKeyInfo::isRSA() const { return isRsaKeyType(getKeyType()); }

bool SubPubKeyInfo::isEC() const { return isEcKeyType(getKeyType()); }

bool SubPubKeyInfo::isMLDSA() const { return isMldsaKeyType(getKeyType()); }

bool SubPubKeyInfo::decodeKey() {
    const int keyType = getKeyType();
    if (isRsaKeyType(keyType)) return decodeFromKeyOctets(rsaKey, subjectPublicKey);
    if (isEcKeyType(keyType)) {
        // An EC key needs its domain parameters to have a meaning, so absent or undecodable ones
        // fail the whole key.
        if (!algorithm.parametersPresent || ecParameters.readFromAny(algorithm.parameters) != 1) return false;
        ecKey.copyFrom(subjectPublicKey);
        return true;
    }
    if (isMldsaKeyType(keyType)) {
        const KeyOctets key = keyOctetsOf(subjectPublicKey);
        mldsaKey.clear();
        // Any result other than 1 is treated as lack of memory: read_contents turns the exception
        // into EASN_MEM, and setKey turns it into false.
        if (key.length > 0 && mldsaKey.setValue(key.data, key.length) != 1) throw std::bad_alloc();
        return true;
    }
    SignatureAlgorithmDescription description;
    // A second scheme other than 0 marks a composite algorithm, whose bit string holds two keys
    // one after the other.
    if (describeSignatureAlgorithm(algorithm, description) && description.secondScheme != 0)
        return decodeCompositeKey(description);
    if (algorithm.algorithm == oids::id_dsa) {
        if (!algorithm.parametersPresent || dsaParameters.readFromAny(algorithm.parameters) != 1) return false;
        return decodeFromKeyOctets(dsaKey, subjectPublicKey);
    }
    // An algorithm with no typed view here is still accepted; its key stays available as the plain
    // bit string.
    return true;
}

bool SubPubKeyInfo::decodeCompositeKey(const SignatureAlgorithmDescription &description) {
    // Schemes 1 and 4 have an RSA key as the traditional part; the others go on to the EC path
    // below.
    if (description.secondScheme == 1 || description.secondScheme == 4)
        return splitCompositeRSAKey(description.scheme, subjectPublicKey, mldsaKey, rsaKey);
    ASNobjectId curve;
    // The curve follows from the composite identifier itself and is not read from the algorithm's
    // parameters.
    if (!compositeOID2CurveOID(algorithm.algorithm, curve)) return false;
    ecParameters.namedCurve = curve;
    // The choice must point to the member inside ecParameters, not to the local `curve`, which
    // ends with this call.
    ecParameters.setChosen(&ecParameters.namedCurve);
    return splitCompositeECKey(description.scheme, subjectPublicKey, mldsaKey, ecKey);
}

bool SubPubKeyInfo::setKey(const ASNobjectId &algorithmOid, ASNobject &keyValue, ASNobject *parameters) {
    clear();
    try {
        if (!algorithm.set(algorithmOid, parameters)) return false;
        // An EC point or a bit string supplies its content octets directly; any other key value is
        // encoded whole into the bit string by setFromObject.
        if (isEcKeyType(keyTypeOfAlgorithm(algorithmOid)) || keyValue.tag == TAG_BIT_STRING) {
            // The element's content octets are the bit string's: the
            // unused-bits octet, then the key octets.
            std::vector<std::uint8_t> encoding;
            if (keyValue.encode(encoding) <= 0) return false;
            const int body = keyValue.lenOfBody();
            if (body < 1 || body > static_cast<int>(encoding.size())) return false;
            // Counting back from the end skips tag and length however long they are: with 68
            // octets encoded and a body of 66, the content starts at offset 2, its first octet is
            // the unused-bits count and 65 key octets follow.
            const std::uint8_t *content = encoding.data() + encoding.size() - body;
            if (subjectPublicKey.setBits(content + 1, body - 1, content[0]) != 1) return false;
        } else if (subjectPublicKey.setFromObject(keyValue) != 1) {
            return false;
        }
        // Decoding what was just stored puts a key set here through the same checks as one that
        // was read.
        return decodeKey();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool SubPubKeyInfo::setECKey(ASNobject &point, ASNobject *parameters) {
    return setKey(oids::id_ecPublicKey, point, parameters);
}

bool SubPubKeyInfo::setRSAKey(RSAPublicKey &key) {
    return setRSAKey(key.modulus.valueData(), key.modulus.length, key.publicExponent.valueData(),
                     key.publicExponent.length);
}

bool SubPubKeyInfo::setRSAKey(const std::uint8_t *modulus, int modulusLength, const std::uint8_t *exponent,
                              int exponentLength) {
    clear();
    try {
        if (!rsaKey.setModulus(modulus, modulusLength) || !rsaKey.setPublicExponent(exponent, exponentLength))
            return false;
        algorithm.setRsaKeyAlgorithm();
        // No decodeKey is needed, because rsaKey already holds the numbers that are being encoded.
        return subjectPublicKey.setFromObject(rsaKey) == 1;
    } catch (const std::bad_alloc &) {
        return false;
    }
}
