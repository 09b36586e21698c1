// The card administration service's SOAP messages, compiled by soapcpp2 into
// code namespace CardService. SOAP 1.1, document style, literal encoding:
// the body's top element is ns1-qualified, its children are unqualified.
//
// The host names below are placeholders (".invalid"): the runtime namespace
// table and the default endpoint come from the settings of
// cardserviceconfig.h, whose defaults are these same values.

//gsoap ns1 service name: CardEndpointSoapBinding
//gsoap ns1 service type: CardEndpoint
//gsoap ns1 service port: http://cardservice.invalid/ws/card
//gsoap ns1 service namespace: http://cardservice.invalid/ws
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 service method-action: checkAdminPinAvailable urn:checkAdminPinAvailable
//gsoap ns1 service method-action: getAdminPin urn:getAdminPin
//gsoap ns1 schema namespace: http://cardservice.invalid/ws
//gsoap ns1 schema form: unqualified

#include <vector>
template <class T> class std::vector;

#import "xsdtypes.h"
#import "recertfault.h"
#import "xsdholders.h"

class ns1__getAdminPin : public xsd__anyType {
  public:
    std::string cardSerialNumber 1;
    xsd__base64Binary message 1;
};

class ns1__adminPinResponse : public xsd__anyType {
  public:
    std::string adminPin 1;
};

class ns1__getAdminPinResponse : public xsd__anyType {
  public:
    ns1__adminPinResponse *adminPinResponse 0;
};

class ns1__checkAdminPinAvailable : public xsd__anyType {
  public:
    std::string cardSerialNumber 1;
    std::string certificatePem 1;
};

class ns1__adminPinAvailableResponse : public xsd__anyType {
  public:
    bool available 1;
};

class ns1__checkAdminPinAvailableResponse : public xsd__anyType {
  public:
    ns1__adminPinAvailableResponse *adminPinAvailableResponse 0;
};

// Values of anyType content tagged with xsi:type.

class xsd__boolean_ : public xsd__anyType {
  public:
    bool __item;
};

// The operations, in the proxy's order; each request element is the body's
// only element (no wrapper of the operation's own).
int __ns1__checkAdminPinAvailable(ns1__checkAdminPinAvailable *ns1__checkAdminPinAvailable_,
                                  ns1__checkAdminPinAvailableResponse &ns1__checkAdminPinAvailableResponse_);

int __ns1__getAdminPin(ns1__getAdminPin *ns1__getAdminPin_, ns1__getAdminPinResponse &ns1__getAdminPinResponse_);
