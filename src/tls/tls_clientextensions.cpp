/*
 * Turns a plain value struct into the ClientHello extensions: the groups common to every version
 * first, then, only when TLS 1.3 is aimed at, the version list, key share and tickets.
 */
#include "src/tls/tls_clientextensions.h"

namespace TLSAPI {

const std::vector<SignatureAndHashAlgorithm> &tlsClientSignatureSchemes() {
    static const std::vector<SignatureAndHashAlgorithm> schemes = {
        {6, 3}, {5, 3}, {4, 3}, {6, 8}, {5, 8}, {4, 8}, {6, 1}, {5, 1}, {4, 1}, {2, 1},
    };
    return schemes;
}

void setClientHelloExtensions(TLSExtensionList &list, const TLSClientExtensionValues &values) {
    if (values.legacyVersions) list.setRenegotiationInfo(values.renegotiationVerifyData);
    if (!values.hostName.empty()) list.setServerName(values.hostName);
    list.setSignatureAlgorithms(tlsClientSignatureSchemes());
    list.setEcPointFormats({0});
    list.setSupportedGroups({23, 24, 25});
    if (!values.tls13) return;
    std::vector<std::uint16_t> versions = {0x0304};
    versions.insert(versions.end(), values.lowerVersions.begin(), values.lowerVersions.end());
    list.setSupportedVersions(versions);
    list.setPskKeyExchangeModes();
    list.setKeyShares({values.keyShare});
    // Has to stay the last call: TLS 1.3 requires pre_shared_key at the end, because its binders
    // cover the hello bytes before them.
    if (values.tickets) list.setPreSharedKey(*values.tickets, values.binderLength, values.now);
}

}  // namespace TLSAPI
