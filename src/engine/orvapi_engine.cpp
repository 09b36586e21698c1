// The traced fronts of the engine-level public functions: context, options, PINs, random bits,
// profiles, certificates, hashes, error texts, releases and the signature-information records.

#include "src/base/api/orvapi.h"

#include <string>

#include "libasn/asnseql.h"
#include "radodevov/libx509/certificate.h"
#include "radodevov/libx509/dn.h"
#include "src/base/orvresultcodes.h"
#include "src/config/apitrace.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvrelease.h"
#include "src/engine/profilestore.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "src/tls/adrlistmem.h"

const char *orvErrorText(ORVctx *context, int code) {
    const ContextEntries entered{__func__, context};
    if (isModuleBuild()) return orvErrorTextAPI(context, code);
    if (traceEnabled()) traceEntryDescribed("orvErrorText", ("BEGIN. kod: " + std::to_string(code)).c_str());
    return tracePointer("orvErrorText", orvErrorTextAPI(context, code));
}
const char *orvReasonText(int reason) {
    if (isModuleBuild()) return orvReasonTextAPI(reason);
    traceEntry("orvReasonText");
    return tracePointer("orvReasonText", orvReasonTextAPI(reason));
}
const char *orvReportText(ORVctx *context) {
    const ContextEntries entered{__func__, context};
    if (isModuleBuild()) return orvReportTextAPI(context);
    traceEntry("orvReportText");
    return tracePointer("orvReportText", orvReportTextAPI(context));
}
void orvAddTextToReport(ORVctx *context, const char *text, int length) {
    const ContextEntries entered{__func__, context};
    if (isModuleBuild()) return orvAddTextToReportAPI(context, text, length);
    traceEntry("orvAddTextToReport");
    orvAddTextToReportAPI(context, text, length);
}
ORV_TRACED_FRONT(orvGetLastServerError, (ORVctx * context), (context))
ORV_TRACED_FRONT(orvGetOption, (ORVctx * context, int type, int *value), (context, type, value))
ORV_TRACED_FRONT(orvSetOption, (ORVctx * context, int type, int value), (context, type, value))
ORV_TRACED_FRONT(orvGetPINInfo, (ORVctx * context, int operation, int *missingPins, int *extra),
                 (context, operation, missingPins, extra))
ORV_TRACED_FRONT(orvStorePINUtf8, (ORVctx * context, int pinType, const char *pin), (context, pinType, pin))
ORV_TRACED_FRONT(orvCleanPIN, (ORVctx * context, int pinTypes), (context, pinTypes))
ORV_TRACED_FRONT(orvRbgInit, (ORVctx * context, const void *seed, int length), (context, seed, length))
ORV_TRACED_FRONT(orvRbgFill, (ORVctx * context, void *buffer, int length), (context, buffer, length))
ORV_TRACED_FRONT(orvLibraryInfo, (char *buffer, int size), (buffer, size))
ORV_TRACED_FRONT(orvInitEx, (ORVctx * *context, OrvProfile *profile), (context, profile))
ORV_TRACED_FRONT(orvAuthenticateEx, (ORVctx * context, int reserved), (context, reserved))
ORV_TRACED_FRONT(orvCloneCtx, (ORVctx * context, ORVctx **clone), (context, clone))
ORV_TRACED_FRONT(orvDeinit, (ORVctx * context), (context))
ORV_TRACED_FRONT(orvLogoutDevice, (ORVctx * context), (context))
ORV_TRACED_POINTER_FRONT(OrvProfile, orvCreateProfile, (int kind), (kind))
ORV_TRACED_POINTER_FRONT(OrvProfile, orvReadProfile, (int source, const char *path, const char *name),
                         (source, path, name))
ORV_TRACED_POINTER_FRONT(OrvProfile, orvGetProfile, (int position, int storeFlag), (position, storeFlag))
ORV_TRACED_POINTER_FRONT(OrvProfile, orvGetProfileByName, (const char *name, int storeFlag), (name, storeFlag))
ORV_TRACED_POINTER_FRONT(OrvProfile, orvGetProfileFromCtx, (ORVctx * context), (context))
ORV_TRACED_FRONT(orvWriteProfile, (OrvProfile * profile, int destination, const char *path),
                 (profile, destination, path))
ORV_TRACED_FRONT(orvGetProfileIterator, (int source, const char *path, int *count, ProfileIterator **iterator),
                 (source, path, count, iterator))
