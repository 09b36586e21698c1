/*
 * Takes the EC key out of a PKCS#8 structure: 0 is success, 1 another algorithm, 2 an unsupported
 * version or malformed data, 3 a file or memory error.
 */
#include "libasn/asnoids.h"
#include "libpkcs12/encpkinf.h"
#include "libx509/intrun.h"

int PrivateKeyInfo::extractECPrivateKey(ECPrivateKey &target) {
    const IntegerMagnitude v = integerMagnitude(version);
    if (v.length > 1 || (v.length == 1 && v.data[0] > 1)) return 2;
    const ASNobjectId &algorithm = privateKeyAlgorithm.algorithm;
    if (algorithm != oids::id_ecPublicKey && algorithm != oids::id_ecDH && algorithm != oids::id_ecMQV) return 1;
    const int r = target.readFrom(privateKey, 0);
    if (r == EASN_FILE || r == EASN_MEM) return 3;
    if (r < 2) return 2;
    // Tag 0x05 is NULL, which leaves the key's own parameters in force; other outer parameters
    // replace them.
    if (privateKeyAlgorithm.parametersPresent && privateKeyAlgorithm.parameters.tag != 0x05) {
        const int p = target.parameters.readFromAny(privateKeyAlgorithm.parameters);
        if (p == EASN_FILE || p == EASN_MEM) return 3;
        if (p <= 0) return 2;
        target.parametersPresent = true;
    }
    return 0;
}
