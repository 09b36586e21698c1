#pragma once

// The client of the signing endpoint of the remote signature service
// (zVera): one JSON POST per signature over one libcurl handle. Its results
// are key-manager results, which the signing engine turns into engine codes;
// nothing is thrown. The operations are virtual so that tests can stand in
// for the service.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "src/remote/remoteproxy.h"

class CurlTransfer;

// The service's answer to a signature.
struct ZVeraSignature {
    // The signature in Base64.
    std::string signData;
    // End of the HSM session's validity, as the service writes it.
    std::string sessionValidUntil;
    int remainingSignatures = 0;
    // False when the member is missing or null.
    bool hasRemainingSignatures = false;
};

struct ZVeraResult {
    // Key-manager result; 0 on success.
    int code = 0;
    // HTTP status of the answer; 0 when no answer came.
    long httpStatus = 0;
    // The transport's description or the body of an error answer.
    std::string message;
    // Filled from a status-200 answer.
    ZVeraSignature signature;
};

class ZVeraClient {
public:
    // The settings record: the service address and the proxy.
    struct Settings {
        std::string url;
        RemoteProxy proxy;
    };

    // Key-manager results of the client.
    static constexpr int kWrongPassword = 13;
    static constexpr int kNoKeyToSign = 37;
    static constexpr int kImproperSessionStatus = 81;
    static constexpr int kSignServiceError = 82;
    static constexpr int kKeyBlocked = 83;
    static constexpr int kSessionNotFound = 92;
    static constexpr int kInternalError = 93;
    static constexpr int kCertificateError = 94;
    static constexpr int kTlsError = 95;
    static constexpr int kMalformedUrl = 96;
    static constexpr int kUnreachable = 97;
    static constexpr int kTimeout = 98;
    static constexpr int kTransferError = 99;

    // `direct`: the client never goes through a proxy, whatever is stored
    // (the PKCS#11 module's build).
    explicit ZVeraClient(bool direct = false);
    virtual ~ZVeraClient();
    ZVeraClient(const ZVeraClient &) = delete;
    ZVeraClient &operator=(const ZVeraClient &) = delete;

    // Stores the proxy; applies it at once when the handle exists and the
    // proxy has a host and a port (an empty one leaves the one in force).
    virtual void setProxy(const std::string &host, std::int32_t port, const std::string &user,
                          const std::string &password);
    // Stores the signing endpoint's URL and makes the handle with the
    // connection options and, unless direct, the stored proxy.
    virtual void init(const std::string &url);
    // POSTs the Base64 DigestInfo `data` with the HSM session
    // ("sessionHsmId"). Before init: kMalformedUrl.
    virtual ZVeraResult sign(const std::string &data, const std::string &sessionHsmId);

    // The outcome of a finished request: the libcurl result, the body and
    // the error buffer's text.
    ZVeraResult analyzeResult(int curlResult, const std::string &body, const char *errorBuffer);

    const Settings &settings() const { return settings_; }
    // The largest answer body taken; a longer one stops the transfer.
    void setMaxBodySize(std::size_t limit) { maxBody_ = limit; }

private:
    void applyProxy();

    Settings settings_;
    bool direct_;
    int requestTimeout_ = 100;
    int connectTimeout_ = 100;
    std::size_t maxBody_;
    std::unique_ptr<CurlTransfer> transfer_;
};
