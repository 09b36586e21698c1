/*
 * Creates a key pair over a complete domain: a random secret exponent d and the group element
 * gen^d, which goes into both keys. generateAgreementKeyPair stops there. generateKeyPair goes on
 * to sign a fixed digest with the private key and verify it with the public one, and throws if the
 * two do not fit together.
 */
#include <memory>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laasym/lageneraldsasig.h"

void generateAgreementKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey,
                              const LaGeneralDsaKeyDomain *domain, LaRbg *rbg) {
    if (domain == nullptr || !domain->isComplete()) {
        LA_THROW(LaNotInitException, "Domain is not compleat.",
                 "void generateKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey, const "
                 "LaGeneralDsaKeyDomain *domain, LaRbg *rbg)");
    }
    const LaGroup *group = domain->getGroup();
    const LaN n = domain->getOrder();
    // The loop below accepts d from 2 to n - 2. For n = 5 that leaves 2 and 3; for n = 3 it would
    // leave nothing and the loop would never end.
    if (n < 5u) {
        LA_THROW(LaArgumentRangeException, "Domain is too small to generate proper keys.",
                 "void generateKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey, const "
                 "LaGeneralDsaKeyDomain *domain, LaRbg *rbg)");
    }
    if (rbg == nullptr) {
        LA_THROW(LaNotInitException, "There is no random generator.",
                 "void generateKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey, const "
                 "LaGeneralDsaKeyDomain *domain, LaRbg *rbg)");
    }
    // Drawing twice the length of n keeps the bias of the reduction mod n negligible: a 20-octet
    // order is reduced from 320 random bits.
    LaOctMem t(2 * n.getOctetLen());
    LaN d;
    do {
        rbg->fillOctets(t.getBuffer(), t.getLength());
        d = LaN(t.getBuffer(), t.getLength(), 0) % n;
    } while (d < 2u || d + 2u > n);
    {
        const std::unique_ptr<LaGroupElem> q(group->createExp(d, domain->getGen()));
        publicKey.setDomain(domain);
        publicKey.setH(q.get());
        privateKey.setDomain(domain);
        privateKey.setH(q.get());
        privateKey.setX(d);
    }
}

void generateKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey,
                     const LaGeneralDsaKeyDomain *domain, LaRbg *rbg) {
    // Also checks domain and rbg, so the trial below can use both without tests of its own.
    generateAgreementKeyPair(publicKey, privateKey, domain, rbg);
    LaGeneralDsaSig signer, verifier;
    signer.setPrivateKey(&privateKey);
    signer.setHashAlgo(LA_HASH_SHA1);
    signer.setRbg(rbg);
    verifier.setPublicKey(&publicKey);
    verifier.setHashAlgo(LA_HASH_SHA1);
    verifier.setRbg(rbg);
    const LaOctet digest[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    LaOctMem signature(signer.getMaxSignatureOctets());
    // The buffer has the maximum size, so the returned length, not the buffer's, must go to
    // verify.
    const unsigned int len = signer.sign(digest, sizeof digest, signature.getBuffer(), signature.getLength());
    // Both keys are already filled at this point, so after the exception they still hold the
    // rejected pair.
    if (!verifier.verify(digest, sizeof digest, signature.getBuffer(), len)) {
        LA_THROW(LaInvalidKeyException, "Key pair is not complementary.",
                 "void generateKeyPair(LaEcgDsaPublicKey &publicKey, LaEcgDsaPrivateKey &privateKey, const "
                 "LaGeneralDsaKeyDomain *domain, LaRbg *rbg)");
    }
}
