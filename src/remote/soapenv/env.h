// The SOAP envelope parts that every service of the remote library shares,
// compiled by soapcpp2 into the one global environment (envC.cpp): the
// header, the SOAP 1.1 and 1.2 fault, and a fault detail whose content is
// kept as literal XML text for the caller to read.

struct SOAP_ENV__Header {
};

struct SOAP_ENV__Code {
    _QName SOAP_ENV__Value;
    struct SOAP_ENV__Code *SOAP_ENV__Subcode;
};

struct SOAP_ENV__Detail {
    _XML __any;
    int __type;
    void *fault;
};

struct SOAP_ENV__Reason {
    char *SOAP_ENV__Text;
};

struct SOAP_ENV__Fault {
    _QName faultcode;
    char *faultstring;
    char *faultactor;
    struct SOAP_ENV__Detail *detail;
    struct SOAP_ENV__Code *SOAP_ENV__Code;
    struct SOAP_ENV__Reason *SOAP_ENV__Reason;
    char *SOAP_ENV__Node;
    char *SOAP_ENV__Role;
    struct SOAP_ENV__Detail *SOAP_ENV__Detail;
};
