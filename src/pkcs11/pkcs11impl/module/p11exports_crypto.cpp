// Exports of the cryptographic operations. Plaintext, decrypted data, seeds
// and random bytes appear in the trace by length only.

#include "src/pkcs11/pkcs11impl/module/exportcall.h"

namespace {

std::string mechanismText(const CK_MECHANISM *mechanism) {
    LogText text(Pkcs11Log::FormatMechanism(mechanism, "\n    "));
    return text.c_str();
}

std::string templateText(const CK_ATTRIBUTE *attributes, CK_ULONG count) {
    LogText text(Pkcs11Log::FormatTemplate(attributes, count, true, "\n    "));
    return text.c_str();
}

std::string handleText(const CK_OBJECT_HANDLE *handle, const char *format) {
    return handle ? LogPrintf(format, *handle) : "<null>";
}

// The completion line of the output family. `shown` is false for output
// that must not reach the trace (its place stays empty).
void outputDone(ExportCall &call, CK_RV rv, const CK_BYTE *output, const CK_ULONG *length, const char *outputText,
                const char *nullLengthText, bool shown) {
    if (!call.On()) return;
    if (rv != CKR_OK) {
        call.Line(Pkcs11Log::Error, rv, "%s",
                  length ? LogPrintf("len: %ld", static_cast<long>(*length)).c_str() : "len: <null>");
    } else if (length) {
        call.Line(Pkcs11Log::Complete, rv, outputText, static_cast<long>(*length),
                  shown ? HexText(output, *length).c_str() : "");
    } else {
        call.Line(Pkcs11Log::Warning, rv, "%s", nullLengthText);
    }
}

// Starting and completion lines of an export the module does not support.
CK_RV notSupported(ExportCall &call, const std::string &arguments) {
    call.Line(Pkcs11Log::Starting, CKR_OK, "%s", arguments.c_str());
    const CK_RV rv = CPkcs11App::NotSupported();
    call.Done(rv);
    return rv;
}

// The same for an update or final call: it also ends the session's operation
// of its family (`kind`).
CK_RV partNotSupported(ExportCall &call, CK_SESSION_HANDLE hSession, CK_FLAGS kind, const std::string &arguments) {
    call.Line(Pkcs11Log::Starting, CKR_OK, "%s", arguments.c_str());
    const CK_RV rv = CPkcs11App::Instance().EndUnsupportedPart(hSession, kind);
    call.Done(rv);
    return rv;
}

std::string initText(const char *format, CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hKey,
                     const CK_MECHANISM *mechanism) {
    return LogPrintf(format, hSession, hKey, mechanismText(mechanism).c_str());
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// ---- operations the module performs

extern "C" CK_RV C_SignInit(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey) {
    ExportCall call("C_SignInit");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, hKey: %08lX,\n  Mechanism:\n  ( %s\n  )", hSession,
                      hKey, mechanismText(pMechanism).c_str());
        const CK_RV rv = CPkcs11App::Instance().SignInit(hSession, pMechanism, hKey);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_Sign(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen, CK_BYTE_PTR pSignature,
                        CK_ULONG_PTR pulSignatureLen) {
    ExportCall call("C_Sign");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session %08lX,\n  Data to sign [len=%lu]: %s", hSession, ulDataLen,
                      HexText(pData, ulDataLen).c_str());
        const CK_RV rv = CPkcs11App::Instance().Sign(hSession, pData, ulDataLen, pSignature, pulSignatureLen);
        if (!call.On()) return rv;
        if ((rv == CKR_OK || rv == CKR_BUFFER_TOO_SMALL) && pulSignatureLen) {
            // A short buffer holds nothing written: the line carries the needed length only.
            const bool written = rv == CKR_OK;
            call.Line(Pkcs11Log::Complete, rv, "\n  Signed data[len=%lu]: %s", *pulSignatureLen,
                      written ? HexText(pSignature, *pulSignatureLen).c_str() : "");
        } else {
            call.Done(rv);
        }
        return rv;
    });
}

