/*
 * Reads, writes, measures and hashes a sequence of four mandatory fields and two optional ones,
 * whose presence is kept in flags. Writing, length and hashing all take their fields from
 * presentMembers, so they agree on content and order. Two getters narrow the big integers to int
 * and use negative results as codes.
 */
#include "libpkcs15/asnpkcs15algorithminfo.h"

#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"

namespace {

// The value of at most 4 significant octets; false when there are more.
bool smallValue(ASNinteger &value, std::uint32_t &out) {
    // Leading zeros do not count: 00 80 00 00 00 has five octets but four significant ones and
    // gives 0x80000000. An empty value gives 0.
    const std::uint8_t *octets = value.valueData();
    int n = value.length;
    while (n > 0 && *octets == 0) {
        ++octets;
        --n;
    }
    if (n > 4) return false;
    out = 0;
    for (int i = 0; i < n; ++i) out = (out << 8) | octets[i];
    return true;
}

}  // namespace

ASNPkcs15AlgorithmInfo::ASNPkcs15AlgorithmInfo(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15AlgorithmInfo::~ASNPkcs15AlgorithmInfo() = default;

void ASNPkcs15AlgorithmInfo::clear() {
    reference.clear();
    algorithm.clear();
    parameters.clear();
    supportedOperations.clear();
    algId.clear();
    algRef.clear();
    wasAlgId = wasAlgRef = false;
}

int ASNPkcs15AlgorithmInfo::read_contents(GenericFile &in, int n) {
    // A reused object must not keep optional fields or flags from an earlier read.
    clear();
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    int consumed = 0;
    ASNobject *mandatory[] = {&reference, &algorithm, &parameters, &supportedOperations};
    for (ASNobject *field : mandatory) {
        const int r = field->read(in, n - consumed, readFlags);
        // A mandatory field that yields 0 or less ends the read with that result. Each field may
        // use only what the earlier ones left of n.
        if (r <= 0) return r;
        consumed += r;
    }
    const pkcs15asn::OrderedMember optional[] = {
        {0x06, false, &algId, &wasAlgId},
        {0x02, false, &algRef, &wasAlgRef},
    };
    return pkcs15asn::readOrderedMembers(in, n - consumed, flags, optional);
}

void ASNPkcs15AlgorithmInfo::presentMembers(ASNobject **out) {
    int k = 0;
    out[k++] = &reference;
    out[k++] = &algorithm;
    out[k++] = &parameters;
    out[k++] = &supportedOperations;
    if (wasAlgId) out[k++] = &algId;
    if (wasAlgRef) out[k++] = &algRef;
    out[k] = nullptr;
}

int ASNPkcs15AlgorithmInfo::write_contents(GenericFile &out) {
    // Six fields and the terminating null.
    ASNobject *members[7];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15AlgorithmInfo::lenOfBody() {
    ASNobject *members[7];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15AlgorithmInfo::hashContents(LaHash *hash) {
    ASNobject *members[7];
    presentMembers(members);
    asnHashMembers(members, hash);
}

int ASNPkcs15AlgorithmInfo::getAlgorithm() {
    if (algorithm.length == 0) return -1;
    std::uint32_t v = 0;
    // As an int, 0xFFFFFFFF would be -1, which already means no content octets.
    if (!smallValue(algorithm, v) || v == 0xFFFFFFFF) return -2;
    return static_cast<int>(v);
}

int ASNPkcs15AlgorithmInfo::getAlgRef() {
    std::uint32_t v = 0;
    if (!smallValue(algRef, v)) return -1;
    return static_cast<int>(v);
}

bool ASNPkcs15AlgorithmInfo::getParameters(ASNobject &out) { return out.readFromAny(parameters) == 1; }
