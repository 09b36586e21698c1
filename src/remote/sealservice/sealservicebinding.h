// The seal service's binding (prefix ns1) and its enumerations, imported by
// each soapcpp2 header that declares the service's messages (after its
// typedefs); the header's classes follow, then sealserviceoperations.h.

//gsoap ns1 service name: SignServiceSoapBinding
//gsoap ns1 service type: SignService
//gsoap ns1 service port: https://sealservice.invalid/services/signService
//gsoap ns1 service namespace: http://sealservice.invalid/signService
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 schema namespace: http://sealservice.invalid/signService
//gsoap ns1 schema form: unqualified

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
