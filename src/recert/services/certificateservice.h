// The certificate service's SOAP messages, compiled by soapcpp2 into code
// namespace CertificateService: the download of a certificate issued in a
// renewal. SOAP 1.1, document style, literal encoding; the same "ns1"
// namespace and fault detail as the renewal service.
//
// The host names below are placeholders (".invalid"): the runtime namespace
// table and the default endpoint come from the settings of
// recertserviceconfig.h, whose defaults are these same values.

//gsoap ns1 service name: CertificateEndpointSoapBinding
//gsoap ns1 service type: CertificateEndpoint
//gsoap ns1 service port: http://recertservice.invalid//ws/certificate
//gsoap ns1 service namespace: http://recertservice.invalid/ws
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 service method-action: getNewCertificateByPublicKey urn:getNewCertificateByPublicKey
//gsoap ns1 service method-action: getNewCertificate urn:getNewCertificate
//gsoap ns1 schema namespace: http://recertservice.invalid/ws
//gsoap ns1 schema form: unqualified

#include <vector>
template <class T> class std::vector;

#import "xsdtypes.h"
#import "recertfault.h"
#import "xsdholders.h"

// ---- messages

class ns1__instant : public xsd__anyType {
};

class ns1__recertCertificateDto : public xsd__anyType {
  public:
    std::string sn 1;
    ns1__instant *notBefore 1;
    ns1__instant *notAfter 1;
    std::string certificatePem 1;
};

class ns1__getNewCertificate : public xsd__anyType {
  public:
    std::string oldCertificatePem 1;
};

class ns1__getNewCertificateResponse : public xsd__anyType {
  public:
    ns1__recertCertificateDto *recertCertificateDto 1;
};

class ns1__getNewCertificateByPublicKeyRequest : public xsd__anyType {
  public:
    std::string cardSn 1;
    xsd__base64Binary publicKey 1;
};

class ns1__getNewCertificateByPublicKey : public xsd__anyType {
  public:
    ns1__getNewCertificateByPublicKeyRequest *request 1;
};

class ns1__getNewCertificateByPublicKeyResponse : public xsd__anyType {
  public:
    ns1__recertCertificateDto *recertCertificateDto 1;
};

// The operations, in the proxy's order.
int __ns1__getNewCertificateByPublicKey(
    ns1__getNewCertificateByPublicKey *ns1__getNewCertificateByPublicKey_,
    ns1__getNewCertificateByPublicKeyResponse &ns1__getNewCertificateByPublicKeyResponse_);
int __ns1__getNewCertificate(ns1__getNewCertificate *ns1__getNewCertificate_,
                             ns1__getNewCertificateResponse &ns1__getNewCertificateResponse_);
