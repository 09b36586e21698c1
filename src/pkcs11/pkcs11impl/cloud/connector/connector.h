// The SOAP messages of the module's two remote services, compiled by
// soapcpp2 into one unit in code namespace connector with two proxies:
// SignServiceSoapBindingProxy (the seal service, prefix ns1, empty SOAP
// actions) and SignEndpointSoapBindingProxy (the sign-session service,
// prefix ns2, actions "urn:<operation>"). SOAP 1.1, document style, literal
// encoding: the body's top element is qualified, its children are not.
// The message classes have no common base: nothing beyond the declared
// elements is kept, no xsi:type is written.
//
// The host names here and in the imported seal binding are placeholders
// (".invalid"): the runtime namespace table and the default endpoints come
// from the settings of connector_config.h, whose defaults are these same
// values.

//gsoap ns2 service name: SignEndpointSoapBinding
//gsoap ns2 service type: SignEndpoint
//gsoap ns2 service port: https://zvera.invalid/ws/zVera
//gsoap ns2 service namespace: http://zvera.invalid/ws
//gsoap ns2 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns2 service style: document
//gsoap ns2 service encoding: literal
//gsoap ns2 service method-action: signNoVerify urn:signNoVerify
//gsoap ns2 service method-action: openSignSession urn:openSignSession
//gsoap ns2 service method-action: getSignSession urn:getSignSession
//gsoap ns2 service method-action: closeSignSession urn:closeSignSession
//gsoap ns2 service method-action: sign urn:sign
//gsoap ns2 schema namespace: http://zvera.invalid/ws
//gsoap ns2 schema form: unqualified

#include <vector>
template <class T> class std::vector;

typedef std::string xsd__string;
typedef int xsd__int;
typedef LONG64 xsd__long;
typedef time_t xsd__dateTime;

#import "xsdbinary.h"

// ---- seal service (ns1) ----

// The seal client's binding and enumerations (src/remote/sealservice).
#import "sealservicebinding.h"

class ns1__sessionData {
  public:
    xsd__dateTime *endTime 0;
    xsd__string *sessionId 0;
    struct soap *soap;
};

class ns1__keyInformation {
  public:
    xsd__dateTime *expirationUseKey 0;
    xsd__int numberOpenSession 1;
    xsd__string *sid 0;
    enum ns1__keyStatus *status 0;
    struct soap *soap;
};

// The fault detail: two children named "code", filled in document order.
class ns1__WSSignException {
  public:
    enum ns1__wsSignErrorCode *code 0;
    enum ns1__wsSignErrorCode *code_ 0;
    xsd__string *message 0;
    struct soap *soap;
};

class ns1__CSGetChallenge {
  public:
    xsd__string keyId 1;
    struct soap *soap;
};

class ns1__CSGetChallengeResponse {
  public:
    xsd__string *return_ 0;
    struct soap *soap;
};

class ns1__CSCloseSignSession {
  public:
    xsd__string sessionId 1;
    struct soap *soap;
};

class ns1__CSCloseSignSessionResponse {
  public:
    struct soap *soap;
};

class ns1__CSUpdateSealKeyUsagePeriod {
  public:
    xsd__base64Binary signedAuthToken 1;
    struct soap *soap;
};

class ns1__CSUpdateSealKeyUsagePeriodResponse {
  public:
    xsd__dateTime *return_ 0;
    struct soap *soap;
};

class ns1__CSCloneSignSession {
  public:
    xsd__string sessionId 1;
    struct soap *soap;
};

class ns1__CSCloneSignSessionResponse {
  public:
    xsd__string *return_ 0;
    struct soap *soap;
};

class ns1__CSCreateSignSession {
  public:
    xsd__string keyId 1;
    xsd__string *password 0;
    xsd__base64Binary *signedAuthToken 0;
    struct soap *soap;
};

class ns1__CSCreateSignSessionResponse {
  public:
    ns1__sessionData *return_ 0;
    struct soap *soap;
};

class ns1__CSUnloadSealKey {
  public:
    xsd__base64Binary signedAuthToken 1;
    struct soap *soap;
};

class ns1__CSUnloadSealKeyResponse {
  public:
    struct soap *soap;
};

class ns1__CSSignDigest {
  public:
    xsd__string sessionId 1;
    xsd__string *password 0;
    xsd__base64Binary hash 1;
    xsd__string *description 0;
    struct soap *soap;
};

