// Texts of result codes and verification reasons; the report text of a call.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/errortable.h"
#include "src/base/resulttext.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/p11texts.h"

namespace {

// Holds the text for a context that fails orvCheckCtx, since that context's own buffer must not be
// written. Being per thread, it keeps its text until the same thread builds another one here.
thread_local char threadErrorText[kResultTextSize];

// Only the first "%X" is replaced, and the message never serves as a printf format, so other
// percent signs in it stay as they are. With 31, "code %X" becomes "code 1F"; a message without
// the mark comes back unchanged.
std::string withHexNumber(const char *format, std::uint32_t number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number);
    std::string text(format);
    const std::size_t at = text.find("%X");
    if (at != std::string::npos) text.replace(at, 2, hex);
    return text;
}

// The buffer is picked before the table lookup because the text of an unknown code is written into
// it too. A null context gets the plain text of the code, without last-error detail. The next call
// can write over the same buffer, so a caller who needs the text longer must copy it.
const char *errorText(ORVctx *context, int code) {
    if (!context) return resultCodeText(code);
    const bool valid = orvCheckCtx(context) == 0;
    char *out = valid ? context->errorText : threadErrorText;
    const ErrorTableEntry *row = findErrorEntry(code);
    if (!row) return unknownCodeText(out, code);
    switch (code) {
    case EORV_TRV_LIB:
    case EORV_TRV_DLL_FNC_LOAD_ERR: return copyResultText(out, LastErrorText::instance().take());
    case EORV_TRV:
        // trvErrorCode can be read only from a valid context, so this text carries no number.
        if (!valid) return "Urządzenie Vardex Tirva zwróciło błąd";
        return copyResultText(out, withHexNumber(row->message, static_cast<std::uint32_t>(context->trvErrorCode)));
    case EORV_CRD_COM:
        // The validity test comes first because the device type is read from the context.
        if (valid && context->cfgManager.getDevType() == KDEV_PKCS11) {
            const std::string detail = p11ReturnValueText(static_cast<std::uint32_t>(context->keyManager.pkcs11Device().lastRv), 0);
            return copyResultText(out, "Błąd komunikacji z kartą, biblioteka PKCS#11 zwróciła błąd: " + detail + " !!!");
        }
        return row->message;
    default: break;
    }
    std::string text(row->message);
    const std::string detail = LastErrorText::instance().take();
    if (!detail.empty()) text += ": " + detail;
    return copyResultText(out, text);
}

// The empty text, or the assertion's text stored when one is raised.
template <class Body>
void reportGuard(Body &&body) noexcept {
    try {
        body();
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
    } catch (...) {
    }
}

}  // namespace

const char *orvErrorTextAPI(ORVctx *context, int code) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> const char * {
        try {
            return errorText(context, code);
        } catch (const VididException &e) {
            orvStoreLastError(e.what());
        } catch (...) {
        }
        return nullptr;
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("kod", code));
}

const char *orvReasonTextAPI(int reason) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> const char * {
        // The table ends at the row whose reason is 0, so asking for reason 0 gives null, just as
        // an unknown reason does.
        for (const ReasonTableEntry *row = reasonTable; row->reason; ++row)
            if (row->reason == reason) return row->text;
        return nullptr;
    };
    return orvApiTracer.call(body, traceArg("reason", reason));
}

int orvGetLastServerErrorAPI(ORVctx *context) {
    if (orvCheckCtx(context)) return -1;
    return context->keyManager.pkcs11Device().getVendorLastError();
}

const char *orvReportTextAPI(ORVctx *context) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> const char * {
        // Stays the empty string when the context fails its check, when nothing has been written
        // or when the guard ends an exception.
        const char *text = "";
        reportGuard([&] {
            if (orvCheckCtx(context) || context->reportBuffer.Tell() == 0) return;
            MemFile &buffer = context->reportBuffer;
            const std::int32_t size = buffer.GetSize();
            // Five bytes of text grow to six with the terminating zero; a second call finds that
            // zero and adds no other.
            if (*buffer.GetPointer(size - 1) != 0) {
                buffer.Seek(size);
                buffer.Write(1, "");
            }
            // This points into the context's buffer and is no copy, so it holds only until the
            // buffer is next changed.
            text = reinterpret_cast<const char *>(buffer.GetPointer(0));
        });
        return text;
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context));
}

void orvAddTextToReportAPI(ORVctx *context, const char *text, int length) {
    reportGuard([&] {
        if (orvCheckCtx(context)) return;
        if (context->reportBuffer.Tell() == 0) ReportDocument(&context->report, "RaportPrzetwarzaniaWiadomości");
        // Tested after the ReportDocument statement, so a call without text still runs that
        // statement on an empty report.
        if (!text || length <= 0) return;
        context->report << std::string(text, static_cast<std::size_t>(length));
    });
}

void reportErrorText(ORVctx *context, int code) {
    context->report.entry(ReportEntryTag("E")) << orvErrorText(context, code);
}
