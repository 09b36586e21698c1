#pragma once

// The implementations behind the traced public functions, and the engine's
// internal helpers of the API.

#include <cstdint>
#include <vector>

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
class GenericFile;
// orvInstallFileCrtAPI over a stream already opened (from its position).
int orvInstallCrtGF(ORVctx *context, GenericFile &input, int store, int *count);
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

class CertInfo;
class CertificatePath;
class MsgInfo;
class PointerList;
class Reference;
class ReferenceList;
class SigInfo;
class TimeStampToken;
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
int orvGetMessageProtTypeAPI(ORVctx *context, const char *path, int *type, ReferenceList **refs);

int orvCounterSignAllSignaturesFileAPI(ORVctx *context, MsgInfo *msgInfo, const char *input, const char *output,
                                       int option);
int orvCounterSignAllDetachedSignaturesFileAPI(ORVctx *context, MsgInfo *msgInfo, const char *input,
                                               const char *output, int option);
int orvVerifyCounterSignatureAPI(ORVctx *context, SigInfo *sigInfo);

int orvTimeStampMessageFileAPI(ORVctx *context, ORVctx *second, const char *input, const char *output);
int orvTimeStampStatusAPI(TimeStampToken *ts, int *verified, int *status, int *qualified, int *reason);
int orvTimeStampTimeAPI(TimeStampToken *ts, int *year, int *month, int *day, int *hour, int *minute, int *second);
int orvInstallRootAPI(ORVctx *context, SignedCertificate *cert, int location, int qual);

int orvCreateDBAPI(const char *directory);

int orvCheckIfCardMatchesProfileAPI(ORVctx *context);
int orvSignTokenIsZVeraAPI(ORVctx *context, std::uint8_t *out);
int orvSignTokenIsKLomaAPI(ORVctx *context, std::uint8_t *out);
int orvInitTSLManagerAPI(const unsigned char *seed, int seedLength, const char *directory);
int orvNetGetTSLAPI(const char *countryCode);
int orvInstallTSLAPI(const char *path);
int orvEnumerateTSLAPI(const char **countryCode, const char **location, int *state, int *age);
int orvGetTSLFilenameAPI(const char *countryCode, char *buffer);
int orvStopDownloadingTSLAPI();

class GenericFile;
// Adds a signature timestamp to every signature of the message on `input`,
// writing the result to `output`; `second`, when given, is passed to the
// timestamp request. Shared with the detached-signature timestamping.
int timeStampMessage(ORVctx *context, ORVctx *second, GenericFile &input, GenericFile &output);
// Decrypts and verifies a message in the engine's privacy-enhanced text form
// from `input` (from its position) to `output`, handing back the signature
// results in `*list`; `detached` is not read. Reader results give 89, 100,
// 93 (cipher) and 92 (MIC algorithm).
int unprotectTextFormMessage(ORVctx *context, GenericFile *input, GenericFile *output, GenericFile *detached,
                             MsgInfo **list);
// Protects `input` as a CMS message into `output` in the MSG_* `mode`,
// encrypting for `recipients` (comma-separated names or an address list;
// null when only signing); codes above 10 are failures.
int orvProtectMessageGF(ORVctx *context, const char *recipients, GenericFile &input, GenericFile &output,
                        std::uint32_t mode);
int orvProtectMessageFileAPI(ORVctx *context, const char *recipients, const char *input, const char *output,
                             int mode);
int orvProtectMessageMemAPI(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                            std::uint8_t **output, int *outputLength, int mode);
class PdfSigAppCtx;
int orvProtectPdfFileAPI(ORVctx *context, const char *recipients, const char *input, const char *output, int mode,
                         PdfSigAppCtx *appearance);
int orvDetachedSignMessageFileAPI(ORVctx *context, const char *input, const char *output, int addTimeStamp);

// The remote seal operations over the seal account of the context's profile.
int orvSignSealAPI(ORVctx *context, const char *inFile, const char *outFile, const char *signatureFormat,
                   const char *signatureType, const char *signatureForm, PdfSigAppCtx *graphic);
int orvGetSealCertificateAPI(ORVctx *context, int keepPin, SignedCertificate *certificate);
int orvTestJPeltConnectionAPI(ORVctx *context, int keepPin);

