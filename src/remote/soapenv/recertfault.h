// The fault detail of the certification authority's services (renewal,
// certificate download, card administration), imported by their soapcpp2
// headers (#import "recertfault.h"): each gets it in its own code namespace.
// The detail element is ns1:WSRecertException; its children are unqualified.

#import "faultproblem.h"

// The enumerations' values are written as their names; soapcpp2 spells "_"
// of an XML name as _USCORE (a plain underscore would become "-").
enum ns1__recertErrorCode
{
    ns1__recertErrorCode__INVALID_USCOREPHONE_USCORENUMBER,  // 0
    ns1__recertErrorCode__MOB_USCOREINSTALL_USCORECODE_USCOREMISSING,  // 1
    ns1__recertErrorCode__INVALID_USCORECERTIFICATE,  // 2
    ns1__recertErrorCode__CERTIFICATE_USCORENOT_USCOREFOUND,  // 3
    ns1__recertErrorCode__OPERATION_USCOREERROR,  // 4
    ns1__recertErrorCode__INVALID_USCORECODE,  // 5
    ns1__recertErrorCode__EXPIRED_USCORECODE,  // 6
    ns1__recertErrorCode__USED_USCORECODE,  // 7
    ns1__recertErrorCode__BLOCKED_USCORECODE,  // 8
    ns1__recertErrorCode__CARD_USCORENOT_USCOREFOUND,  // 9
    ns1__recertErrorCode__PARTNER_USCORENOT_USCOREFOUND,  // 10
    ns1__recertErrorCode__AGREEMENT_USCORENOT_USCOREFOUND,  // 11
    ns1__recertErrorCode__VERIFICATION_USCOREERROR,  // 12
    ns1__recertErrorCode__USER_USCORENOT_USCOREFOUND,  // 13
    ns1__recertErrorCode__SESSION_USCORENOT_USCOREFOUND,  // 14
    ns1__recertErrorCode__INVALID_USCOREMOB_USCOREINSTALL,  // 15
    ns1__recertErrorCode__OLD_USCORECARRIER_USCORENOT_USCOREMATCHING_USCORENEW_USCORECARRIER,  // 16
    ns1__recertErrorCode__RECERT_USCOREREQUEST_USCORELIMIT_USCOREEXCEEDED,  // 17
    ns1__recertErrorCode__NEW_USCORECERTIFICATE_USCOREALREADY_USCOREAWAITS,  // 18
    ns1__recertErrorCode__CARD_USCOREALREADY_USCORERECERTIFIED,  // 19
    ns1__recertErrorCode__CERTIFICATE_USCOREBEFORE_USCORERECERT_USCOREPERIOD,  // 20
    ns1__recertErrorCode__INVALID_USCORENUMBER_USCOREOF_USCORESIGNATURES,  // 21
    ns1__recertErrorCode__INVALID_USCORESIGNATURE,  // 22
    ns1__recertErrorCode__INVALID_USCORECERTIFICATE_USCOREDN,  // 23
    ns1__recertErrorCode__VERIFICATION_USCOREPENDING,  // 24
    ns1__recertErrorCode__CARD_USCOREMODEL_USCORENOT_USCORECOMPATIBLE,  // 25
    ns1__recertErrorCode__RECERTIFICATION_USCORECONTRACT_USCOREALREADY_USCOREPROCESSED,  // 26
    ns1__recertErrorCode__FOREIGN_USCORECA_USCORENOT_USCOREELIGIBLE  // 27
};

class ns1__WSRecertException : public xsd__anyType {
  public:
    enum ns1__recertErrorCode *ignored1 0;
    enum ns1__errorCode *ignored 0;
    ns1__problem *problem 0;
    std::string *message 0;
};

// The enumeration as anyType content tagged with xsi:type.
class ns1__recertErrorCode__ : public xsd__anyType {
  public:
    enum ns1__recertErrorCode __item;
};