ORV_TRACED_FRONT(orvGetNextProfile, (ProfileIterator * iterator, OrvProfile **profile), (iterator, profile))
ORV_TRACED_FRONT(orvGetProfileCount, (int storeFlag), (storeFlag))
ORV_TRACED_FRONT(orvSetProfileAttr, (OrvProfile * profile, int type, const void *buffer, int length),
                 (profile, type, buffer, length))
ORV_TRACED_FRONT(orvAddServer,
                 (OrvProfile * profile, int type, DistinguishedName *caName, const char *name, const char *url,
                  const char *login, const char *password),
                 (profile, type, caName, name, url, login, password))
ORV_TRACED_FRONT(orvDelServer, (OrvProfile * profile, const char *name), (profile, name))
ORV_TRACED_FRONT(orvGetServerByName, (OrvProfile * profile, const char *name, char **url, char **login, char **password),
                 (profile, name, url, login, password))
ORV_TRACED_FRONT(orvAddProxy, (OrvProfile * profile, const char *address, int port, const char *user, const char *password),
                 (profile, address, port, user, password))
ORV_TRACED_FRONT(orvGetProxy,
                 (OrvProfile * profile, char **address, int *port, char **user, char **password,
                  std::uint8_t *useSystem),
                 (profile, address, port, user, password, useSystem))
ORV_TRACED_FRONT(orvSetUseSystemProxySettings, (OrvProfile * profile, int use), (profile, use))
ORV_TRACED_FRONT(orvSetJPeltConfiguration, (OrvProfile * profile, const char *address, const char *sealId, const char *user),
                 (profile, address, sealId, user))
ORV_TRACED_FRONT(orvGetJPeltConfiguration, (OrvProfile * profile, char **address, char **sealId, char **user),
                 (profile, address, sealId, user))
ORV_TRACED_FRONT(orvDeleteJPeltConfiguration, (OrvProfile * profile), (profile))
ORV_TRACED_FRONT(orvSetConfigPkcsLib, (ORVctx * context, const char *path), (context, path))
ORV_TRACED_FRONT(orvReloadDevice, (ORVctx * context), (context))
ORV_TRACED_FRONT(orvAllocateCertFromMem, (const void *bytes, int length, SignedCertificate **cert), (bytes, length, cert))
ORV_TRACED_FRONT(orvAreCertsEqual, (SignedCertificate * first, SignedCertificate *second, int *equal),
                 (first, second, equal))
ORV_TRACED_FRONT(orvGetCopyOfIssuerDn, (SignedCertificate * cert, DistinguishedName **name), (cert, name))
ORV_TRACED_FRONT(orvGetCopyOfSubjectDn, (SignedCertificate * cert, DistinguishedName **name), (cert, name))
ORV_TRACED_FRONT(orvGetSubjKeyId, (SignedCertificate * cert, std::uint8_t **keyId, int *length), (cert, keyId, length))
ORV_TRACED_FRONT(orvIsCAAutoCert, (SignedCertificate * cert, int *result), (cert, result))
ORV_TRACED_FRONT(orvGetCertValidityTime,
                 (SignedCertificate * cert, int selector, int *year, int *month, int *day, int *hour, int *minute,
                  int *second),
                 (cert, selector, year, month, day, hour, minute, second))
ORV_TRACED_FRONT(orvGetUserCrt, (ORVctx * context, int which, std::uint8_t **der, int *length),
                 (context, which, der, length))
ORV_TRACED_FRONT(orvGetUserAllCrts, (ORVctx * context, CertificateSequence **list), (context, list))
ORV_TRACED_FRONT(orvGetUserDN2, (ORVctx * context, int which, DistinguishedName **name), (context, which, name))
ORV_TRACED_FRONT(orvInstallFileCrl, (ORVctx * context, const char *path, int store), (context, path, store))
ORV_TRACED_FRONT(orvInstallFileCrt, (ORVctx * context, const char *path, int store, int *count),
                 (context, path, store, count))
ORV_TRACED_FRONT(orvHashMem, (const void *data, int length, int digest, std::uint8_t *out, std::uint32_t *outLength),
                 (data, length, digest, out, outLength))
