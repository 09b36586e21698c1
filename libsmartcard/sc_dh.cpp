// Diffie-Hellman over the card's domain parameters.
#include "libsmartcard/sc_dh.h"

#include "libsmartcard/sc_rbg.h"

#include "labasic/laexception.h"
#include "laasym/ladhgfpsecret.h"
#include "larbg/larbgdss.h"

#include <memory>

namespace {

// A natural number into `out` without leading 00 bytes.
bool exportValue(const LaN &value, SCByteBuffer &out)
{
    const unsigned int n = value.getOctetLen();
    // Zero has no octets and is exported as an empty buffer, which counts as success.
    if (n == 0)
        return out.Assign(nullptr, 0);
    std::uint8_t *data = out.ResizeData(n, false);
    return data != nullptr && value.getOctets(data, n) == n;
}

}  // namespace

std::uint32_t SCDhParams::GetPBits() const
{
    // Without this check the loop below would never end for zero, since no shift could bring up a
    // set top bit.
    if (P.IsZero())
        return 0;
    const std::uint8_t *data = P.StrippedData();
    std::uint32_t bits = P.StrippedSize() * 8;
    // Each shift drops one leading zero bit: a 128-byte P starting with 1F takes three shifts,
    // giving 1024 - 3 = 1021.
    for (std::uint8_t top = data[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1))
        --bits;
    return bits;
}

void SCDhParams::LoadDomain(LaDhGFpKeyDomain &domain) const
{
    domain.setP(P.StrippedData(), P.StrippedSize());
    domain.setQ(Q.StrippedData(), Q.StrippedSize());
    domain.setG(G.StrippedData(), G.StrippedSize());
    domain.markValid();
}

bool SCDhParams::GenerateDhKeyPair(SCByteBuffer &privateOut, SCByteBuffer &publicOut, LaRbgDss32 *rbg) const
{
    // Owns the fallback generator until return, while rbg only borrows it.
    std::unique_ptr<LaRbgDss32> own;
    if (rbg == nullptr) {
        own = scRbgCreate(nullptr, 0);
        if (own == nullptr)
            return false;
        rbg = own.get();
    }
    try {
        LaDhGFpKeyDomain domain;
        LoadDomain(domain);
        LaDhGFpPublicKey publicKey;
        LaDhGFpPrivateKey privateKey;
        generateKeyPair(publicKey, privateKey, &domain, rbg);
        // The private value is written first, so privateOut may already be filled when the result
        // is false. The caller must discard both buffers then.
        return exportValue(privateKey.getX(), privateOut) && exportValue(publicKey.getY(), publicOut);
    } catch (const LaException &) {
        return false;
    }
}

bool SCDhParams::ComputeDhSharedSecret(const SCByteBuffer &privateKey, const SCByteBuffer &peerPublic,
                                       SCByteBuffer &secretOut) const
{
    try {
        // The domain is declared before the keys and the secret, so it is destroyed after the
        // objects that were given its address.
        LaDhGFpKeyDomain domain;
        LoadDomain(domain);
        LaDhGFpPublicKey peer;
        peer.setDomain(&domain);
        peer.setY(peerPublic.StrippedData(), peerPublic.StrippedSize());
        LaDhGFpPrivateKey own;
        own.setDomain(&domain);
        own.setX(privateKey.StrippedData(), privateKey.StrippedSize());
        LaDhGFpSecret secret;
        secret.setPrivateKey(&own);
        secret.setPublicKey(&peer);
        secret.generateSecret();
        // The size is known only after generateSecret. If getSecret then delivers another count
        // the call fails, although secretOut has already been resized.
        const unsigned int n = secret.getSecretOctets();
        std::uint8_t *data = secretOut.ResizeData(n, false);
        return data != nullptr && secret.getSecret(data, n) == n;
    } catch (const LaException &) {
        return false;
    }
}