class ns1__CSSignDigestResponse {
  public:
    xsd__base64Binary *return_ 0;
    struct soap *soap;
};

class ns1__CSGetKeysInformation {
  public:
    xsd__base64Binary signedAuthToken 1;
    struct soap *soap;
};

class ns1__CSGetKeysInformationResponse {
  public:
    std::vector<ns1__keyInformation *> return_ 0;
    struct soap *soap;
};

// ---- sign-session service (ns2) ----

// soapcpp2 spells "_" of an XML name as _USCORE (a plain underscore would
// become "-").
enum ns2__signSessionStatus {
    ns2__signSessionStatus__AWAITING_USCOREACCEPTANCE = 0,
    ns2__signSessionStatus__TRANSACTION_USCOREREJECTED = 1,
    ns2__signSessionStatus__TRANSACTION_USCORETIMED_USCOREOUT = 2,
    ns2__signSessionStatus__OPEN = 3,
    ns2__signSessionStatus__CLOSED_USCOREBY_USCOREUSER = 4,
    ns2__signSessionStatus__EXPIRED = 5,
    ns2__signSessionStatus__ERROR = 6,
    ns2__signSessionStatus__WRONG_USCOREPIN = 7,
};

enum ns2__zveraErrorCode {
    ns2__zveraErrorCode__ACCOUNT_USCORENOT_USCOREFOUND = 0,
    ns2__zveraErrorCode__MESSAGE_USCORENOT_USCOREFOUND = 1,
    ns2__zveraErrorCode__MESSAGE_USCORENOT_USCORERECEIVED = 2,
    ns2__zveraErrorCode__DEVICE_USCORENOT_USCOREFOUND = 3,
    ns2__zveraErrorCode__ACTIVATE_USCOREERROR = 4,
    ns2__zveraErrorCode__TRANSACTION_USCORENOT_USCOREFOUND = 5,
    ns2__zveraErrorCode__NOTIFICATION_USCOREERROR = 6,
    ns2__zveraErrorCode__WRONG_USCORESUBSCRIBER_USCOREDATA = 7,
    ns2__zveraErrorCode__WRONG_USCOREDEVICE_USCORESTATUS = 8,
    ns2__zveraErrorCode__CERTIFICATE_USCOREVALIDITY_USCOREPERIOD_USCOREPASSED = 9,
    ns2__zveraErrorCode__CERTIFICATE_USCOREEXCEPTION = 10,
    ns2__zveraErrorCode__CERTIFICATE_USCORENOT_USCOREFOUND = 11,
    ns2__zveraErrorCode__VALID_USCORECERTIFICATE_USCORENOT_USCOREFOUND = 12,
    ns2__zveraErrorCode__DEVICE_USCOREID_USCOREALREADY_USCOREGENERATED = 13,
    ns2__zveraErrorCode__IMPROPER_USCORETRANSACTION_USCORESTATUS = 14,
    ns2__zveraErrorCode__IMPROPER_USCOREACCOUNT_USCORESTATUS = 15,
    ns2__zveraErrorCode__IMPROPER_USCOREDEVICE_USCOREID_USCORESTATUS = 16,
    ns2__zveraErrorCode__ACTIVATION_USCORECODE_USCOREGENERATION = 17,
    ns2__zveraErrorCode__QR_USCORECODE_USCOREGENERATION = 18,
    ns2__zveraErrorCode__NON_USCOREUNIQUE_USCOREKEY_USCOREID = 19,
    ns2__zveraErrorCode__IMPROPER_USCORESIGN_USCORESESSION_USCORESTATUS = 20,
    ns2__zveraErrorCode__SIGN_USCORESESSION_USCORENOT_USCOREFOUND = 21,
    ns2__zveraErrorCode__AUDITED_USCOREACTION_USCORENOT_USCOREFOUND = 22,
    ns2__zveraErrorCode__SMS_USCORELIMIT_USCOREREACHED = 23,
    ns2__zveraErrorCode__MAX_USCOREPAGE_USCORESIZE_USCOREEXCEEDED = 24,
    ns2__zveraErrorCode__SIGN_USCORESERVICE_USCOREERROR = 25,
};

