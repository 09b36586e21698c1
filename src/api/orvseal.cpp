// The remote seal operations: sealing a file, fetching the seal certificate
// and checking the account, each through one client of the seal service
// made from the account settings of the context's profile and the seal
// password. They write no processing report.

#include <memory>
#include <string>

#include "labasic/lasecure.h"
#include "libutils/src/base64.h"
#include "libutils/src/vidid.h"
#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/apitext.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/remote/orvsealclient.h"

namespace {

// ORVctx::getPIN: the PIN is wrong or refused.
constexpr int kPinRefused = 34;

// The account settings of the context's profile, in the order of
// orvGetJPeltConfiguration: service address, certificate alias, user.
struct SealAccount {
    ApiText address;
    ApiText alias;
    ApiText user;
};

int readSealAccount(ORVctx *context, SealAccount &account) {
    return orvGetJPeltConfiguration(orvGetProfileFromCtx(context), account.address.out(), account.alias.out(),
                                    account.user.out());
}

// The seal password, wiped when it goes.
struct SealPassword {
    SealPassword() = default;
    SealPassword(const SealPassword &) = delete;
    SealPassword &operator=(const SealPassword &) = delete;
    ~SealPassword() {
        if (!text.empty()) laSecureZero(text.data(), text.size());
    }
    std::string text;
};

// The password of PIN slot 64 into `password`: 0, or the code of its
// absence (`missing`) or refusal.
int obtainSealPassword(ORVctx *context, SealPassword &password, int missing) {
    const int result = context->getPIN(ORV_PIN_JPELT, password.text, nullptr, false);
    if (result == kPinRefused) return EORV_PASSWORD;
    if (result == kPinNotCached) return missing;
    VIDID_ASSERT_TEXT(result == 0, "getPIN result");
    return ORV_OK;
}

std::unique_ptr<OrvSealClient> sealClient(const SealAccount &account, const SealPassword &password) {
    return createOrvSealClient(account.address.str(), account.alias.str(), account.user.str(), password.text);
}

// The service's record of a visible seal; the width on the page decides
// whether there is one.
bool graphicRecordOf(PdfSigAppCtx &placement, SealGraphicSignature &record) {
    if (placement.width == 0) return false;
    record.pageNum = placement.pageNumber;
    record.x = placement.x;
    record.y = placement.y;
    record.onPdfHeight = placement.height;
    record.onPdfWidth = placement.width;
    record.imageHeight = placement.imageHeight;
    record.imageWidth = placement.imageWidth;
    record.image.clear();
    const std::int32_t size = placement.image.GetSize();
    if (size <= 0) return true;
    const std::uint8_t *bytes = placement.image.GetPointer(0);
    const std::int32_t length = base64Encode(bytes, size, nullptr);
    // A picture whose text would pass 2 GiB.
    if (length <= 0) throw OrvApiException(EORV_MEM);
    record.image.resize(static_cast<std::size_t>(length));
    base64Encode(bytes, size, record.image.data());
    return true;
}

int signSeal(ORVctx *context, const char *inFile, const char *outFile, const char *signatureFormat,
             const char *signatureType, const char *signatureForm, PdfSigAppCtx *graphic) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!inFile || !outFile || !signatureFormat || !signatureType || !signatureForm) return EORV_API_INV_PAR;
    SealPassword password;
    if (const int r = obtainSealPassword(context, password, EORV_JPELT_PIN_NOT_PRES)) return r;
    SealAccount account;
    if (const int r = readSealAccount(context, account)) return r;
    const SealSignOptions options{signatureFormat, signatureType, signatureForm,
                                  context->cfgManager.getHashAlgo(false, true, false)};
    SealGraphicSignature record;
    const bool visible = graphic && graphicRecordOf(*graphic, record);
    return sealClient(account, password)->sign(inFile, outFile, options, visible ? &record : nullptr).code;
}

// The settings first, then the keep-PIN flag and the password.
int openAccount(ORVctx *context, int keepPin, SealAccount &account, SealPassword &password) {
    if (const int r = readSealAccount(context, account)) return r;
    if (keepPin) context->pinKeepUntilQuery = 1;
    return obtainSealPassword(context, password, EORV_SGN_PIN_NOT_PRES);
}

int getSealCertificate(ORVctx *context, int keepPin, SignedCertificate *certificate) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!certificate) return EORV_API_INV_PAR;
    SealAccount account;
    SealPassword password;
    if (const int r = openAccount(context, keepPin, account, password)) return r;
    return sealClient(account, password)->getCertificate(*certificate).code;
}

int testJPeltConnection(ORVctx *context, int keepPin) {
    if (const int check = orvCheckCtx(context)) return check;
    SealAccount account;
    SealPassword password;
    if (const int r = openAccount(context, keepPin, account, password)) return r;
    return sealClient(account, password)->testConnection();
}

constexpr unsigned kSealHandlers = ORV_CATCH_API | ORV_CATCH_STD;

}  // namespace

int orvSignSealAPI(ORVctx *context, const char *inFile, const char *outFile, const char *signatureFormat,
                   const char *signatureType, const char *signatureForm, PdfSigAppCtx *graphic) {
    return orvApiGuard(kSealHandlers, [&] {
        return signSeal(context, inFile, outFile, signatureFormat, signatureType, signatureForm, graphic);
    });
}

int orvGetSealCertificateAPI(ORVctx *context, int keepPin, SignedCertificate *certificate) {
    return orvApiGuard(kSealHandlers, [&] { return getSealCertificate(context, keepPin, certificate); });
}

int orvTestJPeltConnectionAPI(ORVctx *context, int keepPin) {
    return orvApiGuard(kSealHandlers, [&] { return testJPeltConnection(context, keepPin); });
}
