#pragma once

// Rows of algorithm identifiers (with RSASSA-PSS parameters) and of public
// keys: RSA, DSA, EC and the subject public-key information.

#include <cstddef>
#include <string>

#include "libx509/rsapssparams.h"
#include "src/TokenDesk/textconv.h"

class AlgorithmIdentifier;
class ASNbitstr;
class ASNinteger;
class DSAParameters;
class ECDomainParameters;
class ObjectProperties;
class RSAPublicKey;
class SubPubKeyInfo;

// What the parameters of an RSASSA-PSS identifier say.
struct RsaPssView {
    bool present = false;        // the identifier carries parameters
    bool decoded = false;        // they read as RSASSA-PSS parameters
    RsaPssParams params;
    int hashId = 0;              // the crypto library's id; 0 unknown
    const char *hashName = nullptr;  // "SHA-256"; "SHA-1" when absent; null unknown
    // MGF1 with the message hash, salt of the hash's length, trailer 1.
    bool commonForm = false;
};
void ReadRsaPssView(const AlgorithmIdentifier &algorithm, RsaPssView &view);

ObjectProperties *AddAlgorithmRows(ObjectProperties &node, const CString &caption, AlgorithmIdentifier &algorithm);

ObjectProperties *AddRsaKeyRows(ObjectProperties &node, const void *modulus, std::size_t modulusLength,
                                const void *exponent, std::size_t exponentLength,
                                const CString &groupCaption = CString());
ObjectProperties *AddRsaKeyRowsFromIntegers(ObjectProperties &node, ASNinteger &modulus, ASNinteger &exponent,
                                            const CString &groupCaption = CString());
ObjectProperties *AddRsaPublicKeyRows(ObjectProperties &node, RSAPublicKey &key,
                                      const CString &groupCaption = CString());

ObjectProperties *AddDsaDomainRows(ObjectProperties &node, const void *p, std::size_t pLength, const void *q,
                                   std::size_t qLength, const void *g, std::size_t gLength,
                                   const CString &groupCaption = CString());
ObjectProperties *AddDsaParametersRows(ObjectProperties &node, DSAParameters &parameters,
                                       const CString &groupCaption = CString());
ObjectProperties *AddDsaPublicKeyRows(ObjectProperties &node, ASNinteger &y, DSAParameters *parameters,
                                      const CString &groupCaption = CString());
ObjectProperties *AddDsaKeyRowsFromBytes(ObjectProperties &node, const void *y, std::size_t yLength, const void *p,
                                         std::size_t pLength, const void *q, std::size_t qLength, const void *g,
                                         std::size_t gLength, const CString &groupCaption = CString());
// Hex text of the DER SEQUENCE { p, q, g } of the unsigned values.
void DsaParametersDerHex(CString &out, const void *p, std::size_t pLength, const void *q, std::size_t qLength,
                         const void *g, std::size_t gLength);

ObjectProperties *AddEcKeyRowsFromBitString(ObjectProperties &node, ASNbitstr &point, ECDomainParameters *parameters,
                                            const CString &groupCaption = CString());
ObjectProperties *AddEcPublicKeyRows(ObjectProperties &node, const void *point, std::size_t pointLength,
                                     const void *parameters, std::size_t parametersLength,
                                     const CString &groupCaption = CString());

// A row "Klucz publiczny" summarising the key, its rows under it; the node
// the key row went under, or null.
ObjectProperties *AddPublicKeyInfoRows(ObjectProperties &node, SubPubKeyInfo &info,
                                       const CString &groupCaption = CString());
