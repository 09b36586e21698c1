#pragma once

// The one object through which the configuration program's windows reach
// the remote signature service (the activation and key services, each over
// an engine context that trusts its TLS certificates) and the remote-token
// configuration file; it also registers a certificate in the user's store
// under the remote token.

#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/cloudconfig/cloudtokenconfig.h"

class ActivatorManager;
class KeyIdManager;

class CloudManager {
public:
    CloudManager();
    ~CloudManager();
    CloudManager(const CloudManager &) = delete;
    CloudManager &operator=(const CloudManager &) = delete;

    bool loadConfiguration(const std::string &path, const std::string &caCertPath, const std::string &subCaCertPath,
                           const std::string &serverCertPath);
    // Prepares what is missing of the two contexts and managers; throws
    // std::runtime_error with message 13, then the step that failed and why.
    void reloadSignUrl();
    // A context of service `index` (1 keys, any other activation) trusting
    // the root and the intermediate files; OrvApiException or
    // std::runtime_error, whose text names the step (and its file) and the
    // engine's reason.
    void loadTlsCertificates(int index, const std::string &rootPath, const std::string &subPath,
                             const std::string &sub2Path);
    // The certificate (PEM) of a key; std::runtime_error with the user text.
    void getCertificateById(const std::string &keyId, std::string &certificatePem);
    bool isCertificateConfigured(const std::string &certificatePem);
    void replaceCertificate(const std::string &certificatePem);
    void addTokenEntry(const std::string &devId, const std::string &certificatePem, bool isSeal);
    // Throws ZVeraException (messages 2 and 26).
    void registerCert(const std::string &certificatePem, bool isSeal);
    // These two never throw: failures come back in `failed` and `message`.
    void activate(bool &failed, std::string &message, std::string &deviceIdInternalId, const std::string &keyId,
                  const std::string &deviceName, const std::string &description);
    bool getDeviceIdState(bool &failed, std::string &message, const std::string &deviceIdInternalId,
                          std::string &devId);

    // A device id the service gave that can go into the file as it is: not
    // empty, no double quote, backslash or control character.
    static bool acceptableDeviceId(const std::string &devId);

    ORVctx *activationContext = nullptr;
    ORVctx *keyContext = nullptr;
    bool configurationLoaded = false;
    // The path of the last loadConfiguration, for the texts of its failures.
    std::string configurationFile;
    CloudTokenConfig configuration;
    std::unique_ptr<ActivatorManager> activatorServer;
    std::unique_ptr<KeyIdManager> keyIdServer;
    bool activatorServerInited = false;
    bool keyIdServerInited = false;
};
