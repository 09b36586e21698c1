#include "libx509/rsaprvkey.h"

#include <new>

#include "laasym/larsacipher.h"
#include "laasym/larsacipherpkcsv15.h"
#include "laasym/larsasigpkcspss.h"
#include "labasic/laexception.h"
#include "libx509/intrun.h"

namespace {

constexpr int kMembers = 9;
constexpr int kMaskingOn = 1;

unsigned int len32(int n) { return static_cast<unsigned int>(n); }

// Sizes `out` to `size` octets; false when it cannot.
bool sizeOutput(MemFile &out, unsigned int size) {
    try {
        return out.SetSize(static_cast<std::int32_t>(size));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Inside a handler: a missing generator for masking is the caller's fault
// and propagates; any other crypto failure counts as a wrong length.
int signingFailure() {
    try {
        throw;
    } catch (const LaRbgNotInitialisedException &) {
        throw;
    } catch (const LaNotInitException &) {
        throw;
    } catch (const LaException &) {
        return 3;
    }
}

}  // namespace

RSAPrivateKey::RSAPrivateKey(std::uint8_t t) : ASNsequenceF(t) {}

RSAPrivateKey::~RSAPrivateKey() = default;

void RSAPrivateKey::assign(RSAPrivateKey &other) {
    loaded = false;
    copyIntegerRun(members, other.members, kMembers);
}

bool RSAPrivateKey::operator==(RSAPrivateKey &other) { return equalIntegerRuns(members, other.members, kMembers); }

void RSAPrivateKey::clear() {
    loaded = false;
    for (ASNinteger *m : members) m->clear();
}

int RSAPrivateKey::read_contents(GenericFile &in, int length) {
    clear();
    return readIntegerRun(members, kMembers, in, length);
}

int RSAPrivateKey::write_contents(GenericFile &out) { return writeIntegerRun(members, kMembers, out); }

int RSAPrivateKey::lenOfBody() { return lengthOfIntegerRun(members, kMembers); }

void RSAPrivateKey::hashContents(LaHash *hash) { hashIntegerRun(members, kMembers, hash); }

bool RSAPrivateKey::load() {
    loaded = false;
    try {
        const auto give = [this](void (LaRsaPrivateKey::*setter)(const LaOctet *, unsigned int),
                                 ASNinteger &value) {
            const IntegerMagnitude m = integerMagnitude(value);
            (key.*setter)(m.data, m.length);
        };
        give(&LaRsaPrivateKey::setVersion, version);
        give(&LaRsaPrivateKey::setN, modulus);
        give(&LaRsaPrivateKey::setE, publicExponent);
        give(&LaRsaPrivateKey::setD, privateExponent);
        give(&LaRsaPrivateKey::setP, prime1);
        give(&LaRsaPrivateKey::setQ, prime2);
        give(&LaRsaPrivateKey::setDP, exponent1);
        give(&LaRsaPrivateKey::setDQ, exponent2);
        give(&LaRsaPrivateKey::setQInv, coefficient);
        key.complete();
        if (!key.isPrivatePartSet()) return false;
    } catch (const LaException &) {
        return false;
    }
    loaded = true;
    return true;
}

bool RSAPrivateKey::ensureLoaded() { return loaded || load(); }

int RSAPrivateKey::getModulusBytes() { return modulus.significantLength(); }

int RSAPrivateKey::getModulusBits() { return getModulusBytes() * 8; }

bool RSAPrivateKey::getPublicKey(RSAPublicKey &out) { return out.set(modulus, publicExponent); }

int RSAPrivateKey::signPkcs1(const std::uint8_t *digest, int digestLength, int hashId, LaRbg *rbg, MemFile &out) {
    if (!ensureLoaded()) return 2;
    if (digestLength != digestOctetsOf(hashId)) return 3;
    try {
        pkcs1Signer.setPrivateKey(&key);
        pkcs1Signer.setMaskingMode(kMaskingOn);
        pkcs1Signer.setHashAlgo(LaHashAlgo(hashId));
        pkcs1Signer.setRbg(rbg);
        const unsigned int size = pkcs1Signer.getMaxSignatureOctets();
        if (!sizeOutput(out, size)) return 5;
        const unsigned int n = pkcs1Signer.sign(digest, len32(digestLength), out.GetPointer(0), size);
        out.SetSize(static_cast<std::int32_t>(n));
    } catch (const LaException &) {
        return signingFailure();
    }
    return 0;
}

int RSAPrivateKey::signPss(const std::uint8_t *digest, int digestLength, int hashId, LaRbg *rbg, MemFile &out,
                           int mgfScheme, int mgfHashId, int saltLength) {
    if (!ensureLoaded()) return 2;
    if (digestLength != digestOctetsOf(hashId)) return 3;
    const int salt = saltLength == 0 ? digestLength : saltLength;
    if (salt < 0 || getModulusBytes() < digestLength + salt + 2) return 3;
    try {
        LaRsaSigPkcsPss scheme(len32(salt), rbg, LaHashAlgo(hashId), mgfScheme,
                               LaHashAlgo(mgfHashId == 0 ? hashId : mgfHashId));
        scheme.setPrivateKey(&key);
        scheme.setMaskingMode(kMaskingOn);
        const unsigned int size = scheme.getMaxSignatureOctets();
        if (!sizeOutput(out, size)) return 5;
        const unsigned int n = scheme.sign(digest, len32(digestLength), out.GetPointer(0), size);
        out.SetSize(static_cast<std::int32_t>(n));
    } catch (const LaException &) {
        return signingFailure();
    }
    return 0;
}

int RSAPrivateKey::signRaw(const std::uint8_t *data, int length, LaRbg *rbg, MemFile &out) {
    if (!ensureLoaded()) return 2;
    try {
        rawSigner.setRbg(rbg);
        rawSigner.setPrivateKey(&key);
        rawSigner.setMaskingMode(kMaskingOn);
        const unsigned int size = rawSigner.getMaxSignatureOctets();
        if (length < 0 || len32(length) > size) return 3;
        if (!sizeOutput(out, size)) return 5;
        const unsigned int n = rawSigner.sign(data, len32(length), out.GetPointer(0), size);
        out.SetSize(static_cast<std::int32_t>(n));
    } catch (const LaException &) {
        return signingFailure();
    }
    return 0;
}

int RSAPrivateKey::decryptPkcs1(const std::uint8_t *data, int length, MemFile &out) {
    if (!ensureLoaded()) return 2;
    LaRsaCipherPkcsV15 cipher(nullptr);
    cipher.setPrivateKey(&key);
    // RFC 8017 7.2.2 step 1: a cipher text is exactly the modulus long.
    if (length < 0 || len32(length) != cipher.getMaxCipherTextOctets()) return 3;
    const unsigned int size = cipher.getMaxPlainTextOctets();
    if (!sizeOutput(out, size)) return 5;
    unsigned int n = 0;
    try {
        n = cipher.decrypt(data, len32(length), out.GetPointer(0), size);
    } catch (const LaException &) {
        n = 0;
    }
    if (n == 0) {
        if (size > 0) wipeMemory(out.GetPointer(0), size);
        out.SetSize(0);
        return 1;
    }
    if (n < size) wipeMemory(out.GetPointer(static_cast<std::int32_t>(n)), size - n);
    out.SetSize(static_cast<std::int32_t>(n));
    return 0;
}

int RSAPrivateKey::decryptRaw(const std::uint8_t *data, int length, std::uint8_t *out) {
    if (!ensureLoaded()) return 2;
    LaRsaCipher cipher;
    cipher.setPrivateKey(&key);
    const unsigned int maxPlain = cipher.getMaxPlainTextOctets();
    if (length < 0 || len32(length) > cipher.getMaxCipherTextOctets() || len32(length) < maxPlain) return 3;
    try {
        return cipher.decrypt(data, len32(length), out, maxPlain) > 0 ? 0 : 1;
    } catch (const LaException &) {
        return 1;
    }
}
