#include "libx509/rsapukey.h"

#include <mutex>
#include <vector>

#include "laasym/larsacipherpkcsv15.h"
#include "laasym/larsasig.h"
#include "laasym/larsasigpkcspss.h"
#include "laasym/larsasigpkcsv15.h"
#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"
#include "libutils/src/vidid.h"
#include "libx509/intrun.h"

namespace {

unsigned int len32(int n) { return static_cast<unsigned int>(n); }

}  // namespace

RSAPublicKey::RSAPublicKey(std::uint8_t t) : ASNsequenceF(t) {}

void RSAPublicKey::assign(RSAPublicKey &other) { set(other.modulus, other.publicExponent); }

void RSAPublicKey::clear() {
    modulus.clear();
    publicExponent.clear();
    keepInStep();
}

int RSAPublicKey::read_contents(GenericFile &in, int length) {
    clear();
    const int m = modulus.read(in, length, 0);
    if (m <= 0) return m;
    const int e = publicExponent.read(in, length - m, 0);
    if (e <= 0) return e;
    keepInStep();
    return m + e == length ? 1 : 0;
}

int RSAPublicKey::write_contents(GenericFile &out) {
    const int r = modulus.write(out);
    return r <= 0 ? r : publicExponent.write(out);
}

int RSAPublicKey::lenOfBody() { return modulus.encodedLength() + publicExponent.encodedLength(); }

void RSAPublicKey::hashContents(LaHash *hash) {
    modulus.hashEncoding(hash);
    publicExponent.hashEncoding(hash);
}

const LaRsaPublicKey *RSAPublicKey::loadedKey() const {
    if (!keyLoaded.load(std::memory_order_acquire)) {
        // Threads that check with one decoded key load it once.
        static std::mutex loading;
        const std::lock_guard<std::mutex> hold(loading);
        if (!keyLoaded.load(std::memory_order_relaxed)) {
            keyUsable = false;
            auto &self = const_cast<RSAPublicKey &>(*this);
            if (modulus.length > 0 && publicExponent.length > 0) {
                const IntegerMagnitude n = integerMagnitude(self.modulus), e = integerMagnitude(self.publicExponent);
                if (n.length != 0 && e.length != 0) {
                    key.setN(n.data, n.length);
                    key.setE(e.data, e.length);
                    keyUsable = true;
                }
            }
            keyLoaded.store(true, std::memory_order_release);
        }
    }
    return keyUsable ? &key : nullptr;
}

unsigned int RSAPublicKey::keyOctets() const {
    const LaRsaPublicKey *loaded = loadedKey();
    return loaded ? loaded->getKeyOctets() : 0;
}

void RSAPublicKey::setModulus(ASNinteger &value) {
    modulus.copyFrom(value);
    keepInStep();
}

bool RSAPublicKey::setModulus(const std::uint8_t *octets, int length) {
    const bool stored = modulus.setValue(octets, length) > 0;
    keepInStep();
    return stored;
}

void RSAPublicKey::setPublicExponent(ASNinteger &value) {
    publicExponent.copyFrom(value);
    keepInStep();
}

bool RSAPublicKey::setPublicExponent(const std::uint8_t *octets, int length) {
    const bool stored = publicExponent.setValue(octets, length) > 0;
    keepInStep();
    return stored;
}

bool RSAPublicKey::set(ASNinteger &modulusValue, ASNinteger &exponentValue) {
    return setModulus(modulusValue.valueData(), modulusValue.length) &&
           setPublicExponent(exponentValue.valueData(), exponentValue.length);
}

int RSAPublicKey::verifyPkcs1(const std::uint8_t *digest, int digestLength, int hashId,
                              const std::uint8_t *signature, int signatureLength) {
    VIDID_ASSERT(digest != NULL && signature != NULL);
    if (digestLength != digestOctetsOf(hashId)) return 3;
    // Without a key (even for an empty signature) the crypto library is not asked.
    if (keyOctets() == 0 || keyOctets() < len32(signatureLength)) return 1;
    LaRsaSigPkcsV15 scheme;
    scheme.setPublicKey(&key);
    scheme.setHashAlgo(LaHashAlgo(hashId));
    return scheme.verify(digest, len32(digestLength), signature, len32(signatureLength)) ? 0 : 1;
}

int RSAPublicKey::verifyPss(const std::uint8_t *digest, int digestLength, int hashId,
                            const std::uint8_t *signature, int signatureLength, int mgfScheme, int mgfHashId,
                            int saltLength) {
    const unsigned int octets = keyOctets();
    if (octets == 0) return 2;
    if (len32(signatureLength) != octets) return 1;
    VIDID_ASSERT(digest != NULL && signature != NULL);
    if (digestLength != digestOctetsOf(hashId)) return 3;
    const int salt = saltLength == -1 ? digestLength : saltLength;
    if (salt < 0) return 1;
    const int maskHash = mgfHashId == 0 ? hashId : mgfHashId;
    if (octets < len32(digestLength) + len32(salt) + 2) return 1;
    try {
        LaRsaSigPkcsPss scheme(len32(salt), nullptr, LaHashAlgo(hashId), mgfScheme, LaHashAlgo(maskHash));
        scheme.setPublicKey(&key);
        return scheme.verify(digest, len32(digestLength), signature, len32(signatureLength)) ? 0 : 1;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

int RSAPublicKey::verifyRaw(const std::uint8_t *message, int messageLength, const std::uint8_t *signature,
                            int signatureLength) {
    VIDID_ASSERT_TEXT(message != NULL && messageLength != 0, "msg != NULL && msgLen != 0");
    if (signatureLength < messageLength) return 3;
    if (keyOctets() < len32(signatureLength)) return 1;
    LaRsaSig scheme;
    scheme.setPublicKey(&key);
    return scheme.verify(message, len32(messageLength), signature, len32(signatureLength)) ? 0 : 1;
}

int RSAPublicKey::encryptPkcs1(const std::uint8_t *data, int length, LaRbg *rbg, MemFile &out) {
    if (keyOctets() == 0) return 2;
    LaRsaCipherPkcsV15 cipher(rbg);
    cipher.setPublicKey(&key);
    if (length < 0 || len32(length) > cipher.getMaxPlainTextOctets()) return 3;
    const unsigned int size = cipher.getMaxCipherTextOctets();
    try {
        if (!out.SetSize(static_cast<std::int32_t>(size))) return 5;
    } catch (const std::bad_alloc &) {
        return 5;
    }
    // The scheme takes a writable plain text; the copy is wiped after use.
    std::vector<std::uint8_t> plain(data, data + length);
    unsigned int written = 0;
    try {
        written = cipher.encrypt(plain.data(), len32(length), out.GetPointer(0), size);
    } catch (...) {
        wipeMemory(plain.data(), length);
        throw;
    }
    wipeMemory(plain.data(), length);
    out.SetSize(static_cast<std::int32_t>(written));
    return 0;
}
