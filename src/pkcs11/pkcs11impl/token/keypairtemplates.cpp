#include "src/pkcs11/pkcs11impl/token/mechanisms.h"

#include "p11classcheck.h"
#include "p11template.h"

CK_RV CheckKeyPairTemplates(CK_MECHANISM_TYPE type, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                            CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount)
{
    bool keyPair = false;
    if (!IsGenerationMechanism(type, &keyPair) || !keyPair) return CKR_MECHANISM_INVALID;
    const CK_KEY_TYPE keyType = KeyTypeOfMechanism(type);
    if (keyType != CKK_RSA && keyType != CKK_DSA && keyType != CKK_DH && keyType != CKK_EC)
        return CKR_MECHANISM_INVALID;
    const CK_RV rv = CheckClassTemplate(privateTemplate, privateCount, P11_OP_GENERATE, CKO_PRIVATE_KEY, keyType, 0);
    if (rv != CKR_OK) return rv;
    return CheckClassTemplate(publicTemplate, publicCount, P11_OP_GENERATE, CKO_PUBLIC_KEY, keyType, 0);
}
