// Password-based (PKCS#12 PBE) encryption of a content into an
// EncryptedContentInfo.

#include <vector>

#include "labasic/laexception.h"
#include "libasn/asnoids.h"
#include "libcms/encntinf.h"
#include "libcms/pkcs12pbeparams.h"
#include "labasic/lawiped.h"
#include "libutils/src/vidid.h"

int EncryptedContentInfo::encryptWithPassword(int cipherId, int keyLength, const std::uint8_t *password,
                                              int passwordLength, const std::uint8_t *salt, int saltLength,
                                              int iterations, ASNobject &content) {
    const ASNobjectId *algorithm = pkcs12PbeAlgorithm(cipherId, keyLength);
    if (!algorithm) vididAssertFailed("0", "radodevov/libcms/encntinf", __LINE__);
    if (passwordLength < 0 || saltLength <= 0 || (!password && passwordLength > 0) || !salt) return -1;
    const std::vector<std::uint8_t> saltBytes(salt, salt + saltLength);
    if (!setPkcs12PbeAlgorithm(contentEncryptionAlgorithm, *algorithm, saltBytes, iterations)) return -1;
    contentType = oids::id_data;

    std::vector<std::uint8_t> passwordBytes(password, password + passwordLength);
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> cipherText;
    LaWipeGuard passwordGuard(passwordBytes);
    LaWipeGuard plainGuard(plain);
    LaWipeGuard cipherGuard(cipherText);
    if (content.encode(plain) < 1) return -1;
    try {
        cipherText = pkcs12PbeEncrypt(cipherId, keyLength, passwordBytes, saltBytes, iterations, plain);
    } catch (const LaEncryptionDecryptionException &) {
        return -1;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
    if (encryptedContent.setValue(cipherText.data(), static_cast<int>(cipherText.size())) != 1) return -1;
    encryptedContent.tag = 0x80;
    encryptedContent.flags |= ASN_FLAG_CONTEXT;
    encryptedContentPresent = true;
    return 1;
}
