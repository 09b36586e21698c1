#pragma once

// The public engine functions. Each is a traced front over the
// implementation of the same name ending in API, declared and defined by
// the library that owns it: src/engine/orvapi_engine.h (engine),
// src/messages/orvapi_messages.h (messages), src/api/apiint.h (api), with
// the fronts beside them (orvapi_engine.cpp, orvapi_messages.cpp,
// orvapi.cpp and tsl.cpp).

#include <cstddef>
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
// The calendar fields of the certificate's notBefore (selector 0) or
// notAfter (any other selector), as its decoded validity holds them.
int orvGetCertValidityTime(SignedCertificate *cert, int selector, int *year, int *month, int *day, int *hour,
                           int *minute, int *second);
int orvGetUserCrt(ORVctx *context, int which, std::uint8_t **der, int *length);
int orvGetUserAllCrts(ORVctx *context, CertificateSequence **list);
int orvGetUserDN2(ORVctx *context, int which, DistinguishedName **name);
int orvInstallFileCrl(ORVctx *context, const char *path, int store);
int orvInstallFileCrt(ORVctx *context, const char *path, int store, int *count);
int orvBase64DecodeMem(const char *text, int length, std::uint8_t **out, int *outLength);
int orvBase64EncodeMem(const void *bytes, int length, char **out, int *outLength, int lineLength);
int orvWriteNumberToMem(ASNinteger *number, int format, std::uint8_t *buffer, int *length);
int orvSetSigPolicy(ORVctx *context, const char *policyId, int digest, const char *text, const char *optionalText);

class ASNobject;
int orvDeleteBuffer(void *buffer, int length);
// An ASN.1 object seen whole by the caller; the objects the functions of
// this header hand out have overloads of their own at its end.
int orvDeleteObject(ASNobject *object);
int orvCreateDB(const char *directory);

// Trusted lists, process-wide (no context).
int orvInitTSLManager(const unsigned char *seed, int seedLength, const char *directory);
int orvNetGetTSL(const char *countryCode);
int orvInstallTSL(const char *path);
int orvEnumerateTSL(const char **countryCode, const char **location, int *state, int *age);
// `buffer` takes 512 bytes.
int orvGetTSLFilename(const char *countryCode, char *buffer);
int orvStopDownloadingTSL();

class CertInfo;
class CertificatePath;
class MsgInfo;
class Reference;
class ReferenceList;
class SigInfo;
class TimeStampToken;
int orvGetMessageProtType(ORVctx *context, const char *path, int *type, ReferenceList **refs);
int orvGetMessageSignatureCount(MsgInfo *msgInfo, int *count);
int orvGetMessageSignature(MsgInfo *msgInfo, int index, SigInfo **sigInfo);
int orvMsgStatus(MsgInfo *msgInfo, int *status);
int orvMsgType(MsgInfo *msgInfo, int *type);
// The message's format (SIG_*); untraced. 20 for a null argument.
int getMessageFormat(MsgInfo *msgInfo, int *format);
int orvGetReferenceCount(ReferenceList *refs, int *count);
int orvGetReference(ReferenceList *refs, int index, Reference **ref);
int orvGetReferenceType(Reference *ref, int *type);
int orvGetReferenceUriType(Reference *ref, int *uriType);
int orvGetReferenceUri(Reference *ref, char **uri, int *length);
int orvSignatureStatus(SigInfo *sigInfo, int *status, int *qual, int *reason);
int orvGetSignatureForm(SigInfo *sigInfo, int *form);
int orvGetSignaturePath(SigInfo *sigInfo, CertificatePath **path);
int orvGetSignatureTime(SigInfo *sigInfo, int *year, int *month, int *day, int *hour, int *minute, int *second,
                        int *index);
int orvGetSignatureTimeStampCount(SigInfo *sigInfo, int *count);
int orvGetSignatureTimeStamp(SigInfo *sigInfo, int index, TimeStampToken **ts);
int orvGetSignatureArchiveTimeStampCount(SigInfo *sigInfo, int *count);
int orvGetSignatureArchiveTimeStamp(SigInfo *sigInfo, int index, TimeStampToken **ts);
int orvGetSignatureSignedAttributesCount(SigInfo *sigInfo, int *count);
int orvGetSignatureSignedAttribute(SigInfo *sigInfo, int index, int *type, int language, char **value, int *length);
int orvGetSenderCertificate(SigInfo *sigInfo, SignedCertificate **cert);
int orvGetSenderDN(SigInfo *sigInfo, DistinguishedName **dn);
int orvGetSigHashAlgoName(SigInfo *sigInfo, char **text);
int orvGetDocHashAlgoNames(SigInfo *sigInfo, char **text);
int orvGetTimeStampCertificate(TimeStampToken *ts, SignedCertificate **cert);
int orvGetTimeStampSubjectDN(TimeStampToken *ts, DistinguishedName **dn);
int orvGetCounterSignatureCount(SigInfo *sigInfo, int *count);
int orvGetCounterSignature(SigInfo *sigInfo, int index, SigInfo **counterSignature);
int orvGetCertificatePath(CertInfo *certInfo, CertificatePath **path);
int orvGetPathLen(CertificatePath *path, int *length);
int orvGetPathItem(CertificatePath *path, int index, SignedCertificate **cert, int *status, int *revocation,
                   int *source);
