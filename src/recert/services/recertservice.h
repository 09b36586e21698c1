// The renewal service's SOAP messages, compiled by soapcpp2 into code
// namespace RecertService. SOAP 1.1, document style, literal encoding: the
// body's top element is ns1-qualified, its children are unqualified.
//
// The host names below are placeholders (".invalid"): the runtime namespace
// table and the default endpoint come from the settings of
// recertserviceconfig.h, whose defaults are these same values.

//gsoap ns1 service name: RecertEndpointSoapBinding
//gsoap ns1 service type: RecertEndpoint
//gsoap ns1 service port: http://recertservice.invalid//ws/recert
//gsoap ns1 service namespace: http://recertservice.invalid/ws
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 service method-action: openRecertSession urn:openRecertSession
//gsoap ns1 service method-action: getRecertificationParameters urn:getRecertificationParameters
//gsoap ns1 service method-action: getSupportedCardsV2 urn:getSupportedCardsV2
//gsoap ns1 service method-action: getRecertificationContractData urn:getRecertificationContractData
//gsoap ns1 service method-action: getSupportedCards urn:getSupportedCards
//gsoap ns1 service method-action: getDictionary urn:getDictionary
//gsoap ns1 service method-action: recertify urn:recertify
//gsoap ns1 service method-action: openRecertSessionNew urn:openRecertSessionNew
//gsoap ns1 service method-action: prepareAgreement urn:prepareAgreement
//gsoap ns1 service method-action: getNewCertificateData urn:getNewCertificateData
//gsoap ns1 service method-action: getTransportCode urn:getTransportCode
//gsoap ns1 schema namespace: http://recertservice.invalid/ws
//gsoap ns1 schema form: unqualified

#include <vector>
template <class T> class std::vector;

#import "xsdtypes.h"
#import "recertfault.h"
#import "xsdholders.h"

typedef std::string xsd__decimal "[-+]?(\\d+|\\d*\\.\\d*)";

// The enumerations' values are written as their names; soapcpp2 spells "_"
// of an XML name as _USCORE (a plain underscore would become "-").
enum ns1__recertCarrierType
{
    ns1__recertCarrierType__WITHOUT_USCORECHANGES,  // 0
    ns1__recertCarrierType__NEW_USCORECARD,  // 1
    ns1__recertCarrierType__NEW_USCOREZVERA  // 2
};

enum ns1__featureType
{
    ns1__featureType__SELECT,  // 0
    ns1__featureType__OPTION,  // 1
    ns1__featureType__PROPERTY  // 2
};

enum ns1__recertPeriodOfValidity
{
    ns1__recertPeriodOfValidity__FROM_USCOREEND_USCOREOLD_USCORECRT,  // 0
    ns1__recertPeriodOfValidity__FROM_USCORENOW  // 1
};

enum ns1__language
{
    ns1__language__PL,  // 0
    ns1__language__EN,  // 1
    ns1__language__UK,  // 2
    ns1__language__RU  // 3
};

enum ns1__recertificationStatus
{
    ns1__recertificationStatus__COMPLETED,  // 0
    ns1__recertificationStatus__REJECTED,  // 1
    ns1__recertificationStatus__VERIFICATION_USCOREIN_USCOREPROGRESS  // 2
};

enum ns1__certificateBeginningType
{
    ns1__certificateBeginningType__NOW,  // 0
    ns1__certificateBeginningType__OLD_USCORECERTIFICATE_USCOREEXPIRATION  // 1
};

// ---- dictionary

class ns1__getDictionary : public xsd__anyType {
  public:
    std::string dictionaryId 1;
    enum ns1__language language 1;
};

class ns1__DictionaryEntryDto : public xsd__anyType {
  public:
    std::string *key 0;
    std::string *value 0;
};

class ns1__dictionaryResponse : public xsd__anyType {
  public:
    std::vector<ns1__DictionaryEntryDto *> list 1;
};

class ns1__getDictionaryResponse : public xsd__anyType {
  public:
    ns1__dictionaryResponse *getDictionaryResponse 1;
};

// ---- session

class ns1__instant : public xsd__anyType {
};

class ns1__namedIdentifiableDto : public xsd__anyType {
  public:
    xsd__anyType *id 0;
    std::string *name 0;
};

class ns1__snapVersionedEntityDto : public xsd__anyType {
  public:
    ns1__namedIdentifiableDto *author 0;
    ns1__instant *created 0;
    ns1__instant *modified 0;
    ns1__namedIdentifiableDto *modifier 0;
    int *version 0;
};

class ns1__featureDtoLite : public ns1__snapVersionedEntityDto {
  public:
    bool *certification 0;
    std::string *code 0;
    bool *deleted 0;
    std::string *displayCode 0;
    std::string *id 0;
    xsd__decimal *price 0;
    bool *recertification 0;
    enum ns1__featureType *type 0;
};

