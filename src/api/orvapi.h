#pragma once

// The public engine functions. Each is a traced front over the
// implementation of the same name ending in API.

#include <cstdint>

struct ORVctx;
class OrvProfile;

const char *orvErrorText(ORVctx *context, int code);
const char *orvReasonText(int reason);
int orvGetLastServerError(ORVctx *context);
const char *orvReportText(ORVctx *context);
void orvAddTextToReport(ORVctx *context, const char *text, int length);
int orvGetOption(ORVctx *context, int type, int *value);
int orvSetOption(ORVctx *context, int type, int value);
int orvGetPINInfo(ORVctx *context, int operation, int *missingPins, int *extra);
int orvStorePINUtf8(ORVctx *context, int pinType, const char *pin);
int orvCleanPIN(ORVctx *context, int pinTypes);
int orvRbgInit(ORVctx *context, const void *seed, int length);
int orvRbgFill(ORVctx *context, void *buffer, int length);
int orvLibraryInfo(char *buffer, int size);
int orvInitEx(ORVctx **context, OrvProfile *profile);
int orvAuthenticateEx(ORVctx *context, int reserved);
int orvCloneCtx(ORVctx *context, ORVctx **clone);
int orvDeinit(ORVctx *context);
int orvLogoutDevice(ORVctx *context);

// Address lists in a caller-owned buffer, without an engine context.
int orvInitAdrList(std::uint8_t *buffer, std::int32_t size);
int orvAddCertToAdrListMem(std::uint8_t *list, std::int32_t listSize, const std::uint8_t *der, std::int32_t length);

class DistinguishedName;
class ProfileIterator;
OrvProfile *orvCreateProfile(int kind);
OrvProfile *orvReadProfile(int source, const char *path, const char *name);
int orvWriteProfile(OrvProfile *profile, int destination, const char *path);
int orvGetProfileIterator(int source, const char *path, int *count, ProfileIterator **iterator);
int orvGetNextProfile(ProfileIterator *iterator, OrvProfile **profile);
int orvGetProfileCount(int storeFlag);
OrvProfile *orvGetProfile(int position, int storeFlag);
OrvProfile *orvGetProfileByName(const char *name, int storeFlag);
OrvProfile *orvGetProfileFromCtx(ORVctx *context);
int orvGetProfileAttr(OrvProfile *profile, int type, void *buffer, unsigned *length);
int orvSetProfileAttr(OrvProfile *profile, int type, const void *buffer, int length);
int orvAddServer(OrvProfile *profile, int type, DistinguishedName *caName, const char *name, const char *url,
                 const char *login, const char *password);
int orvDelServer(OrvProfile *profile, const char *name);
int orvGetServerByName(OrvProfile *profile, const char *name, char **url, char **login, char **password);
int orvAddProxy(OrvProfile *profile, const char *address, int port, const char *user, const char *password);
int orvGetProxy(OrvProfile *profile, char **address, int *port, char **user, char **password,
                std::uint8_t *useSystem);
int orvGetProxyForUrlAPI(OrvProfile *profile, const char *url, char **address, int *port, char **user,
                         char **password);
int orvSetUseSystemProxySettings(OrvProfile *profile, int use);
int orvSetJPeltConfiguration(OrvProfile *profile, const char *address, const char *sealId, const char *user);
int orvGetJPeltConfiguration(OrvProfile *profile, char **address, char **sealId, char **user);
int orvDeleteJPeltConfiguration(OrvProfile *profile);
int orvSetConfigPkcsLib(ORVctx *context, const char *path);
int orvReloadDevice(ORVctx *context);

class SignedCertificate;
class ASNinteger;
template <class T>
class ASNsequenceList;
using CertificateSequence = ASNsequenceList<SignedCertificate>;
int orvAllocateCertFromFile(const char *path, SignedCertificate **cert);
int orvAllocateCertFromMem(const void *bytes, int length, SignedCertificate **cert);
int orvAreCertsEqual(SignedCertificate *first, SignedCertificate *second, int *equal);
int orvGetCopyOfIssuerDn(SignedCertificate *cert, DistinguishedName **name);
int orvGetCopyOfSubjectDn(SignedCertificate *cert, DistinguishedName **name);
int orvGetSubjKeyId(SignedCertificate *cert, std::uint8_t **keyId, int *length);
int orvIsCAAutoCert(SignedCertificate *cert, int *result);
int orvGetUserCrt(ORVctx *context, int which, std::uint8_t **der, int *length);
int orvGetUserAllCrts(ORVctx *context, CertificateSequence **list);
int orvGetUserDN2(ORVctx *context, int which, DistinguishedName **name);
int orvInstallFileCrl(ORVctx *context, const char *path, int store);
int orvInstallFileCrt(ORVctx *context, const char *path, int store, int *count);
int orvBase64DecodeMem(const char *text, int length, std::uint8_t **out, int *outLength);
int orvBase64EncodeMem(const void *bytes, int length, char **out, int *outLength, int lineLength);
int orvWriteNumberToMem(ASNinteger *number, int format, std::uint8_t *buffer, int *length);
int orvSetSigPolicy(ORVctx *context, const char *policyId, int digest, const char *text, const char *optionalText);
