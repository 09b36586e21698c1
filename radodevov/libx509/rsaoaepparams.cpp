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

int readInner(ASNobject &inner, ASNany &element) {
    MemFile in(element.contentData(), element.contentLen, false);
    const int r = inner.read(in, element.contentLen, 0);
    if (r == EASN_MEM) return EASN_MEM;
    return r > 0 && r == element.contentLen ? 1 : 0;
}

}  // namespace

RsaOaepParams::RsaOaepParams(std::uint8_t t) : ASNsequenceF(t) { clear(); }

RsaOaepParams::Member RsaOaepParams::member(int index) {
    switch (index) {
        case 0: return {&hashAlgorithm, &hashAlgorithm.inner, &hashAlgorithmPresent};
        case 1: return {&maskGenAlgorithm, &maskGenAlgorithm.inner, &maskGenAlgorithmPresent};
        default: return {&pSourceAlgorithm, &pSourceAlgorithm.inner, &pSourceAlgorithmPresent};
    }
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

void RsaOaepParams::clear() {
    for (int i = 0; i < MEMBER_COUNT; ++i) {
        const Member m = member(i);
        m.wrapper->clear();
        *m.present = false;
    }
}

int RsaOaepParams::read_contents(GenericFile &in, int n) {
    clear();
    int consumed = 0;
    int next = 0;
    while (consumed < n) {
        ASNany element(TAG_ANY);
        const int r = element.read(in, n - consumed, 0);
        if (r <= 0) return r;
        consumed += r;
        const int index = element.tag - 0xA0;
        if (index < next || index >= MEMBER_COUNT) return 0;
        const Member m = member(index);
        const int inner = readInner(*m.inner, element);
        if (inner != 1) return inner;
        *m.present = true;
        next = index + 1;
    }
    return consumed == n ? 1 : 0;
}

int RsaOaepParams::write_contents(GenericFile &out) {
    for (int i = 0; i < MEMBER_COUNT; ++i) {
        const Member m = member(i);
        if (!*m.present) continue;
        const int r = m.wrapper->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int RsaOaepParams::lenOfBody() {
    int total = 0;
    for (int i = 0; i < MEMBER_COUNT; ++i) {
        const Member m = member(i);
        if (*m.present) total += m.wrapper->encodedLength();
    }
    return total;
}

void RsaOaepParams::hashContents(LaHash *hash) {
    for (int i = 0; i < MEMBER_COUNT; ++i) {
        const Member m = member(i);
        if (*m.present) m.wrapper->hashEncoding(hash);
    }
}
