// The device-activation service's SOAP messages, compiled by soapcpp2 into
// code namespace ActivationService. SOAP 1.1, document style, literal
// encoding: the body's top element is ns1-qualified, its children are
// unqualified.
//
// The namespace's host is a placeholder (".invalid"): the runtime namespace
// table comes from the settings of zveraserviceconfig.h, whose default is
// this same value.

//gsoap ns1 service name: ActivationEndpointSoapBinding
//gsoap ns1 service type: ActivationEndpoint
//gsoap ns1 service port: http://127.0.0.1:8015/zvera/ws/activation
//gsoap ns1 service namespace: http://zvera.invalid/ws
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 service method-action: inactivateDeviceIdByInternalId urn:inactivateDeviceIdByInternalId
//gsoap ns1 service method-action: createNewDeviceId urn:createNewDeviceId
//gsoap ns1 service method-action: getDeviceIdByInternalId urn:getDeviceIdByInternalId
//gsoap ns1 schema namespace: http://zvera.invalid/ws
//gsoap ns1 schema form: unqualified

#include <vector>
template <class T> class std::vector;

#import "xsdtypes.h"
#import "xsdholders.h"
#import "zverafault.h"

enum ns1__deviceIdStatus
{
    ns1__deviceIdStatus__AWAITING_USCOREACCEPTANCE,  // 0
    ns1__deviceIdStatus__TRANSACTION_USCOREREJECTED,  // 1
    ns1__deviceIdStatus__TRANSACTION_USCORETIMED_USCOREOUT,  // 2
    ns1__deviceIdStatus__GENERATED,  // 3
    ns1__deviceIdStatus__INACTIVE  // 4
};

class ns1__createNewDeviceIdRequest : public xsd__anyType {
  public:
    std::string *description 0;
    std::string *deviceName 0;
    std::string *keyId 0;
};

class ns1__createNewDeviceId : public xsd__anyType {
  public:
    ns1__createNewDeviceIdRequest *request 1;
};

class ns1__createDeviceIdResponse : public xsd__anyType {
  public:
    std::string deviceIdInternalId 1;
    int timeoutSeconds 1;
};

class ns1__createNewDeviceIdResponse : public xsd__anyType {
  public:
    ns1__createDeviceIdResponse *createDeviceIdResponse 1;
};

class ns1__getDeviceIdByInternalId : public xsd__anyType {
  public:
    std::string deviceInternalId 1;
};

class ns1__inactivateDeviceIdByInternalId : public xsd__anyType {
  public:
    std::string deviceInternalId 1;
};

// The state of one device id; the times are milliseconds as the service
// counts them, carried and not interpreted.
class ns1__deviceIdDto : public xsd__anyType {
  public:
    std::string id 1;
    std::string *devId 0;
    enum ns1__deviceIdStatus status 1;
    LONG64 created 1;
    LONG64 *generated 0;
    std::string deviceName 1;
    std::string *description 0;
    bool *active nullptr 1;
    LONG64 *inactivated 0;
};

class ns1__getDeviceIdByInternalIdResponse : public xsd__anyType {
  public:
    ns1__deviceIdDto *deviceIdDto 1;
};

class ns1__inactivateDeviceIdByInternalIdResponse : public xsd__anyType {
  public:
    ns1__deviceIdDto *deviceIdDto 1;
};

class ns1__deviceIdStatus__ : public xsd__anyType {
  public:
    enum ns1__deviceIdStatus __item;
};

class xsd__int_ : public xsd__anyType {
  public:
    int __item;
};

// The operations, in the binding's order.
int __ns1__inactivateDeviceIdByInternalId(ns1__inactivateDeviceIdByInternalId *ns1__inactivateDeviceIdByInternalId_,
                                          ns1__inactivateDeviceIdByInternalIdResponse &ns1__inactivateDeviceIdByInternalIdResponse_);
int __ns1__createNewDeviceId(ns1__createNewDeviceId *ns1__createNewDeviceId_,
                             ns1__createNewDeviceIdResponse &ns1__createNewDeviceIdResponse_);
int __ns1__getDeviceIdByInternalId(ns1__getDeviceIdByInternalId *ns1__getDeviceIdByInternalId_,
                                   ns1__getDeviceIdByInternalIdResponse &ns1__getDeviceIdByInternalIdResponse_);
