// The traced fronts of the remaining public engine functions: the file operations, forms, seals,
// tokens and the other functions over the message, XML and PDF layers.

#include "src/base/api/orvapi.h"

#include <string>

#include "libasn/asnseql.h"
#include "radodevov/libx509/certificate.h"
#include "radodevov/libx509/dn.h"
#include "src/api/apiint.h"
#include "src/api/pkcs11tokeniterator.h"
#include "src/base/orvresultcodes.h"
#include "src/config/apitrace.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvrelease.h"
#include "src/engine/profilestore.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "src/messages/smimectx.h"
#include "src/tls/adrlistmem.h"

ORV_TRACED_FRONT(orvPkcs11GetTokenIterator, (ORVctx * context, Pkcs11TokenIterator **it), (context, it))
ORV_TRACED_FRONT(orvPkcs11GetTokenInfo,
                 (Pkcs11TokenIterator * it, char *slotDescription, char *manufacturerID, char *label,
                  std::uint8_t **keyId, unsigned *keyIdLen, SignedCertificate **certificate,
                  std::uint8_t **libraryPath, unsigned *libraryPathLen, char *model, char *serialNumber),
                 (it, slotDescription, manufacturerID, label, keyId, keyIdLen, certificate, libraryPath,
                  libraryPathLen, model, serialNumber))
ORV_TRACED_FRONT(orvUnloadPkcs11Libraries, (), ())
ORV_TRACED_FRONT(orvCheckIfCardMatchesProfile, (ORVctx * context), (context))
ORV_TRACED_FRONT(orvSignTokenIsZVera, (ORVctx * context, std::uint8_t *out), (context, out))
ORV_TRACED_FRONT(orvSignTokenIsKLoma, (ORVctx * context, std::uint8_t *out), (context, out))
ORV_TRACED_FRONT(orvBase64DecodeMem, (const char *text, int length, std::uint8_t **out, int *outLength),
                 (text, length, out, outLength))
ORV_TRACED_FRONT(orvBase64EncodeMem, (const void *bytes, int length, char **out, int *outLength, int lineLength),
                 (bytes, length, out, outLength, lineLength))
ORV_TRACED_FRONT(orvWriteNumberToMem, (ASNinteger * number, int format, std::uint8_t *buffer, int *length),
                 (number, format, buffer, length))
ORV_TRACED_FRONT(orvSetSigPolicy,
                 (ORVctx * context, const char *policyId, int digest, const char *text, const char *optionalText),
                 (context, policyId, digest, text, optionalText))
ORV_TRACED_FRONT(orvCreateDB, (const char *directory), (directory))
ORV_TRACED_FRONT(orvGetMessageProtType, (ORVctx * context, const char *path, int *type, ReferenceList **refs),
                 (context, path, type, refs))
ORV_TRACED_FRONT(orvVerifyCounterSignature, (ORVctx * context, SigInfo *sigInfo), (context, sigInfo))
ORV_TRACED_FRONT(orvTimeStampStatus, (TimeStampToken * ts, int *verified, int *status, int *qualified, int *reason),
                 (ts, verified, status, qualified, reason))
ORV_TRACED_FRONT(orvTimeStampTime,
                 (TimeStampToken * ts, int *year, int *month, int *day, int *hour, int *minute, int *second),
                 (ts, year, month, day, hour, minute, second))
ORV_TRACED_FRONT(orvInstallRoot, (ORVctx * context, SignedCertificate *cert, int location, int qual),
                 (context, cert, location, qual))
ORV_TRACED_FILE_FRONT(orvCounterSignAllSignaturesFile,
                      (ORVctx * context, MsgInfo *msgInfo, const char *input, const char *output, int option),
                      input, output, (context, msgInfo, input, output, option))
ORV_TRACED_FILE_FRONT(orvCounterSignAllDetachedSignaturesFile,
                      (ORVctx * context, MsgInfo *msgInfo, const char *input, const char *output, int option),
                      input, output, (context, msgInfo, input, output, option))
ORV_TRACED_FILE_FRONT(orvTimeStampMessageFile, (ORVctx * context, ORVctx *second, const char *input, const char *output),
                      input, output, (context, second, input, output))
ORV_TRACED_PROTECT_FRONT(orvProtectPdfFile,
                         (ORVctx * context, const char *recipients, const char *input, const char *output, int mode,
                          PdfSigAppCtx *appearance),
                         input, output, mode, (context, recipients, input, output, mode, appearance))
int orvDetachedSignMessageFile(ORVctx *context, const char *input, const char *output, int addTimeStamp) {
    const ContextEntries entered{__func__, context};
    if (isModuleBuild()) return orvDetachedSignMessageFileAPI(context, input, output, addTimeStamp);
    if (traceEnabled())
        traceEntry("orvDetachedSignMessageFile",
                   (traceLabelledPath("inFile: ", input) + traceLabelledPath(", detachedSignatureFile: ", output))
                       .c_str());
    return traceResult("orvDetachedSignMessageFile", orvDetachedSignMessageFileAPI(context, input, output, addTimeStamp));
}
ORV_TRACED_FILE_FRONT(orvSignSeal,
                      (ORVctx * context, const char *inFile, const char *outFile, const char *signatureFormat,
                       const char *signatureType, const char *signatureForm, PdfSigAppCtx *graphic),
                      inFile, outFile,
                      (context, inFile, outFile, signatureFormat, signatureType, signatureForm, graphic))
ORV_TRACED_FRONT(orvGetSealCertificate, (ORVctx * context, int keepPin, SignedCertificate *certificate),
                 (context, keepPin, certificate))
