#pragma once

// The client of the REST interface of the remote (jPelt) seal service
// through which the seal operations of the engine API test the account,
// fetch the seal certificate and have a file sealed. One client serves one
// API call; every failure is an engine result code, nothing is thrown.
// Tests put a client of their own in its place with setOrvSealClientFactory.

#include <cstddef>
#include <memory>
#include <string>

class CurlTransfer;
class GenericFile;
class SignedCertificate;

// What an operation of the client ends with.
struct SealResult {
    // Engine result code; 0 on success.
    int code = 0;
    // HTTP status of the answer; 0 when no answer came.
    long httpStatus = 0;
    // The transport's description or the body of an error answer.
    std::string message;
};

// The seal asked for: the three texts go to the service unchanged
// ("XAdES", "PAdES", "CAdES"; "ENVELOPING", "DETACHED", "ENVELOPED"; "BES",
// "T"); the digest is an engine hash number.
struct SealSignOptions {
    std::string signatureFormat;
    std::string signatureType;
    std::string signatureForm;
    int digestAlgorithm = 0;
};

// The visible seal of a PDF document.
struct SealGraphicSignature {
    int pageNum = 0;
    double x = 0;
    double y = 0;
    double onPdfHeight = 0;
    double onPdfWidth = 0;
    double imageHeight = 0;
    double imageWidth = 0;
    // Base64 of the picture's bytes.
    std::string image;
};

class OrvSealClient {
public:
    // The account: the service's base address, the seal's certificate
    // alias, the account's user name and its password (wiped when the
    // client goes).
    OrvSealClient(const std::string &address, const std::string &alias, const std::string &user,
                  const std::string &password);
    virtual ~OrvSealClient();
    OrvSealClient(const OrvSealClient &) = delete;
    OrvSealClient &operator=(const OrvSealClient &) = delete;

    // Whether the service accepts the account's credentials and alias: an
    // engine result code.
    virtual int testConnection();
    // The seal's certificate into `certificate`.
    virtual SealResult getCertificate(SignedCertificate &certificate);
    // The service's upload limit in bytes into `limit`, written only when
    // the result code is 0.
    virtual int getMaxFileSize(int &limit);
    // Seals the file at `inFile`; the service's answer, the sealed
    // document, is written to `outFile` (created once the input passed the
    // limit; left empty when a later step fails). `graphic` is null for a
    // seal without a visible part.
    virtual SealResult sign(const char *inFile, const char *outFile, const SealSignOptions &options,
                            const SealGraphicSignature *graphic);

    // The outcome of a finished request: the libcurl result, the body, the
    // error buffer's text, the output path for the log (or null), where a
    // status-200 body goes (or null), and whether the input file is at least
    // as long as the request text (a size-limit marker then means the file).
    SealResult analyzeResult(int curlResult, const std::string &body, const char *errorBuffer,
                             const char *outputPath, GenericFile *sink, bool inputSizeFlag);

    // The largest answer body taken; a longer one stops the transfer.
    void setMaxBodySize(std::size_t limit) { maxBody_ = limit; }

protected:
    const std::string &address() const { return address_; }
    const std::string &alias() const { return alias_; }
    const std::string &user() const { return user_; }
    const std::string &password() const { return password_; }

private:
    std::string address_;
    std::string alias_;
    std::string user_;
    std::string password_;
    int requestTimeout_ = 100;
    int connectTimeout_ = 100;
    std::size_t maxBody_;
    std::unique_ptr<CurlTransfer> transfer_;
};

// Makes the client of one seal operation from the account's settings and password.
using OrvSealClientFactory = std::unique_ptr<OrvSealClient> (*)(const std::string &address, const std::string &alias,
                                                                const std::string &user, const std::string &password);

// The factory of the seal operations, process-wide; null restores the product's client.
void setOrvSealClientFactory(OrvSealClientFactory factory);
// A client from the factory in force.
std::unique_ptr<OrvSealClient> createOrvSealClient(const std::string &address, const std::string &alias,
                                                   const std::string &user, const std::string &password);
