/*
 * Turns the attributes of token key objects into the standard ASN.1 key structures, and derives
 * the public part of a private key. Attribute bytes are collected as pointer and length pairs,
 * checked and converted to integers, and then placed in the structure of the key type. The
 * builders of single private key types do the groundwork, and the two wrappers that produce a
 * SubjectPublicKeyInfo or a PrivateKeyInfo call them. Failures, including exceptions of the ASN.1
 * classes inside the try blocks, come back as false, and the output may then be partly filled.
 */
#include "src/TokenDesk/keyrecords.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnbitst.h"
#include "libasn/asnoids.h"
#include "libpkcs12/encpkinf.h"
#include "libx509/dhparams.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecparams.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/rowtext.h"

namespace {

constexpr CK_ULONG kUnavailable = CK_UNAVAILABLE_INFORMATION;

// A view of attribute bytes that it does not own. The upper limit in given() keeps the cast in
// size() from overflowing, and it also turns away CK_UNAVAILABLE_INFORMATION, whose bits are all
// ones. Call size() only after given() has held.
struct Bytes {
    const std::uint8_t *data = nullptr;
    CK_ULONG length = 0;
    bool given() const { return data != nullptr && length != 0 && length <= 0x7FFFFFFFUL; }
    int size() const { return static_cast<int>(length); }
};

// A missing or empty attribute gives false here, so the callers can chain these calls and need no
// separate presence checks.
bool SetInteger(ASNinteger &out, const Bytes &value) {
    return value.given() && out.setUnsigned(value.data, value.size()) > 0;
}

// The RSA key of unsigned modulus and exponent; an id-rsa algorithm
// becomes rsaEncryption.
bool SetRsaKey(SubPubKeyInfo &info, const Bytes &n, const Bytes &e) {
    ASNinteger modulus, exponent;
    if (!SetInteger(modulus, n) || !SetInteger(exponent, e)) return false;
    if (!info.setRSAKey(modulus.valueData(), modulus.length, exponent.valueData(), exponent.length)) return false;
    if (info.algorithm.algorithm == oids::id_ea_rsa) info.algorithm.setRsaKeyAlgorithm();
    return true;
}

// The point as an ECPoint bit string.
bool SetEcPoint(SubPubKeyInfo &info, const std::uint8_t *point, int length, ECDomainParameters &parameters) {
    ASNbitstr bits;
    if (bits.setBits(point, length, 0) != 1) return false;
    return info.setECKey(bits, &parameters);
}

// The point of CKA_EC_POINT: the contents of a DER OCTET STRING spanning the
// whole attribute, else the attribute bytes.
std::vector<std::uint8_t> UnwrapEcPoint(const std::uint8_t *value, CK_ULONG length) {
    // An absent or unavailable attribute gives an empty vector, which callers take as having no
    // point.
    if (value == nullptr || length == 0 || length == kUnavailable || length > 0x7FFFFFFFUL) return {};
    ASNoctstr wrapped;
    try {
        // A raw uncompressed point also begins with 04, the OCTET STRING tag, so the tag alone
        // decides nothing: the decoded size must equal that of the attribute. For a wrapped P-256
        // point, 04 41 and then 65 octets, 67 of 67 octets are read and the inner 65 are returned.
        if (wrapped.readFrom(value, static_cast<int>(length), 0) == static_cast<int>(length) && wrapped.length > 0)
            return std::vector<std::uint8_t>(wrapped.valueData(), wrapped.valueData() + wrapped.length);
    } catch (const std::exception &) {
    }
    // Reached when the bytes do not parse, when octets are left over, or when the wrapped string
    // is empty.
    return std::vector<std::uint8_t>(value, value + length);
}

}  // namespace

// Both RSA identifiers lead to the same key type. PublicKeyInfoOfKeyFile switches on this result,
// and an unknown algorithm falls into its default branch.
unsigned long KeyTypeOfKeyAlgorithm(const ASNobjectId &algorithm) {
    if (algorithm == oids::rsaEncryption || algorithm == oids::id_ea_rsa) return CKK_RSA;
    if (algorithm == oids::id_dsa) return CKK_DSA;
    if (algorithm == oids::id_ecPublicKey) return CKK_EC;
    if (algorithm == oids::dhKeyAgreement) return CKK_DH;
    if (algorithm == oids::dhpublicnumber) return CKK_X9_42_DH;
    return kUnavailable;
}



std::vector<std::uint8_t> EcPointOfPublicKey(PublKey &key) {
    CK_ULONG length = 0;
    const std::uint8_t *point = key.GetEcPoint(&length);
    return UnwrapEcPoint(point, length);
}

