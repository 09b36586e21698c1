#pragma once

// The engine's implementations behind the traced public functions of
// orvapi_engine.cpp (contexts, options, PINs, random bits, profiles,
// certificates, hashes, error texts, signature-information records), and
// the engine's internal helpers of the API.

#include <cstdint>

struct ORVctx;
class CertInfo;
class CertificatePath;
class DistinguishedName;
class GenericFile;
class MsgInfo;
class OrvProfile;
class PointerList;
class ProfileIterator;
class Reference;
class ReferenceList;
class SigInfo;
class SignedCertificate;
class TimeStampToken;
template <class T>
class ASNsequenceList;
using CertificateSequence = ASNsequenceList<SignedCertificate>;

const char *orvErrorTextAPI(ORVctx *context, int code);
const char *orvReasonTextAPI(int reason);
int orvGetLastServerErrorAPI(ORVctx *context);
const char *orvReportTextAPI(ORVctx *context);
void orvAddTextToReportAPI(ORVctx *context, const char *text, int length);

// Writes the entry "E" holding the text of `code` into the context's report.
void reportErrorText(ORVctx *context, int code);

int orvGetOptionAPI(ORVctx *context, int type, int *value);
int orvSetOptionAPI(ORVctx *context, int type, int value);
// The body of orvGetOption for a checked context, also called by the engine.
int orvGetOptionInt(ORVctx *context, int type, int *value);
int orvGetPINInfoAPI(ORVctx *context, int operation, int *missingPins, int *extra);
int orvStorePINUtf8API(ORVctx *context, int pinType, const char *pin);
int orvCleanPINAPI(ORVctx *context, int pinTypes);
int orvRbgInitAPI(ORVctx *context, const void *seed, int length);
int orvRbgFillAPI(ORVctx *context, void *buffer, int length);
int orvLibraryInfoAPI(char *buffer, int size);

int orvInitExAPI(ORVctx **context, OrvProfile *profile);
int orvAuthenticateExAPI(ORVctx *context, int reserved);
int orvCloneCtxAPI(ORVctx *context, ORVctx **clone);
int orvDeinitAPI(ORVctx *context);
int orvLogoutDeviceAPI(ORVctx *context);

OrvProfile *orvCreateProfileAPI(int kind);
OrvProfile *orvReadProfileAPI(int source, const char *path, const char *name);
int orvWriteProfileAPI(OrvProfile *profile, int destination, const char *path);
int orvGetProfileIteratorAPI(int source, const char *path, int *count, ProfileIterator **iterator);
int orvGetNextProfileAPI(ProfileIterator *iterator, OrvProfile **profile);
int orvGetProfileCountAPI(int storeFlag);
OrvProfile *orvGetProfileAPI(int position, int storeFlag);
OrvProfile *orvGetProfileByNameAPI(const char *name, int storeFlag);
OrvProfile *orvGetProfileFromCtxAPI(ORVctx *context);
int orvGetProfileAttrAPI(OrvProfile *profile, int type, void *buffer, unsigned *length);
int orvSetProfileAttrAPI(OrvProfile *profile, int type, const void *buffer, int length);
int orvAddServerAPI(OrvProfile *profile, int type, DistinguishedName *caName, const char *name, const char *url,
                    const char *login, const char *password);
int orvDelServerAPI(OrvProfile *profile, const char *name);
int orvGetServerByNameAPI(OrvProfile *profile, const char *name, char **url, char **login, char **password);
int orvAddProxyAPI(OrvProfile *profile, const char *address, int port, const char *user, const char *password);
int orvGetProxyAPI(OrvProfile *profile, char **address, int *port, char **user, char **password,
                   std::uint8_t *useSystem);
int orvGetProxyForUrlAPIImpl(OrvProfile *profile, const char *url, char **address, int *port, char **user,
                             char **password);
int orvSetUseSystemProxySettingsAPI(OrvProfile *profile, int use);
int orvSetJPeltConfigurationAPI(OrvProfile *profile, const char *address, const char *sealId, const char *user);
int orvGetJPeltConfigurationAPI(OrvProfile *profile, char **address, char **sealId, char **user);
int orvDeleteJPeltConfigurationAPI(OrvProfile *profile);
int orvSetConfigPkcsLibAPI(ORVctx *context, const char *path);
int orvReloadDeviceAPI(ORVctx *context);

