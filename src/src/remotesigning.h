#pragma once

// The clients of the remote signature service (zVera) and of the remote
// seal service (jPelt) as the key manager signs through them.

#include <cstdint>
#include <string>

// What the remote signature service answers.
struct ZVeraSignResult {
    // Base64 text.
    std::string signature;
};

class ZVeraClient {
public:
    virtual ~ZVeraClient() = default;
    // POSTs the Base64 DigestInfo with the HSM session ("sessionHsmId"): 0,
    // or the client's non-zero code.
    virtual int sign(ZVeraSignResult &result, const char *digestInfoBase64, int length,
                     const std::string &sessionHsmId) = 0;
};

class JPeltServiceConnector {
public:
    virtual ~JPeltServiceConnector() = default;
    // CSSignDigest of a DER DigestInfo: the connector's result code; the
    // signature in `out`.
    virtual int sign(std::string &out, const std::string &session, const std::string &password,
                     const std::uint8_t *digestInfo, int length) = 0;
    // The seal service's result table: the key-manager result of `code` in
    // `result`; false for a code the table does not know.
    virtual bool translateResult(int code, int &result) const = 0;
};
