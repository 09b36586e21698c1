// The IAS-ECC card model's keys: RSA and elliptic-curve key generation, the
// security environments, RSA signatures and decipherment, ECDSA and the DH
// key agreement, all computed with OpenSSL's libcrypto.
#include "libsmartcard/tests/cardmodel/ias_sdo_card.h"

#include "libsmartcard/tests/cardmodel/card_bignum.h"
#include "libsmartcard/tests/cardmodel/ias_card_node.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/ec.h>

namespace orvalis::test {

namespace {

using ias::Reply;
using ias::status;
using ias::tlv;
using smoracle::cat;

using cardbn::Bn;
using cardbn::BnCtx;
using cardbn::bytesOf;
using cardbn::fresh;
using cardbn::number;

// Creates RSA and elliptic-curve key pairs on the card model and uses them to sign, decipher and
// agree on keys. RSA keys live as components of a private and a public SDO with the same
// reference, while the private scalar of an EC key is kept in m_ecPrivate and only its public
// point goes into an SDO. manageEnvironment must run first: it stores algorithm and key reference
// in m_signature or m_decipherment, and the later operations answer 6985 without them. The curve
// is rebuilt from the stored domain components at each use, so a key follows whatever its SDO
// holds at that moment.
struct GroupFree {
    void operator()(EC_GROUP *group) const { EC_GROUP_free(group); }
};
// Uses the clearing variant because such a pointer also holds the shared point of a key agreement,
// which should not linger in freed memory.
struct PointFree {
    void operator()(EC_POINT *point) const { EC_POINT_clear_free(point); }
};
using Point = std::unique_ptr<EC_POINT, PointFree>;

// Meant for libcrypto calls that should not fail once the input has been accepted. Bad domain
// components or peer points from the host are answered with a status word instead of this
// exception.
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("IAS-ECC card model: ") + what);
}

// A random value in [1, limit).
Bn randomBelow(const BIGNUM *limit)
{
    Bn value = fresh();
    // BN_rand_range draws from [0, limit), so zero has to be drawn again: as a scalar it gives the
    // point at infinity, and as a nonce it has no inverse.
    do
        check(BN_rand_range(value.get(), limit) == 1, "BN_rand_range");
    while (BN_is_zero(value.get()));
    return value;
}

// The curve of an elliptic-curve key SDO's domain components.
struct Curve {
    std::unique_ptr<EC_GROUP, GroupFree> group;
    Bn order;
    // Length of one coordinate in bytes, which sizes both encoded points and the shared x.
    std::size_t fieldBytes = 0;
};

// Reads the domain from part 7F48 of the given SDO: 81 prime, 82 and 83 coefficients, 84
// generator, 85 order, 87 cofactor. None means a component is missing or OpenSSL refused the
// values; generateEc turns that into 6A80, the users of an existing key into 6A88.
std::optional<Curve> curveOf(const IasSdoCard &store, std::uint32_t tag)
{
    const auto p = store.component(tag, 0x7F48, 0x81), a = store.component(tag, 0x7F48, 0x82),
               b = store.component(tag, 0x7F48, 0x83), g = store.component(tag, 0x7F48, 0x84),
               n = store.component(tag, 0x7F48, 0x85), h = store.component(tag, 0x7F48, 0x87);
    if (!p || !a || !b || !g || !n || !h || p->empty() || g->empty() || n->empty())
        return std::nullopt;
    BnCtx ctx(BN_CTX_new());
    Curve curve;
    curve.group.reset(EC_GROUP_new_curve_GFp(number(*p).get(), number(*a).get(), number(*b).get(), ctx.get()));
    if (curve.group == nullptr)
        return std::nullopt;
    Point generator(EC_POINT_new(curve.group.get()));
    // Decoding also fails for a point that is not on the curve, so a generator that does not fit
    // the coefficients is caught here.
    if (EC_POINT_oct2point(curve.group.get(), generator.get(), g->data(), g->size(), ctx.get()) != 1)
        return std::nullopt;
    curve.order = number(*n);
    if (EC_GROUP_set_generator(curve.group.get(), generator.get(), curve.order.get(), number(*h).get()) != 1)
        return std::nullopt;
    // Rounds the field's bits up to whole bytes: 256 bits give 263 / 8 = 32, 521 bits give 528 / 8
    // = 66.
    curve.fieldBytes = (static_cast<std::size_t>(EC_GROUP_get_degree(curve.group.get())) + 7) / 8;
    return curve;
}

