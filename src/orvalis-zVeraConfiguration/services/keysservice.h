// The key service's SOAP messages, compiled by soapcpp2 into code namespace
// KeysService. The same scheme and namespace as the device-activation
// service (activationservice.h), its own binding and messages.

//gsoap ns1 service name: KeyEndpointSoapBinding
//gsoap ns1 service type: KeyEndpoint
//gsoap ns1 service port: http://127.0.0.1:8015/zvera/ws/keys
//gsoap ns1 service namespace: http://zvera.invalid/ws
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 service method-action: getKeyId urn:getKeyId
//gsoap ns1 service method-action: getCertificateByKeyId urn:getCertificateByKeyId
//gsoap ns1 schema namespace: http://zvera.invalid/ws
//gsoap ns1 schema form: unqualified

#include <vector>
template <class T> class std::vector;

#import "xsdtypes.h"
#import "xsdholders.h"
#import "zverafault.h"

class ns1__getCertificateByKeyId : public xsd__anyType {
  public:
    std::string keyId 1;
};

// The certificate record of one key; `installed` is a number, not a
// boolean.
class ns1__certificateDto : public xsd__anyType {
  public:
    std::string id 1;
    LONG64 installed 1;
    std::string certificatePem 1;
    std::string notBefore 1;
    std::string notAfter 1;
    std::string serialNumberHex 1;
    std::string *subjectCN 0;
    std::string *subjectOrganization 0;
    std::string *subjectSerialNumber 0;
    std::string *contractNumber 0;
    bool *signServiceInstalled 0;
};

class ns1__getCertificateByKeyIdResponse : public xsd__anyType {
  public:
    ns1__certificateDto *certificateDto 1;
};

class ns1__getKeyId : public xsd__anyType {
  public:
    std::string mobId 1;
    std::string passwordHash 1;
};

class ns1__keyIdentifierResponse : public xsd__anyType {
  public:
    std::string *keyId 0;
};

class ns1__getKeyIdResponse : public xsd__anyType {
  public:
    ns1__keyIdentifierResponse *keyIdentifierResponse 1;
};

// The operations, in the binding's order.
int __ns1__getKeyId(ns1__getKeyId *ns1__getKeyId_, ns1__getKeyIdResponse &ns1__getKeyIdResponse_);
int __ns1__getCertificateByKeyId(ns1__getCertificateByKeyId *ns1__getCertificateByKeyId_,
                                 ns1__getCertificateByKeyIdResponse &ns1__getCertificateByKeyIdResponse_);
