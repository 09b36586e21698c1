#pragma once

// The engine's fixed tables, built before main and only read afterwards:
// the result maps of the remote seal and remote signature services. The
// TLS tables are the TLS library's (src/tls/tls_tables.h).

#include <cstdint>
#include <optional>
#include <string>

// The connector result of a seal-service fault's errorCode.
std::optional<std::uint8_t> sealServiceErrorResult(std::int32_t errorCode);
// The key-manager result of a seal connector result.
std::optional<std::int32_t> sealConnectorKeyManagerResult(std::uint8_t connectorResult);
// The key-manager result of a remote-signature error "code" (exact bytes).
std::optional<std::int32_t> remoteSignatureStatusResult(const std::string &code);