// PKCS#1 v1.5 block type 2 taken off; none when it is not there.
std::optional<Bytes> unpadType2(const Bytes &block)
{
    // Eleven bytes are the least possible: 00 02, eight padding bytes and the 00 separator.
    if (block.size() < 11 || block[0] != 0x00 || block[1] != 0x02)
        return std::nullopt;
    // The first zero after the block type ends the padding. At index 10 it leaves exactly the
    // eight padding bytes 2 to 9, so a smaller index is refused. A zero in the last byte gives an
    // empty message, which differs from none.
    for (std::size_t i = 2; i < block.size(); ++i)
        if (block[i] == 0x00)
            return i >= 10
                       ? std::optional<Bytes>(Bytes(block.begin() + static_cast<std::ptrdiff_t>(i + 1), block.end()))
                       : std::nullopt;
    return std::nullopt;
}

}  // namespace

// Gathers the key from two SDOs, modulus and exponent from class A0 and the CRT values from class
// 90. Absent components come back empty instead of failing, so callers must test n before they use
// the key.
RsaKeyParts IasSdoCard::rsaKey(std::uint8_t ref) const
{
    const std::uint32_t priv = 0xBF9000u | (ref & 0x7Fu), pub = 0xBFA000u | (ref & 0x7Fu);
    RsaKeyParts key;
    key.n = component(pub, 0x7F49, 0x81).value_or(Bytes{});
    key.e = component(pub, 0x7F49, 0x82).value_or(Bytes{});
    key.p = component(priv, 0x7F48, 0x92).value_or(Bytes{});
    key.q = component(priv, 0x7F48, 0x93).value_or(Bytes{});
    key.qinv = component(priv, 0x7F48, 0x94).value_or(Bytes{});
    key.dp = component(priv, 0x7F48, 0x95).value_or(Bytes{});
    key.dq = component(priv, 0x7F48, 0x96).value_or(Bytes{});
    return key;
}

Bytes IasSdoCard::ecPrivateKey(std::uint8_t ref) const
{
    const auto it = m_ecPrivate.find(ref & 0x7F);
    return it != m_ecPrivate.end() ? it->second : Bytes{};
}

// Accepts exactly 70 03 BF, class, reference. For example 70 03 BF 90 01 generates the RSA pair
// BF9001 and BFA001; class 92 selects an elliptic-curve pair.
Reply IasSdoCard::generate(const Apdu &command)
{
    const Bytes &d = command.data;
    if (command.p1 != 0x00 || command.p2 != 0x00 || d.size() != 5 || d[0] != 0x70 || d[1] != 0x03 || d[2] != 0xBF)
        return status(0x6A80);
    if (d[3] == 0x90)
        return generateRsa(d[4]);
    if (d[3] == 0x92)
        return generateEc(d[4]);
    return status(0x6A81);
}

// Both SDOs must have been created beforehand, since generation only fills in their key parts. The
// key size comes from component 80 of the private SDO's header.
Reply IasSdoCard::generateRsa(std::uint8_t ref)
{
    const std::uint32_t priv = 0xBF9000u | ref, pub = 0xBFA000u | ref;
    const std::optional<Bytes> size = component(priv, 0xA0, 0x80);
    if (sdo(priv) == nullptr || sdo(pub) == nullptr || !size || size->size() != 2)
        return status(0x6A88);
    // The header gives the size in bytes: 01 00 is 256, hence 2048 bits.
    const unsigned bits = ((unsigned{(*size)[0]} << 8) | (*size)[1]) * 8;
    const RsaKeyParts key = cardRsaGenerate(bits, component(pub, 0x7F49, 0x81).value_or(Bytes{}));
    Bytes secret;
    const std::pair<std::uint32_t, const Bytes *> parts[] = {
        {0x92, &key.p}, {0x93, &key.q}, {0x94, &key.qinv}, {0x95, &key.dp}, {0x96, &key.dq}};
    for (const auto &[tag, value] : parts)
        secret = cat(secret, tlv(tag, *value));
    // The values are already plain. Passing false keeps writeParts from treating them as host
    // cryptograms and running the decryption function over them.
    writeParts(priv, tlv(0x7F48, secret), false);
    writeParts(pub, tlv(0x7F49, cat(tlv(0x81, key.n), tlv(0x82, key.e))), false);
    return status(0x9000);
}