ORV_TRACED_FRONT(orvDeleteBuffer, (void *buffer, int length), (buffer, length))
ORV_TRACED_FRONT(orvDeleteObject, (ASNobject * object), (object))
ORV_TRACED_FRONT(orvDeleteObject, (OrvProfile * profile), (profile))
ORV_TRACED_FRONT(orvDeleteObject, (ProfileIterator * iterator), (iterator))
ORV_TRACED_FRONT(orvDeleteObject, (SignedCertificate * cert), (cert))
ORV_TRACED_FRONT(orvDeleteObject, (DistinguishedName * name), (name))
ORV_TRACED_FRONT(orvDeleteObject, (CertificateSequence * list), (list))
ORV_TRACED_FRONT(orvDeleteObject, (CertInfo * certInfo), (certInfo))
ORV_TRACED_FRONT(orvDeleteObject, (MsgInfo * msgInfo), (msgInfo))
ORV_TRACED_FRONT(orvDeleteObject, (SigInfo * sigInfo), (sigInfo))
ORV_TRACED_FRONT(orvDeleteObject, (ReferenceList * refs), (refs))
int orvDeleteObject(std::nullptr_t) { return orvDeleteObject(static_cast<ASNobject *>(nullptr)); }
ORV_TRACED_FRONT(orvGetMessageSignature, (MsgInfo * msgInfo, int index, SigInfo **sigInfo), (msgInfo, index, sigInfo))
ORV_TRACED_FRONT(orvMsgStatus, (MsgInfo * msgInfo, int *status), (msgInfo, status))
ORV_TRACED_FRONT(orvMsgType, (MsgInfo * msgInfo, int *type), (msgInfo, type))
ORV_TRACED_FRONT(orvGetReference, (ReferenceList * refs, int index, Reference **ref), (refs, index, ref))
ORV_TRACED_FRONT(orvGetReferenceType, (Reference * ref, int *type), (ref, type))
ORV_TRACED_FRONT(orvGetReferenceUriType, (Reference * ref, int *uriType), (ref, uriType))
ORV_TRACED_FRONT(orvGetReferenceUri, (Reference * ref, char **uri, int *length), (ref, uri, length))
ORV_TRACED_FRONT(orvSignatureStatus, (SigInfo * sigInfo, int *status, int *qual, int *reason),
                 (sigInfo, status, qual, reason))
ORV_TRACED_FRONT(orvGetSignatureForm, (SigInfo * sigInfo, int *form), (sigInfo, form))
ORV_TRACED_FRONT(orvGetSignaturePath, (SigInfo * sigInfo, CertificatePath **path), (sigInfo, path))
ORV_TRACED_FRONT(orvGetSignatureTime,
                 (SigInfo * sigInfo, int *year, int *month, int *day, int *hour, int *minute, int *second,
                  int *index),
                 (sigInfo, year, month, day, hour, minute, second, index))
ORV_TRACED_FRONT(orvGetSignatureTimeStampCount, (SigInfo * sigInfo, int *count), (sigInfo, count))
ORV_TRACED_FRONT(orvGetSignatureTimeStamp, (SigInfo * sigInfo, int index, TimeStampToken **ts), (sigInfo, index, ts))
ORV_TRACED_FRONT(orvGetSignatureArchiveTimeStampCount, (SigInfo * sigInfo, int *count), (sigInfo, count))
ORV_TRACED_FRONT(orvGetSignatureArchiveTimeStamp, (SigInfo * sigInfo, int index, TimeStampToken **ts),
                 (sigInfo, index, ts))
ORV_TRACED_FRONT(orvGetSignatureSignedAttributesCount, (SigInfo * sigInfo, int *count), (sigInfo, count))
ORV_TRACED_FRONT(orvGetSignatureSignedAttribute,
                 (SigInfo * sigInfo, int index, int *type, int language, char **value, int *length),
                 (sigInfo, index, type, language, value, length))
ORV_TRACED_FRONT(orvGetSenderCertificate, (SigInfo * sigInfo, SignedCertificate **cert), (sigInfo, cert))
ORV_TRACED_FRONT(orvGetSenderDN, (SigInfo * sigInfo, DistinguishedName **dn), (sigInfo, dn))
ORV_TRACED_FRONT(orvGetSigHashAlgoName, (SigInfo * sigInfo, char **text), (sigInfo, text))
ORV_TRACED_FRONT(orvGetDocHashAlgoNames, (SigInfo * sigInfo, char **text), (sigInfo, text))
ORV_TRACED_FRONT(orvGetTimeStampCertificate, (TimeStampToken * ts, SignedCertificate **cert), (ts, cert))
ORV_TRACED_FRONT(orvGetTimeStampSubjectDN, (TimeStampToken * ts, DistinguishedName **dn), (ts, dn))
ORV_TRACED_FRONT(orvGetCounterSignatureCount, (SigInfo * sigInfo, int *count), (sigInfo, count))
ORV_TRACED_FRONT(orvGetCounterSignature, (SigInfo * sigInfo, int index, SigInfo **counterSignature),
                 (sigInfo, index, counterSignature))
