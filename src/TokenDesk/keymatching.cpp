// Whether keys, certificates and key files belong together: components
// first, a test signature when they cannot decide. 1 yes, 0 no, -1 undecided.

#include <exception>
#include <vector>

#include "libasn/asnbitst.h"
#include "libpkcs12/encpkinf.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecparams.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/keymatching.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/keyrecords.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/testsignatures.h"

namespace {

// Room for one test signature made from a key file. The size goes in through the length argument,
// and the same variable, as updated by the signing call, goes on to the verification, so the
// unused tail of the buffer is not taken for signature bytes.
constexpr std::size_t kSignatureBuffer = 4096;

// A view of a big number held in a buffer owned elsewhere, so it must not outlive the node
// attribute or record it was taken from.
struct Value {
    const std::uint8_t *data = nullptr;
    CK_ULONG length = 0;
    bool given() const { return data != nullptr && length != 0; }
};

// Without leading zero bytes.
Value Trim(const std::uint8_t *data, CK_ULONG length) {
    Value v{data, data != nullptr ? length : 0};
    // The same number may come with or without padding: 00 C1 05 and C1 05 both end as C1 05,
    // length 2. DER puts a zero byte before a positive number whose top bit is set, so without
    // this step equal values from a record and from a card could compare as different.
    while (v.length > 0 && *v.data == 0) {
        ++v.data;
        --v.length;
    }
    // A value made of zero bytes alone thus counts as not given, the same as a missing one.
    if (v.length == 0) v.data = nullptr;
    return v;
}

// A zero or negative length becomes an empty Value before the cast, which would turn a negative
// count into a huge unsigned one.
Value Of(ASNinteger &value) {
    return value.length > 0 ? Trim(value.valueData(), static_cast<CK_ULONG>(value.length)) : Value{};
}

// Lengths are compared first, so std::equal cannot run past the end of b. Two absent values are
// equal too, which is why CompareRsa and CompareDsaDomain ask given() before they rely on the
// result.
bool Same(const Value &a, const Value &b) {
    return a.length == b.length && (a.length == 0 || std::equal(a.data, a.data + a.length, b.data));
}

// Takes the getter as a member pointer, so node attributes get the same trimming as record
// integers. A getter that returns null yields a Value that is not given, whatever length it
// reports.
template <class Key>
Value Attr(Key &key, const std::uint8_t *(CardObjectInfo::*get)(CK_ULONG *)) {
    CK_ULONG length = 0;
    const std::uint8_t *data = (key.*get)(&length);
    return Trim(data, length);
}

// Another key type is a definite 0, but a component the node cannot supply gives -1, since its
// absence is no evidence against the pair. With equal moduli, exponents 01 00 01 and 00 01 00 01
// give 1, while 01 00 01 against 03 gives 0.
int CompareRsa(CardObjectInfo &node, CK_ULONG keyType, const Value &modulus, const Value &exponent) {
    if (keyType != CKK_RSA || (!modulus.given() && !exponent.given())) return 0;
    if (modulus.given()) {
        const Value own = Attr(node, &CardObjectInfo::GetModulus);
        if (!own.given()) return -1;
        if (!Same(own, modulus)) return 0;
    }
    if (!exponent.given()) return 1;
    const Value own = Attr(node, &CardObjectInfo::GetPublicExponent);
    if (!own.given()) return -1;
    return Same(own, exponent) ? 1 : 0;
}

int CompareDsaDomain(CardObjectInfo &node, CK_ULONG keyType, DSAParameters &given) {
    if (keyType != CKK_DSA) return 0;
    const Value p = Attr(node, &CardObjectInfo::GetPrime), q = Attr(node, &CardObjectInfo::GetSubprime),
                g = Attr(node, &CardObjectInfo::GetBase);
    const Value gp = Of(given.p), gq = Of(given.q), gg = Of(given.g);
    // All six values must be there before they are compared; one missing on either side leaves the
    // question undecided.
    if (!p.given() || !q.given() || !g.given() || !gp.given() || !gq.given() || !gg.given()) return -1;
    return Same(p, gp) && Same(q, gq) && Same(g, gg) ? 1 : 0;
}

// Named curves by their identifier, specified ones by value; a named curve
// against specified parameters through the standard curve's values, the
// seed left out. True only when both are known and differ.
bool CurvesDiffer(ECDomainParameters &a, ECDomainParameters &b) {
    try {
        const int ta = a.getParametersType(), tb = b.getParametersType();
        // Only type 1 (specified) and type 2 (named) can be compared. Past the two equal-type
        // cases below, exactly one side is named and the other specified, which the two references
        // rely on.
        if ((ta != 1 && ta != 2) || (tb != 1 && tb != 2)) return false;
        if (ta == 2 && tb == 2) return !(a.namedCurve == b.namedCurve);
        if (ta == 1 && tb == 1) return !a.specified.equals(b.specified);
        ECDomainParameters &named = ta == 2 ? a : b;
        ECDomainParameters &specified = ta == 1 ? a : b;
        ECSpecifiedDomain standard, given;
        // A name that cannot be expanded leaves nothing to compare with, so the curves count as
        // not known to differ.
        if (!standard.setFromNamedCurve(named.namedCurve)) return false;
        // The seed the curve was generated from is no part of it: writers
        // of explicit parameters give it or leave it out.
        given.assign(specified.specified);
        standard.curve.seedPresent = given.curve.seedPresent = false;
        return !standard.equals(given);
    } catch (const std::exception &) {
        // Parameters that cannot be read are no proof of a difference; the callers go on to
        // points, identifiers or a test signature.
        return false;
    }
}

// Answers 0 or -1 and never 1: many keys share one curve, so an equal curve leaves the key itself
// open and the caller has to look further.
int CompareCurve(CardObjectInfo &node, CK_ULONG keyType, ECDomainParameters &given) {
    if (keyType != CKK_EC) return 0;
    ECDomainParameters own(0x30);
    if (node.DecodeEcParams(own) && CurvesDiffer(own, given)) return 0;
    return -1;
}

int ComparePoints(const std::vector<std::uint8_t> &own, const std::uint8_t *given, int givenLength) {
    if (own.empty() || given == nullptr || givenLength <= 0) return -1;
    const std::uint8_t a = own[0], b = given[0];
    // The first byte names the point form: 04 is uncompressed, 02 and 03 are compressed. Bit 0x04
    // is tested first, so the hybrid forms 06 and 07, which also have bit 0x02, count as
    // uncompressed.
    const bool au = (a & 0x04) != 0, bu = (b & 0x04) != 0;
    const bool ac = !au && (a & 0x02) != 0, bc = !bu && (b & 0x02) != 0;
    if ((au && bu) || (ac && bc))
        return own.size() == static_cast<std::size_t>(givenLength) &&
                       std::equal(own.begin() + 1, own.end(), given + 1)
                   ? 1
                   : 0;
    // One compressed, one uncompressed (2 x compressed length - 1 =
    // uncompressed length): the x coordinate, then the compressed form's bit
    // of y against the low bit of the uncompressed y.
    if ((au && bc) || (ac && bu)) {
        const std::uint8_t *full = au ? own.data() : given;
        const std::uint8_t *packed = au ? given : own.data();
        const std::size_t fullLength = au ? own.size() : static_cast<std::size_t>(givenLength);
        const std::size_t packedLength = au ? static_cast<std::size_t>(givenLength) : own.size();
        // On a 256-bit curve the compressed form has 33 bytes and the full one 65, and 2 * 33 - 1
        // = 65. Other length pairs are undecided; the check also keeps the x comparison inside
        // both buffers.
        if (2 * packedLength - 1 != fullLength) return -1;
        if (!std::equal(packed + 1, packed + packedLength, full + 1)) return 0;
        // A prefix of 03 asks for an odd y and 02 for an even one. Both possible points share x,
        // so equal x coordinates alone would not be enough.
        return (full[fullLength - 1] & 1) == (packed[0] & 1) ? 1 : 0;
    }
    return -1;
}

// The identifier result: -1 without an identifier on `other`, else equality.
int CompareIds(CardObjectInfo &node, CardObjectInfo &other) {
    CK_ULONG ol = 0, nl = 0;
    const std::uint8_t *theirs = other.GetId(&ol);
    // CK_UNAVAILABLE_INFORMATION is a marker and not a size; as a length it would send the
    // comparison far past the identifier.
    if (theirs == nullptr || ol == 0 || ol == CK_UNAVAILABLE_INFORMATION) return -1;
    const std::uint8_t *mine = node.GetId(&nl);
    // The result depends on the argument order: a node without an identifier against one that has
    // it is a 0, not a -1. PublKey::MatchesCertificate replaces that 0 for its own case.
    if (mine == nullptr || nl == CK_UNAVAILABLE_INFORMATION) return 0;
    return nl == ol && std::equal(mine, mine + nl, theirs) ? 1 : 0;
}

// Only CKR_SIGNATURE_INVALID speaks against the key. Other errors, CKR_MECHANISM_INVALID for one,
// mean that the check did not take place and give -1.
int VerifyResult(CK_RV rv) { return rv == CKR_OK ? 1 : rv == CKR_SIGNATURE_INVALID ? 0 : -1; }

// Also true when the parameters cannot be decoded, so it covers every case in which the node
// yields neither a named nor a specified curve.
bool EcParametersImplicit(CardObjectInfo &node) {
    ECDomainParameters parameters(0x30);
    if (!node.DecodeEcParams(parameters)) return true;
    const int type = parameters.getParametersType();
    return type != 1 && type != 2;
}

// The record's key type and its length in bits (0: none).
CK_ULONG RecordKeyType(SubPubKeyInfo &info, int &bits) {
    bits = 0;
    const CK_ULONG type = KeyTypeOfKeyAlgorithm(info.algorithm.algorithm);
    if (type == CKK_RSA) bits = 8 * static_cast<int>(Of(info.rsaKey.modulus).length);
    if (type == CKK_DSA) bits = 8 * static_cast<int>(Of(info.dsaKey).length);
    return type;
}

}  // namespace

