#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "src/tls/tls_extensions.h"

namespace TLSAPI {

// What the client's first ClientHello says about the connection.
struct TLSClientExtensionValues {
    // Any of TLS 1.0, 1.1, 1.2 enabled: renegotiation_info with `renegotiationVerifyData`.
    bool legacyVersions = true;
    ByteVector renegotiationVerifyData;
    // server_name when not empty.
    std::string hostName;
    // TLS 1.3 aimed at: supported_versions (0x0304, then `lowerVersions`),
    // psk_key_exchange_modes and key_share with `keyShare`.
    bool tls13 = false;
    std::vector<std::uint16_t> lowerVersions;
    TLS13KeyShare keyShare;
    // A TLS 1.3 resumption: pre_shared_key for these tickets, last.
    const std::list<TLSTicketRecord> *tickets = nullptr;
    std::size_t binderLength = 0;
    std::int64_t now = 0;
};

// The signature schemes the client offers, strongest first.
const std::vector<SignatureAndHashAlgorithm> &tlsClientSignatureSchemes();

// Appends the client's extensions in their wire order.
void setClientHelloExtensions(TLSExtensionList &list, const TLSClientExtensionValues &values);

}  // namespace TLSAPI
