// The traced fronts of the public engine functions.

#include "src/api/orvapi.h"

#include <string>

#include "src/api/apiint.h"
#include "src/api/apitrace.h"
#include "src/api/orvhash.h"
#include "src/api/orvresultcodes.h"
#include "src/tls/adrlistmem.h"

const char *orvErrorText(ORVctx *context, int code) {
    if (traceEnabled()) traceEntryDescribed("orvErrorText", ("BEGIN. kod: " + std::to_string(code)).c_str());
    return tracePointer("orvErrorText", orvErrorTextAPI(context, code));
}

const char *orvReasonText(int reason) {
    traceEntry("orvReasonText");
    return tracePointer("orvReasonText", orvReasonTextAPI(reason));
}

const char *orvReportText(ORVctx *context) {
    traceEntry("orvReportText");
    return tracePointer("orvReportText", orvReportTextAPI(context));
}

void orvAddTextToReport(ORVctx *context, const char *text, int length) {
    traceEntry("orvAddTextToReport");
    orvAddTextToReportAPI(context, text, length);
}

// The common front of a function with an integer result and no parameter text.
#define ORV_TRACED_FRONT(name, params, args)     \
    int name params {                            \
        traceEntry(#name);                       \
        return traceResult(#name, name##API args); \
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
ORV_TRACED_FRONT(orvInitAdrList, (std::uint8_t * buffer, std::int32_t size), (buffer, size))
ORV_TRACED_FRONT(orvAddCertToAdrListMem,
                 (std::uint8_t * list, std::int32_t listSize, const std::uint8_t *der, std::int32_t length),
                 (list, listSize, der, length))

// The common front of a function with a pointer result.
#define ORV_TRACED_POINTER_FRONT(type, name, params, args) \
    type *name params {                                    \
        traceEntry(#name);                                 \
        return tracePointer(#name, name##API args);        \
    }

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
ORV_TRACED_FRONT(orvGetUserCrt, (ORVctx * context, int which, std::uint8_t **der, int *length),
                 (context, which, der, length))
ORV_TRACED_FRONT(orvGetUserAllCrts, (ORVctx * context, CertificateSequence **list), (context, list))
ORV_TRACED_FRONT(orvGetUserDN2, (ORVctx * context, int which, DistinguishedName **name), (context, which, name))
ORV_TRACED_FRONT(orvInstallFileCrl, (ORVctx * context, const char *path, int store), (context, path, store))
ORV_TRACED_FRONT(orvInstallFileCrt, (ORVctx * context, const char *path, int store, int *count),
                 (context, path, store, count))
ORV_TRACED_FRONT(orvBase64DecodeMem, (const char *text, int length, std::uint8_t **out, int *outLength),
                 (text, length, out, outLength))
ORV_TRACED_FRONT(orvBase64EncodeMem, (const void *bytes, int length, char **out, int *outLength, int lineLength),
                 (bytes, length, out, outLength, lineLength))
ORV_TRACED_FRONT(orvHashMem, (const void *data, int length, int digest, std::uint8_t *out, std::uint32_t *outLength),
                 (data, length, digest, out, outLength))
ORV_TRACED_FRONT(orvWriteNumberToMem, (ASNinteger * number, int format, std::uint8_t *buffer, int *length),
                 (number, format, buffer, length))
ORV_TRACED_FRONT(orvSetSigPolicy,
                 (ORVctx * context, const char *policyId, int digest, const char *text, const char *optionalText),
                 (context, policyId, digest, text, optionalText))

// The fronts that describe their input path.
int orvAllocateCertFromFile(const char *path, SignedCertificate **cert) {
    if (traceEnabled()) traceEntry("orvAllocateCertFromFile", traceLabelledPath("crtFile: ", path).c_str());
    return traceResult("orvAllocateCertFromFile", orvAllocateCertFromFileAPI(path, cert));
}

int orvHashFile(const char *path, int digest, std::uint8_t *out, std::uint32_t *length) {
    if (traceEnabled()) traceEntry("orvHashFile", traceLabelledPath("inFile: ", path).c_str());
    return traceResult("orvHashFile", orvHashFileAPI(path, digest, out, length));
}

int orvGetProxyForUrlAPI(OrvProfile *profile, const char *url, char **address, int *port, char **user,
                         char **password) {
    traceEntry("orvGetProxyForUrlAPI");
    return traceResult("orvGetProxyForUrlAPI", orvGetProxyForUrlAPIImpl(profile, url, address, port, user, password));
}

// The attribute holding its default is no failure for the key identifiers.
int orvGetProfileAttr(OrvProfile *profile, int type, void *buffer, unsigned *length) {
    traceEntry("orvGetProfileAttr");
    const int result = orvGetProfileAttrAPI(profile, type, buffer, length);
    if ((type == 7 || type == 8) && result == EORV_ATTR_HAS_DEFAULT_VALUE)
        traceResultAt("orvGetProfileAttr", result, 0);
    else
        traceResult("orvGetProfileAttr", result);
    return result;
}
