#pragma once

// A certificate held by a shared pointer with the small tag its creator
// gives it, for the result lists of the certificate and key managers. It is
// never encoded or decoded.

#include <cstdint>
#include <memory>

#include "libx509/certificate.h"

class SignedCertificateWithDesc : public ASNobject {
public:
    SignedCertificateWithDesc() : SignedCertificateWithDesc(nullptr, 0) {}
    SignedCertificateWithDesc(std::shared_ptr<SignedCertificate> certificate, std::uint32_t description)
        : ASNobject(0), certificate(std::move(certificate)), description(description) {}

    // Each throws VididException.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override { return 0x30; }

    std::shared_ptr<SignedCertificate> certificate;
    std::uint32_t description;
};
