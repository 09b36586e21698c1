// The remote seal service's SOAP messages, compiled by soapcpp2 into code
// namespace SealService. SOAP 1.1, document style, literal encoding; every
// operation has the empty SOAP action.
//
// The host names below are placeholders (".invalid"): the runtime namespace
// table and the default endpoint come from the settings of
// sealserviceconfig.h, whose defaults are these same values.

//gsoap ns1 service name: SignServiceSoapBinding
//gsoap ns1 service type: SignService
//gsoap ns1 service port: https://sealservice.invalid/services/signService
//gsoap ns1 service namespace: http://sealservice.invalid/signService
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 schema namespace: http://sealservice.invalid/signService
//gsoap ns1 schema form: unqualified

#include <vector>
template <class T> class std::vector;

typedef std::string xsd__string;
typedef int xsd__int;
typedef time_t xsd__dateTime;

#import "xsdtypes.h"

enum ns1__keyStatus {
    ns1__keyStatus__Loaded = 0,
    ns1__keyStatus__Unloaded = 1,
};

enum ns1__wsSignErrorCode {
    ns1__wsSignErrorCode__SignError = 0,
    ns1__wsSignErrorCode__KeyError = 1,
    ns1__wsSignErrorCode__NoSignContext = 2,
    ns1__wsSignErrorCode__NoKeyToSign = 3,
    ns1__wsSignErrorCode__KeyContextExpired = 4,
    ns1__wsSignErrorCode__WrongPswd = 5,
    ns1__wsSignErrorCode__InternalError = 6,
    ns1__wsSignErrorCode__KeyIdNotFound = 7,
    ns1__wsSignErrorCode__AuthTokenIsEmpty = 8,
    ns1__wsSignErrorCode__WrongSignedAuthTokenFormat = 9,
    ns1__wsSignErrorCode__InvalidTokenSignature = 10,
    ns1__wsSignErrorCode__NoRightToKey = 11,
    ns1__wsSignErrorCode__InvalidAuthToken = 12,
    ns1__wsSignErrorCode__WrongKeyType = 13,
    ns1__wsSignErrorCode__OutOfBandwidth = 14,
    ns1__wsSignErrorCode__WrongKeyUsageTime = 15,
    ns1__wsSignErrorCode__KeyNotLoaded = 16,
    ns1__wsSignErrorCode__KeyCrtExpired = 17,
    ns1__wsSignErrorCode__IncorrectKeyCrtStatus = 18,
};

class ns1__sessionData : public xsd__anyType {
  public:
    xsd__dateTime *endTime 0;
    xsd__string *sessionId 0;
};

class ns1__keyInformation : public xsd__anyType {
  public:
    xsd__dateTime *expirationUseKey 0;
    xsd__int numberOpenSession 1;
    xsd__string *sid 0;
    enum ns1__keyStatus *status 0;
};

// The fault detail: two children named "code", filled in document order.
class ns1__WSSignException : public xsd__anyType {
  public:
    enum ns1__wsSignErrorCode *code 0;
    enum ns1__wsSignErrorCode *code_ 0;
    xsd__string *message 0;
};

class ns1__CSGetChallenge : public xsd__anyType {
  public:
    xsd__string keyId 1;
};

class ns1__CSGetChallengeResponse : public xsd__anyType {
  public:
    xsd__string *return_ 0;
};

class ns1__CSCloseSignSession : public xsd__anyType {
  public:
    xsd__string sessionId 1;
};

class ns1__CSCloseSignSessionResponse : public xsd__anyType {
};

class ns1__CSUpdateSealKeyUsagePeriod : public xsd__anyType {
  public:
    xsd__base64Binary signedAuthToken 1;
};

class ns1__CSUpdateSealKeyUsagePeriodResponse : public xsd__anyType {
  public:
    xsd__dateTime *return_ 0;
};

class ns1__CSCloneSignSession : public xsd__anyType {
  public:
    xsd__string sessionId 1;
};

class ns1__CSCloneSignSessionResponse : public xsd__anyType {
  public:
    xsd__string *return_ 0;
};

class ns1__CSCreateSignSession : public xsd__anyType {
  public:
    xsd__string keyId 1;
    xsd__string *password 0;
    xsd__base64Binary *signedAuthToken 0;
};

class ns1__CSCreateSignSessionResponse : public xsd__anyType {
  public:
    ns1__sessionData *return_ 0;
};

class ns1__CSUnloadSealKey : public xsd__anyType {
  public:
    xsd__base64Binary signedAuthToken 1;
};

class ns1__CSUnloadSealKeyResponse : public xsd__anyType {
};

class ns1__CSSignDigest : public xsd__anyType {
  public:
    xsd__string sessionId 1;
    xsd__string *password 0;
    xsd__base64Binary hash 1;
    xsd__string *description 0;
};

class ns1__CSSignDigestResponse : public xsd__anyType {
  public:
    xsd__base64Binary *return_ 0;
};

class ns1__CSGetKeysInformation : public xsd__anyType {
  public:
    xsd__base64Binary signedAuthToken 1;
};

class ns1__CSGetKeysInformationResponse : public xsd__anyType {
  public:
    std::vector<ns1__keyInformation *> return_ 0;
};

//gsoap ns1 service method-action: CSGetChallenge ""
int __ns1__CSGetChallenge(ns1__CSGetChallenge *ns1__CSGetChallenge_,
                          ns1__CSGetChallengeResponse &ns1__CSGetChallengeResponse_);
//gsoap ns1 service method-action: CSCloseSignSession ""
int __ns1__CSCloseSignSession(ns1__CSCloseSignSession *ns1__CSCloseSignSession_,
                              ns1__CSCloseSignSessionResponse &ns1__CSCloseSignSessionResponse_);
//gsoap ns1 service method-action: CSUpdateSealKeyUsagePeriod ""
int __ns1__CSUpdateSealKeyUsagePeriod(ns1__CSUpdateSealKeyUsagePeriod *ns1__CSUpdateSealKeyUsagePeriod_,
                                      ns1__CSUpdateSealKeyUsagePeriodResponse &ns1__CSUpdateSealKeyUsagePeriodResponse_);
//gsoap ns1 service method-action: CSCloneSignSession ""
int __ns1__CSCloneSignSession(ns1__CSCloneSignSession *ns1__CSCloneSignSession_,
                              ns1__CSCloneSignSessionResponse &ns1__CSCloneSignSessionResponse_);
//gsoap ns1 service method-action: CSCreateSignSession ""
int __ns1__CSCreateSignSession(ns1__CSCreateSignSession *ns1__CSCreateSignSession_,
                               ns1__CSCreateSignSessionResponse &ns1__CSCreateSignSessionResponse_);
//gsoap ns1 service method-action: CSUnloadSealKey ""
int __ns1__CSUnloadSealKey(ns1__CSUnloadSealKey *ns1__CSUnloadSealKey_,
                           ns1__CSUnloadSealKeyResponse &ns1__CSUnloadSealKeyResponse_);
//gsoap ns1 service method-action: CSSignDigest ""
int __ns1__CSSignDigest(ns1__CSSignDigest *ns1__CSSignDigest_, ns1__CSSignDigestResponse &ns1__CSSignDigestResponse_);
//gsoap ns1 service method-action: CSGetKeysInformation ""
int __ns1__CSGetKeysInformation(ns1__CSGetKeysInformation *ns1__CSGetKeysInformation_,
                                ns1__CSGetKeysInformationResponse &ns1__CSGetKeysInformationResponse_);
