// The context's verification time, and the verification of a lone
// certificate at it.

#include <memory>

#include "libasn/asngent.h"
#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportdocument.h"
#include "src/engine/fileoperation.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

namespace {

constexpr const char *kTimeReport = "RaportPrzetwarzaniaWiadomości";

// Month 1-12 and a day of that month, 29 February in every year divisible by 4.
bool validDate(const ASNgenTime &time) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.month < 1 || time.month > 12 || time.day < 1) return false;
    if (time.month == 2 && time.year % 4 != 0) return time.day <= 28;
    return time.day <= kDays[time.month - 1];
}

bool above(int value, unsigned limit) { return static_cast<unsigned>(value) > limit; }

int setVerifyTime(ORVctx *context, int year, int month, int day, int hour, int minute, int second) {
    if (const int check = orvCheckCtx(context)) return check;
    if (year < 0 || above(month, 12) || above(day, 31) || above(hour, 23) || above(minute, 59) || above(second, 59))
        return EORV_API_INV_PAR;
    context->resetCallState();
    { ReportDocument root(&context->report, kTimeReport); }
    if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0) {
        context->verifyTime.reset();
        return ORV_OK;
    }
    auto time = std::make_unique<ASNgenTime>();
    time->setTime(year, month, day, hour, minute, second);
    if (!validDate(*time)) return EORV_API_INV_PAR;
    context->verifyTime = std::move(time);
    return ORV_OK;
}

int getVerifyTime(ORVctx *context, int *year, int *month, int *day, int *hour, int *minute, int *second) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!year || !month || !day || !hour || !minute || !second) return EORV_API_INV_PAR;
    context->resetCallState();
    { ReportDocument root(&context->report, kTimeReport); }
    if (const ASNgenTime *time = context->verifyTime.get()) {
        *year = time->year;
        *month = time->month;
        *day = time->day;
        *hour = time->hour;
        *minute = time->minute;
        *second = time->second;
    }
    return ORV_OK;
}

int verifyCert(ORVctx *context, SignedCertificate *cert, CertInfo **certInfo) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!cert || !certInfo) return EORV_API_INV_PAR;
    *certInfo = nullptr;
    beginFileOperation(context);
    ReportDocument root(&context->report, "RaportOdbezpieczaniaWiadomości");
    auto info = std::make_unique<CertInfo>();
    try {
        SignatureVerifier verifier(context);
        verifier.verifyCertificate(info.get(), cert, nullptr, context->verifyTime.get());
    } catch (const OrvApiException &e) {
        return e.code;
    }
    if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    *certInfo = info.release();
    return successResult(context, ORV_OK, false);
}

}  // namespace

int orvVerifyCertAPI(ORVctx *context, SignedCertificate *cert, CertInfo **certInfo) {
    return orvApiGuard(0, [&] { return verifyCert(context, cert, certInfo); });
}

int orvGetVerifyTimeAPI(ORVctx *context, int *year, int *month, int *day, int *hour, int *minute, int *second) {
    return orvApiGuard(0, [&] { return getVerifyTime(context, year, month, day, hour, minute, second); });
}

int orvSetVerifyTimeAPI(ORVctx *context, int year, int month, int day, int hour, int minute, int second) {
    return orvApiGuard(0, [&] { return setVerifyTime(context, year, month, day, hour, minute, second); });
}
