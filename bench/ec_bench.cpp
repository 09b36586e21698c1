// Scalar multiplication on P-256, P-384 and P-521: our optimised curve (the
// generator with its table of doublings, an arbitrary point, and the
// simultaneous method) against EC_POINT_mul on the same scalars and points.

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include "laalgebra/lacryptoep/lacryptoep.h"
#include "routines.h"

namespace {

// Times k*G, k*P and k*G + k2*P in two functions of the same shape, one for each library. Both
// first build a Setup, which takes the curve from OpenSSL and holds the point and a ring of random
// scalars; ours then carries these over as octets. Parsing, conversion and the generator's table
// are finished before the timed loop, so a pass costs one multiplication. The scalars are drawn
// anew whenever a Setup is constructed, so their values differ from one run of a function to the
// next.
constexpr int kScalars = 16;

// GENERATOR computes k*G, POINT computes k*P, and MULTI computes the sum k*G + k2*P in a single
// call.
enum class Op { GENERATOR, POINT, MULTI };

// The domain as octets, a fixed arbitrary point (7*G) and fixed scalars below the order.
struct Setup {
    // The initialisers run in the order of the member declarations, group and then ctx, and the
    // body needs both.
    explicit Setup(int nid) : group(EC_GROUP_new_by_curve_name(nid)), ctx(BN_CTX_new()) {
        BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new();
        // Fills p, a and b with copies, so they are freed here independently of the group.
        EC_GROUP_get_curve(group, p, a, b, ctx);
        pOct = octets(p);
        aOct = octets(a);
        bOct = octets(b);
        BN_free(p);
        BN_free(a);
        BN_free(b);
        point = EC_POINT_new(group);
        BIGNUM *seven = BN_new();
        BN_set_word(seven, 7);
        // The scalar straight after the result multiplies the generator; with no further point
        // given, the result is 7*G.
        EC_POINT_mul(group, point, seven, nullptr, nullptr, ctx);
        BN_free(seven);
        // The order still belongs to the group, so it is not freed here.
        const BIGNUM *order = EC_GROUP_get0_order(group);
        for (int i = 0; i < kScalars; ++i) {
            BIGNUM *k = BN_new();
            // Gives 0 <= k < order, so no scalar needs reducing before use.
            BN_rand_range(k, order);
            scalars.push_back(k);
        }
    }
    // Releases what the constructor allocated, with the group last because the point was created
    // from it.
    ~Setup() {
        for (BIGNUM *k : scalars) BN_free(k);
        EC_POINT_free(point);
        BN_CTX_free(ctx);
        EC_GROUP_free(group);
    }

    // Big-endian with no leading zero octets, so the length follows the value: the 521-bit prime
    // takes 66 octets, while a P-256 scalar below 2^248 takes 31 or fewer.
    static std::vector<LaOctet> octets(const BIGNUM *x) {
        std::vector<LaOctet> out(static_cast<std::size_t>(BN_num_bytes(x)));
        BN_bn2bin(x, out.data());
        return out;
    }
    // The first call has no buffer and returns just the length; the second writes the point.
    // Uncompressed form is one tag octet and two coordinates: 1 + 2*32 = 65 octets on P-256, 1 +
    // 2*66 = 133 on P-521.
    std::vector<LaOctet> encode(const EC_POINT *q) const {
        std::vector<LaOctet> out(EC_POINT_point2oct(group, q, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, ctx));
        EC_POINT_point2oct(group, q, POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), ctx);
        return out;
    }
    // Expects 0 <= i < kScalars; the index is not checked.
    LaN scalar(int i) const {
        const std::vector<LaOctet> k = octets(scalars[static_cast<std::size_t>(i)]);
        return LaN(k.data(), static_cast<unsigned int>(k.size()), 0);
    }

    // These handles are owned and freed by the destructor, so a Setup must not be copied: two
    // copies would free the same objects.
    EC_GROUP *group;
    BN_CTX *ctx;
    std::vector<LaOctet> pOct, aOct, bOct;
    EC_POINT *point;
    std::vector<BIGNUM *> scalars;
};

