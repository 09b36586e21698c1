// Private keys from outside: PKCS#8 PrivateKeyInfo and EncryptedPrivateKeyInfo,
// the RSA, DSA and EC private-key structures, DH parameters and the PKCS#1
// DigestInfo (the last kind). What reads must write back (see checkWholeRead); deep copies
// write the same octets and compare equal; an EC key taken out of a
// PrivateKeyInfo encodes; an RSA key completes or stays unchanged.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "fuzz_support.h"
#include "libpkcs12/encpkinf.h"
#include "libx509/dhparams.h"

namespace {

using fuzz::Bytes;

using fuzz::make;
using fuzz::Maker;

const Maker kKinds[] = {
    make<PrivateKeyInfo>, make<EncryptedPrivateKeyInfo>, make<RSAPrivateKey>,        make<DSAPrivateKey>,
    make<ECPrivateKey>,   make<Pkcs3DHParameter>,        make<X942DomainParameters>,
};

// A DigestInfo has no contents hash (the base operation refuses), so it is
// checked by writing and reading alone.
void checkDigestInfo(const Bytes &input) {
    PKCS1DigestEnv info;
    MemFile in = fuzz::viewOf(input.data(), input.size());
    const int r = info.read(in, static_cast<int>(input.size()), 0);
    if (r <= 0) return;
    FUZZ_CHECK(static_cast<std::size_t>(r) <= input.size());
    MemFile out;
    FUZZ_CHECK(info.write(out) == info.encodedLength());
    const Bytes der = fuzz::contentsOf(out);
    PKCS1DigestEnv again;
    FUZZ_CHECK(again.readFrom(der, 0) == static_cast<int>(der.size()));
    MemFile outAgain;
    FUZZ_CHECK(again.write(outAgain) > 0 && fuzz::contentsOf(outAgain) == der);
}

// Completion works on a few thousand bits at most in reasonable time.
constexpr int kMaxCompletedOctets = 512;

// A copy by assign holds the values: it writes DER that reads back to the
// same octets, and the octets of the source unless that keeps what it
// received or was read in the indefinite form.
template <class T>
void checkDeepCopy(T &source) {
    T copy;
    copy.assign(source);
    const Bytes der = fuzz::encodeChecked(copy);
    const Bytes original = fuzz::encodeChecked(source);
    if (!(source.flags & ASN_FLAG_CONST) && !fuzz::hasIndefiniteLength(original)) FUZZ_CHECK(original == der);
    T again;
    FUZZ_CHECK(again.readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(fuzz::encodeChecked(again) == der);
}

void inspect(ASNobject &object) {
    if (auto *info = dynamic_cast<PrivateKeyInfo *>(&object)) {
        checkDeepCopy(*info);
        ECPrivateKey key;
        if (info->extractECPrivateKey(key) == 0) fuzz::encodeChecked(key);
        return;
    }
    if (auto *ec = dynamic_cast<ECPrivateKey *>(&object)) {
        checkDeepCopy(*ec);
        ECPrivateKey copy;
        copy.assign(*ec);
        FUZZ_CHECK(copy == *ec);
        return;
    }
    if (auto *dsa = dynamic_cast<DSAPrivateKey *>(&object)) {
        checkDeepCopy(*dsa);
        return;
    }
    if (auto *rsa = dynamic_cast<RSAPrivateKey *>(&object)) {
        checkDeepCopy(*rsa);
        if (rsa->lenOfBody() > kMaxCompletedOctets) return;
        RSAPrivateKey copy;
        copy.assign(*rsa);
        const Bytes before = fuzz::encodeChecked(copy);
        if (!copy.completeComponents()) FUZZ_CHECK(fuzz::encodeChecked(copy) == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t kind = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds));
    const fuzz::ReadMode mode = fuzz::readModeOf(input.ConsumeIntegral<std::uint8_t>());
    const Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    if (kind == std::size(kKinds))
        checkDigestInfo(body);
    else
        fuzz::checkWholeRead(kKinds[kind], body, mode, inspect);
    return 0;
}
