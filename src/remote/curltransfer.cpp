/*
 * Runs HTTP transfers over one libcurl handle per object and sorts their result codes into a few
 * outcomes. applyConnectionOptions comes first: it sets time-outs, credentials, certificate checks
 * against the platform's root store and the write callback. perform then adds what belongs to a
 * single request, and the callback collects the body in the caller's CurlAnswer up to its limit.
 * Without a handle the options are skipped and perform returns CURLE_FAILED_INIT.
 */
#include "src/remote/curltransfer.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "labasic/lasecure.h"
#include "libutils/src/armor.h"
#include "libutils/src/logger.h"
#include "libutils/src/sysstore.h"
#include "platform/certstore/certstore.h"

namespace {

constexpr long kMaxRedirects = 10;
constexpr const char kPemHeader[] = "-----BEGIN CERTIFICATE-----\r\n";
constexpr const char kPemFooter[] = "\r\n-----END CERTIFICATE-----\r\n";

// Appends a received chunk to the answer; 0 (libcurl aborts) without a
// chunk or an answer, or when the body would pass its limit.
std::size_t appendChunk(char *data, std::size_t size, std::size_t count, void *target) {
    auto *answer = static_cast<CurlAnswer *>(target);
    if (!data || !answer) return 0;
    const std::size_t length = size * count;
    // Subtracting avoids an overflow of the sum, provided the body is within its limit to begin
    // with. With a limit of 100 and 90 bytes held, 10 more fit and 11 are refused.
    if (length > answer->limit - answer->body.size()) return 0;
    answer->body.append(data, length);
    return length;
}

void appendPem(std::string &pem, const std::vector<std::uint8_t> &der) {
    const auto length = static_cast<std::int32_t>(der.size());
    // For 1000 bytes this gives 334 * 4 = 1336 characters; the buffer adds 21 line ends of two
    // characters each, and the resize then cuts it to the length really written.
    const std::size_t base64 = (der.size() + 2) / 3 * 4;
    std::string block(sizeof kPemHeader + sizeof kPemFooter + base64 + (base64 / 64 + 1) * 2, '\0');
    block.resize(static_cast<std::size_t>(formatArmoredBlock(block.data(), kPemHeader, der.data(), length, kPemFooter)));
    pem += block;
}

// The certificates of the platform's "Root" store as PEM text.
std::string rootStorePem() {
    std::vector<std::vector<std::uint8_t>> files;
    std::string pem;
    // A store that can't be read gives the same empty text as one without certificates.
    if (!orvalis::platform::readCertStoreFiles("ROOT", files)) return pem;
    for (const auto &file : files)
        for (const auto &der : certificatesOfStoreFile(file)) appendPem(pem, der);
    return pem;
}

bool isHttps(const std::string &url) { return url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0; }

}  // namespace

CurlOutcome classifyCurlResult(CURLcode result) {
    switch (result) {
        case CURLE_OK: return CurlOutcome::ok;
        case CURLE_URL_MALFORMAT: return CurlOutcome::malformedUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT: return CurlOutcome::unreachable;
        case CURLE_OPERATION_TIMEDOUT: return CurlOutcome::timeout;
        case CURLE_SSL_CONNECT_ERROR: return CurlOutcome::tlsConnect;
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_INVALIDCERTSTATUS: return CurlOutcome::certificate;
        // Also takes in the write error that a chunk refused by appendChunk leads to.
        default: return CurlOutcome::other;
    }
}

std::string describeCurlFailure(CURLcode result, const char *errorBuffer) {
    return std::string(curl_easy_strerror(result)) + "; Error description: " + (errorBuffer ? errorBuffer : "");
}

void remoteLog(int level, const std::string &line, const char *tag) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(level)) return;
    switch (level) {
        case kLogError: logger->error(line.c_str(), tag); break;
        case kLogInfo: logger->info(line.c_str(), tag); break;
        default: logger->debug(line.c_str(), tag); break;
    }
}

CurlTransfer::CurlTransfer() {
    globalInit_ = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    handle_ = curl_easy_init();
}

CurlTransfer::~CurlTransfer() {
    // The handle has to go before the global cleanup, which runs only if the matching init
    // succeeded.
    if (handle_) curl_easy_cleanup(handle_);
    if (globalInit_) curl_global_cleanup();
}

void CurlTransfer::applyConnectionOptions(const std::string &user, const std::string &password, long requestTimeout,
                                          long connectTimeout) {
    if (!handle_) return;
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT, requestTimeout);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    curl_easy_setopt(handle_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, curl_version_info(CURLVERSION_NOW)->version);
    std::string credentials = user + ":" + password;
    curl_easy_setopt(handle_, CURLOPT_USERPWD, credentials.c_str());
    // libcurl has copied the string by now, so the local one can be wiped.
    laSecureZero(credentials.data(), credentials.size());
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, appendChunk);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle_, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // Only the "Root" store counts, not libcurl's built-in bundle.
    curl_easy_setopt(handle_, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle_, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PROXY_CAPATH, nullptr);
    std::string pem = rootStorePem();
    if (!pem.empty()) {
        // pem ends with this function, so libcurl is told to keep a copy of its own.
        curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(handle_, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(handle_, CURLOPT_PROXY_CAINFO_BLOB, &blob);
    }
}

CURLcode CurlTransfer::perform(const std::string &url, CurlAnswer &answer, long &status) {
    status = 0;
    if (!handle_) return CURLE_FAILED_INIT;
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, answer.errorBuffer);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &answer);
    // Stops a body whose announced size is too large; appendChunk catches one that announces none.
    curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(answer.limit));
    // A request begun over https can't be redirected down to http.
    curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(url) ? "https" : "http,https");
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    const CURLcode result = curl_easy_perform(handle_);
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    // The buffer belongs to the caller's answer, which may be gone before the handle is used
    // again.
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    return result;
}
