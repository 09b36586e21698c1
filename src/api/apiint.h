#pragma once

// The implementations behind the traced public functions, and the engine's
// internal helpers of the API.

#include <cstdint>

struct ORVctx;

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

class OrvProfile;
int orvInitExAPI(ORVctx **context, OrvProfile *profile);
int orvAuthenticateExAPI(ORVctx *context, int reserved);
int orvCloneCtxAPI(ORVctx *context, ORVctx **clone);
int orvDeinitAPI(ORVctx *context);
int orvLogoutDeviceAPI(ORVctx *context);

class DistinguishedName;
class ProfileIterator;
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

class SignedCertificate;
template <class T>
class ASNsequenceList;
using CertificateSequence = ASNsequenceList<SignedCertificate>;
int orvAllocateCertFromFileAPI(const char *path, SignedCertificate **cert);
int orvAllocateCertFromMemAPI(const void *bytes, int length, SignedCertificate **cert);
int orvAreCertsEqualAPI(SignedCertificate *first, SignedCertificate *second, int *equal);
int orvGetCopyOfIssuerDnAPI(SignedCertificate *cert, DistinguishedName **name);
int orvGetCopyOfSubjectDnAPI(SignedCertificate *cert, DistinguishedName **name);
int orvGetSubjKeyIdAPI(SignedCertificate *cert, std::uint8_t **keyId, int *length);
int orvIsCAAutoCertAPI(SignedCertificate *cert, int *result);
int orvGetUserCrtAPI(ORVctx *context, int which, std::uint8_t **der, int *length);
int orvGetUserAllCrtsAPI(ORVctx *context, CertificateSequence **list);
int orvGetUserDN2API(ORVctx *context, int which, DistinguishedName **name);
int orvInstallFileCrlAPI(ORVctx *context, const char *path, int store);
int orvInstallFileCrtAPI(ORVctx *context, const char *path, int store, int *count);
int orvBase64DecodeMemAPI(const char *text, int length, std::uint8_t **out, int *outLength);
int orvBase64EncodeMemAPI(const void *bytes, int length, char **out, int *outLength, int lineLength);
int orvHashFileAPI(const char *path, int digest, std::uint8_t *out, std::uint32_t *length);
int orvHashMemAPI(const void *data, int length, int digest, std::uint8_t *out, std::uint32_t *outLength);
class ASNinteger;
int orvWriteNumberToMemAPI(ASNinteger *number, int format, std::uint8_t *buffer, int *length);
int orvSetSigPolicyAPI(ORVctx *context, const char *policyId, int digest, const char *text, const char *optionalText);
// The decimal text of `count` big-endian bytes of an unsigned integer into
// `out` of `size` characters, without a terminating zero: 0; 1 for a bad
// argument, a text longer than `size` (nothing written) or bytes that cannot
// be taken; 2 when the conversion fails.
int integerBytesToDecimal(const std::uint8_t *bytes, int count, char *out, int size);