Reply IasSdoCard::generateEc(std::uint8_t ref)
{
    const std::uint32_t priv = 0xBF9200u | ref, pub = 0xBFA200u | ref;
    if (sdo(priv) == nullptr || sdo(pub) == nullptr)
        return status(0x6A88);
    const std::optional<Curve> curve = curveOf(*this, priv);
    if (!curve)
        return status(0x6A80);
    BnCtx ctx(BN_CTX_new());
    const Bn scalar = randomBelow(curve->order.get());
    Point point(EC_POINT_new(curve->group.get()));
    // The scalar in third place multiplies the group's generator; the two null arguments leave out
    // the second term, so the result is the public point.
    check(EC_POINT_mul(curve->group.get(), point.get(), scalar.get(), nullptr, nullptr, ctx.get()) == 1,
          "EC_POINT_mul");
    // Uncompressed form is one marker byte and both coordinates, so 1 + 2 * 32 = 65 bytes on a
    // 256-bit curve.
    Bytes encoded(1 + 2 * curve->fieldBytes);
    check(EC_POINT_point2oct(curve->group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(),
                             encoded.size(), ctx.get()) == encoded.size(),
          "EC_POINT_point2oct");
    m_ecPrivate[ref] = bytesOf(scalar.get(), static_cast<std::size_t>(BN_num_bytes(curve->order.get())));
    writeParts(pub, tlv(0x7F49, tlv(0x86, encoded)), false);
    return status(0x9000);
}

// Signature and decipherment environments are separate, so setting one leaves the other in force.
// A refused command returns before the assignment and keeps the earlier environment.
Reply IasSdoCard::manageEnvironment(const Apdu &command)
{
    Bytes algorithm, keyRef;
    if (!ias::findTag(command.data, 0x80, algorithm) || !ias::findTag(command.data, 0x84, keyRef) ||
        algorithm.size() != 1 || keyRef.size() != 1)
        return status(0x6A80);
    const Environment environment{algorithm[0], static_cast<std::uint8_t>(keyRef[0] & 0x7F)};
    if (command.p2 == 0xB6) {
        // Algorithm 02 looks for an RSA key, any other value for an elliptic-curve key.
        // internalAuthenticate and computeSignature split on the same value.
        if (sdo((algorithm[0] == 0x02 ? 0xBF9000u : 0xBF9200u) | environment.keyRef) == nullptr)
            return status(0x6A88);
        m_signature = environment;
        return status(0x9000);
    }
    if (algorithm[0] != 0x1A && algorithm[0] != 0x0B)
        return status(0x6A80);
    // Algorithm 0B with an elliptic-curve key: key agreement.
    if (sdo(0xBF9000u | environment.keyRef) == nullptr &&
        (algorithm[0] != 0x0B || sdo(0xBF9200u | environment.keyRef) == nullptr))
        return status(0x6A88);
    m_decipherment = environment;
    return status(0x9000);
}

Reply IasSdoCard::internalAuthenticate(const Apdu &command)
{
    if (!m_signature || m_signature->algorithm != 0x02)
        return status(0x6985);
    const RsaKeyParts key = rsaKey(m_signature->keyRef);
    const std::size_t k = key.n.size();
    if (k == 0)
        return status(0x6A88);
    // The padding needs at least 11 bytes, so a 256-byte modulus takes at most 245 bytes of data.
    // The data is signed as sent; no digest identifier is added here.
    if (command.data.size() + 11 > k)
        return status(0x6700);
    Bytes block(k, 0xFF);
    block[0] = 0x00;
    block[1] = 0x01;
    // With k = 256 and 51 bytes of data the separator lands at index 204, the data fills 205 to
    // 255, and FF remains at 2 to 203.
    block[k - command.data.size() - 1] = 0x00;
    std::copy(command.data.begin(), command.data.end(), block.end() - static_cast<std::ptrdiff_t>(command.data.size()));
    return Reply{cardRsaPrivate(key, block), 0x9000};
}

Reply IasSdoCard::decipher(const Bytes &data)
{
    if (!m_decipherment)
        return status(0x6985);
    const bool pkcs1 = m_decipherment->algorithm == 0x1A;
    // The first byte is a padding indicator that must match the algorithm, 81 for 1A and 00 for
    // 0B. It is dropped before the cryptogram is used.
    if (data.empty() || data[0] != (pkcs1 ? 0x81 : 0x00))
        return status(0x6A80);
    // An RSA key with this reference takes precedence; key agreement runs only when there is none.
    if (!pkcs1 && sdo(0xBF9000u | m_decipherment->keyRef) == nullptr)
        return agreeKey(Bytes(data.begin() + 1, data.end()));
    const RsaKeyParts key = rsaKey(m_decipherment->keyRef);
    const Bytes cryptogram(data.begin() + 1, data.end());
    if (key.n.empty() || cryptogram.size() != key.n.size())
        return status(0x6700);
    const Bytes block = cardRsaPrivate(key, cryptogram);
    if (block.empty())
        return status(0x6A80);
    // The raw algorithm hands back the whole block, leaving any padding for the host to remove.
    if (!pkcs1)
        return Reply{block, 0x9000};
    const std::optional<Bytes> plain = unpadType2(block);
    if (!plain)
        return status(0x6A80);
    return Reply{*plain, 0x9000};
}