// A signature is requested only while the state is -1; with state 0 no further attempt is made
// here and the answer is -1. The algorithm follows this key's type, not the record's, because this
// key made the signature.
int PrvKey::TestAgainst(SubPubKeyInfo &info) {
    if (testSignatureState == -1) ComputeTestSignature();
    if (testSignatureState != 1) return -1;
    return VerifyResult(VerifyWithPublicKeyInfo(info, TestAlgorithmOfKeyType(GetKeyType()), TestMessage(),
                                                kTestMessageLength, testSignature.data(), testSignatureLength));
}

// Components come first because they need no signature from the card. CompareCurve cannot answer
// 1, so an EC record on the same curve always goes on to the test signature, as does a record of
// an algorithm not listed here.
int PrvKey::MatchesPublicKeyInfo(SubPubKeyInfo &info) {
    int result = -1;
    switch (KeyTypeOfKeyAlgorithm(info.algorithm.algorithm)) {
    case CKK_RSA: result = CompareRsa(*this, GetKeyType(), Of(info.rsaKey.modulus), Of(info.rsaKey.publicExponent)); break;
    case CKK_DSA: result = CompareDsaDomain(*this, GetKeyType(), info.dsaParameters); break;
    case CKK_EC: result = CompareCurve(*this, GetKeyType(), info.ecParameters); break;
    default: break;
    }
    if (result == 0 || result == 1) return result;
    return TestAgainst(info);
}

