#include "src/messages/timestamptokenlist.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libcms/tspreq.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/srvdsc.h"
#include "src/core/algutils.h"
#include "src/core/commonerror.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/timestampservice.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/timestamptokenlist.cpp";
}  // namespace

namespace {

constexpr std::int32_t kTimeStampServers = 3;
constexpr const char *kFetchFailure = "Błąd pobrania znacznika czasu: ";
constexpr const char *kCheckFailure = "Błąd weryfikacji znacznika czasu: ";

void errorEntry(ORVctx *ctx, const std::string &text) { ctx->report.entry(ReportEntryTag::error()) << text; }

std::string resultText(ORVctx *ctx, int code) {
    const char *text = orvErrorTextAPI(ctx, code);
    return text ? text : std::to_string(code);
}

std::string networkText(int code) {
    const char *text = commonErrorText(code);
    return text ? text : std::to_string(code);
}

int allServersFailed(ORVctx *ctx) {
    errorEntry(ctx, kFetchFailure + resultText(ctx, EORV_TS_ALL_SERVERS_FAIL));
    return EORV_TS_ALL_SERVERS_FAIL;
}

// TimeStampReq for the digest, DER-encoded into `out`: false when memory fails.
bool encodeRequest(const std::uint8_t *digest, int digestLength, int digestAlgorithm, MemFile &out) {
    ASNobjectId oid;
    int length = 0;
    VIDID_UNIT_ASSERT_TEXT(digestToOidAndLen(digestAlgorithm, &oid, &length, nullptr),
                      "digestToOidAndLen(digestAlgorithm, &oid, &length, NULL)");
    VIDID_UNIT_ASSERT(digestLength == length);
    VIDID_UNIT_ASSERT(digest != nullptr);
    TimeStampRequest request;
    request.version.setUint64(1);
    if (!request.messageImprint.hashAlgorithm.set(oid, nullptr)) return false;
    if (request.messageImprint.hashedMessage.setValue(digest, digestLength) != 1) return false;
    request.certReq.set(true);
    request.certReqPresent = true;
    return request.write(out) > 0;
}

bool contains(const std::string &text, const std::string &fragment) {
    return text.find(fragment) != std::string::npos;
}

// The common name of the certificate's issuer, empty without one.
std::string issuerCommonName(SignedCertificate &certificate) {
    AttributeValue *name = certificate.tbsCertificate.issuer.findAttribute(oids::commonName);
    std::string text;
    if (name) name->valueText(text, 0);
    return text;
}

// Login and password of the certification authority's own service for
// `serving`'s signing certificate, when `host` is one of its servers.
bool caServiceCredentials(ORVctx *serving, const std::string &host, std::string &login, std::string &password) {
    const CaTsaSettings settings = readCaTsaSettings();
    if (settings.domain.empty() || !contains(host, settings.domain) || !serving->userCertificate) return false;
    if (!settings.excludedHost.empty() && contains(host, settings.excludedHost)) return false;
    const std::string issuer = issuerCommonName(*serving->userCertificate);
    if (issuer.empty() || (!settings.excludedIssuerName.empty() && contains(issuer, settings.excludedIssuerName)))
        return false;
    deriveTsaCredentials(serving->userCertificate.get(), login, password);
    return true;
}

// The server's own credentials, else those of the authority's service;
// false when the request goes without credentials.
bool serverCredentials(ORVctx *serving, const SrvDsc &server, std::string &login, std::string &password) {
    if (server.user.empty()) return caServiceCredentials(serving, server.host, login, password);
    login = server.user;
    password = server.password;
    return true;
}

// The request as the server is to receive it: the encoding, or that encoding
// signed by the serving context. False (reported) when signing fails.
bool signRequest(ORVctx *ctx, ORVctx *serving, MemFile &encoded, MemFile &out) {
    encoded.Seek(0);
    const int result = orvProtectMessageGF(serving, nullptr, encoded, out, MSG_SIGN | MSG_TIME_STAMP_REQ);
    if (result <= WORV_GENERIC_WARNING) return true;
    errorEntry(ctx, "Błąd pobierania znacznika czasu: podpisanie żądania znacznika nie powiodło się. "
                    "orvProtectMessageGF zwróciła: " +
                        resultText(ctx, result));
    ctx->warnings |= WARN_TS_REQ_SIGN;
    return false;
}

// The login and password of one attempt, wiped when it ends.
struct Credentials {
    ~Credentials() {
        laSecureZero(login.data(), login.size());
        laSecureZero(password.data(), password.size());
    }
    std::string login;
    std::string password;
};

// What a network result means for the search.
enum class Outcome { answered, nextServer, memory, stop };

Outcome networkOutcome(ORVctx *ctx, int result) {
    switch (result) {
    case 0: return Outcome::answered;
    case 1: return Outcome::memory;
    case 17:
    case 19:
    case 20:
    case 21:
    case 25: errorEntry(ctx, std::string(kFetchFailure) + "błąd operacji sieciowych"); return Outcome::nextServer;
    case 27: errorEntry(ctx, std::string(kFetchFailure) + "żądanie zostało odrzucone"); return Outcome::nextServer;
    case 28: errorEntry(ctx, std::string(kCheckFailure) + "błędny format znacznika czasu"); return Outcome::nextServer;
    case 31: return Outcome::stop;
    // 2, 26, 50, 51, and whatever else one server's failure may be (among
    // them 22, an answer too large, and 33, a URL that is not valid).
    default: errorEntry(ctx, kFetchFailure + networkText(result)); return Outcome::nextServer;
    }
}

// Whether the token of `response` passes; its report entries are written.
// OrvApiException of the verification is reported and refuses the token.
bool acceptToken(ORVctx *ctx, ORVctx *serving, TimeStampResponse &response, const std::uint8_t *digest,
                 int digestLength, int digestAlgorithm) {
    const long long status = pkiStatusValue(response.status.status);
    if (status != 0 && status != 1) {
        reportTimeStampFailure(ctx, &response);
        return false;
    }
    if (!response.timeStampTokenPresent) {
        errorEntry(ctx, std::string(kCheckFailure) + "odpowiedź serwera nie zawiera znacznika czasu");
        return false;
    }
    ContentInfo<SignedData> &token = response.timeStampToken;
    TimeStampTokenInfo tokenInfo;
    int algorithm = 0;
    if (!(token.contentType == oids::id_signedData) || !token.contentPresent ||
        !decodeTimeStampTokenInfo(token.content.inner, tokenInfo, algorithm)) {
        errorEntry(ctx, std::string(kCheckFailure) + "błędny format znacznika czasu");
        return false;
    }
    SigInfo verdict;
    const std::vector<std::vector<std::uint8_t>> candidates{std::vector<std::uint8_t>(digest, digest + digestLength)};
    try {
        verifyTimeStampToken(ctx, token, tokenInfo, &verdict, nullptr, candidates, digestAlgorithm, nullptr, nullptr,
                             false, false, nullptr);
    } catch (const OrvApiException &e) {
        errorEntry(ctx, kCheckFailure + resultText(ctx, e.code));
        return false;
    }
    switch (verdict.status) {
    case 4:
    case 3: return true;
    case 2:
        errorEntry(ctx, std::string(kCheckFailure) + "znacznik czasu niezaakceptowany z powodu wyniku weryfikacji");
        return false;
    default:
        ctx->warnings |= WARN_TS_VERIF;
        return serving->cfgManager.getIntOption(ORVOPT_ACCEPT_UNVERIFIED_TS) != 0;
    }
}

int requestToken(ORVctx *ctx, ORVctx *serving, const std::uint8_t *digest, int digestLength, int digestAlgorithm,
                 TimeStampResponses &responses) {
    serving->cfgManager.setOption(ORVOPT_CONNECT_TIMEOUT, ctx->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT), false);
    MemFile encoded;
    if (!encodeRequest(digest, digestLength, digestAlgorithm, encoded)) return EORV_MEM;