enum ns2__errorCode {
    ns2__errorCode__ACCESS_USCOREDENIED = 0,
    ns2__errorCode__VIOLATION_USCOREEXCEPTION = 1,
    ns2__errorCode__IO_USCOREEXCEPTION = 2,
    ns2__errorCode__BAD_USCOREREQUEST = 3,
};

class ns2__openSignSessionRequest {
  public:
    xsd__string devId 1;
    xsd__string *description 0;
    xsd__string signPin 1;
    struct soap *soap;
};

class ns2__openSignSession {
  public:
    ns2__openSignSessionRequest *request 1;
    struct soap *soap;
};

class ns2__openSessionResponse {
  public:
    xsd__string signSessionInternalId 1;
    xsd__int timeoutSeconds 1;
    struct soap *soap;
};

class ns2__openSignSessionResponse {
  public:
    ns2__openSessionResponse *signSessionResponse 1;
    struct soap *soap;
};

class ns2__getSignSession {
  public:
    xsd__string sessionId 1;
    struct soap *soap;
};

class ns2__signSessionDto {
  public:
    xsd__string internalId 1;
    xsd__string *sessionHsmId 0;
    enum ns2__signSessionStatus status 1;
    xsd__long validUntil 1;
    xsd__int *sessionTtlAfterSignSeconds 0;
    xsd__string *errorCode 0;
    xsd__string *errorDetails 0;
    struct soap *soap;
};

class ns2__getSignSessionResponse {
  public:
    ns2__signSessionDto *signSessionDto 1;
    struct soap *soap;
};

class ns2__closeSignSession {
  public:
    xsd__string sessionHsmId 1;
    struct soap *soap;
};

class ns2__closeSignSessionResponse {
  public:
    struct soap *soap;
};

class ns2__signDataRequest {
  public:
    xsd__base64Binary data 1;
    struct soap *soap;
};

class ns2__sign {
  public:
    xsd__string sessionHsmId 1;
    ns2__signDataRequest *request 1;
    struct soap *soap;
};

class ns2__signNoVerify {
  public:
    xsd__string sessionHsmId 1;
    ns2__signDataRequest *request 1;
    struct soap *soap;
};

// No readable content: whatever the service sends inside is skipped.
class ns2__instant {
  public:
    struct soap *soap;
};

class ns2__signDataResponse {
  public:
    xsd__base64Binary signData 1;
    ns2__instant *sessionValidUntil 0;
    struct soap *soap;
};

class ns2__signResponse {
  public:
    ns2__signDataResponse *signDataResponse 1;
    struct soap *soap;
};

class ns2__signNoVerifyResponse {
  public:
    ns2__signDataResponse *signDataResponse 1;
    struct soap *soap;
};

class ns2__violation {
  public:
    xsd__string *field 0;
    xsd__string *message 0;
    struct soap *soap;
};

class ns2__error {
  public:
    xsd__string *code 0;
    xsd__string *message 0;
    struct soap *soap;
};

class ns2__problem {
  public:
    xsd__string *detail 0;
    std::vector<xsd__string> stackTrace 0;
    std::vector<ns2__violation *> violations 0;
    std::vector<ns2__error *> errors 0;
    struct soap *soap;
};

// The detail of the service's faults; "ignored1" and "ignored" are the
// service's own element names.
class ns2__WSSignException {
  public:
    enum ns2__zveraErrorCode *ignored1 0;
    enum ns2__errorCode *ignored 0;
    ns2__problem *problem 0;
    xsd__string *message 0;
    struct soap *soap;
};

// ---- operations, in each proxy's order; each request element is the
// body's only element ----

#import "sealserviceoperations.h"

int __ns2__signNoVerify(ns2__signNoVerify *ns2__signNoVerify_, ns2__signNoVerifyResponse &ns2__signNoVerifyResponse_);
int __ns2__openSignSession(ns2__openSignSession *ns2__openSignSession_,
                           ns2__openSignSessionResponse &ns2__openSignSessionResponse_);
int __ns2__getSignSession(ns2__getSignSession *ns2__getSignSession_,
                          ns2__getSignSessionResponse &ns2__getSignSessionResponse_);
int __ns2__closeSignSession(ns2__closeSignSession *ns2__closeSignSession_,
                            ns2__closeSignSessionResponse &ns2__closeSignSessionResponse_);
int __ns2__sign(ns2__sign *ns2__sign_, ns2__signResponse &ns2__signResponse_);
