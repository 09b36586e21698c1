#pragma once

#include "src/tls/tls_secret.h"

namespace TLSAPI {

// Key material of one direction. In TLS 1.3 the MAC key field holds the
// traffic secret. The IV of an AEAD suite is the fixed part followed by the
// explicit part (or the whole per-record nonce while a record is processed).
struct TLSKeyRecord {
    TLSKeyRecord();

    TLSSecretBytes macKey;
    TLSSecretBytes key;
    TLSSecretBytes iv;
    TLSSecretBytes fixedIv;
    TLSSecretBytes explicitIv;

    // iv := fixedIv || explicitIv.
    void rebuildIv();
};

}  // namespace TLSAPI
