#pragma once

// The implementations behind the traced public functions of orvapi.cpp and
// tsl.cpp (file operations over every format, forms, countersignatures,
// timestamps, seals, tokens, trusted lists), and their stream cores.

#include <cstdint>

struct ORVctx;
class ASNinteger;
class CertInfo;
class GenericFile;
class MsgInfo;
class PdfSigAppCtx;
class ReferenceList;
class SigInfo;
class SignedCertificate;
class TimeStampToken;

int orvBase64DecodeMemAPI(const char *text, int length, std::uint8_t **out, int *outLength);
int orvBase64EncodeMemAPI(const void *bytes, int length, char **out, int *outLength, int lineLength);
int orvWriteNumberToMemAPI(ASNinteger *number, int format, std::uint8_t *buffer, int *length);
int orvSetSigPolicyAPI(ORVctx *context, const char *policyId, int digest, const char *text, const char *optionalText);
// The decimal text of `count` big-endian bytes of an unsigned integer into
// `out` of `size` characters, without a terminating zero: 0; 1 for a bad
// argument, a text longer than `size` (nothing written) or bytes that cannot
// be taken; 2 when the conversion fails.
int integerBytesToDecimal(const std::uint8_t *bytes, int count, char *out, int size);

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
int orvProtectPdfFileAPI(ORVctx *context, const char *recipients, const char *input, const char *output, int mode,
                         PdfSigAppCtx *appearance);
int orvDetachedSignMessageFileAPI(ORVctx *context, const char *input, const char *output, int addTimeStamp);

// The remote seal operations over the seal account of the context's profile.
int orvSignSealAPI(ORVctx *context, const char *inFile, const char *outFile, const char *signatureFormat,
                   const char *signatureType, const char *signatureForm, PdfSigAppCtx *graphic);
int orvGetSealCertificateAPI(ORVctx *context, int keepPin, SignedCertificate *certificate);
int orvTestJPeltConnectionAPI(ORVctx *context, int keepPin);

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
int orvVerifyDetachedSignatureFileAPI(ORVctx *context, const char *inFile, const char *detachedSignatureFile,
                                      MsgInfo **list);
int orvVerifyCertAPI(ORVctx *context, SignedCertificate *cert, CertInfo **certInfo);
int orvGetVerifyTimeAPI(ORVctx *context, int *year, int *month, int *day, int *hour, int *minute, int *second);
int orvSetVerifyTimeAPI(ORVctx *context, int year, int month, int day, int hour, int minute, int second);
