#pragma once

// The engine's SOAP clients' TLS channel (seal and card services): seven
// TLS 1.2 suites; a tunnel the proxy refuses fails the call with 99. In the
// PKCS#11 module's build a TLS failure while sending is thrown to the
// caller of the SOAP call, the logged request is shown as sent and closing
// writes no line.

#include <cstddef>

#include "src/engine/soaptlschannel.h"

class SoapCryptCtx : public SoapTlsChannel {
public:
    // Saves the context's fsend, frecv and fclose. With `withTls` a client
    // configuration with the seven suites and TLS 1.2; failures throw
    // std::runtime_error. The owner then installs cryptSend, cryptRecv and
    // cryptClose and stores the object in the context's user field.
    SoapCryptCtx(struct soap *soap, ORVctx *context, bool withTls);

    // 0, 30 on a TLS failure (text in lastError; thrown in the module
    // build), 99 without a context, data or transport (or, in the module
    // build, with no bytes), or when the proxy tunnel fails.
    static int cryptSend(struct soap *soap, const char *data, std::size_t length);
    // Bytes delivered; 0 at the end or on failure (a TLS failure sets the
    // context's error to 30).
    static std::size_t cryptRecv(struct soap *soap, char *buffer, std::size_t size);
    // The saved fclose's result, 99 without a context.
    static int cryptClose(struct soap *soap);
};
