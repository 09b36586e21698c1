#pragma once

// The activation code of a card (a ".cac" file or pasted text): fields after
// a leading ";", in the versioned form ("V1"/"V2": serial number, activation
// code, IV, certificate and label pairs, IDPrime PIN values) or the legacy
// form (activation code, IV, pairs). Certificates and PIN values are
// AES-128-CBC under the one installation key. Qt Core only; no message
// boxes (the window shows activationCodeMessage).

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class SignedCertificate;

// The installation's decryption key: REG_BINARY of 16 bytes, value
// "ActivationCodeKey" under the engine's machine key, shared with the
// renewal program. Wiped when released.
struct ActivationCodeKey {
    static constexpr const char *kValueName = "ActivationCodeKey";
    std::array<std::uint8_t, 16> bytes{};
    bool present = false;
    ActivationCodeKey() = default;
    explicit ActivationCodeKey(const QByteArray &raw);
    ActivationCodeKey(const ActivationCodeKey &other) = default;
    ActivationCodeKey &operator=(const ActivationCodeKey &other) = default;
    ~ActivationCodeKey();
    // The registry's key; absent (every decryption fails) when the value is
    // missing or not 16 bytes.
    static ActivationCodeKey fromRegistry();
};

// What a read leaves for the activation window.
struct ActivationRecord {
    QString text;
    QString cardSerial;
    QString activationCode;
    // IDPrime transport values.
    QString userPin;
    QString signaturePin;
    QString puk;
    QList<QSharedPointer<SignedCertificate>> certificates;
    QStringList labels;
    bool codeLoaded = false;
    bool codeNeeded = true;
    bool certificatesShown = false;

    // Wipes and empties the code text, activation code and PIN values.
    void wipeSecrets();
    ~ActivationRecord();
};

enum class ActivationCodeError {
    None,
    NotACode,  // no leading ";": no message
    FieldCount,
    EmptyIv,
    EmptyCertificate,
    Decryption,
    PinLength,
    PinDecryption,
};

struct ActivationCodeRead {
    ActivationCodeError error = ActivationCodeError::None;
    // Written only where the format says so.
    std::optional<bool> severalCertificates;
    // A full read of the versioned form: the window shows the first certificate.
    bool showFirstCertificate = false;
    bool ok() const { return error == ActivationCodeError::None; }
};

// The message box text of an error (empty for None and NotACode).
QString activationCodeMessage(ActivationCodeError error);

// Reads `text` into `record` (lists emptied first). `codesOnly`: the renewal
// program's transport code (exactly 7 fields, no certificates).
ActivationCodeRead readActivationCode(const QString &text, bool codesOnly, const ActivationCodeKey &key,
                                      ActivationRecord &record);

// One certificate: AES-128-CBC with PKCS#7 padding under `key` and the first
// 16 bytes of `iv`, the plaintext a DER certificate. False on any failure.
bool decryptActivationCertificate(const QByteArray &ciphertext, const QByteArray &iv, const ActivationCodeKey &key,
                                  SignedCertificate &certificate);

// One PIN field: Base64 of IV and ciphertext; the plaintext's bytes as
// Latin-1 characters. PinLength for 16 characters or fewer, PinDecryption
// for any cipher failure or an empty plaintext.
ActivationCodeError decryptActivationPin(const QString &field, const ActivationCodeKey &key, QString &pin);