    ConfigurationManager &config = serving->cfgManager;
    SrvSeekCtx seek;
    SrvDsc server;
    for (std::int32_t found = config.findFirstServer(serving, seek, kTimeStampServers, nullptr, server);;
         found = config.findNextServer(seek, server)) {
        if (found != 0) return allServersFailed(ctx);
        Credentials credentials;
        std::string &login = credentials.login;
        std::string &password = credentials.password;
        MemFile signedRequest;
        MemFile *body = &encoded;
        if (!serverCredentials(serving, server, login, password) &&
            config.getIntOption(ORVOPT_SIGN_TS_REQUEST) != 0) {
            if (!signRequest(ctx, serving, encoded, signedRequest)) continue;
            body = &signedRequest;
        }
        auto response = std::make_unique<TimeStampResponse>();
        const int result = serving->netManager.queryForTimeStamp(
            body->GetPointer(0), static_cast<std::uint32_t>(body->GetSize()), *response, server, login, password);
        switch (networkOutcome(ctx, result)) {
        case Outcome::answered: break;
        case Outcome::nextServer: continue;
        case Outcome::memory: return EORV_MEM;
        case Outcome::stop: return allServersFailed(ctx);
        }
        if (!acceptToken(ctx, serving, *response, digest, digestLength, digestAlgorithm)) continue;
        responses.AddTail(response.get());
        response.release();
        return ORV_OK;
    }
}

}  // namespace

int requestTimeStampToken(ORVctx *ctx, ORVctx *servingCtx, const std::uint8_t *digest, int digestLength,
                          int digestAlgorithm, TimeStampResponses *responses) {
    VIDID_UNIT_ASSERT(ctx != nullptr);
    VIDID_UNIT_ASSERT(responses != nullptr);
    try {
        return requestToken(ctx, servingCtx ? servingCtx : ctx, digest, digestLength, digestAlgorithm, *responses);
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
}
