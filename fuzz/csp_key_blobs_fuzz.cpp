// The provider's key blobs: PUBLICKEYBLOB and PRIVATEKEYBLOB (and their
// bodies), PLAINTEXTKEYBLOB into a key object, and the subject walk over a
// certificate. A private key that reads and writes again reads back to the
// same numbers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "csp/entry/cspkey.h"
#include "fuzz_support.h"
#include "libx509/rsablob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    // An exact copy: a read past the end is caught.
    const std::vector<std::uint8_t> input(data, data + size);
    const std::uint8_t *p = input.empty() ? nullptr : input.data();

    RSAPublicKey pub;
    const std::size_t pubRead = readRsaPublicKeyBlob(p, size, pub);
    FUZZ_CHECK(pubRead <= size);
    if (size >= 8) FUZZ_CHECK(readRsaPublicKeyBody(p + 8, size - 8, pub) <= size - 8);

    RSAPrivateKey prv;
    const std::size_t prvRead = readRsaPrivateKeyBlob(p, size, prv);
    FUZZ_CHECK(prvRead <= size);
    if (prvRead != 0) {
        std::uint32_t length = 0;
        if (writeRsaPrivateKeyBlob(prv, nullptr, length, 0xA400) == 1) {
            std::vector<std::uint8_t> out(length);
            FUZZ_CHECK(writeRsaPrivateKeyBlob(prv, out.data(), length, 0xA400) == static_cast<int>(out.size()));
            RSAPrivateKey again;
            FUZZ_CHECK(readRsaPrivateKeyBlob(out.data(), out.size(), again) == out.size());
            FUZZ_CHECK(again == prv);
        }
    }

    csp::CSPkey key(nullptr, 0);
    const int plain = key.importPlainTextKeyBlob(p, size);
    FUZZ_CHECK(plain < 0 || static_cast<std::size_t>(plain) <= size);
    FUZZ_CHECK(key.importPrivateKeyBlob(p, size) <= static_cast<int>(size));
    FUZZ_CHECK(key.importPublicKeyBlob(p, size) <= static_cast<int>(size));

    std::size_t subjectLength = 0;
    const std::uint8_t *subject = csp::findCertificateSubject(p, size, subjectLength);
    if (subject != nullptr) FUZZ_CHECK(subject >= p && subject + subjectLength <= p + size);
    return 0;
}
