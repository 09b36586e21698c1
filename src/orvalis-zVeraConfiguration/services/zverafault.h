// The fault detail of the remote signature service's device-activation and
// key services, imported by both soapcpp2 headers (#import "zverafault.h"):
// each gets it in its own code namespace. The detail element is
// ns1:WSSignException; its children are unqualified. Also the value holders
// for xsi:type content that both services share.

#import "faultproblem.h"

// The enumeration's values are written as their names; soapcpp2 spells "_"
// of an XML name as _USCORE.
enum ns1__zveraErrorCode
{
    ns1__zveraErrorCode__ACCOUNT_USCORENOT_USCOREFOUND,  // 0
    ns1__zveraErrorCode__MESSAGE_USCORENOT_USCOREFOUND,  // 1
    ns1__zveraErrorCode__MESSAGE_USCORENOT_USCORERECEIVED,  // 2
    ns1__zveraErrorCode__DEVICE_USCORENOT_USCOREFOUND,  // 3
    ns1__zveraErrorCode__ACTIVATE_USCOREERROR,  // 4
    ns1__zveraErrorCode__TRANSACTION_USCORENOT_USCOREFOUND,  // 5
    ns1__zveraErrorCode__NOTIFICATION_USCOREERROR,  // 6
    ns1__zveraErrorCode__WRONG_USCORESUBSCRIBER_USCOREDATA,  // 7
    ns1__zveraErrorCode__WRONG_USCOREDEVICE_USCORESTATUS,  // 8
    ns1__zveraErrorCode__CERTIFICATE_USCOREVALIDITY_USCOREPERIOD_USCOREPASSED,  // 9
    ns1__zveraErrorCode__CERTIFICATE_USCOREEXCEPTION,  // 10
    ns1__zveraErrorCode__CERTIFICATE_USCORENOT_USCOREFOUND,  // 11
    ns1__zveraErrorCode__VALID_USCORECERTIFICATE_USCORENOT_USCOREFOUND,  // 12
    ns1__zveraErrorCode__DEVICE_USCOREID_USCOREALREADY_USCOREGENERATED,  // 13
    ns1__zveraErrorCode__IMPROPER_USCORETRANSACTION_USCORESTATUS,  // 14
    ns1__zveraErrorCode__IMPROPER_USCOREACCOUNT_USCORESTATUS,  // 15
    ns1__zveraErrorCode__IMPROPER_USCOREDEVICE_USCOREID_USCORESTATUS,  // 16
    ns1__zveraErrorCode__ACTIVATION_USCORECODE_USCOREGENERATION,  // 17
    ns1__zveraErrorCode__QR_USCORECODE_USCOREGENERATION,  // 18
    ns1__zveraErrorCode__NON_USCOREUNIQUE_USCOREKEY_USCOREID,  // 19
    ns1__zveraErrorCode__IMPROPER_USCORESIGN_USCORESESSION_USCORESTATUS,  // 20
    ns1__zveraErrorCode__SIGN_USCORESESSION_USCORENOT_USCOREFOUND,  // 21
    ns1__zveraErrorCode__AUDITED_USCOREACTION_USCORENOT_USCOREFOUND,  // 22
    ns1__zveraErrorCode__SMS_USCORELIMIT_USCOREREACHED,  // 23
    ns1__zveraErrorCode__MAX_USCOREPAGE_USCORESIZE_USCOREEXCEEDED,  // 24
    ns1__zveraErrorCode__SIGN_USCORESERVICE_USCOREERROR,  // 25
    ns1__zveraErrorCode__WRONG_USCOREKEY_USCOREPSWD,  // 26
    ns1__zveraErrorCode__ACCOUNT_USCORELOCKED,  // 27
    ns1__zveraErrorCode__SUBCRIBER_USCOREDATA_USCORENOT_USCOREUNIQUE  // 28 (the service's spelling)
};

// The codes' wire names are "ignored1" and "ignored".
class ns1__WSSignException : public xsd__anyType {
  public:
    enum ns1__zveraErrorCode *ignored1 0;
    enum ns1__errorCode *ignored 0;
    ns1__problem *problem 0;
    std::string *message 0;
};

// The enumeration and the plain values as anyType content tagged with
// xsi:type.
class ns1__zveraErrorCode__ : public xsd__anyType {
  public:
    enum ns1__zveraErrorCode __item;
};

class xsd__boolean_ : public xsd__anyType {
  public:
    bool __item;
};

class xsd__long_ : public xsd__anyType {
  public:
    LONG64 __item;
};
