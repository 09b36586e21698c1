#pragma once

// Trusted lists made by the tests: keys and certificates from openssl,
// lists in the ETSI TS 119 612 shape built from parts, signed by
// `xmlsec1 --sign`, and a list-signature verifier on libxmlsec1.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/tslsignature.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace tsltest {

inline constexpr const char *kTslNs = "http://uri.etsi.org/02231/v2#";
inline constexpr const char *kTslMime = "application/vnd.etsi.tsl+xml";
inline constexpr const char *kCaQc = "http://uri.etsi.org/TrstSvc/Svctype/CA/QC";
inline constexpr const char *kGranted = "http://uri.etsi.org/TrstSvc/TrustedList/Svcstatus/granted";
inline constexpr const char *kWithdrawn = "http://uri.etsi.org/TrstSvc/TrustedList/Svcstatus/withdrawn";

// A key and its self-signed certificate, with the Base64 body of the DER.
struct Signer {
    orvalis::test::OpensslCert cert;
    std::string base64;
};

// The folder of the test's keys; certificates are made on demand.
class Pki {
public:
    const Signer &signer(const std::string &name);
    const std::filesystem::path &dir() const { return dir_.path(); }

private:
    orvalis::test::TempDir dir_;
    std::map<std::string, Signer> signers_;
};

struct PointerSpec {
    std::string territory;
    std::string location;
    std::vector<std::string> certificates;  // Base64 bodies
    std::string mime = kTslMime;
};

// One ServiceDigitalIdentity with the given certificates.
std::string digitalIdentity(const std::vector<std::string> &certificates, const std::string &subjectName = "");
// One TSPService.
std::string service(const std::string &type, const std::string &status, const std::string &identities,
                    const std::string &extra = "");
// One TrustServiceProvider with an English name.
std::string provider(const std::string &name, const std::vector<std::string> &services);

// A whole unsigned list with an enveloped-signature template as the root's last child.
std::string list(const std::string &territory, const std::vector<PointerSpec> &pointers,
                 const std::vector<std::string> &providers, const std::string &nextUpdate = "2030-01-01T00:00:00Z",
                 bool withSignatureTemplate = true);

// The list signed by `xmlsec1 --sign` with the signer's key and certificate.
std::vector<std::uint8_t> sign(const std::string &xml, const Signer &signer, const std::filesystem::path &workDir);

std::string text(const std::vector<std::uint8_t> &bytes);
std::vector<std::uint8_t> bytes(const std::string &text);

// Verifies with libxmlsec1, taking the key from the signature's own
// certificate (trust is the manager's business).
class XmlsecVerifier : public TslSignatureVerifier {
public:
    XmlsecVerifier();
    ~XmlsecVerifier() override;
    std::unique_ptr<SignedCertificate> verify(ORVctx *context, const std::vector<std::uint8_t> &bytes) override;
    // Option 37 of the context as the last verification saw it.
    int optionSeen = -1;
};

// Sets the EU-list signers setting of the engine key to these certificates.
void setEuSigners(const std::vector<const Signer *> &signers);
void setEuLocation(const std::string &url);
void setInstallDir(const std::string &folder);

}  // namespace tsltest
