/*
 * Turns a service's location into the namespace table and default endpoint that its proxies use.
 * The shorter constructors hand over to the longest one, which alone builds the members; prepare()
 * can then set up one gSOAP context after another without changing the configuration.
 */
#include "src/remote/soapserviceconfig.h"

#include <string>
#include <utility>

#include "src/quenzellibs/abs_connection.h"

namespace remote {

// The settings are read once, here: changing them later does not reach a configuration that
// already exists.
SoapServiceConfig::SoapServiceConfig(const SoapServiceLocation &where)
    : SoapServiceConfig(where, where.namespaceHost(), where.endpointHost()) {}

SoapServiceConfig::SoapServiceConfig(const SoapServiceLocation &where, std::string_view namespaceHost,
                                     std::string_view endpointHost)
    : SoapServiceConfig(where, namespaceHost, endpointHost, std::string()) {}

SoapServiceConfig::SoapServiceConfig(const SoapServiceLocation &where, std::string_view namespaceHost,
                                     std::string_view endpointHost, std::string secondNamespace)
    : namespaces_(where.targetNamespace(namespaceHost), std::move(secondNamespace)),
      defaultEndpoint_(where.endpoint(endpointHost)) {}

void SoapServiceConfig::prepare(struct soap *soap) const {
    namespaces_.install(soap);
    // Adds the flag to the input and the output mode and leaves the flags already set alone.
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    soap->recv_maxlength = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;
    installContentLengthCheck(soap);
}

}  // namespace remote