Reply IasSdoCard::agreeKey(const Bytes &peerPoint)
{
    const std::optional<Curve> curve = curveOf(*this, 0xBF9200u | m_decipherment->keyRef);
    const Bytes privateKey = ecPrivateKey(m_decipherment->keyRef);
    if (!curve || privateKey.empty())
        return status(0x6A88);
    BnCtx ctx(BN_CTX_new());
    Point peer(EC_POINT_new(curve->group.get()));
    if (EC_POINT_oct2point(curve->group.get(), peer.get(), peerPoint.data(), peerPoint.size(), ctx.get()) != 1)
        return status(0x6A80);
    Point shared(EC_POINT_new(curve->group.get()));
    Bn x = fresh();
    // The null third argument omits the generator term, leaving private scalar times peer point.
    check(EC_POINT_mul(curve->group.get(), shared.get(), nullptr, peer.get(), number(privateKey).get(), ctx.get()) ==
              1,
          "EC_POINT_mul");
    check(EC_POINT_get_affine_coordinates(curve->group.get(), shared.get(), x.get(), nullptr, ctx.get()) == 1,
          "EC_POINT_get_affine_coordinates");
    return Reply{bytesOf(x.get(), curve->fieldBytes), 0x9000};
}

Reply IasSdoCard::computeSignature(const Apdu &command)
{
    if (!m_signature || m_signature->algorithm == 0x02)
        return status(0x6985);
    const std::uint32_t tag = 0xBF9200u | m_signature->keyRef;
    const std::optional<Curve> curve = curveOf(*this, tag);
    const Bytes privateKey = ecPrivateKey(m_signature->keyRef);
    if (!curve || privateKey.empty())
        return status(0x6A88);
    if (command.data.empty())
        return status(0x6700);
    BnCtx ctx(BN_CTX_new());
    const BIGNUM *n = curve->order.get();
    // e: the leftmost bits of the hash, as many as the order has.
    Bn e = number(command.data);
    // A 64-byte hash with a 256-bit order has 512 - 256 = 256 bits too many and is shifted right
    // by that. A 48-byte hash with a 521-bit order gives a negative number and stays whole.
    const int excess = static_cast<int>(command.data.size() * 8) - BN_num_bits(n);
    if (excess > 0)
        check(BN_rshift(e.get(), e.get(), excess) == 1, "BN_rshift");
    const Bn d = number(privateKey);
    Bn r = fresh(), s = fresh(), x = fresh();
    // Computes r as the x coordinate of kG mod n, and s as (r * d + e) / k mod n. ECDSA does not
    // allow a zero in either, so the round is repeated with a new nonce.
    do {
        // The nonce must be fresh for each signature, because two hashes signed with the same k
        // reveal the private key.
        const Bn k = randomBelow(n);
        Point point(EC_POINT_new(curve->group.get()));
        check(EC_POINT_mul(curve->group.get(), point.get(), k.get(), nullptr, nullptr, ctx.get()) == 1, "EC_POINT_mul");
        check(EC_POINT_get_affine_coordinates(curve->group.get(), point.get(), x.get(), nullptr, ctx.get()) == 1,
              "EC_POINT_get_affine_coordinates");
        check(BN_nnmod(r.get(), x.get(), n, ctx.get()) == 1, "BN_nnmod");
        Bn t = fresh(), kInverse(BN_mod_inverse(nullptr, k.get(), n, ctx.get()));
        check(kInverse != nullptr, "BN_mod_inverse");
        check(BN_mod_mul(t.get(), r.get(), d.get(), n, ctx.get()) == 1, "BN_mod_mul");
        check(BN_mod_add(t.get(), t.get(), e.get(), n, ctx.get()) == 1, "BN_mod_add");
        check(BN_mod_mul(s.get(), t.get(), kInverse.get(), n, ctx.get()) == 1, "BN_mod_mul");
    } while (BN_is_zero(r.get()) || BN_is_zero(s.get()));
    // Both halves are written with the order's width so that the host can split the answer in the
    // middle, 32 + 32 bytes for a 256-bit order.
    const std::size_t width = static_cast<std::size_t>(BN_num_bytes(n));
    return Reply{cat(bytesOf(r.get(), width), bytesOf(s.get(), width)), 0x9000};
}

}  // namespace orvalis::test
