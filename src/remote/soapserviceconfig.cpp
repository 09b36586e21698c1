#include "src/remote/soapserviceconfig.h"

#include <string>

#include "src/quenzellibs/abs_connection.h"

namespace remote {

SoapServiceConfig::SoapServiceConfig(const SoapServiceLocation &where)
    : SoapServiceConfig(where, remoteServiceSetting(where.namespaceHostSetting, where.placeholderHost),
                        remoteServiceSetting(where.endpointHostSetting, where.placeholderHost)) {}

SoapServiceConfig::SoapServiceConfig(const SoapServiceLocation &where, std::string_view namespaceHost,
                                     std::string_view endpointHost)
    : namespaces_("http://" + std::string(namespaceHost) + where.namespacePath),
      defaultEndpoint_(where.endpointScheme + std::string(endpointHost) + where.endpointPath) {}

void SoapServiceConfig::prepare(struct soap *soap) const {
    namespaces_.install(soap);
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    soap->recv_maxlength = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;
}

}  // namespace remote
