#include <cstdint>

#include "libutils/src/logger.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_server.h"

namespace TLSAPI {

namespace {

constexpr std::size_t PRE_MASTER_LENGTH = 48;

// 0xFF when `value` is 0, else 0x00, without a branch on `value`.
std::uint8_t zeroMask(std::uint32_t value) {
    return static_cast<std::uint8_t>(((value | (0u - value)) >> 31) - 1u);
}

}  // namespace

// A ClientKeyExchange whose decryption fails or whose secret does not start
// with the version the client offered in its hello goes on with 48 random
// bytes under every version, so that the failure shows only at the
// Finished. The substitute is drawn before the decryption and both outcomes
// take the same path, so neither an alert nor the time tells them apart.
int TLSServerConnection::decryptRsaPreMaster(ClientKeyExchangeMsg &message, TLSSecretBytes &preMaster) {
    TLSSecretBytes substitute(PRE_MASTER_LENGTH);
    if (!context || context->rbgFill(substitute.data(), substitute.size()) > 10) return fail(80);
    TLSSecretBytes decrypted(PRE_MASTER_LENGTH);
    // Every failure of the decryption goes on with the substitute, a device's
    // refusal too: an alert of its own would tell a bad padding apart.
    const int status = message.decryptPreMasterSecret(*pendingRead, decrypted, PRE_MASTER_LENGTH);
    decrypted.resize(PRE_MASTER_LENGTH);
    const std::uint32_t version = static_cast<std::uint32_t>(decrypted[0]) << 8 | decrypted[1];
    const std::uint8_t decryptedMask = zeroMask(static_cast<std::uint32_t>(status));
    const std::uint8_t versionMask = zeroMask(version ^ offeredVersion);
    const std::uint8_t keep = decryptedMask & versionMask;
    preMaster.resize(PRE_MASTER_LENGTH);
    for (std::size_t i = 0; i < PRE_MASTER_LENGTH; ++i)
        preMaster[i] = static_cast<std::uint8_t>((decrypted[i] & keep) | (substitute[i] & ~keep));
    if (tlsLogEnabled(kLogDebug) && keep == 0)
        tlsLog(kLogDebug, decryptedMask == 0
                              ? "[Serwer] wykryto próbę ataku"
                              : "[Serwer] niezgodna wersja protokołu z wersją klienta po deszyfrowaniu");
    return TLS_OK;
}

}  // namespace TLSAPI