ORV_TRACED_FRONT(orvGetCertificatePath, (CertInfo * certInfo, CertificatePath **path), (certInfo, path))
ORV_TRACED_FRONT(orvGetPathLen, (CertificatePath * path, int *length), (path, length))
ORV_TRACED_FRONT(orvGetPathItem,
                 (CertificatePath * path, int index, SignedCertificate **cert, int *status, int *revocation,
                  int *source),
                 (path, index, cert, status, revocation, source))
ORV_TRACED_FRONT(orvGetPathCrlLastUpdate,
                 (CertificatePath * path, int index, int *year, int *month, int *day, int *hour, int *minute,
                  int *second),
                 (path, index, year, month, day, hour, minute, second))
ORV_TRACED_FRONT(orvGetCrtMem, (SignedCertificate * cert, std::uint8_t **bytes, int *length), (cert, bytes, length))
ORV_TRACED_FRONT(orvGetDNItemCount, (DistinguishedName * dn, int *count), (dn, count))
ORV_TRACED_FRONT(orvGetDNItem,
                 (ORVctx * context, DistinguishedName *dn, int index, int *type, char *buffer, int *length),
                 (context, dn, index, type, buffer, length))
// The two list counts share one implementation under their own names; in
// the module build the signature count traces itself under its name.
int orvGetMessageSignatureCount(MsgInfo *msgInfo, int *count) {
    if (isModuleBuild()) {
        ORV_API_TRACER("orvGetMessageSignatureCountAPI");
        return orvApiTracer.call([&] { return orvGetListCountAPI(msgInfo, count); },
                                 traceArg("msgInfo", traceAsData(msgInfo)), traceArg("count", count));
    }
    traceEntry("orvGetMessageSignatureCount");
    return traceResult("orvGetMessageSignatureCount", orvGetListCountAPI(msgInfo, count));
}
int orvGetReferenceCount(ReferenceList *refs, int *count) {
    if (isModuleBuild()) return orvGetListCountAPI(refs, count);
    traceEntry("orvGetReferenceCount");
    return traceResult("orvGetReferenceCount", orvGetListCountAPI(refs, count));
}
// The fronts that describe their input path.
int orvAllocateCertFromFile(const char *path, SignedCertificate **cert) {
    if (isModuleBuild()) return orvAllocateCertFromFileAPI(path, cert);
    if (traceEnabled()) traceEntry("orvAllocateCertFromFile", traceLabelledPath("crtFile: ", path).c_str());
    return traceResult("orvAllocateCertFromFile", orvAllocateCertFromFileAPI(path, cert));
}
int orvHashFile(const char *path, int digest, std::uint8_t *out, std::uint32_t *length) {
    if (isModuleBuild()) return orvHashFileAPI(path, digest, out, length);
    if (traceEnabled()) traceEntry("orvHashFile", traceLabelledPath("inFile: ", path).c_str());
    return traceResult("orvHashFile", orvHashFileAPI(path, digest, out, length));
}
int orvGetProxyForUrlAPI(OrvProfile *profile, const char *url, char **address, int *port, char **user,
                         char **password) {
    if (isModuleBuild()) {
        ORV_API_TRACER(__func__);
        return orvApiTracer.call(
            [&] { return orvGetProxyForUrlAPIImpl(profile, url, address, port, user, password); },
            traceArg("profile", traceAsData(profile)), traceArg("url", url), traceArg("proxyAddr", address),
            traceArg("proxyPort", traceAsData(port)), traceArg("proxyUser", user), traceArg("proxyPass", password));
    }
    traceEntry("orvGetProxyForUrlAPI");
    return traceResult("orvGetProxyForUrlAPI", orvGetProxyForUrlAPIImpl(profile, url, address, port, user, password));
}
// The attribute holding its default is no failure for the key identifiers.
int orvGetProfileAttr(OrvProfile *profile, int type, void *buffer, unsigned *length) {
    if (isModuleBuild()) return orvGetProfileAttrAPI(profile, type, buffer, length);
    traceEntry("orvGetProfileAttr");
    const int result = orvGetProfileAttrAPI(profile, type, buffer, length);
    if ((type == 7 || type == 8) && result == EORV_ATTR_HAS_DEFAULT_VALUE)
        traceResultAt("orvGetProfileAttr", result, 0);
    else
        traceResult("orvGetProfileAttr", result);
    return result;
}
ORV_TRACED_FRONT(orvInitAdrList, (std::uint8_t * buffer, std::int32_t size), (buffer, size))
ORV_TRACED_FRONT(orvAddCertToAdrListMem,
                 (std::uint8_t * list, std::int32_t listSize, const std::uint8_t *der, std::int32_t length),
                 (list, listSize, der, length))
