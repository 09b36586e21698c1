#include "libx509/rsaoaepparams.h"

#include "libasn/asnocstr.h"
#include "libasn/asnoids.h"
#include "libx509/sigalg.h"

namespace {

constexpr int kDefaultHash = 1;  // SHA-1

int hashIdOf(const AlgorithmIdentifier &id) {
    int hashId = 0;
    return hashNameFromOid(id.algorithm, nullptr, &hashId) ? hashId : 0;
}

}  // namespace

RsaOaepParams::RsaOaepParams(std::uint8_t t) : ASNsequenceF(t) { clear(); }

std::array<taggedmembers::Member, 3> RsaOaepParams::members() {
    return {{
        taggedmembers::Member{&hashAlgorithm, &hashAlgorithm.inner, &hashAlgorithmPresent},
        taggedmembers::Member{&maskGenAlgorithm, &maskGenAlgorithm.inner, &maskGenAlgorithmPresent},
        taggedmembers::Member{&pSourceAlgorithm, &pSourceAlgorithm.inner, &pSourceAlgorithmPresent},
    }};
}

int RsaOaepParams::getHashId() const { return hashAlgorithmPresent ? hashIdOf(hashAlgorithm.inner) : kDefaultHash; }

int RsaOaepParams::getMgfHashId() const {
    if (!maskGenAlgorithmPresent) return kDefaultHash;
    const AlgorithmIdentifier &mgf = maskGenAlgorithm.inner;
    if (mgf.algorithm != oids::id_mgf1 || !mgf.parametersPresent) return 0;
    AlgorithmIdentifier mgfHash(TAG_SEQUENCE);
    if (mgfHash.decodeFromAny(const_cast<ASNany &>(mgf.parameters)) != 1) return 0;
    return hashIdOf(mgfHash);
}

bool RsaOaepParams::getLabel(const std::uint8_t *&label, int &length) const {
    label = nullptr;
    length = 0;
    if (!pSourceAlgorithmPresent) return true;
    const AlgorithmIdentifier &source = pSourceAlgorithm.inner;
    if (source.algorithm != oids::id_pSpecified || !source.parametersPresent) return false;
    auto &value = const_cast<ASNany &>(source.parameters);
    if (value.tag != 0x04) return false;
    label = value.contentLen > 0 ? value.contentData() : nullptr;
    length = value.contentLen;
    return true;
}

bool RsaOaepParams::setHashes(int hashId, int mgfHashId) {
    AlgorithmIdentifier hash(TAG_SEQUENCE), mgfHash(TAG_SEQUENCE), mgf(TAG_SEQUENCE);
    if (hashId != kDefaultHash && !hash.setDigestAlgorithm(hashId)) return false;
    if (mgfHashId != kDefaultHash && (!mgfHash.setDigestAlgorithm(mgfHashId) || !mgf.set(oids::id_mgf1, &mgfHash)))
        return false;
    hashAlgorithmPresent = hashId != kDefaultHash;
    if (hashAlgorithmPresent) hashAlgorithm.inner = hash;
    else hashAlgorithm.clear();
    maskGenAlgorithmPresent = mgfHashId != kDefaultHash;
    if (maskGenAlgorithmPresent) maskGenAlgorithm.inner = mgf;
    else maskGenAlgorithm.clear();
    return true;
}

bool RsaOaepParams::setLabel(const std::uint8_t *label, int length) {
    if (label == nullptr || length <= 0) {
        pSourceAlgorithm.clear();
        pSourceAlgorithmPresent = false;
        return true;
    }
    ASNoctstr value;
    if (value.setValue(label, length) != 1) return false;
    if (!pSourceAlgorithm.inner.set(oids::id_pSpecified, &value)) return false;
    pSourceAlgorithmPresent = true;
    return true;
}

void RsaOaepParams::clear() { taggedmembers::clear(members()); }

int RsaOaepParams::read_contents(GenericFile &in, int n) {
    clear();
    return taggedmembers::read(in, n, members());
}

int RsaOaepParams::write_contents(GenericFile &out) { return taggedmembers::write(out, members()); }

int RsaOaepParams::lenOfBody() { return taggedmembers::length(members()); }

void RsaOaepParams::hashContents(LaHash *hash) { taggedmembers::hash(hash, members()); }