int orvAllocateCertFromFileAPI(const char *path, SignedCertificate **cert);
int orvAllocateCertFromMemAPI(const void *bytes, int length, SignedCertificate **cert);
int orvAreCertsEqualAPI(SignedCertificate *first, SignedCertificate *second, int *equal);
int orvGetCopyOfIssuerDnAPI(SignedCertificate *cert, DistinguishedName **name);
int orvGetCopyOfSubjectDnAPI(SignedCertificate *cert, DistinguishedName **name);
int orvGetSubjKeyIdAPI(SignedCertificate *cert, std::uint8_t **keyId, int *length);
int orvIsCAAutoCertAPI(SignedCertificate *cert, int *result);
int orvGetCertValidityTimeAPI(SignedCertificate *certificate, int selector, int *year, int *month, int *day,
                              int *hour, int *minute, int *second);
int orvGetUserCrtAPI(ORVctx *context, int which, std::uint8_t **der, int *length);
int orvGetUserAllCrtsAPI(ORVctx *context, CertificateSequence **list);
int orvGetUserDN2API(ORVctx *context, int which, DistinguishedName **name);
int orvInstallFileCrlAPI(ORVctx *context, const char *path, int store);
int orvInstallFileCrtAPI(ORVctx *context, const char *path, int store, int *count);
// orvInstallFileCrtAPI over a stream already opened (from its position).
int orvInstallCrtGF(ORVctx *context, GenericFile &input, int store, int *count);
int orvHashFileAPI(const char *path, int digest, std::uint8_t *out, std::uint32_t *length);
int orvHashMemAPI(const void *data, int length, int digest, std::uint8_t *out, std::uint32_t *outLength);

// The number of entries of a message's signature list or of a reference list.
int orvGetListCountAPI(PointerList *list, int *count);
int orvGetMessageSignatureAPI(MsgInfo *msgInfo, int index, SigInfo **sigInfo);
int orvMsgStatusAPI(MsgInfo *msgInfo, int *status);
int orvMsgTypeAPI(MsgInfo *msgInfo, int *type);
int orvGetReferenceAPI(ReferenceList *refs, int index, Reference **ref);
int orvGetReferenceTypeAPI(Reference *ref, int *type);
int orvGetReferenceUriTypeAPI(Reference *ref, int *uriType);
int orvGetReferenceUriAPI(Reference *ref, char **uri, int *length);
int orvSignatureStatusAPI(SigInfo *sigInfo, int *status, int *qual, int *reason);
int orvGetSignatureFormAPI(SigInfo *sigInfo, int *form);
int orvGetSignaturePathAPI(SigInfo *sigInfo, CertificatePath **path);
int orvGetSignatureTimeAPI(SigInfo *sigInfo, int *year, int *month, int *day, int *hour, int *minute, int *second,
                           int *index);
int orvGetSignatureTimeStampCountAPI(SigInfo *sigInfo, int *count);
int orvGetSignatureTimeStampAPI(SigInfo *sigInfo, int index, TimeStampToken **ts);
int orvGetSignatureArchiveTimeStampCountAPI(SigInfo *sigInfo, int *count);
int orvGetSignatureArchiveTimeStampAPI(SigInfo *sigInfo, int index, TimeStampToken **ts);
int orvGetSignatureSignedAttributesCountAPI(SigInfo *sigInfo, int *count);
int orvGetSignatureSignedAttributeAPI(SigInfo *sigInfo, int index, int *type, int language, char **value,
                                      int *length);
int orvGetSenderCertificateAPI(SigInfo *sigInfo, SignedCertificate **cert);
int orvGetSenderDNAPI(SigInfo *sigInfo, DistinguishedName **dn);
int orvGetSigHashAlgoNameAPI(SigInfo *sigInfo, char **text);
int orvGetDocHashAlgoNamesAPI(SigInfo *sigInfo, char **text);
int orvGetTimeStampCertificateAPI(TimeStampToken *ts, SignedCertificate **cert);
int orvGetTimeStampSubjectDNAPI(TimeStampToken *ts, DistinguishedName **dn);
int orvGetCounterSignatureCountAPI(SigInfo *sigInfo, int *count);
int orvGetCounterSignatureAPI(SigInfo *sigInfo, int index, SigInfo **counterSignature);
int orvGetCertificatePathAPI(CertInfo *certInfo, CertificatePath **path);
int orvGetPathLenAPI(CertificatePath *path, int *length);
int orvGetPathItemAPI(CertificatePath *path, int index, SignedCertificate **cert, int *status, int *revocation,
                      int *source);
int orvGetPathCrlLastUpdateAPI(CertificatePath *path, int index, int *year, int *month, int *day, int *hour,
                               int *minute, int *second);
int orvGetCrtMemAPI(SignedCertificate *cert, std::uint8_t **bytes, int *length);
int orvGetDNItemCountAPI(DistinguishedName *dn, int *count);
int orvGetDNItemAPI(ORVctx *context, DistinguishedName *dn, int index, int *type, char *buffer, int *length);