void ours(benchmark::State &state, int nid, Op op) {
    // P-521's fixed windows (an arbitrary point) run in radix 2^58 on every tier.
    state.SetLabel(nid == NID_X9_62_prime256v1 ? benchroutines::p256()
                   : nid == NID_secp384r1      ? "p384-fixed"
                   : op == Op::POINT           ? "p521-radix58"
                                               : benchroutines::p521());
    const Setup s(nid);
    const LaCryptoEp curve(s.aOct.data(), static_cast<unsigned int>(s.aOct.size()), s.bOct.data(),
                           static_cast<unsigned int>(s.bOct.size()), s.pOct.data(),
                           static_cast<unsigned int>(s.pOct.size()));
    const std::vector<LaOctet> g = s.encode(EC_GROUP_get0_generator(s.group)), p = s.encode(s.point);
    const std::unique_ptr<LaGroupElem> G(curve.createNew(g.data(), static_cast<unsigned int>(g.size())));
    const std::unique_ptr<LaGroupElem> P(curve.createNew(p.data(), static_cast<unsigned int>(p.size())));
    // One result element is overwritten by each pass, which keeps its creation out of the timing.
    const std::unique_ptr<LaGroupElem> r(curve.createNew(nullptr));
    // Runs before the loop so that building the table is not timed. P gets no such call, which is
    // what separates POINT from GENERATOR.
    G->precompute();
    std::vector<LaN> ks;
    for (int i = 0; i < kScalars; ++i) ks.push_back(s.scalar(i));
    int i = 0;
    for (auto _ : state) {
        // The second scalar is the next one in the ring, so at i = 15 the pair is scalars 15 and
        // 0.
        const LaN &k = ks[static_cast<std::size_t>(i)], &k2 = ks[static_cast<std::size_t>((i + 1) % kScalars)];
        switch (op) {
            case Op::GENERATOR: curve.exp(r.get(), k, G.get()); break;
            case Op::POINT: curve.exp(r.get(), k, P.get()); break;
            case Op::MULTI: curve.multiExp(r.get(), k, G.get(), k2, P.get()); break;
        }
        benchmark::DoNotOptimize(r.get());
        i = (i + 1) % kScalars;
    }
    // One item is one pass, so a MULTI counts once although it involves two scalars.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void openssl(benchmark::State &state, int nid, Op op) {
    const Setup s(nid);
    EC_POINT *r = EC_POINT_new(s.group);
    int i = 0;
    for (auto _ : state) {
        const BIGNUM *k = s.scalars[static_cast<std::size_t>(i)];
        const BIGNUM *k2 = s.scalars[static_cast<std::size_t>((i + 1) % kScalars)];
        switch (op) {
            // The third argument is the generator's scalar and the fifth is the scalar of the
            // point before it. Swapping k and the null pointers between this case and the next
            // would time the other operation.
            case Op::GENERATOR: EC_POINT_mul(s.group, r, k, nullptr, nullptr, s.ctx); break;
            case Op::POINT: EC_POINT_mul(s.group, r, nullptr, s.point, k, s.ctx); break;
            case Op::MULTI: EC_POINT_mul(s.group, r, k, s.point, k2, s.ctx); break;
        }
        benchmark::DoNotOptimize(r);
        i = (i + 1) % kScalars;
    }
    // Freed while s, and with it the group, is still alive.
    EC_POINT_free(r);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

// The second macro argument only tells the registrations apart; the curve and operation after it
// are passed to the function. Rows come in pairs with equal nid and Op, which must stay in step
// for the comparison to hold.
BENCHMARK_CAPTURE(ours, p256g, NID_X9_62_prime256v1, Op::GENERATOR)->Name("Ours/P-256/mulGenerator");
BENCHMARK_CAPTURE(openssl, p256g, NID_X9_62_prime256v1, Op::GENERATOR)->Name("OpenSSL/P-256/mulGenerator");
BENCHMARK_CAPTURE(ours, p256p, NID_X9_62_prime256v1, Op::POINT)->Name("Ours/P-256/mulPoint");
BENCHMARK_CAPTURE(openssl, p256p, NID_X9_62_prime256v1, Op::POINT)->Name("OpenSSL/P-256/mulPoint");
BENCHMARK_CAPTURE(ours, p256m, NID_X9_62_prime256v1, Op::MULTI)->Name("Ours/P-256/multiExp");
BENCHMARK_CAPTURE(openssl, p256m, NID_X9_62_prime256v1, Op::MULTI)->Name("OpenSSL/P-256/multiExp");
BENCHMARK_CAPTURE(ours, p384g, NID_secp384r1, Op::GENERATOR)->Name("Ours/P-384/mulGenerator");
BENCHMARK_CAPTURE(openssl, p384g, NID_secp384r1, Op::GENERATOR)->Name("OpenSSL/P-384/mulGenerator");
BENCHMARK_CAPTURE(ours, p384p, NID_secp384r1, Op::POINT)->Name("Ours/P-384/mulPoint");
BENCHMARK_CAPTURE(openssl, p384p, NID_secp384r1, Op::POINT)->Name("OpenSSL/P-384/mulPoint");
BENCHMARK_CAPTURE(ours, p384m, NID_secp384r1, Op::MULTI)->Name("Ours/P-384/multiExp");
BENCHMARK_CAPTURE(openssl, p384m, NID_secp384r1, Op::MULTI)->Name("OpenSSL/P-384/multiExp");
BENCHMARK_CAPTURE(ours, p521g, NID_secp521r1, Op::GENERATOR)->Name("Ours/P-521/mulGenerator");
BENCHMARK_CAPTURE(openssl, p521g, NID_secp521r1, Op::GENERATOR)->Name("OpenSSL/P-521/mulGenerator");
BENCHMARK_CAPTURE(ours, p521p, NID_secp521r1, Op::POINT)->Name("Ours/P-521/mulPoint");
BENCHMARK_CAPTURE(openssl, p521p, NID_secp521r1, Op::POINT)->Name("OpenSSL/P-521/mulPoint");
BENCHMARK_CAPTURE(ours, p521m, NID_secp521r1, Op::MULTI)->Name("Ours/P-521/multiExp");
BENCHMARK_CAPTURE(openssl, p521m, NID_secp521r1, Op::MULTI)->Name("OpenSSL/P-521/multiExp");
