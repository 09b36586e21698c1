/*
 * Finds the digest a signature identifier calls for, from the parameters for RSASSA-PSS and from
 * the signature table for all others.
 */
#include "libx509/algid.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"

bool signatureAlgoIdToDigestParameters(const AlgorithmIdentifier &id, int &hashId, RsaPssParams *params) {
    if (isRsaPssOid(id.algorithm)) {
        RsaPssParams read;
        if (id.parametersPresent && read.readFromParameters(id.parameters) != 1) return false;
        // Without parameters, the hash is that of a freshly constructed RsaPssParams; `params` is
        // cleared to match.
        const int hash = read.getHashId();
        if (hash == 0) return false;
        if (params && id.parametersPresent && params->readFromParameters(id.parameters) != 1) return false;
        if (params && !id.parametersPresent) params->clear();
        hashId = hash;
        return true;
    }
    SignatureAlgorithmDescription description;
    if (!signatureOidTable(id.algorithm, description)) return false;
    if (description.digestAlgorithm != 0) hashId = description.digestAlgorithm;
    return true;
}
