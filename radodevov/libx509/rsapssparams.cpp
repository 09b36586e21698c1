#include "libx509/rsapssparams.h"

#include <limits>

#include "lahash/lagenerichash.h"
#include "libasn/asnoids.h"
#include "libx509/intrun.h"
#include "libx509/sigalg.h"

namespace {

constexpr int DEFAULT_HASH = LA_HASH_SHA1;
constexpr std::int64_t DEFAULT_SALT_LENGTH = 20;
constexpr std::int64_t DEFAULT_TRAILER_FIELD = 1;

// The hash id of a digest identifier; 0 when unknown.
int hashIdOf(const AlgorithmIdentifier &id) {
    int hashId = 0;
    return hashNameFromOid(id.algorithm, nullptr, &hashId) ? hashId : 0;
}

std::int64_t integerValue(const ASNinteger &value, bool present, std::int64_t absent) {
    if (!present) return absent;
    auto &integer = const_cast<ASNinteger &>(value);
    if (integer.significantLength() > 8) return -1;
    const std::uint64_t v = integer.toUint64();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? -1 : std::int64_t(v);
}

// A value of the int outputs; -1 when it does not fit.
int intValue(std::int64_t v) { return v > std::numeric_limits<int>::max() ? -1 : static_cast<int>(v); }

}  // namespace

RsaPssParams::RsaPssParams(std::uint8_t t) : ASNsequenceF(t) { clear(); }

std::array<taggedmembers::Member, 4> RsaPssParams::members() {
    return {{
        taggedmembers::Member{&hashAlgorithm, &hashAlgorithm.inner, &hashAlgorithmPresent},
        taggedmembers::Member{&maskGenAlgorithm, &maskGenAlgorithm.inner, &maskGenAlgorithmPresent},
        taggedmembers::Member{&saltLength, &saltLength.inner, &saltLengthPresent},
        taggedmembers::Member{&trailerField, &trailerField.inner, &trailerFieldPresent},
    }};
}

int RsaPssParams::getHashId() const { return hashAlgorithmPresent ? hashIdOf(hashAlgorithm.inner) : DEFAULT_HASH; }

int RsaPssParams::getMgfHashId(int *mgfHashId) const {
    int hashId = DEFAULT_HASH;
    if (maskGenAlgorithmPresent) {
        const AlgorithmIdentifier &mgf = maskGenAlgorithm.inner;
        if (mgf.algorithm != oids::id_mgf1 || !mgf.parametersPresent) return -1;
        AlgorithmIdentifier mgfHash(TAG_SEQUENCE);
        if (mgfHash.decodeFromAny(const_cast<ASNany &>(mgf.parameters)) != 1) return -1;
        hashId = hashIdOf(mgfHash);
        if (hashId == 0) return -1;
    }
    if (mgfHashId) {
        *mgfHashId = hashId;
        return 1;
    }
    return hashId == LA_HASH_SHA1 ? 1 : -1;
}

std::int64_t RsaPssParams::getSaltLength() const {
    return integerValue(saltLength.inner, saltLengthPresent, DEFAULT_SALT_LENGTH);
}

std::int64_t RsaPssParams::getTrailerField() const {
    return integerValue(trailerField.inner, trailerFieldPresent, DEFAULT_TRAILER_FIELD);
}

bool RsaPssParams::set(int hashId, int mgfKind, int mgfHashId, int salt, int trailer) {
    clear();
    if (salt < 0 || trailer < 0) return false;
    if (hashId != DEFAULT_HASH) {
        if (!hashAlgorithm.inner.setDigestAlgorithm(hashId)) return false;
        hashAlgorithmPresent = true;
    }
    if (mgfKind != 1 || mgfHashId != DEFAULT_HASH) {
        AlgorithmIdentifier mgfHash(TAG_SEQUENCE);
        if (!mgfHash.setDigestAlgorithm(mgfHashId)) return false;
        if (!maskGenAlgorithm.inner.set(oids::id_mgf1, &mgfHash)) return false;
        maskGenAlgorithmPresent = true;
    }
    if (salt == 0) salt = digestOctetsOf(hashId);
    if (salt != DEFAULT_SALT_LENGTH) {
        saltLength.inner.setUint64(static_cast<std::uint64_t>(salt));
        saltLengthPresent = true;
    }
    if (trailer != DEFAULT_TRAILER_FIELD) {
        trailerField.inner.setUint64(static_cast<std::uint64_t>(trailer));
        trailerFieldPresent = true;
    }
    return true;
}

int RsaPssParams::readFromParameters(const ASNany &parameters) {
    if (parameters.tag != TAG_SEQUENCE) return 0;
    return decodeFromAny(const_cast<ASNany &>(parameters));
}

void RsaPssParams::clear() { taggedmembers::clear(members()); }

int RsaPssParams::read_contents(GenericFile &in, int n) {
    clear();
    return taggedmembers::read(in, n, members());
}

int RsaPssParams::write_contents(GenericFile &out) { return taggedmembers::write(out, members()); }

int RsaPssParams::lenOfBody() { return taggedmembers::length(members()); }

void RsaPssParams::hashContents(LaHash *hash) { taggedmembers::hash(hash, members()); }

bool AlgorithmIdentifier::getRsaPssParameters(int *hashId, int *salt, int *mgfStatus, int *mgfHashId,
                                              int *trailer, bool *hasParameters) const {
    if (!isRsaPssOid(algorithm)) return false;
    if (hasParameters)
        *hasParameters = parametersPresent;
    else if (!parametersPresent)
        return false;
    RsaPssParams params;
    if (parametersPresent && params.readFromParameters(parameters) != 1) return false;
    const int hash = params.getHashId();
    if (hash == 0) return false;
    if (hashId) *hashId = hash;
    if (params.getMgfHashId(mgfHashId) != 1) return false;
    if (mgfStatus) *mgfStatus = 1;
    const int saltValue = intValue(params.getSaltLength());
    if (saltValue < 0) return false;
    if (salt)
        *salt = saltValue;
    else if (saltValue != DEFAULT_SALT_LENGTH)
        return false;
    const int trailerValue = intValue(params.getTrailerField());
    if (trailerValue < 0) return false;
    if (!trailer) return trailerValue == DEFAULT_TRAILER_FIELD;
    *trailer = trailerValue;
    return true;
}
