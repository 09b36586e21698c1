// The seal service's operations, imported by every soapcpp2 header that
// declares the service's messages, after its classes; every operation has the
// empty SOAP action and its request element is the body's only element.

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
