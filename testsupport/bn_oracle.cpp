/*
 * Wraps OpenSSL's BIGNUM in a value type and builds its arithmetic as free functions that fill a
 * fresh result and leave their operands alone. Status codes go through check() or straight to
 * fail(), which turns them into exceptions carrying OpenSSL's own message. Operations that need
 * scratch space share one BN_CTX per thread. Cases without a mathematical result are caught before
 * the call, or by clearing OpenSSL's error queue after it, and reported as std::domain_error.
 */
#include "testsupport/bn_oracle.h"

#include <memory>
#include <ostream>
#include <stdexcept>

#include <openssl/err.h>

namespace orvalis::test {

namespace {

// Takes the oldest entry of the thread's error queue. With an empty queue the message ends after
// "failed: ".
[[noreturn]] void fail(const char *what) {
    const unsigned long code = ERR_get_error();
    char text[256] = "";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    throw std::runtime_error(std::string("OpenSSL ") + what + " failed: " + text);
}

void check(int ok, const char *what) {
    if (ok != 1) fail(what);
}

BIGNUM *fresh() {
    BIGNUM *bn = BN_new();
    if (bn == nullptr) fail("BN_new");
    return bn;
}

struct CtxDeleter {
    void operator()(BN_CTX *ctx) const { BN_CTX_free(ctx); }
};

// Created at the first use in each thread and freed when that thread ends. A BN_CTX must not be
// used by two threads at once, hence thread_local.
BN_CTX *ctx() {
    thread_local std::unique_ptr<BN_CTX, CtxDeleter> c(BN_CTX_new());
    if (!c) fail("BN_CTX_new");
    return c.get();
}

// OpenSSL allocates the strings of BN_bn2hex and BN_bn2dec, so they go back through OPENSSL_free,
// also when building the std::string throws.
struct OpensslText {
    char *p;
    ~OpensslText() { OPENSSL_free(p); }
};

}  // namespace

Bn::Bn() : bn_(fresh()) {}

Bn::Bn(std::uint64_t value) : bn_(fresh()) {
    Bytes be(8);
    // Fills from the last octet backwards, so 0x0102 becomes six zero octets, then 01 02.
    for (int i = 7; i >= 0; --i, value >>= 8) be[i] = static_cast<std::uint8_t>(value);
    if (BN_bin2bn(be.data(), 8, bn_) == nullptr) fail("BN_bin2bn");
}

Bn::Bn(const Bytes &bigEndian) : bn_(fresh()) {
    if (BN_bin2bn(bigEndian.data(), static_cast<int>(bigEndian.size()), bn_) == nullptr) fail("BN_bin2bn");
}

Bn::Bn(const Bn &other) : bn_(BN_dup(other.bn_)) {
    if (bn_ == nullptr) fail("BN_dup");
}

// The source is left with a null pointer, which BN_free accepts. It may be destroyed or assigned
// to, but not used as a number.
Bn::Bn(Bn &&other) noexcept : bn_(other.bn_) { other.bn_ = nullptr; }

// The parameter is already a copy or a moved value, so the swap cannot fail and self-assignment
// works. The old BIGNUM is freed with the parameter.
Bn &Bn::operator=(Bn other) noexcept {
    std::swap(bn_, other.bn_);
    return *this;
}

Bn::~Bn() { BN_free(bn_); }

Bn Bn::fromHex(std::string_view hex) {
    Bn r;
    const std::string text(hex);
    // BN_hex2bn stops at the first character that is no hex digit and returns how many it took.
    // "12g4" gives 2 against a size of 4 and is refused instead of being read as 0x12.
    if (BN_hex2bn(&r.bn_, text.c_str()) != static_cast<int>(text.size())) fail("BN_hex2bn");
    return r;
}

Bn Bn::fromDecimal(std::string_view dec) {
    Bn r;
    const std::string text(dec);
    if (BN_dec2bn(&r.bn_, text.c_str()) != static_cast<int>(text.size())) fail("BN_dec2bn");
    return r;
}

Bn Bn::randomBits(TestRandom &rng, int bits, bool exactBits) {
    if (bits <= 0) return Bn();
    const std::size_t octets = (static_cast<std::size_t>(bits) + 7) / 8;
    Bytes raw = rng.bytes(octets);
    // Unused high bits of the first octet. For 12 bits there are 2 octets and spare is 4: the mask
    // 0x0F keeps the value below 0x1000, and 0x08 sets bit 11, giving 0x800 to 0xFFF.
    const int spare = static_cast<int>(octets * 8) - bits;
    raw[0] &= static_cast<std::uint8_t>(0xFF >> spare);
    if (exactBits) raw[0] |= static_cast<std::uint8_t>(0x80 >> spare);
    return Bn(raw);
}

// Draws again until the value is below the bound, because reducing modulo the bound would favour
// small values. The bound has its top bit set, so at least half of the possible draws are
// accepted.
Bn Bn::randomBelow(TestRandom &rng, const Bn &bound) {
    if (bound.isZero()) throw std::domain_error("randomBelow: zero bound");
    for (;;) {
        Bn r = randomBits(rng, bound.bitLength(), false);
        if (r < bound) return r;
    }
}

Bn Bn::powerOfTwo(int bits) {
    Bn r;
    check(BN_set_bit(r.bn_, bits), "BN_set_bit");
    return r;
}

Bytes Bn::bytes() const {
    Bytes out(static_cast<std::size_t>(BN_num_bytes(bn_)));
    BN_bn2bin(bn_, out.data());
    return out;
}

Bytes Bn::bytes(std::size_t width) const {
    Bytes out(width);
    // BN_bn2binpad returns -1 when the number needs more than `width` octets, so nothing is cut
    // off silently.
    if (BN_bn2binpad(bn_, out.data(), static_cast<int>(width)) < 0) fail("BN_bn2binpad");
    return out;
}

std::string Bn::hex() const {
    OpensslText t{BN_bn2hex(bn_)};
    if (t.p == nullptr) fail("BN_bn2hex");
    std::string s(t.p);
    for (char &c : s)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    // BN_bn2hex writes whole octets, so 5 arrives as "05". Stripping the zeros gives one spelling
    // per value.
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? "0" : s.substr(first);
}

std::string Bn::decimal() const {
    OpensslText t{BN_bn2dec(bn_)};
    if (t.p == nullptr) fail("BN_bn2dec");
    return t.p;
}

int Bn::bitLength() const { return BN_num_bits(bn_); }
bool Bn::isZero() const { return BN_is_zero(bn_); }
bool Bn::isOdd() const { return BN_is_odd(bn_); }

std::uint64_t Bn::lowWord() const {
    // Eight extra octets of padding guarantee that eight can be read even for zero. 0x1234 becomes
    // 10 octets, and the last eight yield 0x1234.
    const Bytes b = bytes(static_cast<std::size_t>(BN_num_bytes(bn_)) + 8);
    std::uint64_t w = 0;
    for (std::size_t i = b.size() - 8; i < b.size(); ++i) w = (w << 8) | b[i];
    return w;
}

bool operator==(const Bn &a, const Bn &b) { return BN_cmp(a.get(), b.get()) == 0; }

std::strong_ordering operator<=>(const Bn &a, const Bn &b) {
    const int c = BN_cmp(a.get(), b.get());
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

Bn operator+(const Bn &a, const Bn &b) {
    Bn r;
    check(BN_add(r.get(), a.get(), b.get()), "BN_add");
    return r;
}

Bn operator-(const Bn &a, const Bn &b) {
    // BN_sub would deliver a negative number, which this type does not represent.
    if (a < b) throw std::domain_error("Bn subtraction below zero");
    Bn r;
    check(BN_sub(r.get(), a.get(), b.get()), "BN_sub");
    return r;
}

Bn operator*(const Bn &a, const Bn &b) {
    Bn r;
    check(BN_mul(r.get(), a.get(), b.get(), ctx()), "BN_mul");
    return r;
}

Bn operator/(const Bn &a, const Bn &b) {
    if (b.isZero()) throw std::domain_error("Bn division by zero");
    Bn q;
    check(BN_div(q.get(), nullptr, a.get(), b.get(), ctx()), "BN_div");
    return q;
}

Bn operator%(const Bn &a, const Bn &b) {
    if (b.isZero()) throw std::domain_error("Bn division by zero");
    Bn r;
    check(BN_nnmod(r.get(), a.get(), b.get(), ctx()), "BN_nnmod");
    return r;
}

Bn operator<<(const Bn &a, int bits) {
    Bn r;
    check(BN_lshift(r.get(), a.get(), bits), "BN_lshift");
    return r;
}

Bn operator>>(const Bn &a, int bits) {
    Bn r;
    check(BN_rshift(r.get(), a.get(), bits), "BN_rshift");
    return r;
}

Bn sqr(const Bn &a) {
    Bn r;
    check(BN_sqr(r.get(), a.get(), ctx()), "BN_sqr");
    return r;
}

Bn power(const Bn &a, std::uint32_t e) {
    Bn r;
    check(BN_exp(r.get(), a.get(), Bn(e).get(), ctx()), "BN_exp");
    return r;
}

Bn gcd(const Bn &a, const Bn &b) {
    Bn r;
    check(BN_gcd(r.get(), a.get(), b.get(), ctx()), "BN_gcd");
    return r;
}

int kronecker(const Bn &a, const Bn &n) {
    const int k = BN_kronecker(a.get(), n.get(), ctx());
    // -1, 0 and 1 are valid symbols, so OpenSSL signals an error with -2.
    if (k == -2) fail("BN_kronecker");
    return k;
}

Bn modInverse(const Bn &a, const Bn &n) {
    Bn r;
    if (BN_mod_inverse(r.get(), a.get(), n.get(), ctx()) == nullptr) {
        // Leaving the entry queued would make a later fail() report this expected outcome as its
        // cause, since it reads the oldest error first.
        ERR_clear_error();
        throw std::domain_error("no inverse");
    }
    return r;
}

Bn modExp(const Bn &a, const Bn &e, const Bn &n) {
    if (n.isZero()) throw std::domain_error("Bn modulus zero");
    Bn r;
    check(BN_mod_exp(r.get(), a.get(), e.get(), n.get(), ctx()), "BN_mod_exp");
    return r;
}

Bn modMul(const Bn &a, const Bn &b, const Bn &n) {
    if (n.isZero()) throw std::domain_error("Bn modulus zero");
    Bn r;
    check(BN_mod_mul(r.get(), a.get(), b.get(), n.get(), ctx()), "BN_mod_mul");
    return r;
}

Bn modSqrt(const Bn &a, const Bn &p) {
    Bn r;
    if (BN_mod_sqrt(r.get(), a.get(), p.get(), ctx()) == nullptr) {
        ERR_clear_error();
        throw std::domain_error("no square root");
    }
    return r;
}

bool isPrime(const Bn &a) {
    // A probabilistic test: 1 means probably prime, 0 composite and a negative value an error.
    const int r = BN_check_prime(a.get(), ctx(), nullptr);
    if (r < 0) fail("BN_check_prime");
    return r == 1;
}

void PrintTo(const Bn &a, std::ostream *os) { *os << "0x" << a.hex(); }

}  // namespace orvalis::test
