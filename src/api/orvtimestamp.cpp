// Adding signature timestamps to a signed file, and reading a timestamp.

#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/fileoperation.h"
#include "src/api/orvctx.h"
#include "src/src/net_threads.h"
#include "src/src/timestamptoken.h"

// The message-type probe and the CMS, XML and PDF engines that add the
// timestamps are not part of this build: a checked, authenticated context
// gets EORV_NOT_IMPL.
int timeStampMessage(ORVctx *context, ORVctx * /*second*/, GenericFile & /*input*/, GenericFile & /*output*/) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->authenticated) return EORV_API_NOT_INITED;
    return EORV_NOT_IMPL;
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
    if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    files.commit();
    if (result) return result;
    return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
}

}  // namespace

int orvTimeStampMessageFileAPI(ORVctx *context, ORVctx *second, const char *input, const char *output) {
    return orvApiGuard(0, [&] { return timeStampFile(context, second, input, output); });
}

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
