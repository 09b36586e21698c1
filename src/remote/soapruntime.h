#pragma once

// The one gSOAP runtime of the remote library. The services' generated code
// lives in code namespaces of its own (SealService, CardService); the global
// envelope functions and dispatchers come from one environment (envC.cpp)
// built from soapenv/env.h. What our code adds: namespace tables built at
// run time with a configured target namespace, the check of an answer's
// announced length, the services' settings and a transport over memory.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "stdsoap2.h"

namespace remote {

// The table SOAP-ENV, SOAP-ENC, xsi, xsd and ns1 = `targetNamespace`, in
// that order; the first four also accept their W3C patterns on input, so
// SOAP 1.2 envelopes are recognised. A binding of two services adds
// ns2 = `secondNamespace` after ns1. A context keeps pointing at the table:
// it must outlive every context it is installed on.
class SoapNamespaceTable {
public:
    explicit SoapNamespaceTable(std::string targetNamespace);
    SoapNamespaceTable(std::string targetNamespace, std::string secondNamespace);
    SoapNamespaceTable(const SoapNamespaceTable &) = delete;
    SoapNamespaceTable &operator=(const SoapNamespaceTable &) = delete;

    void install(struct soap *soap) const;
    const struct Namespace *entries() const { return entries_; }
    const std::string &targetNamespace() const { return targetNamespace_; }
    // Empty in a table of one service.
    const std::string &secondNamespace() const { return secondNamespace_; }

private:
    std::string targetNamespace_;
    std::string secondNamespace_;
    struct Namespace entries_[7];
};

// Makes the context refuse an answer whose Content-Length is not a decimal
// within its receive limit (`recv_maxlength`, none when 0): for an HTTP
// error status gSOAP allocates the whole announced body before it reads any
// of it. The header fails with SOAP_LENGTH and the answer with it, its body
// unread (gSOAP reports an error status as the call's error). The headers
// taken for Content-Length are those gSOAP's own comparison matches (any
// case, "-" standing for any character); every header then goes to gSOAP's
// own parser. Installing it twice is harmless; initialising the context
// again (soap_init, a proxy's reset) removes it.
void installContentLengthCheck(struct soap *soap);

// The registry key of the remote services' settings, below HKEY_LOCAL_MACHINE.
std::string remoteServiceSettingsKey();

// A string value of that key, `fallback` when it is missing, empty or longer
// than 1024 bytes.
std::string remoteServiceSetting(std::string_view name, std::string_view fallback);

// A transport over memory for a context: what the context sends is appended
// to `sent`, what it receives is read from `input`. Connecting always
// succeeds and closing does nothing (no
// descriptor is ever touched). The object must outlive its use on the
// context; `attach` stores it in the context's user field.
class SoapMemoryTransport {
public:
    explicit SoapMemoryTransport(std::string input = {}) : input(std::move(input)) {}
    void attach(struct soap *soap);
    // Starts reading `text` from its beginning.
    void setInput(std::string text);

    std::string input;
    std::size_t readOffset = 0;
    std::string sent;

private:
    static SOAP_SOCKET open(struct soap *soap, const char *endpoint, const char *host, int port);
    static int send(struct soap *soap, const char *data, std::size_t length);
    static std::size_t recv(struct soap *soap, char *buffer, std::size_t size);
    static int close(struct soap *soap);
    static int closeSocket(struct soap *soap, SOAP_SOCKET socket);
    static int shutdownSocket(struct soap *soap, SOAP_SOCKET socket, int how);
};

}  // namespace remote