class ns1__featureValueDto : public ns1__snapVersionedEntityDto {
  public:
    std::string *code 0;
    bool *deleted 0;
    std::string *displayCode 0;
    std::string *id 0;
    xsd__decimal *price 0;
    std::string *value 0;
};

class ns1__sharedFeatureAssignationDto : public xsd__anyType {
  public:
    ns1__featureDtoLite *feature 0;
    xsd__decimal *price 0;
    ns1__featureValueDto *selectedFeatureValue 0;
};

class ns1__recertDataDto : public xsd__anyType {
  public:
    enum ns1__recertCarrierType carriereType 1;
    int validPeriod 1;
    bool cardExchangeProgram 1;
    bool plusRemainingDays 1;
    std::vector<ns1__sharedFeatureAssignationDto *> features 0;
};

class ns1__RecerSessionDto : public xsd__anyType {
  public:
    std::string sessionId 1;
    ns1__recertDataDto *recertData 1;
    bool isRecertForeignCA 1;
};

class ns1__openRecertSession : public xsd__anyType {
  public:
    std::string recertCode 1;
    std::string *partnerName 0;
};

class ns1__openRecertSessionResponse : public xsd__anyType {
  public:
    ns1__RecerSessionDto *recerSessionDto 1;
};

class ns1__openRecertSessionNew : public xsd__anyType {
  public:
    std::string recertCode 1;
    std::string *partnerName 0;
};

class ns1__openRecertSessionNewResponse : public xsd__anyType {
  public:
    ns1__RecerSessionDto *recerSessionDto 1;
};

// ---- parameters and card models

class ns1__getRecertificationParameters : public xsd__anyType {
};

class ns1__recertificationParametersResponse : public xsd__anyType {
  public:
    int recertDaysBeforeEndCrtValid 1;
    std::string orvalisMinVersionWindows 1;
    std::string orvalisMinVersionMacos 1;
    std::string orvalisMinVersionLinux 1;
    int maxContractFileSize 1;
    int maxAdditionalPeriod 1;
    int foreignCaMaxAdditionalPeriod 1;
};

class ns1__getRecertificationParametersResponse : public xsd__anyType {
  public:
    ns1__recertificationParametersResponse *recertificationParametersResponse 1;
};

class ns1__getSupportedCards : public xsd__anyType {
};

class ns1__supportedCardsResponse : public xsd__anyType {
  public:
    std::vector<std::string> supportedModels 1;
};

class ns1__getSupportedCardsResponse : public xsd__anyType {
  public:
    ns1__supportedCardsResponse *supportedCardsResponse 1;
};

class ns1__getSupportedCardsV2 : public xsd__anyType {
};

class ns1__supportedCardModel : public xsd__anyType {
  public:
    std::string model 1;
    time_t *maxCertificateValidityDate 0;
};

class ns1__supportedCardsV2Response : public xsd__anyType {
  public:
    std::vector<ns1__supportedCardModel *> supportedModels 1;
};

class ns1__getSupportedCardsV2Response : public xsd__anyType {
  public:
    ns1__supportedCardsV2Response *supportedCardsV2Response 1;
};

// ---- transport code

class ns1__getTransportCode : public xsd__anyType {
  public:
    std::string sessionId 1;
};

class ns1__transportCodeResponse : public xsd__anyType {
  public:
    std::string transportCode 1;
};

class ns1__getTransportCodeResponse : public xsd__anyType {
  public:
    ns1__transportCodeResponse *transportCodeResponse 1;
};

// ---- new certificate data

class ns1__newCertificateDataSoapRequest : public xsd__anyType {
  public:
    std::string certificatePem 1;
    std::string code 1;
    enum ns1__certificateBeginningType certificateBeginningType 1;
};

class ns1__getNewCertificateData : public xsd__anyType {
  public:
    ns1__newCertificateDataSoapRequest *request 1;
};

// The subject of the new certificate: its entries in document order.
class _ns1__newCertificateDataResponse_dn_entry {
  public:
    std::string *key 0;
    std::string *value 0;
};

class _ns1__newCertificateDataResponse_dn {
  public:
    std::vector<_ns1__newCertificateDataResponse_dn_entry> entry 0;
};

class ns1__newCertificateDataResponse : public xsd__anyType {
  public:
    _ns1__newCertificateDataResponse_dn dn 1;
    time_t notBefore 1;
    time_t notAfter 1;
};

class ns1__getNewCertificateDataResponse : public xsd__anyType {
  public:
    ns1__newCertificateDataResponse *newCertificateDataResponse 1;
};

// ---- application and contract

class ns1__prepareAgreementRequest : public xsd__anyType {
  public:
    std::string cardSn 1;
    xsd__base64Binary publicKey 1;
    enum ns1__recertPeriodOfValidity periodOfValidity 1;
    std::string *languageVersionKey 0;
};

class ns1__prepareAgreement : public xsd__anyType {
  public:
    std::string sessionId 1;
    ns1__prepareAgreementRequest *request 1;
};

