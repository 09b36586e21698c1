#pragma once

// The programs' access to the remote-token file: completes its service
// sections, reads the remote-signature endpoints and the token list, writes
// the proxy section, adds token entries and replaces a renewed certificate.
// Edits work on the whole text and replace the file whole; values are read
// through the TOML parser. Errors are CloudConfigError (cloudconfigfile.h).

#include <array>
#include <string>
#include <vector>

#include "src/cloudconfig/cloudconfigtext.h"

class SignedCertificate;

class CloudTokenConfig {
public:
    // Service kinds of url(), tlsCert(), tlsSub(), tlsSub2().
    enum Service { Activation = 0, KeyLookup = 1, Signing = 2 };

    // The local-machine key whose `InstDir` places the default certificate
    // folder: the running program's own (the signing program's by default).
    static void setInstallKey(const std::string &key);

    static CloudTokenConfig createDefault(const std::string &configPath, const std::string &tlsCertPath,
                                          const std::string &subCaPath, const std::string &serverCertPath,
                                          bool load);

    // Loads and completes the file; true when the activation and key-lookup
    // URLs are known. A failed load leaves every value empty.
    bool installCertificates(const std::string &configPath, const std::string &tlsCertPath,
                             const std::string &subCaPath, const std::string &serverCertPath);

    // The [CloudProxy] section; empty when the system's proxy is to be used.
    struct Proxy {
        std::string host;
        int port = 0;
        std::string user;
        std::string password;
    };
    const Proxy &proxy() const { return proxy_; }

    std::string url(int kind) const;
    std::string tlsCert(int kind) const;
    std::string tlsSub(int kind) const;
    std::string tlsSub2(int kind) const;
    std::string caCert(int kind) const;
    const std::string &tokensFolder() const { return tokensFolder_; }
    const std::vector<CloudToken> &tokens() const { return tokens_; }
    const std::string &tlsCertPath() const { return tlsCertPath_; }
    const std::string &subCaPath() const { return subCaPath_; }
    const std::string &serverCertPath() const { return serverCertPath_; }

    void readTokens();
    // A token of the list holds a certificate with the same serial number.
    bool hasTokenCertificate(SignedCertificate &certificate);
    // Puts a token entry in front of the file; a PEM text without both
    // markers leaves the file as it was.
    void addToken(const std::string &deviceId, const std::string &pem, bool seal);
    // Replaces the CRT of the token holding the renewed certificate's key.
    void replaceCertificate(SignedCertificate &renewed);
    // Rewrites the [CloudProxy] section at the top of the file.
    void writeToml(bool useSystemProxy, const std::string &host, int port, const std::string &user,
                   const std::string &password);
    static std::string encryptPassword(const std::string &clear);
    void clear();

private:
    struct ServiceValues {
        std::string url, caCert, tlsCert, tlsSub, tlsSub2;
    };

    void useInstalledCertificateFolder();
    void readProxy(const std::string &text);
    void completeService(int kind, std::string &text);
    void completeCommonSection(std::string &text);
    std::string readExistingText() const;
    const ServiceValues *service(int kind) const;

    std::string configPath_;
    std::string tlsCertPath_, subCaPath_, serverCertPath_;
    std::array<ServiceValues, 3> services_;
    std::string tokensFolder_;
    std::vector<CloudToken> tokens_;
    Proxy proxy_;
};
