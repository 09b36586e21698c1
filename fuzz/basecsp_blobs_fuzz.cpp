// The base provider's blob readers on blobs from outside: PLAINTEXTKEYBLOB
// and SYMMETRICWRAPKEYBLOB under a wrapping key the first octet picks. A
// blob read writes back to the same octets (plaintext) or to a blob that
// reads back to the same key (wrapped; DES-family keys with odd parity).

#include <cstring>

#include "csp/base/basekeys.h"
#include "fuzz_support.h"

namespace {

using namespace orvalis::basecsp;
namespace api = orvalis::platform;

SessionKey wrappingKey(BYTE choice) {
    static const api::ALG_ID kinds[] = {api::CALG_AES_128, api::CALG_AES_192, api::CALG_AES_256, api::CALG_3DES,
                                        api::CALG_3DES_112, api::CALG_RC2};
    SessionKey key;
    key.alg = kinds[choice % 6];
    const std::size_t length = key.alg == api::CALG_AES_128 || key.alg == api::CALG_3DES_112 ? 16
                               : key.alg == api::CALG_AES_256                                ? 32
                               : key.alg == api::CALG_RC2                                    ? 16
                                                                                             : 24;
    for (std::size_t i = 0; i < length; ++i) key.bytes.push_back(static_cast<BYTE>(0x31 * i + 7));
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const SessionKey kek = wrappingKey(data[0]);
    const BYTE *blob = data + 1;
    const std::size_t length = size - 1;

    SessionKey plain;
    if (readPlaintextKeyBlob(blob, length, plain) == 0) {
        FUZZ_CHECK(isSessionKeyLength(plain.alg, plain.bytes.size()));
        const std::vector<BYTE> written = writePlaintextKeyBlob(plain);
        FUZZ_CHECK(written.size() == length);
        // The reserved octets are not kept.
        FUZZ_CHECK(std::memcmp(written.data(), blob, 2) == 0 && std::memcmp(written.data() + 4, blob + 4, length - 4) == 0);
    }

    SessionKey unwrapped;
    if (readWrappedKeyBlob(kek, blob, length, unwrapped) == 0) {
        FUZZ_CHECK(isSessionKeyLength(unwrapped.alg, unwrapped.bytes.size()));
        std::vector<BYTE> again;
        FUZZ_CHECK(writeWrappedKeyBlob(kek, unwrapped, again) == 0);
        FUZZ_CHECK(wrappedKeyBlobLength(kek, unwrapped) == again.size());
        SessionKey back;
        FUZZ_CHECK(readWrappedKeyBlob(kek, again.data(), again.size(), back) == 0);
        FUZZ_CHECK(back.alg == unwrapped.alg && back.bytes.size() == unwrapped.bytes.size());
        const bool desFamily =
            unwrapped.alg == api::CALG_DES || unwrapped.alg == api::CALG_3DES || unwrapped.alg == api::CALG_3DES_112;
        for (std::size_t i = 0; i < back.bytes.size(); ++i)
            FUZZ_CHECK(desFamily ? (back.bytes[i] & 0xFE) == (unwrapped.bytes[i] & 0xFE)
                                 : back.bytes[i] == unwrapped.bytes[i]);
    }
    return 0;
}
