#pragma once

#include <cstdint>
#include <vector>

// The DER certificates of the system stores "CA", "AuthRoot" and "ROOT", in
// that order, each store's certificates in store order and without repeats
// within a store (stores and their setting: platform certstore/certstore.h).
// A store that cannot be opened is skipped with the warning "Could not open
// certificate store <name>".
std::vector<std::vector<std::uint8_t>> loadSystemStoreCertificates();

// The certificates of one file's contents: every "CERTIFICATE" PEM block, or
// the file itself when it is one DER element.
std::vector<std::vector<std::uint8_t>> certificatesOfStoreFile(const std::vector<std::uint8_t> &content);
