#pragma once

// The reader of a signed renewal application: a PDF whose signatures the
// engine verifies on a working copy of the caller's context with path
// checks off, so the caller's context keeps its own options. Engine only,
// so that the fuzz target drives it.

#include <QByteArray>

#include <string>
#include <vector>

struct ORVctx;

struct SignedAgreement {
    // 0 accepted; otherwise what went wrong (the text the caller shows).
    enum Verdict { Accepted = 0, InternalError, VerificationError, WrongCount };
    Verdict verdict = InternalError;
    int expectedCount = 0;
    // DER of the first signature's signer (the certificate being renewed).
    std::vector<unsigned char> oldCertificateDer;
    // Three signatures: the 20-byte key identifier of the second signer.
    std::string newKeyId;
    // The last signature's signed message digest; unchanged when absent.
    QByteArray digest;
};

// Verifies `pdf` with `expectedCount` signatures (3 onto a new card, else
// 2), each valid, on a clone of `context`; `languageIndex` is the language
// of the attribute texts (0 to 3).
SignedAgreement readSignedAgreement(ORVctx *context, const QByteArray &pdf, int expectedCount, int languageIndex);