int orvGetPathCrlLastUpdate(CertificatePath *path, int index, int *year, int *month, int *day, int *hour,
                            int *minute, int *second);
int orvGetCrtMem(SignedCertificate *cert, std::uint8_t **bytes, int *length);
int orvGetDNItemCount(DistinguishedName *dn, int *count);
int orvGetDNItem(ORVctx *context, DistinguishedName *dn, int index, int *type, char *buffer, int *length);

int orvCounterSignAllSignaturesFile(ORVctx *context, MsgInfo *msgInfo, const char *input, const char *output,
                                    int option);
int orvCounterSignAllDetachedSignaturesFile(ORVctx *context, MsgInfo *msgInfo, const char *input,
                                            const char *output, int option);
int orvVerifyCounterSignature(ORVctx *context, SigInfo *sigInfo);

int orvTimeStampMessageFile(ORVctx *context, ORVctx *second, const char *input, const char *output);

// Protection: signing and/or encrypting a file or a buffer, signing a PDF,
// a detached signature of a file.
int orvProtectMessageFile(ORVctx *context, const char *recipients, const char *input, const char *output, int mode);
int orvProtectMessageMem(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                         std::uint8_t **output, int *outputLength, int mode);
class PdfSigAppCtx;
int orvProtectPdfFile(ORVctx *context, const char *recipients, const char *input, const char *output, int mode,
                      PdfSigAppCtx *appearance);
// The same over a PDF in memory: the signed PDF in a new buffer (released
// with orvDeleteBuffer).
int orvProtectPdfMem(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                     std::uint8_t **output, int *outputLength, int mode, PdfSigAppCtx *appearance);
// A signature with the context's signing key in a new buffer of 4096 bytes:
// mode 0 the data as given, 1 the data is a digest of `hash` wrapped in a
// DigestInfo first, 3 the data through the token's mechanism for `hash`
// (0: CKM_RSA_PKCS, so a DigestInfo gives a PKCS#1 v1.5 signature).
int orvSignRawMem(ORVctx *context, int mode, int hash, const std::uint8_t *data, int length,
                  std::uint8_t **signature, int *signatureLength);
// With 1: the user certificate and the keys set in the context are dropped
// (orvAuthenticateEx sets them up again).
int orvClearSetUserCrtAndKeys(ORVctx *context, int what);
int orvDetachedSignMessageFile(ORVctx *context, const char *input, const char *output, int addTimeStamp);
// The remote seal service with the seal account of the context's profile:
// sealing a file (`graphic`, a visible seal on a PDF, may be null), the seal
// certificate, the account check.
int orvSignSeal(ORVctx *context, const char *inFile, const char *outFile, const char *signatureFormat,
                const char *signatureType, const char *signatureForm, PdfSigAppCtx *graphic);
int orvGetSealCertificate(ORVctx *context, int keepPin, SignedCertificate *certificate);
int orvTestJPeltConnection(ORVctx *context, int keepPin);
int orvTimeStampStatus(TimeStampToken *ts, int *verified, int *status, int *qualified, int *reason);
int orvTimeStampTime(TimeStampToken *ts, int *year, int *month, int *day, int *hour, int *minute, int *second);
int orvInstallRoot(ORVctx *context, SignedCertificate *cert, int location, int qual);

// PKCS#11 tokens of the profile's libraries.
class Pkcs11TokenIterator;
int orvPkcs11GetTokenIterator(ORVctx *context, Pkcs11TokenIterator **it);
int orvPkcs11GetTokenInfo(Pkcs11TokenIterator *it, char *slotDescription, char *manufacturerID, char *label,
                          std::uint8_t **keyId, unsigned *keyIdLen, SignedCertificate **certificate,
                          std::uint8_t **libraryPath, unsigned *libraryPathLen, char *model, char *serialNumber);
