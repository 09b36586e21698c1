// orvAddArchiveFormDetachedSignatureGF: the long or archive form of a
// detached CMS or XML signature.

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/messageformat.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/orvmsgsignature.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

// The XML core of orvAddArchiveFormDetachedSignatureGF: the data and the
// signature as documents of a new XML context.
int completeDetachedXml(ORVctx *ctx, int mode, GenericFile &data, GenericFile &signature, GenericFile &output,
                        ORVctx *tsCtx) {
    // The XML context belongs to this local, so the early returns below need no clean-up of their
    // own.
    OwnedXmlContext xml;
    if (const int r = createFormsXmlContext(ctx, xml)) return r;
    OVxmlDoc *document = nullptr;
    if (const int r = addDetachedDocuments(xml.get(), data, nullptr, signature, &document)) return r;
    return extendXmlSignatures(ctx, xml.get(), mode, tsCtx, document, output);
}

}  // namespace

int orvAddArchiveFormDetachedSignatureGFAPI(ORVctx *context, int mode, GenericFile *data, GenericFile *signature,
                                            GenericFile *output, ORVctx *tsCtx) {
    return orvGuardedWithMemory([&] {
        // The file pointers come before the context, so a missing file answers EORV_API_INV_PAR
        // even when the context tag is bad. tsCtx is not checked here and is passed on as given.
        if (!data || !signature || !output) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        if (!formMode(mode)) return EORV_INV_WRK_MODE;
        if (!context->keyManager.configurationPresent()) return EORV_CONF_NOT_PRES;
        // Rewinding makes the result independent of where the caller left the file positions.
        if (data->Seek(0) != 0 || signature->Seek(0) != 0) return EORV_RD_INFILE;
        if (output->Seek(0) != 0) return EORV_WR_OUTFILE;
        int kind = 0;
        bool base64 = false;
        // Only the signature decides the path; the data is not examined here, so it may have any
        // format.
        if (const int detected = detectMessageFormat(*signature, kind, base64)) return detected;
        switch (kind) {
        // The base64 flag matters to the XML path only; the CMS path gets the signature file as it
        // is.
        case SIG_PKCS7_SIGNED_DATA: return completeDetachedCms(context, mode, *data, *signature, *output, tsCtx);
        case SIG_XML:
            // The lambda has to use the files handed to it and not *signature and *output, because
            // withBase64 chooses them according to the flag. The data bypasses this step, since
            // the flag describes the signature.
            return withBase64(base64, *signature, *output, [&](GenericFile &input, GenericFile &written) {
                return completeDetachedXml(context, mode, *data, input, written, tsCtx);
            });
        default: return EORV_INV_ORV_MSG;
        }
    });
}
