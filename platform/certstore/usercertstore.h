#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A certificate store that can be changed, such as the current user's "MY":
// a folder holding each certificate as a DER file <id>.der with a properties
// file <id>.properties beside it (the link to the key container of its
// private key, when it has one). A certificate is identified by its exact
// DER bytes.
//
// Folder: the first location of ORVALIS_CERTSTORE_<NAME> (certstore.h) when
// set; unset, "MY" is $XDG_DATA_HOME/orvalis/certstores/MY (~/.local/share
// when XDG_DATA_HOME is unset or not absolute) and no other store can be
// changed. Changes of processes are serialised by a named mutex of the
// folder; every file is written to a temporary file and renamed into place.
namespace orvalis::platform {

// Certificate and properties files larger than these are not read.
constexpr std::size_t kCertStoreMaxPropertiesSize = 64 * 1024;

// The key container holding a certificate's private key.
struct CertKeyLink {
    std::string containerName;  // UTF-8
    std::string providerName;   // UTF-8
    std::uint32_t providerType = 0;
    std::uint32_t flags = 0;
    std::uint32_t keySpec = 0;
    bool operator==(const CertKeyLink &) const = default;
};

// The properties of a stored certificate (CryptoAPI's property ids: 2 the
// key-provider information, 11 the friendly name, 13 the description).
inline constexpr std::uint32_t kCertKeyProvInfoProperty = 2;
inline constexpr std::uint32_t kCertFriendlyNameProperty = 11;
inline constexpr std::uint32_t kCertDescriptionProperty = 13;
struct CertProperties {
    std::string friendlyName;  // UTF-8, empty when absent
    std::string description;   // UTF-8, empty when absent
    bool hasKeyLink = false;
    CertKeyLink keyLink;
};

// The properties file of a certificate file of a store folder: the same
// name with the extension ".properties" in place of its own.
std::string certPropertiesPath(const std::string &certificateFile);
// The properties kept beside a certificate file: 0, ENOENT without a
// properties file (then `out` is empty), EINVAL when the file is malformed
// or larger than kCertStoreMaxPropertiesSize.
int readCertProperties(const std::string &certificateFile, CertProperties &out);

// The folder of the store `storeName` that changes go to; empty when the
// store cannot be changed.
std::string writableCertStoreFolder(const std::string &storeName);

class WritableCertStore {
public:
    WritableCertStore() = default;

    // Opens the store, creating its folder (0700) when missing: 0, ENOENT
    // when the store cannot be changed, ENOTDIR when its location is not a
    // folder, or the errno of creating it.
    static int open(const std::string &storeName, WritableCertStore &out);

    // Whether the store holds the certificate, without creating anything: 0
    // found, ENOENT not there (also while the store's folder does not
    // exist), ENOTDIR when its location is not a folder.
    static int lookUp(const std::string &storeName, const std::vector<std::uint8_t> &der);

    bool isOpen() const { return !folder_.empty(); }
    const std::string &folder() const { return folder_; }

    bool contains(const std::vector<std::uint8_t> &der) const;
    // Adds the certificate with its link (none: null). When it is there
    // already, `replaceExisting` replaces the entry's link (its friendly name
    // and description stay), else the result is EEXIST. 0 or an errno value.
    int add(const std::vector<std::uint8_t> &der, const CertKeyLink *link, bool replaceExisting) const;
    // Removes the certificate and its properties: 0, ENOENT when it is not there.
    int remove(const std::vector<std::uint8_t> &der) const;
    // The link of a stored certificate: 0, ENOENT when the certificate is not
    // there, ENODATA when it has no link.
    int keyLink(const std::vector<std::uint8_t> &der, CertKeyLink &out) const;
    // Sets the friendly name (11) or description (13) of a stored
    // certificate; an empty text removes it. 0, ENOENT when the certificate
    // is not there, EINVAL for another property id.
    int setTextProperty(const std::vector<std::uint8_t> &der, std::uint32_t propertyId, const std::string &text) const;
    // The properties of a stored certificate: 0, ENOENT when it is not there.
    int properties(const std::vector<std::uint8_t> &der, CertProperties &out) const;
    // The DER of every certificate, in file-name order.
    std::vector<std::vector<std::uint8_t>> certificates() const;

private:
    std::string folder_;
};

}  // namespace orvalis::platform
