/*
 * Stores and reads the salt and iteration count of the PKCS#12 password-based schemes, picks the
 * scheme identifier for a cipher and key length, and encrypts under a derived key. The identifier,
 * salt and count that setPkcs12PbeAlgorithm puts into an AlgorithmIdentifier have to match those
 * used in pkcs12PbeEncrypt, because a reader derives the key and IV again from them and the
 * password.
 */
#include "libcms/pkcs12pbeparams.h"

#include <limits>

#include "libasn/asnoids.h"
#include "libcms/memberreader.h"
#include "libcms/pkcs12kdf.h"
#include "libcms/seqmembers.h"
#include "labasic/lawiped.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"

int PbeParameters::read_contents(GenericFile &in, int length) {
    MemberReader members = MemberReader::definite(in, length, flags);
    int r = members.read(salt);
    if (r <= 0) return r;
    r = members.read(iterations);
    if (r <= 0) return r;
    return members.atEnd();
}

int PbeParameters::write_contents(GenericFile &out) { return seqmembers::write(out, {&salt, &iterations}); }

int PbeParameters::lenOfBody() { return seqmembers::length({&salt, &iterations}); }

void PbeParameters::hashContents(LaHash *hash) { seqmembers::hash(hash, {&salt, &iterations}); }

int pbePositiveInt(ASNinteger &value) {
    // An empty value has to be refused before its first octet is read, and a set top bit there
    // means a negative number. The limit on significant octets comes before toUint64; 2147483647
    // is the largest value returned, and 2147483648 gives 0.
    if (value.length <= 0 || (value.valueData()[0] & 0x80) != 0 || value.significantLength() > 4) return 0;
    const std::uint64_t v = value.toUint64();
    return v >= 1 && v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : 0;
}

const ASNobjectId *pkcs12PbeAlgorithm(int cipherId, int keyLength) {
    if (cipherId == static_cast<int>(LA_BC_TDES) && keyLength == 24) return &oids::pbeWithSHAAnd3_KeyTripleDES_CBC;
    if (cipherId == static_cast<int>(LA_BC_RC2) && keyLength == 5) return &oids::pbewithSHAAnd40BitRC2_CBC;
    if (cipherId == static_cast<int>(LA_BC_RC2) && keyLength == 16) return &oids::pbeWithSHAAnd128BitRC2_CBC;
    return nullptr;
}

bool setPkcs12PbeAlgorithm(AlgorithmIdentifier &target, const ASNobjectId &algorithm,
                           const std::vector<std::uint8_t> &salt, int iterations) {
    // Checked before the cast to int below, which could otherwise give a wrong length.
    if (salt.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    PbeParameters params;
    if (params.salt.setValue(salt.data(), static_cast<int>(salt.size())) != 1) return false;
    params.iterations.setUint64(static_cast<std::uint64_t>(iterations));
    return target.set(algorithm, &params);
}

std::vector<std::uint8_t> pkcs12PbeEncrypt(int cipherId, int keyLength, const std::vector<std::uint8_t> &password,
                                           const std::vector<std::uint8_t> &salt, int iterations,
                                           const std::vector<std::uint8_t> &plain) {
    constexpr int kIvOctets = 8;
    std::vector<std::uint8_t> key(static_cast<std::size_t>(keyLength));
    std::vector<std::uint8_t> iv(kIvOctets);
    LaWipeGuard keyGuard(key);
    LaWipeGuard ivGuard(iv);
    pkcs12DeriveSha1(key.data(), keyLength, PKCS12_KDF_KEY, password, salt, iterations);
    // The purpose id alone separates the IV from the key; as both are derived, the IV need not be
    // stored with the ciphertext.
    pkcs12DeriveSha1(iv.data(), kIvOctets, PKCS12_KDF_IV, password, salt, iterations);
    LaCbc cbc(cipherId, LA_SYM_PAD_PKCS7);
    cbc.setKey(key.data(), static_cast<unsigned int>(key.size()));
    // Padding adds 1 to 8 octets for these 8-octet block ciphers: 16 plain octets become 24, and
    // resize cuts the buffer to what was written.
    std::vector<std::uint8_t> out(plain.size() + kIvOctets);
    const unsigned int n = cbc.process(0, iv.data(), kIvOctets, plain.data(), static_cast<unsigned int>(plain.size()),
                                       out.data());
    out.resize(n);
    return out;
}
