#include "src/remote/soapserviceconfig.h"

#include <utility>

#include "src/quenzellibs/abs_connection.h"

namespace remote {

SoapServiceConfig::SoapServiceConfig(std::string targetNamespace, std::string defaultEndpoint)
    : namespaces_(std::move(targetNamespace)), defaultEndpoint_(std::move(defaultEndpoint)) {}

void SoapServiceConfig::prepare(struct soap *soap) const {
    namespaces_.install(soap);
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    soap->recv_maxlength = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;
}

}  // namespace remote
