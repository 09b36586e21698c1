// Signing a PDF document, from a file or from memory.

#include <new>

#include "libutils/src/memfile.h"
#include "src/base/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/extsigctx.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/core/reportdocument.h"
#include "src/engine/orvctx.h"
#include "src/messages/keysession.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/pdfsigner.h"

namespace {

// Holds the checks and the signing that the file and memory routes share. The checks go from
// context state to stream content, so a call without keys, configuration or a needed signing key
// returns before a PdfSigner exists or either stream is touched.
int protectPdfCore(ORVctx *context, GenericFile &input, GenericFile &output, int mode, PdfSigAppCtx *appearance) {
    if (const int check = orvCheckCtx(context)) return check;
    // An outside signer needs neither the initialised context nor its key.
    const bool outsideSigner = context->extSigCtx != nullptr;
    if (!outsideSigner && !context->initialised) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    // The bit is refused whatever else is set, so MSG_SIGN | MSG_SIGN_SIG_ONLY also ends with
    // EORV_API_INV_PAR.
    if (mode & MSG_SIGN_SIG_ONLY) return EORV_API_INV_PAR;
    const KeyManager &keys = context->keyManager;
    if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
    const bool signingKey = hasSigningKey(keys);
    if ((mode & MSG_SIGN) && !signingKey && !outsideSigner) return EORV_SKEYS_NOT_PRES;
    // An outside signer does not lift this check: when timestamp requests are to be signed, the
    // context's own signing key is needed, so a call with an outside signer but no such key passes
    // the check above and stops here.
    if ((mode & MSG_ADD_TIME_STAMP) && context->cfgManager.getIntOption(ORVOPT_SIGN_TS_REQUEST) && !signingKey)
        return EORV_SKEYS_NOT_PRES;
    PdfSigner signer(context);
    signer.appCtx = appearance;
    if (input.Seek(0) != 0 || output.Seek(0) != 0) return EORV_RD_INFILE;
    bool isPdf = false;
    // The probe works on the same stream that is signed, so the input is rewound afterwards and
    // signing starts at offset 0 wherever the probe stopped.
    if (const int probed = probePdf(input, isPdf)) return probed;
    if (!isPdf) return EORV_INV_ORV_MSG;
    if (input.Seek(0) != 0) return EORV_RD_INFILE;
    return signer.signFile(input, output, (mode & MSG_ADD_TIME_STAMP) != 0);
}

// The recipients are accepted and not used: a PDF is only signed.
int protectPdfFile(ORVctx *context, const char * /*recipients*/, const char *input, const char *output, int mode,
                   PdfSigAppCtx *appearance) {
    if (const int check = orvCheckCtx(context)) return check;
    if ((mode & MSG_ENCRYPT) || !(mode & MSG_SIGN) || !input || !output)
        return EORV_API_INV_PAR;
    beginFileOperation(context);
    FileOperation files(context, "RaportZabezpieczaniaWiadomości");
    if (const int opened = files.open(input, output, SafeFile::kDelete)) return opened;
    InputBaseName baseName(context, input);
    // finish is told the signing result before it is returned, and a nonzero code from finish
    // replaces it. Only ORV_OK then goes on to successResult; a warning from the core is returned
    // as it is.
    const int result = protectPdfCore(context, files.input(), files.output(), mode, appearance);
    if (const int stored = files.finish(result)) return stored;
    if (result != ORV_OK) return result;
    return successResult(context, result, true);
}

// A second argument (recipients) of 0 is refused unless the call signs.
int protectPdfMem(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                  std::uint8_t **output, int *outputLength, int mode, PdfSigAppCtx *appearance) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!input || inputLength < 0 || !output || !outputLength) return EORV_API_INV_PAR;
    // With MSG_ENCRYPT refused by the first half, the second half comes down to requiring
    // MSG_SIGN: a mode of MSG_ADD_TIME_STAMP alone ends here.
    if ((mode & MSG_ENCRYPT) || !(mode & (MSG_ENCRYPT | MSG_SIGN))) return EORV_API_INV_PAR;
    if ((mode & MSG_ADD_TIME_STAMP) && !(mode & MSG_SIGN)) return EORV_API_INV_PAR;
    if (!recipients && !(mode & MSG_SIGN)) return EORV_API_INV_PAR;
    *output = nullptr;
    *outputLength = 0;
    beginFileOperation(context);
    ReportDocument root(&context->report, "RaportZabezpieczaniaWiadomości");
    writeUsedProfile(context);
    MemFile in(const_cast<std::uint8_t *>(input), inputLength, false);
    MemFile out;
    const int result = protectPdfCore(context, in, out, mode, appearance);
    // Codes up to WORV_GENERIC_WARNING still hand the document over; above it the caller is left
    // with the null pointer and zero length set earlier.
    if (result > WORV_GENERIC_WARNING) return result;
    // The size is taken before Detach gives up the buffer, and a negative one returns while both
    // outputs are still cleared.
    const std::int32_t size = out.GetSize();
    if (size < 0) return EORV_INTERNAL_ERROR;
    *outputLength = size;
    *output = out.Detach();
    return successResult(context, result, false);
}

}  // namespace

int orvProtectPdfMemAPI(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                        std::uint8_t **output, int *outputLength, int mode, PdfSigAppCtx *appearance) {
    return orvApiGuard(ORV_CATCH_STD, [&] {
        return protectPdfMem(context, recipients, input, inputLength, output, outputLength, mode, appearance);
    });
}

int orvProtectPdfFileAPI(ORVctx *context, const char *recipients, const char *input, const char *output, int mode,
                         PdfSigAppCtx *appearance) {
    return orvApiGuard(0, [&] { return protectPdfFile(context, recipients, input, output, mode, appearance); });
}
