// The remote seal service's SOAP messages, compiled by soapcpp2 into code
// namespace SealService. SOAP 1.1, document style, literal encoding; every
// operation has the empty SOAP action.
//
// The binding (sealservicebinding.h) and the operations
// (sealserviceoperations.h) are shared with the PKCS#11 module's connector.
// Their host names are placeholders (".invalid"): the runtime namespace table
// and the default endpoint come from the settings of sealserviceconfig.h,
// whose defaults are these same values.

#include <vector>
template <class T> class std::vector;

typedef std::string xsd__string;
typedef int xsd__int;
typedef time_t xsd__dateTime;

#import "xsdtypes.h"
#import "sealservicebinding.h"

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

#import "sealserviceoperations.h"
