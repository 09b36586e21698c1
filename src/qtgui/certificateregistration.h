#pragma once

// Whether a card certificate is registered in the current user's "MY"
// store (the certificate pages of the token windows).

class SignedCertificate;

enum class CertificateRegistration {
    Registered,
    NotRegistered,
    CheckFailed,    // the store could not be looked at
    EncodeFailed,   // the certificate gave no DER encoding
};

CertificateRegistration certificateRegistration(SignedCertificate *certificate);
