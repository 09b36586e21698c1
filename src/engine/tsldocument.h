#pragma once

// A trusted list (ETSI TS 119 612) in memory: the scheme information, the
// pointers to other territories' lists, the providers with their services,
// and the services of the six groups that trust decisions look at.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libx509/certificate.h"

class CertificatePath;
struct ORVctx;
struct _xmlNode;

struct TslPointer {
    std::string tslLocation;
    std::vector<std::unique_ptr<SignedCertificate>> certificates;
};

struct TslCriteriaList {
    std::int32_t assert = 0;  // 0 all, 1 atLeastOne, 2 none
    // Per KeyUsage: 1 true, 0 false, -1 not given, indexed by key-usage bit.
    std::vector<std::array<std::int32_t, 9>> keyUsages;
    std::vector<std::set<std::string>> policySets;
    std::set<std::string> extKeyUsages;
    std::set<std::string> subjectAttributes;
    std::vector<std::unique_ptr<TslCriteriaList>> nested;

    // Whether `certificate` meets the criteria under the assertion; criteria
    // whose extension is absent or undecodable are not evaluated.
    bool matches(SignedCertificate &certificate) const;
};

struct TslQualification {
    std::vector<std::string> qualifierUris;
    std::uint32_t qualifiers = 0;  // seven bits
    TslCriteriaList criteria;
};

struct TslProvider;

struct TslService {
    std::int32_t statusClass = 0;
    std::string serviceType;
    std::string statusStartingTime;
    std::vector<std::string> supplyPoints;
    std::vector<TslQualification> qualifications;
    // Keyed by the SHA-1 of the certificate's DER encoding.
    std::map<std::string, std::unique_ptr<SignedCertificate>> identities;
    std::string subjectName;
    TslProvider *provider = nullptr;

    // Sets in `qualifiers` the bits of every qualification whose criteria
    // `certificate` meets.
    void collectQualifiers(std::int32_t &qualifiers, SignedCertificate &certificate) const;
    // Records on `path` that this service accepted it: the trusted-list
    // flag, whether the service is a qualified one, and its qualifier bits
    // for the path's first certificate.
    void recordAcceptance(CertificatePath &path) const;
};

struct TslProvider {
    std::map<std::string, std::string> names;
    std::vector<std::unique_ptr<TslService>> services;
};

class TslDocument {
public:
    TslDocument() = default;
    TslDocument(const TslDocument &) = delete;
    TslDocument &operator=(const TslDocument &) = delete;

    // Builds the model from the list's bytes; OrvApiException 170 on a fault.
    void parse(const std::vector<std::uint8_t> &bytes);

    std::string tslType;
    std::string listIssueDateTime;
    std::string nextUpdate;
    std::string schemeTerritory;
    std::vector<std::unique_ptr<TslProvider>> providers;
    std::map<std::string, std::unique_ptr<TslPointer>> pointers;
    std::vector<TslService *> caQcServices, caPkcServices, qtstServices, tsaServices, ocspQcServices, ocspServices;
    std::int64_t obtainedAt = 0;
    std::string localFile;
    std::unique_ptr<SignedCertificate> signer;

private:
    void parseSchemeInformation(_xmlNode *element);
    void parsePointer(_xmlNode *element);
    void parseProviderList(_xmlNode *element);
    void parseProvider(_xmlNode *element, TslProvider &provider);
    void parseService(_xmlNode *element, TslService &service);
    void enterInGroup(TslService *service);

    // Certificates decoded so far, against kTslMaxCertificates.
    std::int64_t decodedCertificates_ = 0;
};

// Qualifier uri → bit of TslQualification::qualifiers, -1 for other uris.
int tslQualifierBit(const std::string &uri);

// The status class of a ServiceInformation element (1 granted, 2 withdrawn);
// OrvApiException 170 when the status is missing or unknown.
std::int32_t parseServiceStatus(_xmlNode *serviceInformation);

// Whether `code` may name a list and its files: two capital letters A-Z.
bool isTerritoryCode(const std::string &code);

// Reads a whole file: 56 when it cannot be opened, 59 (the path as text)
// when it is empty or cannot be read whole.
void readFile(const std::string &path, std::vector<std::uint8_t> &bytes);

// Parses the list, verifies its signature under `context` and names its
// local copy; the document is to be discarded when this throws.
void parseFromMemory(TslDocument &document, ORVctx *context, const std::vector<std::uint8_t> &bytes);
