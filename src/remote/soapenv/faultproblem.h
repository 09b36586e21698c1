// What the fault details of the remote services have in common, imported by
// their detail headers (#import "faultproblem.h"): the generic error code,
// the problem with its errors and violations, and the code's xsi:type
// holder. The children are unqualified.

// The enumerations' values are written as their names; soapcpp2 spells "_"
// of an XML name as _USCORE (a plain underscore would become "-").
enum ns1__errorCode
{
    ns1__errorCode__ACCESS_USCOREDENIED,  // 0
    ns1__errorCode__VIOLATION_USCOREEXCEPTION,  // 1
    ns1__errorCode__IO_USCOREEXCEPTION,  // 2
    ns1__errorCode__TIMEOUT_USCOREEXCEPTION,  // 3
    ns1__errorCode__BAD_USCOREREQUEST,  // 4
    ns1__errorCode__ITEM_USCOREALREADY_USCOREEXISTS,  // 5
    ns1__errorCode__ITEM_USCORENOT_USCOREFOUND,  // 6
    ns1__errorCode__ITEM_USCOREIN_USCOREUSE,  // 7
    ns1__errorCode__ACCEPTANCE_USCOREREQUIRED,  // 8
    ns1__errorCode__INVALID_USCOREFORMAT_USCOREEXCEPTION,  // 9
    ns1__errorCode__CONCURRENT_USCOREMODIFICATION_USCOREEXCEPTION,  // 10
    ns1__errorCode__INTERNAL_USCORECOMMUNICATION_USCOREEXCEPTION,  // 11
    ns1__errorCode__PAYLOAD_USCORETOO_USCORELARGE,  // 12
    ns1__errorCode__MESSAGING_USCORETOTAL_USCOREATTEMPTS_USCOREEXCEEDED,  // 13
    ns1__errorCode__MESSAGING_USCOREDAILY_USCOREATTEMPTS_USCOREEXCEEDED,  // 14
    ns1__errorCode__OPTIMISTIC_USCORELOCKING_USCOREEXCEPTION,  // 15
    ns1__errorCode__VERSION_USCOREMISMATCH,  // 16
    ns1__errorCode__DATA_USCOREANONYMIZATION_USCOREEXCEPTION  // 17
};

class ns1__violation : public xsd__anyType {
  public:
    std::string *field 0;
    std::string *message 0;
};

class ns1__error : public xsd__anyType {
  public:
    std::string *code 0;
    std::string *message 0;
};

class ns1__problem : public xsd__anyType {
  public:
    std::string *detail 0;
    std::vector<std::string> stackTrace 0;
    std::vector<ns1__violation *> violations 0;
    std::vector<ns1__error *> errors 0;
};

// The enumeration as anyType content tagged with xsi:type.
class ns1__errorCode__ : public xsd__anyType {
  public:
    enum ns1__errorCode __item;
};

