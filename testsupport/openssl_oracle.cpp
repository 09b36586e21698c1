/*
 * Computes reference digests, ciphers, MACs, derived keys and key wraps through OpenSSL's EVP
 * interface. A typical call loads the providers once, fetches its algorithm by name, sets up a
 * context, runs the data through it and returns the octets. Owning pointers free the fetched
 * objects and contexts, also when something throws. Errors travel through OpenSSL's queue: a
 * failure that must throw drains it into the message, while one that is a normal answer, such as a
 * wrong tag, clears it so that it cannot show up in a later message.
 */
#include "testsupport/openssl_oracle.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/provider.h>

namespace orvalis::test {

namespace {

template <typename T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};
template <typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using Md = Owned<EVP_MD, EVP_MD_free>;
using MdCtx = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Cipher = Owned<EVP_CIPHER, EVP_CIPHER_free>;
using CipherCtx = Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using Mac = Owned<EVP_MAC, EVP_MAC_free>;
using MacCtx = Owned<EVP_MAC_CTX, EVP_MAC_CTX_free>;
using Kdf = Owned<EVP_KDF, EVP_KDF_free>;
using KdfCtx = Owned<EVP_KDF_CTX, EVP_KDF_CTX_free>;

// Empties OpenSSL's error queue, oldest entry first, into one text joined by semicolons, so
// nothing is left to be blamed on a later call. With an empty queue the text is just the caller's
// words.
[[noreturn]] void fail(const std::string &what) {
    std::string text = "OpenSSL: " + what;
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += "; ";
        text += buffer;
    }
    throw std::runtime_error(text);
}

// OpenSSL calls report failure as 0 and sometimes as a negative number, so only positive results
// pass.
void check(int ok, const char *what) {
    if (ok <= 0) fail(what);
}

// Loads "default" and "legacy" (where installed) into the default library
// context once; loading any provider explicitly stops the implicit default.
// They are unloaded at exit, before OpenSSL's own clean-up.
class Providers {
public:
    Providers() : default_(OSSL_PROVIDER_load(nullptr, "default")), legacy_(OSSL_PROVIDER_load(nullptr, "legacy")) {
        // Where legacy is not installed, its load leaves an error in the queue, which would
        // otherwise turn up in the text of the next fail().
        ERR_clear_error();
    }
    ~Providers() {
        if (legacy_) OSSL_PROVIDER_unload(legacy_);
        if (default_) OSSL_PROVIDER_unload(default_);
    }
    Providers(const Providers &) = delete;
    Providers &operator=(const Providers &) = delete;

private:
    OSSL_PROVIDER *default_;
    OSSL_PROVIDER *legacy_;
};

void loadProviders() { static const Providers providers; }

template <typename T>
T fetched(T object, const char *kind, const char *name) {
    if (!object) fail(std::string("no ") + kind + " " + name);
    return object;
}

Md fetchMd(const char *name) {
    loadProviders();
    return fetched(Md(EVP_MD_fetch(nullptr, name, nullptr)), "digest", name);
}

Cipher fetchCipher(const char *name) {
    loadProviders();
    return fetched(Cipher(EVP_CIPHER_fetch(nullptr, name, nullptr)), "cipher", name);
}

// Builds the fetch name from the key length in octets: 16 with GCM gives AES-128-GCM. Other
// lengths throw here, before OpenSSL is asked.
std::string aesName(std::size_t keyLength, const char *mode) {
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        throw std::runtime_error("AES key length " + std::to_string(keyLength) + " is not 16, 24 or 32");
    return "AES-" + std::to_string(keyLength * 8) + "-" + mode;
}

// OpenSSL treats a null pointer with length 0 as "no data" in places; hand it
// a valid pointer for empty inputs.
const unsigned char *ptr(const Bytes &b) {
    static const unsigned char empty = 0;
    return b.empty() ? &empty : b.data();
}