class SMIMEctx;
int orvCreateMsgCtxAPI(SMIMEctx **msgCtx, ORVctx *context);
int orvProcessMsgInitAPI(SMIMEctx *msgCtx, int mode);
int orvProcessMsgStepAPI(SMIMEctx *msgCtx, GenericFile *in, GenericFile *out);
int orvProcessMsgFinishAPI(SMIMEctx *msgCtx, GenericFile *out);
int orvCreateMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *out);
int orvSetDigestAlgoFromMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *signature);
int orvVerifyMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *signature, SigInfo **sigInfo);
int orvVerifyDetachedMsgSignatureGFAPI(SMIMEctx *msgCtx, GenericFile *signature, MsgInfo **list);
int orvAddDetachedMsgSignatureGFAPI(SMIMEctx *msgCtx, GenericFile *existing, GenericFile *out);
int orvTimeStampMsgSignatureGFAPI(SMIMEctx *msgCtx, ORVctx *tsCtx, GenericFile *in, GenericFile *out);
int orvAddArchiveFormMsgSignatureGFAPI(SMIMEctx *msgCtx, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx,
                                       void *unused);
int orvAddArchiveFormDetachedSignatureGFAPI(ORVctx *context, int mode, GenericFile *data, GenericFile *signature,
                                            GenericFile *out, ORVctx *tsCtx);

// The unprotect core: decrypts and/or verifies the message on `in` into
// `out` and hands back the signature results (none with the no-results
// flag); `digestOptional` goes to every CMS signature's properties.
int orvUnprotectMessageGF(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, int digestOptional);
// The detached-signature core of orvVerifyDetachedSignatureFile.
int orvVerifyDetachedSignatureGF(ORVctx *context, GenericFile *data, GenericFile *signature, MsgInfo **list);
// Adding to signed files: the file operations and their stream cores.
int orvAddArchiveFormFileAPI(ORVctx *context, const char *inFile, const char *outFile, ORVctx *tsCtx);
int orvAddLongFormFileAPI(ORVctx *context, const char *inFile, const char *outFile);
int orvAddMessageSignatureFileAPI(ORVctx *context, const char *inFile, const char *outFile, int addTimeStamp);
int orvAddDetachedArchiveFormFileAPI(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                     const char *outFile, ORVctx *tsCtx);
int orvAddDetachedLongFormFileAPI(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                  const char *outFile);
int orvAddDetachedSignatureFileAPI(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                   const char *outFile, int addTimeStamp);
int orvTimeStampDetachedSignatureFileAPI(ORVctx *context, ORVctx *tsCtx, const char *inFile, const char *outFile);
// The long (MSG_ADD_LONG) or archive (MSG_ADD_ARCHIVE) form of the signers
// of the signed message on `in`, written to `out`.
int orvAddFormMessageGF(ORVctx *context, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx);
// The context's signature added beside the signers of the signed message on `in`.
int orvAddMessageSignatureGF(ORVctx *context, GenericFile *in, GenericFile *out, int addTimeStamp);
// The context's signature of `data` added to the detached signature on `signature`.
int orvAddDetachedSignatureGF(ORVctx *context, GenericFile *data, GenericFile *signature, GenericFile *out,
                              int addTimeStamp);
// Signature timestamps on every signer of the detached signature on `in`.
int orvTimeStampDetachedSignatureGF(ORVctx *context, ORVctx *tsCtx, GenericFile *in, GenericFile *out);
// Signature timestamps on every XML signature of the document on `in`
// (countersignatures too), requested through `tsCtx` when given.
int timeStampXmlSignature(ORVctx *context, ORVctx *tsCtx, GenericFile &in, GenericFile &out);

int orvUnprotectMessageFileAPI(ORVctx *context, const char *inFile, const char *outFile, MsgInfo **list);
int orvUnprotectMessageMemAPI(ORVctx *context, const std::uint8_t *data, int length, std::uint8_t **content,
                              int *contentLength, MsgInfo **list);
int orvProtectPdfMemAPI(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                        std::uint8_t **output, int *outputLength, int mode, PdfSigAppCtx *appearance);
int orvSignRawMemAPI(ORVctx *context, int mode, int hash, const std::uint8_t *data, int length,
                     std::uint8_t **signature, int *signatureLength);
int orvClearSetUserCrtAndKeysAPI(ORVctx *context, int what);
int orvGetCertValidityTimeAPI(SignedCertificate *certificate, int selector, int *year, int *month, int *day,
                              int *hour, int *minute, int *second);
int orvVerifyDetachedSignatureFileAPI(ORVctx *context, const char *inFile, const char *detachedSignatureFile,
                                      MsgInfo **list);
int orvVerifyCertAPI(ORVctx *context, SignedCertificate *cert, CertInfo **certInfo);
int orvGetVerifyTimeAPI(ORVctx *context, int *year, int *month, int *day, int *hour, int *minute, int *second);
int orvSetVerifyTimeAPI(ORVctx *context, int year, int month, int day, int hour, int minute, int second);