int orvUnloadPkcs11Libraries();
int orvCheckIfCardMatchesProfile(ORVctx *context);
int orvSignTokenIsZVera(ORVctx *context, std::uint8_t *out);
int orvSignTokenIsKLoma(ORVctx *context, std::uint8_t *out);

// The message API: a message context the caller streams data through,
// released with orvDeleteObject.
class GenericFile;
class SMIMEctx;
int orvCreateMsgCtx(SMIMEctx **msgCtx, ORVctx *context);
int orvProcessMsgInit(SMIMEctx *msgCtx, int mode);
int orvProcessMsgStep(SMIMEctx *msgCtx, GenericFile *in, GenericFile *out);
int orvProcessMsgFinish(SMIMEctx *msgCtx, GenericFile *out);
int orvCreateMsgSignature(SMIMEctx *msgCtx, GenericFile *out);
int orvSetDigestAlgoFromMsgSignature(SMIMEctx *msgCtx, GenericFile *signature);
// Existing CMS signatures and the digests of a message context.
class MsgInfo;
class SigInfo;
int orvVerifyMsgSignature(SMIMEctx *msgCtx, GenericFile *signature, SigInfo **sigInfo);
int orvVerifyDetachedMsgSignatureGF(SMIMEctx *msgCtx, GenericFile *signature, MsgInfo **list);
int orvAddDetachedMsgSignatureGF(SMIMEctx *msgCtx, GenericFile *existing, GenericFile *out);
int orvTimeStampMsgSignatureGF(SMIMEctx *msgCtx, ORVctx *tsCtx, GenericFile *in, GenericFile *out);
int orvAddArchiveFormMsgSignatureGF(SMIMEctx *msgCtx, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx,
                                    void *unused);
int orvAddArchiveFormDetachedSignatureGF(ORVctx *context, int mode, GenericFile *data, GenericFile *signature,
                                         GenericFile *out, ORVctx *tsCtx);

// Adding to signed files: a further signature, signature timestamps on a
// detached signature, the long and archive forms (`tsCtx`, may be null,
// names the timestamp servers of the archive timestamps).
int orvAddArchiveFormFile(ORVctx *context, const char *inFile, const char *outFile, ORVctx *tsCtx);
int orvAddLongFormFile(ORVctx *context, const char *inFile, const char *outFile);
int orvAddMessageSignatureFile(ORVctx *context, const char *inFile, const char *outFile, int addTimeStamp);
int orvAddDetachedArchiveFormFile(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                  const char *outFile, ORVctx *tsCtx);
int orvAddDetachedLongFormFile(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                               const char *outFile);
int orvAddDetachedSignatureFile(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                const char *outFile, int addTimeStamp);
int orvTimeStampDetachedSignatureFile(ORVctx *context, ORVctx *tsCtx, const char *inFile, const char *outFile);

// Unprotecting and verifying files and certificates; the verification time.
class CertInfo;
int orvUnprotectMessageFile(ORVctx *context, const char *inFile, const char *outFile, MsgInfo **list);
// The same over a message in memory: the content in a new buffer (released
// with orvDeleteBuffer).
int orvUnprotectMessageMem(ORVctx *context, const std::uint8_t *data, int length, std::uint8_t **content,
                           int *contentLength, MsgInfo **list);
int orvVerifyDetachedSignatureFile(ORVctx *context, const char *inFile, const char *detachedSignatureFile,
                                   MsgInfo **list);
int orvVerifyCert(ORVctx *context, SignedCertificate *cert, CertInfo **certInfo);
int orvGetVerifyTime(ORVctx *context, int *year, int *month, int *day, int *hour, int *minute, int *second);
int orvSetVerifyTime(ORVctx *context, int year, int month, int day, int hour, int minute, int second);

// Releasing what the functions above hand out. The types are only declared
// here, so a caller cannot convert them to ASNobject itself; each overload
// is defined where its type is complete. 0, or 20 for null.
int orvDeleteObject(OrvProfile *profile);
int orvDeleteObject(ProfileIterator *iterator);
int orvDeleteObject(Pkcs11TokenIterator *iterator);
int orvDeleteObject(SignedCertificate *cert);
int orvDeleteObject(DistinguishedName *name);
int orvDeleteObject(CertificateSequence *list);
int orvDeleteObject(CertInfo *certInfo);
int orvDeleteObject(MsgInfo *msgInfo);
int orvDeleteObject(SigInfo *sigInfo);
int orvDeleteObject(ReferenceList *refs);
int orvDeleteObject(SMIMEctx *msgCtx);
int orvDeleteObject(std::nullptr_t);