extern "C" CK_RV C_DecryptInit(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey) {
    ExportCall call("C_DecryptInit");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "%s",
                      initText("Session %08lX, hKey %08lX,\n  Mechanism:\n  ( %s\n  )", hSession, hKey, pMechanism)
                          .c_str());
        const CK_RV rv = CPkcs11App::Instance().DecryptInit(hSession, pMechanism, hKey);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_Decrypt(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pEncryptedData, CK_ULONG ulEncryptedDataLen,
                           CK_BYTE_PTR pData, CK_ULONG_PTR pulDataLen) {
    ExportCall call("C_Decrypt");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session %08lX\n  Data to decrypt [len=%lu]: %s,\n  Decrypt buffer: %p, %s",
                      hSession, ulEncryptedDataLen, HexText(pEncryptedData, ulEncryptedDataLen).c_str(),
                      static_cast<void *>(pData), LengthNote(pData, pulDataLen).c_str());
        const CK_RV rv = CPkcs11App::Instance().Decrypt(hSession, pEncryptedData, ulEncryptedDataLen, pData, pulDataLen);
        outputDone(call, rv, pData, pulDataLen, "\n  Decrypted data [len=%lu]: %s", "pulDataLen = <null> !!!", false);
        return rv;
    });
}

extern "C" CK_RV C_GenerateKeyPair(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism,
                                   CK_ATTRIBUTE_PTR pPublicKeyTemplate, CK_ULONG ulPublicKeyAttributeCount,
                                   CK_ATTRIBUTE_PTR pPrivateKeyTemplate, CK_ULONG ulPrivateKeyAttributeCount,
                                   CK_OBJECT_HANDLE_PTR phPublicKey, CK_OBJECT_HANDLE_PTR phPrivateKey) {
    ExportCall call("C_GenerateKeyPair");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK,
                      "Session: %08lX,\n  Mechanism:\n  ( %s,\n  ),\n  Public Key Template:\n  ( %s,\n  ),\n"
                      "  Private Key Template:\n  ( %s,\n  ),\n  phPublicKey: %p,\n  phPrivateKey: %p",
                      hSession, mechanismText(pMechanism).c_str(),
                      templateText(pPublicKeyTemplate, ulPublicKeyAttributeCount).c_str(),
                      templateText(pPrivateKeyTemplate, ulPrivateKeyAttributeCount).c_str(),
                      static_cast<void *>(phPublicKey), static_cast<void *>(phPrivateKey));
        const CK_RV rv = CPkcs11App::Instance().GenerateKeyPair(hSession, pMechanism, pPublicKeyTemplate,
                                                                ulPublicKeyAttributeCount, pPrivateKeyTemplate,
                                                                ulPrivateKeyAttributeCount, phPublicKey, phPrivateKey);
        if (rv != CKR_OK)
            call.Line(Pkcs11Log::Error, rv);
        else if (call.On())
            call.Line(Pkcs11Log::Complete, rv, "hPubKey: %s, hPrivKey: %s", handleText(phPublicKey, "%08lX").c_str(),
                      handleText(phPrivateKey, "%08lX").c_str());
        return rv;
    });
}

extern "C" CK_RV C_SeedRandom(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pSeed, CK_ULONG ulSeedLen) {
    ExportCall call("C_SeedRandom");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, seed [len:%ld]: %s", hSession,
                  static_cast<long>(ulSeedLen), "");
        const CK_RV rv = CPkcs11App::Instance().SeedRandom(hSession, pSeed, ulSeedLen);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_GenerateRandom(CK_SESSION_HANDLE hSession, CK_BYTE_PTR RandomData, CK_ULONG ulRandomLen) {
    ExportCall call("C_GenerateRandom");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, data: %p, len: %ld", hSession,
                  static_cast<void *>(RandomData), static_cast<long>(ulRandomLen));
        const CK_RV rv = CPkcs11App::Instance().GenerateRandom(hSession, RandomData, ulRandomLen);
        if (rv != CKR_OK)
            call.Line(Pkcs11Log::Error, rv);
        else
            call.Line(Pkcs11Log::Complete, rv, "generated random [len: %ld]: %s", static_cast<long>(ulRandomLen), "");
        return rv;
    });
}

// ---- operations the module does not perform

