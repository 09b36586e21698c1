#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The system certificate stores, kept as files. A store is a list of
// locations, each a file (PEM with any number of certificates, or one DER
// certificate) or a folder whose regular files are all taken, in name order.
//
// Setting: the environment variable ORVALIS_CERTSTORE_<NAME> (the store name
// in capitals, e.g. ORVALIS_CERTSTORE_ROOT) holds the locations separated by
// ':'; set and empty, the store is empty. Unset, "ROOT" is the system CA
// bundle /etc/ssl/certs/ca-certificates.crt, or the folder /etc/ssl/certs
// when the bundle is missing; "MY" is the current user's folder
// $XDG_DATA_HOME/orvalis/certstores/MY (~/.local/share when XDG_DATA_HOME is
// unset or not absolute); a location of "MY" that does not exist is an
// empty store (it is made when something is first added). Every other store
// is empty. In folders, properties files (".properties") and
// names beginning with a dot are not certificates and are passed over.
namespace orvalis::platform {

// Files larger than this are not read.
constexpr std::int64_t kCertStoreMaxFileSize = 16 * 1024 * 1024;

// The configured locations of a store.
std::vector<std::string> certStoreLocations(const std::string &storeName);

// The system stores of the current user as their enumeration lists them:
// "MY", "Root", "CA", "AuthRoot". Store names compare without regard to case.
const std::vector<std::string> &systemCertStoreNames();

// The contents of every file of the store, in store order; false (and
// nothing stored) when a location cannot be read.
bool readCertStoreFiles(const std::string &storeName, std::vector<std::vector<std::uint8_t>> &files);

// The same with the path of each file (its properties lie beside it,
// usercertstore.h).
struct CertStoreFile {
    std::string path;
    std::vector<std::uint8_t> content;
};
bool readCertStoreFiles(const std::string &storeName, std::vector<CertStoreFile> &files);

}  // namespace orvalis::platform
