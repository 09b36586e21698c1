#pragma once

// How a certificate node learns which system certificate stores hold its
// certificate: the application installs one search (its store settings and
// the store rows of the details view). Without one no store is searched.

#include <cstddef>
#include <cstdint>

#include "src/TokenDesk/textconv.h"

class ObjectProperties;

class CertificateStoreSearch {
public:
    virtual ~CertificateStoreSearch() = default;
    // SearchCertsInStores: 0 none, 1 only certificates with a key, else all.
    virtual int SearchMode() const = 0;
    // The ";"-separated stores searched for certificates with a key.
    virtual CString StoresWithKey() const = 0;
    // The ";"-separated stores searched for every certificate.
    virtual CString SearchedStores() const = 0;
    // Fills `node` with the stores of `storeNames` that hold the DER certificate.
    virtual void DescribeCertificateStores(ObjectProperties &node, const std::uint8_t *der, std::size_t length,
                                           const CString &storeNames) = 0;
};

// Not owned; null removes it.
void SetCertificateStoreSearch(CertificateStoreSearch *search);
CertificateStoreSearch *GetCertificateStoreSearch();