int PrvKey::MatchesPublicKeyNode(PublKey &publicKey) {
    const CK_ULONG type = GetKeyType();
    if (type != publicKey.GetKeyType()) return 0;
    if (type == CKK_RSA) {
        const int mine = GetKeySizeBits(), theirs = publicKey.GetKeySizeBits();
        // A size of 0 means that it could not be derived, so a difference counts only when both
        // are known: 2048 against 1024 ends here, 2048 against 0 goes on.
        if (mine != 0 && theirs != 0 && mine != theirs) return 0;
    }
    const int idResult = CompareIds(*this, publicKey);
    auto test = [&]() -> int {
        if (testSignatureState == -1) ComputeTestSignature();
        if (testSignatureState != 1) return -1;
        return publicKey.VerifyTestSignature(testSignature.data(), testSignatureLength);
    };
    // A known identifier result, equal or not, is final on this path and spares the card a
    // signature. The test runs only when the public key has no identifier.
    auto idOrTest = [&]() { return idResult != -1 ? idResult : test(); };
    switch (type) {
    case CKK_RSA: {
        const Value modulus = Attr(publicKey, &CardObjectInfo::GetModulus);
        if (modulus.given()) return CompareRsa(*this, type, modulus, Attr(publicKey, &CardObjectInfo::GetPublicExponent));
        return idOrTest();
    }
    case CKK_DSA:
    case CKK_DH: {
        const bool dsa = type == CKK_DSA;
        const Value p = Attr(*this, &CardObjectInfo::GetPrime), q = Attr(*this, &CardObjectInfo::GetSubprime),
                    g = Attr(*this, &CardObjectInfo::GetBase);
        const Value pp = Attr(publicKey, &CardObjectInfo::GetPrime), pq = Attr(publicKey, &CardObjectInfo::GetSubprime),
                    pg = Attr(publicKey, &CardObjectInfo::GetBase);
        // The subprime is required for DSA only; a DH pair is compared by prime and base. When a
        // needed value is missing, the identifiers or the test decide.
        if (p.given() && g.given() && pp.given() && pg.given() && (!dsa || (q.given() && pq.given())))
            return Same(p, pp) && Same(g, pg) && (!dsa || Same(q, pq)) ? 1 : 0;
        return idOrTest();
    }
    case CKK_EC: {
        ECDomainParameters mine(0x30), theirs(0x30);
        if (DecodeEcParams(mine) && publicKey.DecodeEcParams(theirs) && CurvesDiffer(mine, theirs)) return 0;
        // Without a usable curve on both sides the identifiers are passed over and the test
        // signature alone decides.
        if (EcParametersImplicit(*this) || EcParametersImplicit(publicKey)) return test();
        return idOrTest();
    }
    default: return test();
    }
}