ORV_TRACED_FRONT(orvTestJPeltConnection, (ORVctx * context, int keepPin), (context, keepPin))
ORV_TRACED_FRONT(orvAddArchiveFormDetachedSignatureGF,
                 (ORVctx * context, int mode, GenericFile *data, GenericFile *signature, GenericFile *out,
                  ORVctx *tsCtx),
                 (context, mode, data, signature, out, tsCtx))
ORV_TRACED_FRONT(orvUnprotectMessageMem,
                 (ORVctx * context, const std::uint8_t *data, int length, std::uint8_t **content, int *contentLength,
                  MsgInfo **list),
                 (context, data, length, content, contentLength, list))
ORV_TRACED_FRONT(orvProtectPdfMem,
                 (ORVctx * context, const char *recipients, const std::uint8_t *input, int inputLength,
                  std::uint8_t **output, int *outputLength, int mode, PdfSigAppCtx *appearance),
                 (context, recipients, input, inputLength, output, outputLength, mode, appearance))
ORV_TRACED_FRONT(orvSignRawMem,
                 (ORVctx * context, int mode, int hash, const std::uint8_t *data, int length,
                  std::uint8_t **signature, int *signatureLength),
                 (context, mode, hash, data, length, signature, signatureLength))
ORV_TRACED_FRONT(orvClearSetUserCrtAndKeys, (ORVctx * context, int what), (context, what))
ORV_TRACED_FILE_FRONT(orvUnprotectMessageFile, (ORVctx * context, const char *inFile, const char *outFile, MsgInfo **list),
                      inFile, outFile, (context, inFile, outFile, list))
ORV_TRACED_FILE_FRONT(orvAddArchiveFormFile, (ORVctx * context, const char *inFile, const char *outFile, ORVctx *tsCtx),
                      inFile, outFile, (context, inFile, outFile, tsCtx))
ORV_TRACED_FILE_FRONT(orvAddLongFormFile, (ORVctx * context, const char *inFile, const char *outFile), inFile, outFile,
                      (context, inFile, outFile))
ORV_TRACED_FILE_FRONT(orvAddMessageSignatureFile,
                      (ORVctx * context, const char *inFile, const char *outFile, int addTimeStamp), inFile, outFile,
                      (context, inFile, outFile, addTimeStamp))
ORV_TRACED_FILE_FRONT(orvTimeStampDetachedSignatureFile,
                      (ORVctx * context, ORVctx *tsCtx, const char *inFile, const char *outFile), inFile, outFile,
                      (context, tsCtx, inFile, outFile))
// The fronts of the operations on a data file and its detached signature.
#define ORV_TRACED_DETACHED_FRONT(name, params, args)                                                       \
    int name params {                                                                                     \
        const ContextEntries entered{#name, ORV_FRONT_ARGS args};                                         \
        if (isModuleBuild()) return name##API args;                                                       \
        if (traceEnabled())                                                                               \
            traceEntry(#name, (traceLabelledPath("inFile: ", inFile) +                                    \
                               traceLabelledPath(", inDetachedSignatureFile: ", inDetachedSignatureFile) + \
                               traceLabelledPath(", outFile: ", outFile))                                 \
                                  .c_str());                                                              \
        return traceResult(#name, name##API args);                                                        \
    }
ORV_TRACED_DETACHED_FRONT(orvAddDetachedArchiveFormFile,
                          (ORVctx * context, const char *inFile, const char *inDetachedSignatureFile,
                           const char *outFile, ORVctx *tsCtx),
                          (context, inFile, inDetachedSignatureFile, outFile, tsCtx))
ORV_TRACED_DETACHED_FRONT(orvAddDetachedLongFormFile,
                          (ORVctx * context, const char *inFile, const char *inDetachedSignatureFile,
                           const char *outFile),
                          (context, inFile, inDetachedSignatureFile, outFile))
ORV_TRACED_DETACHED_FRONT(orvAddDetachedSignatureFile,
                          (ORVctx * context, const char *inFile, const char *inDetachedSignatureFile,
                           const char *outFile, int addTimeStamp),
                          (context, inFile, inDetachedSignatureFile, outFile, addTimeStamp))
int orvVerifyDetachedSignatureFile(ORVctx *context, const char *inFile, const char *detachedSignatureFile,
                                   MsgInfo **list) {
    const ContextEntries entered{__func__, context};
    if (isModuleBuild()) return orvVerifyDetachedSignatureFileAPI(context, inFile, detachedSignatureFile, list);
    if (traceEnabled())
        traceEntry("orvVerifyDetachedSignatureFile", (traceLabelledPath("inFile: ", inFile) +
                                                      traceLabelledPath(", detachedSignatureFile: ", detachedSignatureFile))
                                                         .c_str());
    return traceResult("orvVerifyDetachedSignatureFile",
                       orvVerifyDetachedSignatureFileAPI(context, inFile, detachedSignatureFile, list));
}
ORV_TRACED_FRONT(orvVerifyCert, (ORVctx * context, SignedCertificate *cert, CertInfo **certInfo),
                 (context, cert, certInfo))
ORV_TRACED_FRONT(orvGetVerifyTime,
                 (ORVctx * context, int *year, int *month, int *day, int *hour, int *minute, int *second),
                 (context, year, month, day, hour, minute, second))
ORV_TRACED_FRONT(orvSetVerifyTime, (ORVctx * context, int year, int month, int day, int hour, int minute, int second),
                 (context, year, month, day, hour, minute, second))
ORV_TRACED_FRONT(orvDeleteObject, (Pkcs11TokenIterator * iterator), (iterator))