#define ORVALIS_INIT_NOT_SUPPORTED(name)                                                                       \
    extern "C" CK_RV C_##name(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey) { \
        ExportCall call("C_" #name);                                                                           \
        return call.Run([&]() -> CK_RV {                                                                       \
            return notSupported(call, call.On() ? initText("Session %08lX, hKey %08lX,\n  Mechanism:\n  ( %s\n  )", \
                                                           hSession, hKey, pMechanism)                         \
                                                : std::string());                                              \
        });                                                                                                    \
    }
ORVALIS_INIT_NOT_SUPPORTED(EncryptInit)
ORVALIS_INIT_NOT_SUPPORTED(SignRecoverInit)
ORVALIS_INIT_NOT_SUPPORTED(VerifyInit)
ORVALIS_INIT_NOT_SUPPORTED(VerifyRecoverInit)
#undef ORVALIS_INIT_NOT_SUPPORTED

// Single-part and update calls with an output buffer. `secretInput` hides the
// input bytes; `kind` is the family whose operation an update call ends, 0 for
// a single-part call.
#define ORVALIS_OUTPUT_NOT_SUPPORTED(name, startText, secretInput, kind)                                         \
    extern "C" CK_RV C_##name(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pIn, CK_ULONG ulInLen, CK_BYTE_PTR pOut,   \
                              CK_ULONG_PTR pulOutLen) {                                                          \
        ExportCall call("C_" #name);                                                                             \
        return call.Run([&]() -> CK_RV {                                                                         \
            const std::string arguments = call.On() ? LogPrintf(startText, hSession, ulInLen,                    \
                                                                (secretInput) ? "" : HexText(pIn, ulInLen).c_str(), \
                                                                static_cast<void *>(pOut),                       \
                                                                LengthNote(pOut, pulOutLen).c_str())             \
                                                    : std::string();                                             \
            return (kind) ? partNotSupported(call, hSession, (kind), arguments) : notSupported(call, arguments);  \
        });                                                                                                      \
    }
ORVALIS_OUTPUT_NOT_SUPPORTED(Encrypt, "Session %08lX\n  Data to encrypt [len=%lu]: %s,\n  Encrypt buffer: %p, %s", true, 0)
ORVALIS_OUTPUT_NOT_SUPPORTED(EncryptUpdate, "Session %08lX\n  Data part to encrypt [len=%lu]: %s,\n  Encrypt buffer: %p, %s", true, CKF_ENCRYPT)
ORVALIS_OUTPUT_NOT_SUPPORTED(DecryptUpdate, "Session %08lX\n  Data part to decrypt [len=%lu]: %s,\n  Decrypt buffer: %p, %s", false, CKF_DECRYPT)
ORVALIS_OUTPUT_NOT_SUPPORTED(Digest, "Session %08lX\n  Data to digest [len=%lu]: %s,\n  Digest buffer: %p, %s", false, 0)
ORVALIS_OUTPUT_NOT_SUPPORTED(SignRecover, "Session %08lX\n  Data to sign with recover [len=%lu]: %s\n  Signature buffer: %p, %s", false, 0)
ORVALIS_OUTPUT_NOT_SUPPORTED(VerifyRecover, "Session %08lX\n  Data to verify with recover [len=%lu]: %s\n  Recovered signature buffer: %p, %s", false, 0)
ORVALIS_OUTPUT_NOT_SUPPORTED(DigestEncryptUpdate, "Session %08lX\n  Data part to digest and encrypt [len=%lu]: %s,\n  Encrypt buffer: %p, %s", true, CKF_ENCRYPT)
ORVALIS_OUTPUT_NOT_SUPPORTED(DecryptDigestUpdate, "Session %08lX\n  Data part to decrypt and digest [len=%lu]: %s,\n  Decrypt buffer: %p, %s", false, CKF_DECRYPT)
ORVALIS_OUTPUT_NOT_SUPPORTED(SignEncryptUpdate, "Session %08lX\n  Data part to sign and encrypt [len=%lu]: %s,\n  Encrypt buffer: %p, %s", true, CKF_SIGN)
ORVALIS_OUTPUT_NOT_SUPPORTED(DecryptVerifyUpdate, "Session %08lX\n  Data part to decrypt and verify [len=%lu]: %s,\n  Decrypt buffer: %p, %s", false, CKF_DECRYPT)
#undef ORVALIS_OUTPUT_NOT_SUPPORTED

// Final calls: an output buffer and its length only.
#define ORVALIS_FINAL_NOT_SUPPORTED(name, startText, kind)                                                       \
    extern "C" CK_RV C_##name(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pOut, CK_ULONG_PTR pulOutLen) {            \
        ExportCall call("C_" #name);                                                                             \
        return call.Run([&]() -> CK_RV {                                                                         \
            return partNotSupported(call, hSession, (kind),                                                      \
                                    call.On() ? LogPrintf(startText, hSession, static_cast<void *>(pOut),        \
                                                          LengthNote(pOut, pulOutLen).c_str())                   \
                                              : std::string());                                                  \
        });                                                                                                      \
    }
ORVALIS_FINAL_NOT_SUPPORTED(EncryptFinal, "Session %08lX, pLastPart: %p, %s", CKF_ENCRYPT)
ORVALIS_FINAL_NOT_SUPPORTED(DecryptFinal, "Session %08lX, pLastPart: %p, %s", CKF_DECRYPT)
ORVALIS_FINAL_NOT_SUPPORTED(DigestFinal, "Session %08lX, pDigest: %p, %s", CKF_DIGEST)
#undef ORVALIS_FINAL_NOT_SUPPORTED

extern "C" CK_RV C_SignFinal(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pSignature, CK_ULONG_PTR pulSignatureLen) {
    ExportCall call("C_SignFinal");
    return call.Run([&]() -> CK_RV {
        return partNotSupported(call, hSession, CKF_SIGN,
                                call.On() ? LogPrintf("Session %08lX, pSignature: %p, pulSignatureLen: %s", hSession,
                                                      static_cast<void *>(pSignature),
                                                      pulSignatureLen ? LogPrintf("%lu", *pulSignatureLen).c_str()
                                                                      : "<null>")
                                          : std::string());
    });
}

extern "C" CK_RV C_DigestInit(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism) {
    ExportCall call("C_DigestInit");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, call.On() ? LogPrintf("Session %08lX,\n  Mechanism:\n  ( %s\n  )", hSession,
                                                        mechanismText(pMechanism).c_str())
                                            : std::string());
    });
}

