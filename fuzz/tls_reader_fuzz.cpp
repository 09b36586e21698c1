// Handshake messages from a peer's records. The first byte chooses the
// negotiated version (low two bits: TLS 1.0 to 1.3) and the key exchange
// (next two bits: RSA, DHE, ECDHE, unset), the second the hash of the
// suite; the rest is the message stream. Every message the reader hands
// out writes as many bytes as it says, its certificates and names decode
// within their bytes, and what it writes reads again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_reader.h"

using namespace TLSAPI;

namespace {

constexpr std::uint8_t KEY_EXCHANGES[] = {0, 1, 2, 255};
constexpr int HASHES[] = {0, 1, 3, 4, 5};

void examine(HandshakeMsg &message) {
    if (auto *certificate = dynamic_cast<CertificateMsg *>(&message)) {
        TLSCertificateList list;
        (void)certificate->getCertificates(list);
    }
    if (auto *request = dynamic_cast<CertificateRequestMsg13 *>(&message)) {
        DistinguishedName issuer;
        (void)request->isAcceptedIssuer(issuer);
    }
    if (auto *extensions = dynamic_cast<EncryptedExtensionsMsg *>(&message))
        (void)extensions->hasOnlyAllowedExtensions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    std::uint16_t version = static_cast<std::uint16_t>(0x0301 + (data[0] & 3));
    const std::uint8_t keyExchange = KEY_EXCHANGES[(data[0] >> 2) & 3];
    const int hashType = HASHES[data[1] % 5];
    TLSSoftwareKeyServices keys;
    InputBuffer in;
    in.append(data + 2, size - 2);
    for (int count = 0; count < 64; ++count) {
        const std::size_t before = in.remaining();
        std::unique_ptr<HandshakeMsg> message;
        const IOStatus status = readHandshakeMessage(keyExchange, hashType, &keys, &version, 0, in, message);
        if (status == IO_NEED_MORE_DATA) {
            FUZZ_CHECK(in.remaining() == before && !message);
            break;
        }
        if (status != IO_OK) {
            FUZZ_CHECK(!message);
            break;
        }
        FUZZ_CHECK(message && in.remaining() < before);
        ByteVector written;
        message->write(written);
        FUZZ_CHECK(written.size() == message->length());
        examine(*message);

        InputBuffer again;
        again.append(written);
        std::unique_ptr<HandshakeMsg> reread;
        const IOStatus second = readHandshakeMessage(keyExchange, hashType, &keys, &version, 0, again, reread);
        FUZZ_CHECK(second != IO_NEED_MORE_DATA || written.size() < 4);
        if (second == IO_OK) {
            ByteVector rewritten;
            reread->write(rewritten);
            FUZZ_CHECK(rewritten.size() == reread->length());
        }
    }
    return 0;
}