int PrvKey::MatchesCertificate(CertificateObj &certificate) {
    SubPubKeyInfo info;
    // A certificate whose key cannot be read is a 0 here, while PublKey::MatchesCertificate falls
    // back to the identifiers.
    if (!certificate.GetPublicKeyInfo(info)) return 0;
    int bits = 0;
    const CK_ULONG type = RecordKeyType(info, bits);
    if (type != CKK_RSA && type != CKK_DSA && type != CKK_EC) return 0;
    if (type != GetKeyType()) return 0;
    const int mine = GetKeySizeBits();
    if (type != CKK_EC && bits != 0 && mine != 0 && bits != mine) return 0;
    const int idResult = CompareIds(*this, certificate);
    const int result = MatchesPublicKeyInfo(info);
    if (result == 0 || result == 1) return result;
    // MatchesPublicKeyInfo has already tried to get a test signature when it returns -1, so a
    // state other than 1 means there is none, and the identifiers are the last evidence left.
    if (testSignatureState != 1) return idResult;
    return VerifyResult(VerifyWithPublicKeyInfo(info, TestAlgorithmOfKeyType(type), TestMessage(), kTestMessageLength,
                                                testSignature.data(), testSignatureLength));
}

// Uses the public components stored in the file where it can. Whatever they leave open, an
// unreadable structure or an exception included, goes to the card's test signature, checked
// against a public key record derived from the file.
int PrvKey::MatchesKeyFile(PrivateKeyInfo &keyFile) {
    int result = -1;
    try {
        switch (KeyTypeOfKeyAlgorithm(keyFile.privateKeyAlgorithm.algorithm)) {
        case CKK_RSA: {
            RSAPrivateKey key;
            if (key.readFrom(keyFile.privateKey, 0) > 0)
                result = CompareRsa(*this, GetKeyType(), Of(key.modulus), Of(key.publicExponent));
            break;
        }
        case CKK_DSA: {
            DSAParameters parameters;
            if (keyFile.privateKeyAlgorithm.parametersPresent &&
                DecodeWhole(parameters, keyFile.privateKeyAlgorithm.parameters))
                result = CompareDsaDomain(*this, GetKeyType(), parameters);
            else
                result = GetKeyType() == CKK_DSA ? -1 : 0;
            break;
        }
        case CKK_EC: {
            ECPrivateKey key;
            // The curve is optional inside the EC key structure. Without it the types can still
            // rule the pair out: a node that is not EC gives 0, an EC node stays undecided.
            if (keyFile.extractECPrivateKey(key) == 0 && key.parametersPresent)
                result = CompareCurve(*this, GetKeyType(), key.parameters);
            else
                result = GetKeyType() == CKK_EC ? -1 : 0;
            break;
        }
        default: break;
        }
    } catch (const std::exception &) {
        result = -1;
    }
    if (result == 0 || result == 1) return result;
    SubPubKeyInfo info;
    if (!PublicKeyInfoOfKeyFile(keyFile, info)) return -1;
    return TestAgainst(info);
}

int PublKey::MatchesPublicKeyInfo(SubPubKeyInfo &info) {
    const CK_ULONG type = GetKeyType();
    switch (KeyTypeOfKeyAlgorithm(info.algorithm.algorithm)) {
    case CKK_RSA: return CompareRsa(*this, type, Of(info.rsaKey.modulus), Of(info.rsaKey.publicExponent));
    case CKK_DSA: {
        if (type != CKK_DSA) return 0;
        const Value gp = Of(info.dsaParameters.p), gq = Of(info.dsaParameters.q), gg = Of(info.dsaParameters.g);
        if (gp.given() && gq.given() && gg.given()) {
            const Value p = Attr(*this, &CardObjectInfo::GetPrime), q = Attr(*this, &CardObjectInfo::GetSubprime),
                        g = Attr(*this, &CardObjectInfo::GetBase);
            // Domain values can only refute the pair here; when they agree or are missing on the
            // card, the public value y decides.
            if (p.given() && q.given() && g.given() && !(Same(p, gp) && Same(q, gq) && Same(g, gg))) return 0;
        }
        const Value y = Attr(*this, &CardObjectInfo::GetKeyValue);
        const Value gy = Of(info.dsaKey);
        if (y.given() && gy.given()) return Same(y, gy) ? 1 : 0;
        return -1;
    }
    case CKK_EC: {
        if (CompareCurve(*this, type, info.ecParameters) == 0) return 0;
        // The first octet of a BIT STRING counts its unused bits and is skipped, so at least two
        // octets are needed. A 66-octet string holds a 65-byte uncompressed point.
        if (info.subjectPublicKey.length < 2) return -1;
        return ComparePoints(EcPointOfPublicKey(*this), info.subjectPublicKey.octets() + 1,
                             info.subjectPublicKey.length - 1);
    }
    default: return -1;
    }
}