class ns1__preparedAgreement : public xsd__anyType {
  public:
    xsd__base64Binary agreement 1;
};

// The element's name is the service's, three e's and all.
class ns1__prepareAgreementResponse : public xsd__anyType {
  public:
    ns1__preparedAgreement *preparedAgreeemnt 1;
};

class ns1__getRecertificationContractData : public xsd__anyType {
  public:
    std::string digestB64 1;
};

class ns1__recertificationContractData : public xsd__anyType {
  public:
    enum ns1__recertPeriodOfValidity periodOfValidity 1;
};

class ns1__getRecertificationContractDataResponse : public xsd__anyType {
  public:
    ns1__recertificationContractData *recertificationContractDataResponse 1;
};

// ---- renewal

class ns1__marketingAgreement : public xsd__anyType {
  public:
    std::string agreementType 1;
    int agreementVersion 1;
    bool agreed 1;
};

class ns1__recertifyRequest : public xsd__anyType {
  public:
    xsd__base64Binary signedAgreement 1;
    std::string email 1;
    std::string *installZVeraCode 0;
    std::string *phoneNumber 0;
    std::vector<ns1__marketingAgreement *> marketingAgreements 0;
};

class ns1__recertify : public xsd__anyType {
  public:
    std::string sessionId 1;
    ns1__recertifyRequest *request 1;
};

class ns1__recertifyResult : public xsd__anyType {
  public:
    enum ns1__recertificationStatus status 1;
    std::string *reasonFailure 0;
    std::string *newCertificatePem 0;
};

class ns1__recertifyResponse : public xsd__anyType {
  public:
    ns1__recertifyResult *recertifyResult 1;
};

// ---- values of anyType content tagged with xsi:type

class xsd__int_ : public xsd__anyType {
  public:
    int __item;
};

class xsd__boolean_ : public xsd__anyType {
  public:
    bool __item;
};

class xsd__dateTime_ : public xsd__anyType {
  public:
    time_t __item;
};

class xsd__decimal__ : public xsd__anyType {
  public:
    xsd__decimal __item;
};

class ns1__recertCarrierType__ : public xsd__anyType {
  public:
    enum ns1__recertCarrierType __item;
};

class ns1__featureType__ : public xsd__anyType {
  public:
    enum ns1__featureType __item;
};

class ns1__recertPeriodOfValidity__ : public xsd__anyType {
  public:
    enum ns1__recertPeriodOfValidity __item;
};

class ns1__language__ : public xsd__anyType {
  public:
    enum ns1__language __item;
};

class ns1__recertificationStatus__ : public xsd__anyType {
  public:
    enum ns1__recertificationStatus __item;
};

class ns1__certificateBeginningType__ : public xsd__anyType {
  public:
    enum ns1__certificateBeginningType __item;
};

// The operations, in the proxy's order; each request element is the body's
// only element (no wrapper of the operation's own).
int __ns1__openRecertSession(ns1__openRecertSession *ns1__openRecertSession_,
                             ns1__openRecertSessionResponse &ns1__openRecertSessionResponse_);
int __ns1__getRecertificationParameters(
    ns1__getRecertificationParameters *ns1__getRecertificationParameters_,
    ns1__getRecertificationParametersResponse &ns1__getRecertificationParametersResponse_);
int __ns1__getSupportedCardsV2(ns1__getSupportedCardsV2 *ns1__getSupportedCardsV2_,
                               ns1__getSupportedCardsV2Response &ns1__getSupportedCardsV2Response_);
int __ns1__getRecertificationContractData(
    ns1__getRecertificationContractData *ns1__getRecertificationContractData_,
    ns1__getRecertificationContractDataResponse &ns1__getRecertificationContractDataResponse_);
int __ns1__getSupportedCards(ns1__getSupportedCards *ns1__getSupportedCards_,
                             ns1__getSupportedCardsResponse &ns1__getSupportedCardsResponse_);
int __ns1__getDictionary(ns1__getDictionary *ns1__getDictionary_,
                         ns1__getDictionaryResponse &ns1__getDictionaryResponse_);
int __ns1__recertify(ns1__recertify *ns1__recertify_, ns1__recertifyResponse &ns1__recertifyResponse_);
int __ns1__openRecertSessionNew(ns1__openRecertSessionNew *ns1__openRecertSessionNew_,
                                ns1__openRecertSessionNewResponse &ns1__openRecertSessionNewResponse_);
int __ns1__prepareAgreement(ns1__prepareAgreement *ns1__prepareAgreement_,
                            ns1__prepareAgreementResponse &ns1__prepareAgreementResponse_);
int __ns1__getNewCertificateData(ns1__getNewCertificateData *ns1__getNewCertificateData_,
                                 ns1__getNewCertificateDataResponse &ns1__getNewCertificateDataResponse_);
int __ns1__getTransportCode(ns1__getTransportCode *ns1__getTransportCode_,
                            ns1__getTransportCodeResponse &ns1__getTransportCodeResponse_);
