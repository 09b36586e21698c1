#pragma once

// The complete certificate and revocation references of a CMS signature as
// its unsigned attributes carry them, in attribute order.

#include <memory>
#include <vector>

#include "src/core/certrefs.h"

// One OtherCertID of the complete certificate references.
using SignatureCrtRef = CertRef;

class SignatureCrtRefs {
public:
    std::vector<std::unique_ptr<SignatureCrtRef>> items;
};

// One CrlValidatedID or OcspResponsesID: exactly one of the two is held.
struct SignatureCrlOrOcspRef {
    std::unique_ptr<CrlRef> crl;
    std::unique_ptr<OcspRef> ocsp;
};

class SignatureCrlOrOcspRefs {
public:
    std::vector<std::unique_ptr<SignatureCrlOrOcspRef>> items;
};