int PublKey::MatchesCertificate(CertificateObj &certificate) {
    int result = CompareIds(*this, certificate);
    CK_ULONG length = 0;
    const std::uint8_t *own = GetId(&length);
    // CompareIds answers 0 when this key has no identifier; a missing one says nothing about the
    // certificate, so it goes back to undecided.
    if (own == nullptr || length == 0 || length == CK_UNAVAILABLE_INFORMATION) result = -1;
    SubPubKeyInfo info;
    if (certificate.GetPublicKeyInfo(info)) {
        const int byKey = MatchesPublicKeyInfo(info);
        // Evidence from the key itself overrides the identifiers both ways; only an undecided
        // comparison leaves their result standing.
        if (byKey == 0 || byKey == 1) result = byKey;
    }
    return result;
}

// The test runs the other way round: the key from the file signs and this node verifies, as a
// public key cannot sign. An RSA file never gets that far, since its modulus and exponent give the
// final answer, -1 included.
int PublKey::MatchesKeyFile(PrivateKeyInfo &keyFile) {
    try {
        if (KeyTypeOfKeyAlgorithm(keyFile.privateKeyAlgorithm.algorithm) == CKK_RSA) {
            RSAPrivateKey key;
            if (key.readFrom(keyFile.privateKey, 0) <= 0) return -1;
            return CompareRsa(*this, GetKeyType(), Of(key.modulus), Of(key.publicExponent));
        }
    } catch (const std::exception &) {
        return -1;
    }
    std::vector<std::uint8_t> signature(kSignatureBuffer);
    CK_ULONG length = static_cast<CK_ULONG>(signature.size());
    if (SignWithKeyFile(keyFile, TestAlgorithmOfKeyType(GetKeyType()), TestMessage(), kTestMessageLength,
                        signature.data(), &length) != CKR_OK)
        return -1;
    return VerifyTestSignature(signature.data(), length);
}

int KeyFileMatchesPublicKeyInfo(PrivateKeyInfo &keyFile, SubPubKeyInfo &info) {
    const CK_ULONG fileType = KeyTypeOfKeyAlgorithm(keyFile.privateKeyAlgorithm.algorithm);
    const CK_ULONG recordType = KeyTypeOfKeyAlgorithm(info.algorithm.algorithm);
    int algorithm = 0;
    try {
        switch (fileType) {
        case CKK_RSA: {
            if (recordType != CKK_RSA) return 0;
            RSAPrivateKey key;
            if (key.readFrom(keyFile.privateKey, 0) <= 0) return -1;
            return Same(Of(key.modulus), Of(info.rsaKey.modulus)) &&
                           Same(Of(key.publicExponent), Of(info.rsaKey.publicExponent))
                       ? 1
                       : 0;
        }
        case CKK_DSA:
            if (recordType != CKK_DSA) return 0;
            // The same number goes to SignWithKeyFile and VerifyWithPublicKeyInfo below, so the
            // signature is checked under the algorithm it was made with.
            algorithm = 401;
            break;
        case CKK_EC:
            if (recordType != CKK_EC) return 0;
            algorithm = 500;
            break;
        // With an algorithm not handled above, different identifiers still prove a mismatch, but
        // equal ones prove nothing about the key.
        default: return keyFile.privateKeyAlgorithm.algorithm == info.algorithm.algorithm ? -1 : 0;
        }
    } catch (const std::exception &) {
        return -1;
    }
    std::vector<std::uint8_t> signature(kSignatureBuffer);
    CK_ULONG length = static_cast<CK_ULONG>(signature.size());
    if (SignWithKeyFile(keyFile, algorithm, TestMessage(), kTestMessageLength, signature.data(), &length) != CKR_OK)
        return -1;
    return VerifyResult(VerifyWithPublicKeyInfo(info, algorithm, TestMessage(), kTestMessageLength, signature.data(),
                                                length));
}
