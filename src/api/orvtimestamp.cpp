// Adding signature timestamps to a signed file, and reading a timestamp.

#include "src/api/apiint.h"
#include "src/api/messageformat.h"
#include "src/base/api/apiguard.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/timestamptoken.h"
#include "src/messages/keysession.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/pdfsigner.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

// Every signature of the document, countersignatures included.
constexpr char kEverySignature[] =
    "xmlns(ds=http://www.w3.org/2000/09/xmldsig#) xmlns(etsi=http://uri.etsi.org/01903/v1.3.2#) "
    "xpointer(//ds:Signature)";

// Signature timestamps on every signer of a CMS or S/MIME signed message
// (`format` SIG_SMIME or SIG_PKCS7_SIGNED_DATA).
int timeStampCms(ORVctx *context, ORVctx *second, int format, GenericFile &input, GenericFile &output) {
    // The message object is given both contexts and its format flags before updateInit. `rawCms`
    // separates bare signed data from S/MIME, and only bare signed data goes through the
    // configuration and key checks below.
    SMIMEctx message(false, &context->report);
    message.orvCtx = context;
    message.tsaCtx = second;
    message.cmsMode = true;
    message.rawCms = format == SIG_PKCS7_SIGNED_DATA;
    if (format == SIG_PKCS7_SIGNED_DATA) {
        KeyManager &keys = context->keyManager;
        if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
        // Without a second context the requests are signed with the context's key.
        if (!second && context->cfgManager.getIntOption(ORVOPT_SIGN_TS_REQUEST) != 0) {
            if (!hasSigningKey(keys)) return EORV_SKEYS_NOT_PRES;
            // The session is opened before updateInit, so a refused PIN returns before the output
            // is handed to the message.
            if (const int opened = openKeyDeviceSession(context, MSG_ADD_TIME_STAMP, EORV_SGN_PIN_NOT_PRES))
                return opened;
        }
    }
    // Init, step and finish run in this order on one message object. A code above
    // WORV_GENERIC_WARNING ends the sequence; a lower one is dropped, and the function then
    // returns ORV_OK.
    if (const int r = message.updateInit(MSG_ADD_TIME_STAMP, &output); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message.updateStep(&input, &output); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message.updateFinish(&output); r > WORV_GENERIC_WARNING) return r;
    return ORV_OK;
}

int timeStampFormat(ORVctx *context, ORVctx *second, int format, GenericFile &input, GenericFile &output) {
    switch (format) {
    // Any signature inside enveloped data is hidden by the encryption, so there is no signer to
    // stamp here.
    case SIG_PKCS7_ENVELOPED_DATA: return EORV_INV_ORV_MSG;
    case SIG_SMIME:
    case SIG_PKCS7_SIGNED_DATA: return timeStampCms(context, second, format, input, output);
    case SIG_XML: return timeStampXmlSignature(context, second, input, output);
    // A PDF gets a document timestamp instead of one on each signer, and `second` plays no part in
    // it.
    case SIG_PDF: {
        PdfSigner signer(context);
        if (input.Seek(0) != 0) return EORV_RD_INFILE;
        return signer.addDocTimeStamp(input, output, 1);
    }
    default: return EORV_NOT_IMPL_FORMAT;
    }
}

}  // namespace

// Loads the input into an XML context, stamps the signatures that kEverySignature selects and
// writes the whole document out. Nothing is written to `out` when stamping fails.
int timeStampXmlSignature(ORVctx *context, ORVctx *tsCtx, GenericFile &in, GenericFile &out) {
    OwnedXmlContext xml;
    if (const int r = createXmlContext(xml)) return r;
    OVxmlDoc *doc = nullptr;
    if (const int r = addDocumentCopy(xml.get(), in, nullptr, XDOC_XML, &doc)) return r;
    // The timestamp context stands first in the signing record.
    ORVctx *record[] = {tsCtx};
    // Without `tsCtx` the record argument itself is null, rather than an array holding a null
    // entry.
    const int stamped = ovXmlAddTimestamp(context, tsCtx ? record : nullptr, xml.get(), doc, kEverySignature);
    if (stamped > WORV_GENERIC_WARNING) return stamped;
    if (const int r = ovXmlWriteDoc(xml.get(), &out)) return r;
    // Returned in place of ORV_OK, so a warning from stamping outlives a successful write.
    return stamped;
}

int timeStampMessage(ORVctx *context, ORVctx *second, GenericFile &input, GenericFile &output) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->authenticated) return EORV_API_NOT_INITED;
    // Held until the function returns, so the guard covers the whole of withMessageFormat,
    // including a key session that timeStampCms opens.
    KeyManagerSequenceGuard session(sessionKeyManager(context));
    if (input.Seek(0) != 0) return EORV_RD_INFILE;
    if (output.Seek(0) != 0) return EORV_WR_OUTFILE;
    // The lambda uses the streams it is given, not the outer `input` and `output`, because
    // withMessageFormat decides what to pass.
    return withMessageFormat(input, output, [&](int format, GenericFile &in, GenericFile &out) {
        return timeStampFormat(context, second, format, in, out);
    });
}

namespace {

int timeStampFile(ORVctx *context, ORVctx *second, const char *input, const char *output) {
    if (!context || !input || !output) return EORV_API_INV_PAR;
    // The context is used from here on, so it is checked before the core does.
    if (const int check = orvCheckCtx(context)) return check;
    importDownloadedCache(context->dbManager);
    context->resetCallState();
    FileOperation files(context, "RaportZabezpieczaniaWiadomości");
    if (const int opened = files.open(input, output, SafeFile::kWipe)) return opened;
    const int result = timeStampMessage(context, second, files.input(), files.output());
    if (result > WORV_GENERIC_WARNING) return result;
    // The output is committed only after both the stamping and this storing of fetched
    // certificates and CRLs have passed; an earlier return skips commit.
    if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    if (!files.commit()) return EORV_WR_OUTFILE;
    // A nonzero result at this point is no higher than WORV_GENERIC_WARNING, and it takes
    // precedence. With a result of 0, a nonzero context->warnings turns ORV_OK into
    // WORV_GENERIC_WARNING.
    if (result) return result;
    return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
}

}  // namespace

int orvTimeStampMessageFileAPI(ORVctx *context, ORVctx *second, const char *input, const char *output) {
    return orvApiGuard(0, [&] { return timeStampFile(context, second, input, output); });
}

// The pointers are all checked before the first write, so a null one leaves every output
// untouched.
int orvTimeStampStatusAPI(TimeStampToken *ts, int *verified, int *status, int *qualified, int *reason) {
    if (!ts || !verified || !status || !qualified || !reason) return EORV_API_INV_PAR;
    *verified = ts->verified ? 1 : 0;
    *status = ts->status;
    *qualified = ts->qualified;
    *reason = ts->reason;
    return ORV_OK;
}

int orvTimeStampTimeAPI(TimeStampToken *ts, int *year, int *month, int *day, int *hour, int *minute, int *second) {
    return orvApiGuard(0, [&] {
        if (!ts || !year || !month || !day || !hour || !minute || !second) return EORV_API_INV_PAR;
        ts->getGenerationTime(*year, *month, *day, *hour, *minute, *second);
        return ORV_OK;
    });
}