// Update calls without output: the part and its length.
#define ORVALIS_PART_NOT_SUPPORTED(name, startText, kind)                                                        \
    extern "C" CK_RV C_##name(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen) {               \
        ExportCall call("C_" #name);                                                                             \
        return call.Run([&]() -> CK_RV {                                                                         \
            return partNotSupported(call, hSession, (kind),                                                      \
                                    call.On() ? LogPrintf(startText, hSession, ulPartLen,                        \
                                                          HexText(pPart, ulPartLen).c_str())                     \
                                              : std::string());                                                  \
        });                                                                                                      \
    }
ORVALIS_PART_NOT_SUPPORTED(DigestUpdate, "Session %08lX\n  Data part to digest [len=%lu]: %s", CKF_DIGEST)
ORVALIS_PART_NOT_SUPPORTED(SignUpdate, "Session %08lX,\n  Data to sign [part len: %ld]: %s", CKF_SIGN)
ORVALIS_PART_NOT_SUPPORTED(VerifyUpdate, "Session %08lX,\n  Part to verify[len=%lu]: %s", CKF_VERIFY)
ORVALIS_PART_NOT_SUPPORTED(VerifyFinal, "Session %08lX,\n  Signature to verify[len=%lu]: %s", CKF_VERIFY)
#undef ORVALIS_PART_NOT_SUPPORTED

extern "C" CK_RV C_Verify(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen, CK_BYTE_PTR pSignature,
                          CK_ULONG ulSignatureLen) {
    ExportCall call("C_Verify");
    return call.Run([&]() -> CK_RV {
        (void)pSignature;
        (void)ulSignatureLen;
        return notSupported(call, call.On() ? LogPrintf("Session %08lX,\n  Signature to verify[len=%lu]: %s", hSession,
                                                        ulDataLen, HexText(pData, ulDataLen).c_str())
                                            : std::string());
    });
}