// The parameter keeps only a pointer to the value's octets, so the value must outlive the OpenSSL
// call that reads it. The cast is needed because the constructor takes a non-const pointer.
OSSL_PARAM octets(const char *key, const Bytes &value) {
    return OSSL_PARAM_construct_octet_string(key, const_cast<unsigned char *>(ptr(value)), value.size());
}

OSSL_PARAM utf8(const char *key, const char *value) {
    return OSSL_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

CipherCtx newCipherCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) fail("EVP_CIPHER_CTX_new");
    return ctx;
}

// Runs `in` through an initialised context: update, then final.
// Returns false when final fails (a padding, tag or integrity failure).
bool runCipher(EVP_CIPHER_CTX *ctx, const Bytes &in, Bytes &out) {
    // Room for what padding or wrapping adds: a full 16-octet AES block under PKCS#7 comes out as
    // 32 octets, and an AES-wrapped key is 8 longer. The two counts then cut the buffer to its
    // real size.
    out.assign(in.size() + 2 * EVP_MAX_BLOCK_LENGTH, 0);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &written, ptr(in), static_cast<int>(in.size())) <= 0) return false;
    // A false return leaves the buffer uncut and perhaps filled with unverified plain text, so
    // callers must not use it.
    if (EVP_CipherFinal_ex(ctx, out.data() + written, &finalWritten) <= 0) return false;
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return true;
}

Bytes kdf(const char *name, OSSL_PARAM *params, std::size_t length) {
    loadProviders();
    Kdf kdf(fetched(EVP_KDF_fetch(nullptr, name, nullptr), "KDF", name));
    KdfCtx ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) fail("EVP_KDF_CTX_new");
    Bytes out(length);
    check(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params), name);
    return out;
}

Bytes mac(const char *name, OSSL_PARAM *params, const Bytes &key, const Bytes &msg) {
    loadProviders();
    Mac mac(fetched(EVP_MAC_fetch(nullptr, name, nullptr), "MAC", name));
    MacCtx ctx(EVP_MAC_CTX_new(mac.get()));
    if (!ctx) fail("EVP_MAC_CTX_new");
    // An empty key still gets a valid pointer from ptr(), since a null key would mean that none is
    // given.
    check(EVP_MAC_init(ctx.get(), ptr(key), key.size(), params), "EVP_MAC_init");
    check(EVP_MAC_update(ctx.get(), ptr(msg), msg.size()), "EVP_MAC_update");
    std::size_t length = 0;
    // The first final call has no buffer and only asks for the length; the second writes the MAC.
    check(EVP_MAC_final(ctx.get(), nullptr, &length, 0), "EVP_MAC_final");
    Bytes out(length);
    check(EVP_MAC_final(ctx.get(), out.data(), &length, out.size()), "EVP_MAC_final");
    out.resize(length);
    return out;
}

}  // namespace

bool opensslHas(const char *name) {
    loadProviders();
    Md md(EVP_MD_fetch(nullptr, name, nullptr));
    // The cipher is looked up only when no digest has the name. A failed fetch is an answer here,
    // not an error, so the queue is cleared.
    Cipher cipher(md ? nullptr : EVP_CIPHER_fetch(nullptr, name, nullptr));
    ERR_clear_error();
    return md || cipher;
}

Bytes digest(const char *name, const Bytes &msg, std::size_t xofLength) {
    Md md = fetchMd(name);
    const bool xof = (EVP_MD_get_flags(md.get()) & EVP_MD_FLAG_XOF) != 0;
    // Both mismatches throw: SHAKE128 with length 0, and SHA256 with length 32 even though that is
    // its size.
    if (xof != (xofLength != 0))
        throw std::runtime_error(std::string(name) + (xof ? " needs an output length" : " has a fixed output length"));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx) fail("EVP_MD_CTX_new");
    check(EVP_DigestInit_ex(ctx.get(), md.get(), nullptr), "EVP_DigestInit_ex");
    check(EVP_DigestUpdate(ctx.get(), ptr(msg), msg.size()), "EVP_DigestUpdate");
    if (xof) {
        Bytes out(xofLength);
        check(EVP_DigestFinalXOF(ctx.get(), out.data(), out.size()), "EVP_DigestFinalXOF");
        return out;
    }
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md.get())));
    check(EVP_DigestFinal_ex(ctx.get(), out.data(), nullptr), "EVP_DigestFinal_ex");
    return out;
}

