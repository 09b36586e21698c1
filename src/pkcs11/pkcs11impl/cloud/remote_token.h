#pragma once

// The kinds of remote account that the module offers as tokens. The
// configuration keeps the records by value, one list per kind; a record is
// always held and destroyed as its concrete kind.

#include <string>
#include <utility>

namespace quenzelcloud {

class remoteToken {
public:
    // DEV_ID: the account's device identifier at its service.
    std::string devId;
    // CRT: the account's certificate, PEM or bare Base64 of the DER.
    std::string certificate;
    // AUTH_TOKEN_FOLDER (jPelt only): the folder of the seal authorisation
    // token file; empty means the shared-memory object.
    std::string authTokenFolder;

    // True when login, signing and the CA certificate go through the
    // sign-session service, false for the seal service.
    virtual bool usesSignService() const = 0;
    // "zVera", "kLoma" or "jPelt".
    virtual std::string kindName() const = 0;

protected:
    remoteToken(std::string deviceId, std::string cert)
        : devId(std::move(deviceId)), certificate(std::move(cert))
    {
    }
    remoteToken(const remoteToken &) = default;
    remoteToken &operator=(const remoteToken &) = default;
    // Not virtual: records are never deleted through the base.
    ~remoteToken() = default;
};

// A remote signature account of the sign-session service.
class zVeraToken final : public remoteToken {
public:
    static constexpr const char *kKind = "zVera";

    // TOKEN_NAME: the label to show; empty = the manager's default label.
    std::string tokenName;

    zVeraToken(std::string deviceId, std::string cert, std::string name)
        : remoteToken(std::move(deviceId), std::move(cert)), tokenName(std::move(name))
    {
    }
    zVeraToken(const zVeraToken &) = default;
    zVeraToken &operator=(const zVeraToken &) = default;
    ~zVeraToken() = default;

    bool usesSignService() const override;
    std::string kindName() const override;
};

// A remote seal account served by the sign-session service.
class kLomaToken final : public remoteToken {
public:
    static constexpr const char *kKind = "kLoma";

    std::string tokenName;

    kLomaToken(std::string deviceId, std::string cert, std::string name)
        : remoteToken(std::move(deviceId), std::move(cert)), tokenName(std::move(name))
    {
    }
    kLomaToken(const kLomaToken &) = default;
    kLomaToken &operator=(const kLomaToken &) = default;
    ~kLomaToken() = default;

    bool usesSignService() const override;
    std::string kindName() const override;
};

// A remote seal account of the seal service.
class jPeltToken final : public remoteToken {
public:
    static constexpr const char *kKind = "jPelt";

    // PWD: the account password in the protected hexadecimal form that the
    // user's PIN decrypts.
    std::string password;

    jPeltToken(std::string deviceId, std::string cert, std::string pwd)
        : remoteToken(std::move(deviceId), std::move(cert)), password(std::move(pwd))
    {
    }
    jPeltToken(const jPeltToken &) = default;
    jPeltToken &operator=(const jPeltToken &) = default;
    ~jPeltToken() = default;

    bool usesSignService() const override;
    std::string kindName() const override;
};

}  // namespace quenzelcloud