extern "C" CK_RV C_DigestKey(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hKey) {
    ExportCall call("C_DigestKey");
    return call.Run([&]() -> CK_RV { return notSupported(call, LogPrintf("Session %08lX, hKey %08lX", hSession, hKey)); });
}

extern "C" CK_RV C_GenerateKey(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_ATTRIBUTE_PTR pTemplate,
                               CK_ULONG ulCount, CK_OBJECT_HANDLE_PTR phKey) {
    ExportCall call("C_GenerateKey");
    return call.Run([&]() -> CK_RV {
        (void)phKey;
        return notSupported(call, call.On() ? LogPrintf("Session %08lX,\n  Mechanism:\n  ( %s\n  ),\n  Template:\n  ( %s\n  )",
                                                        hSession, mechanismText(pMechanism).c_str(),
                                                        templateText(pTemplate, ulCount).c_str())
                                            : std::string());
    });
}

extern "C" CK_RV C_WrapKey(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hWrappingKey,
                           CK_OBJECT_HANDLE hKey, CK_BYTE_PTR pWrappedKey, CK_ULONG_PTR pulWrappedKeyLen) {
    ExportCall call("C_WrapKey");
    return call.Run([&]() -> CK_RV {
        return notSupported(
            call, call.On() ? LogPrintf("Session %08lX, wrappingKey: %08lX, key: %08lX,\n  Mechanism:\n  ( %s\n  ),\n"
                                        "  wrapped key buffer: %p\n  wrapped key buffer %s",
                                        hSession, hWrappingKey, hKey, mechanismText(pMechanism).c_str(),
                                        static_cast<void *>(pWrappedKey), LengthNote(pWrappedKey, pulWrappedKeyLen).c_str())
                            : std::string());
    });
}

extern "C" CK_RV C_UnwrapKey(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hUnwrappingKey,
                             CK_BYTE_PTR pWrappedKey, CK_ULONG ulWrappedKeyLen, CK_ATTRIBUTE_PTR pTemplate,
                             CK_ULONG ulAttributeCount, CK_OBJECT_HANDLE_PTR phKey) {
    ExportCall call("C_UnwrapKey");
    return call.Run([&]() -> CK_RV {
        (void)pWrappedKey;
        (void)ulWrappedKeyLen;
        return notSupported(call, call.On() ? LogPrintf("Session: %08lX, unwrappingKey: %08lX,\n  Mechanism:\n  ( %s\n  ),\n"
                                                        "  Template:\n  ( %s\n  )\n  phKey: %p",
                                                        hSession, hUnwrappingKey, mechanismText(pMechanism).c_str(),
                                                        templateText(pTemplate, ulAttributeCount).c_str(),
                                                        static_cast<void *>(phKey))
                                            : std::string());
    });
}

extern "C" CK_RV C_DeriveKey(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hBaseKey,
                             CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulAttributeCount, CK_OBJECT_HANDLE_PTR phKey) {
    ExportCall call("C_DeriveKey");
    return call.Run([&]() -> CK_RV {
        (void)phKey;
        return notSupported(call, call.On() ? LogPrintf("Session %08lX, baseKey %08lX,\n  Mechanism:\n  ( %s\n  ),\n"
                                                        "  Template:\n  ( %s\n  )",
                                                        hSession, hBaseKey, mechanismText(pMechanism).c_str(),
                                                        templateText(pTemplate, ulAttributeCount).c_str())
                                            : std::string());
    });
}

extern "C" CK_RV C_GetFunctionStatus(CK_SESSION_HANDLE hSession) {
    ExportCall call("C_GetFunctionStatus");
    return call.Run([&]() -> CK_RV { return notSupported(call, LogPrintf("hSession: %08lX", hSession)); });
}

extern "C" CK_RV C_CancelFunction(CK_SESSION_HANDLE hSession) {
    ExportCall call("C_CancelFunction");
    return call.Run([&]() -> CK_RV { return notSupported(call, LogPrintf("hSession: %08lX", hSession)); });
}

#pragma GCC diagnostic pop