Bytes cipher(const char *name, const Bytes &key, const Bytes &iv, const Bytes &in, bool encrypt, bool padding,
             int rc2KeyBits) {
    Cipher cipher = fetchCipher(name);
    CipherCtx ctx = newCipherCtx();
    const int enc = encrypt ? 1 : 0;
    // The cipher is set without a key first, because the key length and RC2's effective bits must
    // be in place when the key is taken in. The later init passes a null cipher to keep this one.
    check(EVP_CipherInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, enc, nullptr), "EVP_CipherInit_ex2");
    if (static_cast<int>(key.size()) != EVP_CIPHER_CTX_get_key_length(ctx.get()))
        check(EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())), "EVP_CIPHER_CTX_set_key_length");
    if (rc2KeyBits != 0)
        check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, rc2KeyBits, nullptr), "RC2 key bits");
    // EVP_CipherInit_ex2 takes the IV as a bare pointer without a length, so a short one would be
    // read past its end.
    if (static_cast<int>(iv.size()) != EVP_CIPHER_CTX_get_iv_length(ctx.get()))
        fail(std::string(name) + ": IV length " + std::to_string(iv.size()));
    check(EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc, nullptr),
          "EVP_CipherInit_ex2");
    // Without padding a block mode needs whole blocks: 15 octets under AES-128-CBC fail in the
    // final step.
    check(EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0), "EVP_CIPHER_CTX_set_padding");
    Bytes out;
    if (!runCipher(ctx.get(), in, out)) fail(std::string(name) + (encrypt ? ": encryption" : ": decryption"));
    return out;
}

namespace {

CipherCtx gcmInit(const Bytes &key, const Bytes &iv, const Bytes &aad, bool encrypt) {
    Cipher cipher = fetchCipher(aesName(key.size(), "GCM").c_str());
    CipherCtx ctx = newCipherCtx();
    const int enc = encrypt ? 1 : 0;
    // GCM needs the IV length before the IV itself, hence two init calls. params points at this
    // variable, which must live until the first of them has read it.
    std::size_t ivLength = iv.size();
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_AEAD_IVLEN, &ivLength),
                                 OSSL_PARAM_construct_end()};
    if (iv.empty()) throw std::runtime_error("GCM: empty IV");
    check(EVP_CipherInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, enc, params), "GCM IV length");
    check(EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), iv.data(), enc, nullptr), "GCM key and IV");
    int written = 0;
    // A null output buffer marks these octets as additional data, which must go in before the
    // text.
    if (!aad.empty())
        check(EVP_CipherUpdate(ctx.get(), nullptr, &written, aad.data(), static_cast<int>(aad.size())), "GCM AAD");
    return ctx;
}

}  // namespace

GcmResult gcmEncrypt(const Bytes &key, const Bytes &iv, const Bytes &aad, const Bytes &pt, std::size_t tagLength) {
    CipherCtx ctx = gcmInit(key, iv, aad, true);
    GcmResult result;
    if (!runCipher(ctx.get(), pt, result.ct)) fail("GCM encryption");
    // The tag exists only once the final step has run, so it is read after runCipher.
    result.tag.resize(tagLength);
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tagLength), result.tag.data()),
          "GCM tag length");
    return result;
}

