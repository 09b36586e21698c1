#pragma once

// Key, certificate and EC parameter files: DER and PEM certificates, public
// and private keys (PKCS#8 plain and encrypted, the traditional RSA, EC and
// DSA forms), PKCS#7 certificate bundles and PKCS#12 files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "libasn/asnseql.h"
#include "libpkcs12/encpkinf.h"
#include "libpkcs12/pfx.h"
#include "libx509/certificate.h"
#include "libx509/ecparams.h"
#include "libx509/subpubkeyinfo.h"

// Result codes of the readers.
constexpr int kKeyFileOk = 0;
constexpr int kKeyFileUnreadable = -1;
constexpr int kKeyFileBadPassword = -2;
constexpr int kKeyFileUnknownFormat = -3;
constexpr int kKeyFileNoMemory = -4;
constexpr int kKeyFileTooMany = -5;
constexpr int kKeyFileNothingFound = -6;
constexpr int kKeyFileNoMarkers = -7;
constexpr int kKeyFileBadBase64 = -8;
constexpr int kKeyFileWriteError = -9;

// Files above this size are not read (kKeyFileUnreadable).
constexpr std::size_t kMaxKeyFileSize = 16 * 1024 * 1024;
// At most this many keys, certificates and public keys each (kKeyFileTooMany beyond).
constexpr int kMaxKeyFileObjects = 1000;

// What a file holds besides private keys and certificates.
struct KeyFileExtras {
    ASNsequenceList<SubPubKeyInfo> publicKeys;
    // One list per private key and per certificate, in their order: the bag
    // attributes of a PKCS#12 file (friendly name, local key id), else empty.
    AttributeLists keyAttributes;
    AttributeLists certAttributes;
};

// Reads a key or certificate file and appends what it holds to the lists.
// 0 success; -1 the file cannot be read; -2 password missing or wrong; -3
// unknown or unsupported format; -4 out of memory; -5 too many keys or
// certificates; -6 no key or certificate found; -7 the text markers are
// missing; -8 bad Base64; -9 write error. `extras` may be null.
int ParseKeyCertFile(const std::string &path, const std::string &password, ASNsequenceList<PrivateKeyInfo> &keys,
                     ASNsequenceList<SignedCertificate> &certificates, KeyFileExtras *extras = nullptr);
// The same over the file's bytes.
int ParseKeyCertData(const std::uint8_t *data, std::size_t length, const std::string &password,
                     ASNsequenceList<PrivateKeyInfo> &keys, ASNsequenceList<SignedCertificate> &certificates,
                     KeyFileExtras *extras = nullptr);

// EC domain parameters from a file, tried in this order: DER ECParameters;
// PEM between the EC PARAMETERS markers; with `allowKeysAndCertificates`
// the parameters of the certificates, public and private keys of the file
// (one distinct set wanted, -5 for more); a DER SubjectPublicKeyInfo with EC
// parameters. 0 success; -1 unreadable; -2 password needed or wrong; -3 no
// usable EC parameters; -4 decoding failure; other codes of ParseKeyCertFile.
int ReadEcParametersFile(const std::string &path, const std::string &password, ECDomainParameters &parameters,
                         bool allowKeysAndCertificates);
// One DER ECParameters value filling exactly `length` bytes, of a known
// form; false otherwise (`out` unchanged).
bool DecodeEcParameters(const std::uint8_t *data, std::size_t length, ECDomainParameters &out);
int ReadEcParametersData(const std::uint8_t *data, std::size_t length, const std::string &password,
                         ECDomainParameters &parameters, bool allowKeysAndCertificates);

// A public key from a key or certificate file: the file's first public key,
// else the key of its first certificate, else that of its first private
// key. 0 success, else a code of ParseKeyCertFile (-6 when there is none).
int ReadPublicKeyFile(const std::string &path, const std::string &password, SubPubKeyInfo &publicKey);
