#include "libx509/algid.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "libx509/sigalg.h"

namespace {

constexpr std::uint8_t TAG_NULL = 5;

// ASNobject operations that only read are not const; these objects are not
// changed by them.
ASNany &readable(const ASNany &any) { return const_cast<ASNany &>(any); }

}  // namespace

AlgorithmIdentifier::AlgorithmIdentifier(std::uint8_t t) : ASNsequenceF(t), algorithm(0u), parameters(TAG_ANY) {}

AlgorithmIdentifier::AlgorithmIdentifier(const AlgorithmIdentifier &other)
    : ASNsequenceF(TAG_SEQUENCE), algorithm(other.algorithm), parameters(TAG_ANY) {
    if (other.parametersPresent) {
        parametersPresent = true;
        if (parameters.assign(readable(other.parameters), 0) != 1)
            throw std::logic_error("AlgorithmIdentified::build failed");
    }
}

AlgorithmIdentifier::AlgorithmIdentifier() : AlgorithmIdentifier(TAG_SEQUENCE) { algorithm = oids::hmacWithSHA1; }

AlgorithmIdentifier &AlgorithmIdentifier::operator=(const AlgorithmIdentifier &other) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (this == &other) return *this;
    algorithm = other.algorithm;
    if (other.parametersPresent)
        parameters.copyFrom(readable(other.parameters));
    else
        parameters.clear();
    parametersPresent = other.parametersPresent;
    return *this;
}

bool AlgorithmIdentifier::operator==(const AlgorithmIdentifier &other) const {
    if (algorithm != other.algorithm || parametersPresent != other.parametersPresent) return false;
    if (!parametersPresent) return true;
    ASNany &mine = readable(parameters);
    ASNany &theirs = readable(other.parameters);
    if (mine.tag != theirs.tag || mine.contentLen != theirs.contentLen) return false;
    return mine.contentLen == 0 || std::memcmp(mine.contentData(), theirs.contentData(), mine.contentLen) == 0;
}

bool AlgorithmIdentifier::set(const ASNobjectId &newAlgorithm, ASNobject *params) {
    algorithm = newAlgorithm;
    if (!params) {
        parametersPresent = false;
        parameters.clear();
        return true;
    }
    parametersPresent = true;
    return parameters.assign(*params, 0) == 1;
}

void AlgorithmIdentifier::setWithNull(const ASNobjectId &newAlgorithm) { setWithParamsOrNull(newAlgorithm, nullptr); }

void AlgorithmIdentifier::setWithParamsOrNull(const ASNobjectId &newAlgorithm, ASNobject *params) {
    algorithm = newAlgorithm;
    if (params)
        parameters.setFromObject(*params);
    else if (parameters.set(TAG_NULL, nullptr, 0) != 1)
        throw std::bad_alloc();
    parametersPresent = true;
}

bool AlgorithmIdentifier::setDigestAlgorithm(int hashId) {
    ASNobjectId oid;
    if (!hashInfoFromId(hashId, &oid, nullptr)) return false;
    setWithNull(oid);
    return true;
}

bool AlgorithmIdentifier::setRsaSignatureAlgorithm(int hashId) {
    ASNobjectId oid;
    if (!rsaSignatureOidForHash(hashId, &oid, nullptr)) return false;
    setWithNull(oid);
    return true;
}

bool AlgorithmIdentifier::setEcdsaSignatureAlgorithm(int hashId) {
    ASNobjectId oid;
    if (!ecdsaSignatureOidForHash(hashId, &oid, nullptr)) return false;
    setWithNull(oid);
    return true;
}

bool AlgorithmIdentifier::setDsaSignatureAlgorithm(int hashId) {
    ASNobjectId oid;
    if (!dsaSignatureOidForHash(hashId, &oid, nullptr)) return false;
    setWithNull(oid);
    return true;
}

bool AlgorithmIdentifier::setRsaKeyAlgorithm() {
    setWithNull(oids::rsaEncryption);
    return true;
}

bool AlgorithmIdentifier::setEcKeyAlgorithm(ASNobject *params) {
    setWithParamsOrNull(oids::id_ecPublicKey, params);
    return true;
}

bool AlgorithmIdentifier::setDsaKeyAlgorithm(ASNobject *params) {
    setWithParamsOrNull(oids::id_dsa, params);
    return true;
}

void AlgorithmIdentifier::clear() {
    parametersPresent = false;
    algorithm.clear();
    parameters.clear();
}

int AlgorithmIdentifier::read_contents(GenericFile &in, int n) {
    if (n <= 0) return 0;
    const std::uint8_t readFlags = flags & ASN_FLAG_CONST;
    const int a = algorithm.read(in, n, readFlags);
    if (a <= 0) return a;
    if (a > n) return 0;
    if (a == n) {
        parametersPresent = false;
        parameters.clear();
        return 1;
    }
    const int p = parameters.read(in, n - a, readFlags);
    if (p <= 0) return p;
    parametersPresent = true;
    return a + p == n ? 1 : 0;
}

int AlgorithmIdentifier::write_contents(GenericFile &out) {
    int r = algorithm.write(out);
    if (r <= 0) return r;
    if (parametersPresent) {
        r = parameters.write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int AlgorithmIdentifier::lenOfBody() {
    return algorithm.encodedLength() + (parametersPresent ? parameters.encodedLength() : 0);
}

void AlgorithmIdentifier::hashContents(LaHash *hash) {
    algorithm.hashEncoding(hash);
    if (parametersPresent) parameters.hashEncoding(hash);
}