std::optional<Bytes> gcmDecrypt(const Bytes &key, const Bytes &iv, const Bytes &aad, const Bytes &ct,
                                const Bytes &tag) {
    CipherCtx ctx = gcmInit(key, iv, aad, false);
    // The control call takes a non-const pointer, so it gets a copy. The tag has to be set before
    // the final step, which compares it.
    Bytes copy = tag;
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(copy.size()),
                              copy.empty() ? nullptr : copy.data()),
          "GCM tag length");
    Bytes pt;
    if (runCipher(ctx.get(), ct, pt)) return pt;
    ERR_clear_error();
    return std::nullopt;
}

Bytes hmac(const char *digestName, const Bytes &key, const Bytes &msg) {
    // The array must close with the end entry, since no count is passed along.
    OSSL_PARAM params[] = {utf8(OSSL_MAC_PARAM_DIGEST, digestName), OSSL_PARAM_construct_end()};
    return mac("HMAC", params, key, msg);
}

Bytes cmac(const char *cipherName, const Bytes &key, const Bytes &msg) {
    OSSL_PARAM params[] = {utf8(OSSL_MAC_PARAM_CIPHER, cipherName), OSSL_PARAM_construct_end()};
    return mac("CMAC", params, key, msg);
}

Bytes pbkdf2(const char *digestName, const Bytes &password, const Bytes &salt, unsigned iterations,
             std::size_t length) {
    int noLowerBounds = 1;  // no SP 800-132 minimums: tests use short salts and few iterations
    OSSL_PARAM params[] = {utf8(OSSL_KDF_PARAM_DIGEST, digestName),
                           octets(OSSL_KDF_PARAM_PASSWORD, password),
                           octets(OSSL_KDF_PARAM_SALT, salt),
                           OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &iterations),
                           OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &noLowerBounds),
                           OSSL_PARAM_construct_end()};
    return kdf("PBKDF2", params, length);
}

Bytes hkdf(const char *digestName, const Bytes &ikm, const Bytes &salt, const Bytes &info, std::size_t length) {
    // No mode is given, so OpenSSL does its default, extract and then expand.
    OSSL_PARAM params[] = {utf8(OSSL_KDF_PARAM_DIGEST, digestName),
                           octets(OSSL_KDF_PARAM_KEY, ikm),
                           octets(OSSL_KDF_PARAM_SALT, salt),
                           octets(OSSL_KDF_PARAM_INFO, info),
                           OSSL_PARAM_construct_end()};
    return kdf("HKDF", params, length);
}

namespace {

std::optional<Bytes> keyWrap(const Bytes &kek, const Bytes &in, bool wrap) {
    if (in.empty()) return std::nullopt;  // OpenSSL "succeeds" with no output
    Cipher cipher = fetchCipher(aesName(kek.size(), "WRAP").c_str());
    CipherCtx ctx = newCipherCtx();
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // The null IV selects the key wrap's default one. A 16-octet key wraps to 24 octets and
    // unwraps to 16 again; a changed octet fails the integrity check and gives std::nullopt.
    check(EVP_CipherInit_ex2(ctx.get(), cipher.get(), kek.data(), nullptr, wrap ? 1 : 0, nullptr),
          "AES key wrap init");
    Bytes out;
    if (!runCipher(ctx.get(), in, out)) return std::nullopt;
    return out;
}

}  // namespace

Bytes aesKeyWrap(const Bytes &kek, const Bytes &key) {
    std::optional<Bytes> wrapped = keyWrap(kek, key, true);
    if (!wrapped) fail("AES key wrap of " + std::to_string(key.size()) + " octets");
    return *wrapped;
}

std::optional<Bytes> aesKeyUnwrap(const Bytes &kek, const Bytes &wrapped) {
    // For non-empty input a KEK of a wrong length still throws, from aesName; a refusal of the
    // wrapped data gives std::nullopt.
    std::optional<Bytes> key = keyWrap(kek, wrapped, false);
    ERR_clear_error();
    return key;
}

}  // namespace orvalis::test