// Reads the eight RSA components from the token, and accepts a key that lacks some of them as long
// as the modulus and the private exponent are there.
bool PrvKey::MakeRsaPrivateKey(RSAPrivateKey &key) {
    if (GetKeyType() != CKK_RSA) return false;
    try {
        key.clear();
        // Version 0 is the two-prime form of RSAPrivateKey.
        key.version.setUint64(0);
        // The types and the fields below are paired by index, so they must be reordered together.
        // The check further down also relies on index 0 being the modulus and index 2 the private
        // exponent.
        const CK_ATTRIBUTE_TYPE types[8] = {CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
                                            CKA_PRIME_2, CKA_EXPONENT_1, CKA_EXPONENT_2, CKA_COEFFICIENT};
        ASNinteger *fields[8] = {&key.modulus,  &key.publicExponent, &key.privateExponent, &key.prime1,
                                 &key.prime2,   &key.exponent1,      &key.exponent2,       &key.coefficient};
        bool present[8] = {};
        for (int i = 0; i < 8; ++i) {
            Bytes value;
            value.data = GetAttributeBytesTrimmed(types[i], &value.length);
            present[i] = SetInteger(*fields[i], value);
        }
        bool all = true;
        for (bool p : present) all = all && p;
        if (all) return true;
        // With n and d at hand the other components are left to completeComponents; without either
        // of them there is nothing to compute from.
        if (!present[0] || !present[2]) return false;
        key.completeComponents();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// X9.42 DH keys are accepted too, because they have the same p, q, g and x. MakePublicKeyInfo uses
// this to get their public value.
bool PrvKey::MakeDsaPrivateKey(DSAPrivateKey &key) {
    if (GetKeyType() != CKK_DSA && GetKeyType() != CKK_X9_42_DH) return false;
    Bytes x, p, q, g;
    x.data = GetKeyValue(&x.length);
    p.data = GetPrime(&p.length);
    q.data = GetSubprime(&q.length);
    g.data = GetBase(&g.length);
    try {
        ASNinteger xi, pi, qi, gi;
        if (!SetInteger(xi, x) || !SetInteger(pi, p) || !SetInteger(qi, q) || !SetInteger(gi, g)) return false;
        key.clear();
        key.version.setUint64(0);
        key.setP(pi);
        key.setQ(qi);
        key.setG(gi);
        key.setPrivateValue(xi);
        // Comes last because the public value, g^x mod p, needs all that was set above.
        return key.ensurePublicValue();
    } catch (const std::exception &) {
        return false;
    }
}

// Delivers x and the PKCS #3 parameters separately, since this key type has no private key
// structure of its own to fill.
bool PrvKey::MakeDhPrivateValue(ASNinteger &value, Pkcs3DHParameter &parameters) {
    if (GetKeyType() != CKK_DH) return false;
    Bytes x, p, g;
    x.data = GetKeyValue(&x.length);
    p.data = GetPrime(&p.length);
    g.data = GetBase(&g.length);
    try {
        if (!SetInteger(value, x) || !SetInteger(parameters.prime, p) || !SetInteger(parameters.base, g)) return false;
        const std::int32_t bits = GetValueBits();
        // A negative bit count means that the token gave none; the octet length stands in for it,
        // so a value of 128 octets yields 1024.
        parameters.privateValueLength.setUint64(bits >= 0 ? static_cast<std::uint64_t>(bits) : 8ULL * x.length);
        parameters.privateValueLengthPresent = true;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool PrvKey::MakeX942PrivateValue(ASNinteger &value, X942DomainParameters &parameters) {
    if (GetKeyType() != CKK_X9_42_DH) return false;
    Bytes x, p, q, g;
    x.data = GetKeyValue(&x.length);
    p.data = GetPrime(&p.length);
    q.data = GetSubprime(&q.length);
    g.data = GetBase(&g.length);
    try {
        // Only p, q and g are read from the token, so the optional members are marked absent and a
        // reused structure does not carry old ones along.
        parameters.jPresent = false;
        parameters.validationParmsPresent = false;
        return SetInteger(value, x) && SetInteger(parameters.p, p) && SetInteger(parameters.q, q) &&
               SetInteger(parameters.g, g);
    } catch (const std::exception &) {
        return false;
    }
}

// Builds the key from the private value and the curve, then adds the public point derived from
// them, so the token need not hold that point.
bool PrvKey::MakeEcPrivateKey(ECPrivateKey &key) {
    if (GetKeyType() != CKK_EC) return false;
    Bytes d;
    d.data = GetKeyValue(&d.length);
    // 0x30 is the DER tag of a SEQUENCE.
    ECDomainParameters parameters(0x30);
    if (!d.given() || !DecodeEcParams(parameters)) return false;
    try {
        // d as an octet string of the order's length.
        const int width = parameters.getFieldBytes();
        // Zeros go in front: with a width of 32 and a d of 31 octets, the copy starts at index 1.
        // Taking the larger size keeps the start of the copy inside the buffer when d is longer
        // than the width.
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(std::max(width, d.size())), 0);
        std::copy(d.data, d.data + d.length, padded.end() - static_cast<std::ptrdiff_t>(d.length));
        ASNoctstr value;
        const int set = value.setValue(padded.data(), static_cast<int>(padded.size()));
        // Wiped before the result is tested, so that the copy of the private value is also cleared
        // on the failure return.
        laSecureZero(padded.data(), padded.size());
        if (set <= 0) return false;
        key.clear();
        // ECPrivateKey has version 1, unlike the RSA and DSA structures with 0.
        key.version.setUint64(1);
        if (!key.setPrivateKey(value)) return false;
        // The curve must be in place before getPublicPoint: the key was cleared, so the point can
        // come only from the private value and these parameters.
        key.parameters.assign(parameters);
        key.parametersPresent = true;
        ASNoctstr point;
        if (!key.getPublicPoint(point, nullptr)) return false;
        if (!key.publicKey.setPoint(point, &key.parameters)) return false;
        key.publicKeyPresent = true;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Derives the public half from a private key object. For RSA the modulus and public exponent are
// read directly, so a key without CKA_PUBLIC_EXPONENT gives false; the other types compute the
// public value.
bool PrvKey::MakePublicKeyInfo(SubPubKeyInfo &info) {
    try {
        switch (GetKeyType()) {
        case CKK_RSA: {
            Bytes n, e;
            n.data = GetModulus(&n.length);
            e.data = GetPublicExponent(&e.length);
            return SetRsaKey(info, n, e);
        }
        case CKK_DSA: {
            DSAPrivateKey key;
            if (!MakeDsaPrivateKey(key)) return false;
            DSAParameters parameters;
            key.getParameters(parameters);
            return info.setKey(oids::id_dsa, key.publicValue, &parameters);
        }
        case CKK_DH: {
            ASNinteger x;
            Pkcs3DHParameter parameters;
            Bytes xb;
            xb.data = GetKeyValue(&xb.length);
            if (!MakeDhPrivateValue(x, parameters)) return false;
            // Replaces the length that MakeDhPrivateValue may have taken from the token's bit
            // count: a value of 159 bits held in 20 octets is recorded as 160. The octet length
            // has already been checked by that call.
            parameters.privateValueLength.setUint64(8ULL * xb.length);
            // Serves only as a calculator for y = g^x mod p; q stays unset, as PKCS #3 parameters
            // have none.
            DSAParameters dsa;
            dsa.p.copyFrom(parameters.prime);
            dsa.g.copyFrom(parameters.base);
            ASNinteger y;
            if (!dsa.computePublicKey(x, y)) return false;
            return info.setKey(oids::dhKeyAgreement, y, &parameters);
        }
        case CKK_EC: {
            ECPrivateKey key;
            if (!MakeEcPrivateKey(key)) return false;
            ASNoctstr point;
            if (!key.getPublicPoint(point, nullptr)) return false;
            return SetEcPoint(info, point.valueData(), point.length, key.parameters);
        }
        case CKK_X9_42_DH: {
            // The DSA structure is just a carrier here, used to compute the public value; p, q and
            // g are then moved to the X9.42 form, which has its own parameter layout.
            DSAPrivateKey key;
            if (!MakeDsaPrivateKey(key)) return false;
            X942DomainParameters parameters;
            parameters.p.copyFrom(key.p);
            parameters.q.copyFrom(key.q);
            parameters.g.copyFrom(key.g);
            return info.setKey(oids::dhpublicnumber, key.publicValue, &parameters);
        }
        default: return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}

// RSA, DSA and EC keys are built as whole structures and handed to the matching setter, while the
// two DH kinds are put together field by field.
bool PrvKey::MakePrivateKeyInfo(PrivateKeyInfo &info) {
    try {
        switch (GetKeyType()) {
        case CKK_RSA: {
            RSAPrivateKey key;
            return MakeRsaPrivateKey(key) && info.setRSAKey(key);
        }
        case CKK_DSA: {
            DSAPrivateKey key;
            return MakeDsaPrivateKey(key) && info.setDSAKey(key);
        }
        case CKK_EC: {
            ECPrivateKey key;
            return MakeEcPrivateKey(key) && info.setECKey(key);
        }
        case CKK_DH: {
            ASNinteger x;
            Pkcs3DHParameter parameters;
            if (!MakeDhPrivateValue(x, parameters)) return false;
            info.version.setUint64(0);
            // The private key octets hold x as a DER INTEGER, with the domain parameters in the
            // algorithm identifier. Encoding runs only if the algorithm could be set.
            return info.privateKeyAlgorithm.set(oids::dhKeyAgreement, &parameters) && x.encodeInto(info.privateKey) > 0;
        }
        case CKK_X9_42_DH: {
            ASNinteger x;
            X942DomainParameters parameters;
            if (!MakeX942PrivateValue(x, parameters)) return false;
            info.version.setUint64(0);
            return info.privateKeyAlgorithm.set(oids::dhpublicnumber, &parameters) && x.encodeInto(info.privateKey) > 0;
        }
        default: return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}

bool PublKey::MakePublicKeyInfo(SubPubKeyInfo &info) {
    try {
        // Read for every key type before the switch. Values that a type does not have do no harm,
        // because each branch checks just those it uses.
        Bytes y, p, q, g;
        y.data = GetKeyValue(&y.length);
        p.data = GetPrime(&p.length);
        q.data = GetSubprime(&q.length);
        g.data = GetBase(&g.length);
        switch (GetKeyType()) {
        case CKK_RSA: {
            Bytes n, e;
            n.data = GetModulus(&n.length);
            e.data = GetPublicExponent(&e.length);
            return SetRsaKey(info, n, e);
        }
        case CKK_DSA: {
            ASNinteger yi;
            DSAParameters parameters;
            if (!SetInteger(yi, y) || !SetInteger(parameters.p, p) || !SetInteger(parameters.q, q) ||
                !SetInteger(parameters.g, g))
                return false;
            return info.setKey(oids::id_dsa, yi, &parameters);
        }
        case CKK_DH: {
            ASNinteger yi;
            Pkcs3DHParameter parameters;
            if (!SetInteger(yi, y) || !SetInteger(parameters.prime, p) || !SetInteger(parameters.base, g)) return false;
            parameters.privateValueLength.setUint64(8ULL * y.length);
            parameters.privateValueLengthPresent = true;
            return info.setKey(oids::dhKeyAgreement, yi, &parameters);
        }
        case CKK_EC: {
            ECDomainParameters parameters(0x30);
            if (!DecodeEcParams(parameters)) return false;
            const std::vector<std::uint8_t> point = EcPointOfPublicKey(*this);
            if (point.empty()) return false;
            return SetEcPoint(info, point.data(), static_cast<int>(point.size()), parameters);
        }
        case CKK_X9_42_DH: {
            ASNinteger yi;
            X942DomainParameters parameters;
            if (!SetInteger(yi, y) || !SetInteger(parameters.p, p) || !SetInteger(parameters.q, q) ||
                !SetInteger(parameters.g, g))
                return false;
            return info.setKey(oids::dhpublicnumber, yi, &parameters);
        }
        default: return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}

// Handles RSA, DSA and EC; the DH types that KeyTypeOfKeyAlgorithm also recognises end in the
// default branch with false.
bool PublicKeyInfoOfKeyFile(PrivateKeyInfo &keyFile, SubPubKeyInfo &info) {
    try {
        switch (KeyTypeOfKeyAlgorithm(keyFile.privateKeyAlgorithm.algorithm)) {
        case CKK_RSA: {
            RSAPrivateKey key;
            if (key.readFrom(keyFile.privateKey, 0) <= 0) return false;
            return info.setRSAKey(key.modulus.valueData(), key.modulus.length, key.publicExponent.valueData(),
                                  key.publicExponent.length);
        }
        case CKK_DSA: {
            DSAParameters parameters;
            ASNinteger x, y;
            // The order matters: the domain parameters and x must both be decoded before y can be
            // computed, and the chain stops at the first failure.
            if (!keyFile.privateKeyAlgorithm.parametersPresent ||
                !DecodeWhole(parameters, keyFile.privateKeyAlgorithm.parameters) ||
                !DecodeWhole(x, keyFile.privateKey) || !parameters.computePublicKey(x, y))
                return false;
            return info.setKey(oids::id_dsa, y, &parameters);
        }
        case CKK_EC: {
            ECPrivateKey key;
            // This call reports success with 0, unlike the readers above that return a positive
            // count. The parameters are required because the curve goes into the result.
            if (keyFile.extractECPrivateKey(key) != 0 || !key.parametersPresent) return false;
            ASNoctstr point;
            if (!key.getPublicPoint(point, nullptr)) return false;
            return SetEcPoint(info, point.valueData(), point.length, key.parameters);
        }
        default: return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}
