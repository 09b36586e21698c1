#pragma once

// The system certificate stores as the card manager searches them: which
// store holds a certificate, the store's display name and the properties of
// the stored certificate (friendly name, description, key-provider link).

#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Store flags as the callers pass them (the location in bits 16-23).
inline constexpr std::uint32_t kCertStoreOpenExisting = 0x00004000;
inline constexpr std::uint32_t kCertStoreReadOnly = 0x00008000;
inline constexpr std::uint32_t kCertStoreLocationMask = 0x00FF0000;
inline constexpr std::uint32_t kCertStoreCurrentUser = 0x00010000;
inline constexpr std::uint32_t kCertStoreLocalMachine = 0x00020000;

// Certificate property ids.
inline constexpr std::uint32_t kCertKeyProvInfoPropId = 2;
inline constexpr std::uint32_t kCertFriendlyNamePropId = 11;
inline constexpr std::uint32_t kCertDescriptionPropId = 13;

// A certificate found in a store with its properties.
struct StoredCertificate {
    CString storeName;
    std::uint32_t location = kCertStoreCurrentUser;
    std::vector<std::uint8_t> der;
    CString friendlyName;
    CString description;
    bool hasKeyProvInfo = false;
    CString providerName;
    CString containerName;
    std::uint32_t keySpec = 0;
    std::uint32_t providerType = 0;
};

// The store names of a list separated by any of ";,/|", empty names
// dropped; an empty list gives the system stores of the enumeration.
std::vector<CString> SplitStoreNames(const CString &storeNames);

// Opens the stores of the list in turn (flags without a location: the
// current user's), skipping those up to and including the store `after`
// (compared without regard to case; none when empty), and answers the name
// of the first that holds a certificate with exactly this encoding, its
// stored certificate into `found` (may be null); empty when none does.
CString FindCertificateInStores(const std::uint8_t *der, std::size_t length, const CString &storeNames,
                                std::uint32_t flags, const CString &after, StoredCertificate *found);

// The display name of a store: the program's Polish names of the usual
// stores (compared without regard to case), else the name itself.
CString GetStoreDisplayName(const CString &name);

// The friendly name (11) or description (13) of a stored certificate; empty
// when absent.
CString GetCertificateTextProperty(const StoredCertificate &certificate, std::uint32_t propertyId);
// True when the stored certificate has key-provider information.
bool GetCertificateKeyProvInfo(const StoredCertificate &certificate, CString &provider, CString &container,
                               std::uint32_t &keySpec, std::uint32_t &providerType);
