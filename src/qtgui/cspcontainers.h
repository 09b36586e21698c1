#pragma once

// Card certificates in the current user's "MY" store, linked to the key
// container of a smart-card provider that holds the matching key, so that
// CryptoAPI clients find the key through the provider. No state is kept
// between calls; they run on the caller's thread and may block while the
// provider talks to the card or asks for a PIN.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cryptoapi/cryptoapitypes.h"

class SignedCertificate;
class SubPubKeyInfo;

namespace CspContainers {

using orvalis::platform::DWORD;

inline constexpr const char *kBaseCspName = "Microsoft Base Smart Card Crypto Provider";
inline constexpr const char *kKalvexCspName = "KALVEX CSP 1.1";
inline constexpr const char *kKalvexCspOldName = "KALVEX CSP";
// The longest container or provider name of a key link, in UTF-16 units.
inline constexpr std::size_t kMaxLinkNameUnits = 255;

// Registers the certificate through the Base Smart Card provider; true when
// registered. An empty reader name addresses the containers by plain name.
// Never throws.
bool registerInBaseCsp(const std::vector<std::uint8_t> &der, const std::string &readerName);
bool registerInBaseCsp(SignedCertificate &certificate, const std::string &readerName);

// Registers the certificate through the card line's provider: 1 registered,
// 0 not (also without the provider), -1 the user cancelled a prompt of the
// provider. The CspException of listing its containers passes to the caller.
int registerInKalvexCsp(const std::vector<std::uint8_t> &der, const std::string &readerName);
int registerInKalvexCsp(SignedCertificate &certificate, const std::string &readerName);

// True when the certificate was in the user's "MY" store and was removed.
bool deleteCertificateFromStore(SignedCertificate *certificate);

// The containers of a provider; CspException with the decimal error code.
std::set<std::string> listContainers(const std::string &provider);
// Adds the names of the registered providers of `type`; false on a failure.
bool listProviders(DWORD type, std::set<std::string> &providers);
// The RSA public key of a container's key pair `keySpec`; false when the
// provider gives none.
bool readContainerPublicKey(const std::string &provider, const std::string &container, DWORD keySpec,
                            SubPubKeyInfo &out);
// Tries the containers in set order (reader-qualified "\\.\<reader>\<name>"
// with a reader name): 1 at the first registration, -1 when the user
// cancels, else 0.
int registerInContainers(const std::vector<std::uint8_t> &der, const std::string &provider,
                         const std::set<std::string> &containers, const std::string &readerName);
// Adds the certificate to "MY", linked to the container when one of its key
// pairs holds the certificate's public key; on failure false with the
// thread's last error telling why (ERROR_INVALID_PARAMETER for a name over
// kMaxLinkNameUnits, refused before the provider is asked).
bool registerCertificate(const std::vector<std::uint8_t> &der, const std::string &provider,
                         const std::string &container);

}  // namespace CspContainers
