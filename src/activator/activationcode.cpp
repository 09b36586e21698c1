/*
 * Turns the text of an activation code into an ActivationRecord. readActivationCode splits the
 * text at semicolons and reads either the V1/V2 form or the legacy form, using readPair for
 * certificates with labels and readPins for encrypted PINs; both end in decryptCbc with the
 * 16-byte key. The first error ends the reading and is returned as a code, which
 * activationCodeMessage turns into text. codeNeeded is cleared on success alone, while a failed
 * read can leave a partly filled record. Plaintext buffers, split fields and the record's secrets
 * are wiped when released.
 */
#include "src/activator/activationcode.h"

#include <QCoreApplication>

#include <exception>
#include <vector>

#include "libalispp/labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "libx509/certificate.h"
#include "registry/registry.h"
#include "src/qtgui/secretwipe.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

// The AES block size in bytes, which is also the length of the IV in CBC mode.
constexpr int kBlock = 16;
constexpr const char *kEngineKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

// AES-128-CBC/PKCS#7 of `input` into `out` (twice the input); the plaintext
// length, or -1 on any cipher failure.
int decryptCbc(const ActivationCodeKey &key, const std::uint8_t *iv, int ivLength, const std::uint8_t *input,
               int inputLength, LaWipedBytes &out) {
    // A missing key, a short IV or empty input gives the same -1 as a cipher failure, so callers
    // test one value. Of a longer IV the first 16 bytes are used.
    if (!key.present || ivLength < kBlock || inputLength <= 0) return -1;
    try {
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
        cbc.setKey(key.bytes.data(), static_cast<unsigned int>(key.bytes.size()));
        return static_cast<int>(cbc.process(1, iv, kBlock, input, static_cast<unsigned int>(inputLength), out.data()));
    } catch (const std::exception &) {
        return -1;
    }
}

// Qt skips characters outside the Base64 alphabet by default, so a damaged field gives other or
// fewer bytes and not an error. The size checks and the decryption have to notice it.
QByteArray decodeBase64(const QString &field) { return QByteArray::fromBase64(field.toLatin1()); }

// A copy that shares no buffer with `text`, so that wiping one leaves the other.
QString detached(const QString &text) { return QString(text.constData(), text.size()); }

// The split fields of a code, wiped when released (they hold its secrets).
struct WipedFields {
    QStringList list;
    ~WipedFields() {
        // Runs on every return after the split, the error returns included. Strings kept in the
        // record are therefore made with detached().
        for (QString &field : list) wipeSecret(field);
    }
};

}  // namespace

// A key of another length is not cut or padded: `present` stays unset and decryption with it
// fails.
ActivationCodeKey::ActivationCodeKey(const QByteArray &raw) {
    if (raw.size() != static_cast<int>(bytes.size())) return;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(raw[static_cast<int>(i)]);
    present = true;
}

ActivationCodeKey::~ActivationCodeKey() { laSecureZero(bytes.data(), bytes.size()); }

// A missing key or value, another value type or a wrong size gives a key without `present`. The
// reason is not reported; it shows up later as a decryption error.
ActivationCodeKey ActivationCodeKey::fromRegistry() {
    ActivationCodeKey key;
    RegistryKey handle;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::LocalMachine, kEngineKey, handle) != 0 ||
        handle.queryValue(kValueName, value) != 0)
        return key;
    if (value.type == orvalis::platform::kRegBinary && value.data.size() == key.bytes.size()) {
        for (std::size_t i = 0; i < key.bytes.size(); ++i) key.bytes[i] = value.data[i];
        key.present = true;
    }
    // Wipes the value's own copy of the bytes, also when its type or size was refused.
    laSecureZero(value.data.data(), value.data.size());
    return key;
}

// The certificates, their labels and the card serial stay; the strings that hold codes and PINs
// go.
void ActivationRecord::wipeSecrets() {
    discardSecret(text);
    discardSecret(activationCode);
    discardSecret(userPin);
    discardSecret(signaturePin);
    discardSecret(puk);
}

ActivationRecord::~ActivationRecord() { wipeSecrets(); }

QString activationCodeMessage(ActivationCodeError error) {
    switch (error) {
    case ActivationCodeError::FieldCount:
        return QCoreApplication::translate("ActivateCardDialog",
                                           "Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)");
    case ActivationCodeError::EmptyIv:
        return QCoreApplication::translate("ActivateCardDialog",
                                           "Nieprawidłowy format pliku z kodem aktywacyjnym (pusty iv)");
    case ActivationCodeError::EmptyCertificate:
        return QCoreApplication::translate("ActivateCardDialog",
                                           "Nieprawidłowy format pliku z kodem aktywacyjnym (pusty certyfikat)");
    case ActivationCodeError::Decryption:
        return QCoreApplication::translate("ActivateCardDialog",
                                           "Nieprawidłowy format pliku z kodem aktywacyjnym (błąd deszyfrowania)");
    case ActivationCodeError::PinLength:
        return QCoreApplication::translate("ActivateCardDialog",
                                           "Nieprawidłowy format pliku z kodem aktywacyjnym (błędna długość PIN'u)");
    case ActivationCodeError::PinDecryption:
        return QCoreApplication::translate(
            "ActivateCardDialog", "Nieprawidłowy format pliku z kodem aktywacyjnym (nie można odszyfrować PIN'u)");
    // These two have no text. An empty result therefore also stands for input that is not a code
    // at all, so the caller must look at the error itself to tell them apart.
    case ActivationCodeError::None:
    case ActivationCodeError::NotACode: break;
    }
    return QString();
}

bool decryptActivationCertificate(const QByteArray &ciphertext, const QByteArray &iv, const ActivationCodeKey &key,
                                  SignedCertificate &certificate) {
    // Twice the input plus one block: 1000 bytes get a buffer of 2016, and empty input still gets
    // 16.
    LaWipedBytes plain(static_cast<std::size_t>(ciphertext.size()) * 2 + kBlock);
    const int length = decryptCbc(key, reinterpret_cast<const std::uint8_t *>(iv.constData()), iv.size(),
                                  reinterpret_cast<const std::uint8_t *>(ciphertext.constData()), ciphertext.size(),
                                  plain);
    // Empty plaintext counts as failure too, as it cannot hold a certificate.
    if (length <= 0) return false;
    try {
        return certificate.readFrom(plain.data(), length, 0) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

ActivationCodeError decryptActivationPin(const QString &field, const ActivationCodeKey &key, QString &pin) {
    // Counts the characters of the undecoded field: 16 or fewer give PinLength before any
    // decoding.
    if (field.toLatin1().size() <= kBlock) return ActivationCodeError::PinLength;
    QByteArray sealed = decodeBase64(field);
    LaWipedBytes plain(static_cast<std::size_t>(sealed.size()) * 2 + kBlock);
    // The decoded field is the IV followed by the encrypted PIN. 44 characters ending in one "="
    // decode to 32 bytes, 16 of IV and one encrypted block. 24 characters ending in "==" pass the
    // length check but decode to 16 bytes, which leaves nothing to decrypt and gives
    // PinDecryption.
    const int length = sealed.size() > kBlock
                           ? decryptCbc(key, reinterpret_cast<const std::uint8_t *>(sealed.constData()), kBlock,
                                        reinterpret_cast<const std::uint8_t *>(sealed.constData()) + kBlock,
                                        sealed.size() - kBlock, plain)
                           : -1;
    wipeSecret(sealed);
    if (length <= 0) return ActivationCodeError::PinDecryption;
    // The former PIN is wiped before it is replaced; on the error returns above it is left
    // untouched.
    discardSecret(pin);
    pin = QString::fromLatin1(reinterpret_cast<const char *>(plain.data()), length);
    return ActivationCodeError::None;
}

namespace {

// One certificate field and its label (when `labelIndex` is a field).
ActivationCodeError readPair(const QStringList &fields, int index, int labelIndex, const QByteArray &iv,
                             const ActivationCodeKey &key, ActivationRecord &record) {
    const QByteArray ciphertext = decodeBase64(fields[index]);
    if (ciphertext.isEmpty()) return ActivationCodeError::EmptyCertificate;
    // Matters for the legacy form, which does not test its IV beforehand; the V1/V2 form has
    // refused an empty one by then.
    if (iv.isEmpty()) return ActivationCodeError::EmptyIv;
    auto certificate = QSharedPointer<SignedCertificate>::create();
    if (!decryptActivationCertificate(ciphertext, iv, key, *certificate)) return ActivationCodeError::Decryption;
    // Appended after decryption succeeded, so the list holds readable certificates only. Pairs
    // read before a later failure stay in the record.
    record.certificates.append(certificate);
    // An index of -1 means no label, so the label list can be shorter than the certificate list.
    if (labelIndex >= 0) record.labels.append(detached(fields[labelIndex]));
    return ActivationCodeError::None;
}

// Takes the last three fields: with 9 fields these are 6, 7 and 8, for user PIN, signature PIN and
// PUK. It needs at least three fields, which the caller's count check ensures.
ActivationCodeError readPins(const QStringList &fields, const ActivationCodeKey &key, ActivationRecord &record) {
    const int n = fields.size();
    QString *const targets[] = {&record.userPin, &record.signaturePin, &record.puk};
    for (int i = 0; i < 3; ++i)
        if (const ActivationCodeError e = decryptActivationPin(fields[n - 3 + i], key, *targets[i]);
            e != ActivationCodeError::None)
            return e;
    return ActivationCodeError::None;
}

// The card line's window asks two PINs at most: one token per PIN.
constexpr int kMaxKalvexTokens = 2;

}  // namespace

ActivationCodeRead readActivationCode(const QString &text, bool codesOnly, const ActivationCodeKey &key,
                                      ActivationRecord &record) {
    ActivationCodeRead read;
    const auto fail = [&read](ActivationCodeError error) {
        read.error = error;
        return read;
    };
    // The old certificates, labels and text go first, so even refused input replaces them.
    record.certificates.clear();
    record.labels.clear();
    discardSecret(record.text);
    record.text = detached(text);
    if (!text.startsWith(QLatin1Char(';'))) return fail(ActivationCodeError::NotACode);
    QString body = text.mid(1);
    // Empty parts are kept because fields are found by position and an empty field 2 has a
    // meaning. It also means there is at least one field, so fields[0] exists even for a lone
    // semicolon.
    WipedFields split{body.split(QLatin1Char(';'), Qt::KeepEmptyParts)};
    wipeSecret(body);
    const QStringList &fields = split.list;
    const int n = fields.size();

    if (fields[0] == QLatin1String("V1") || fields[0] == QLatin1String("V2")) {
        // Codes alone need exactly 7 fields. Otherwise 5, 7 and anything from 9 up pass, while 4,
        // 6 and 8 are refused.
        const bool countOk = codesOnly ? n == 7 : n >= 4 && (n >= 9 || n % 2 == 1);
        if (!countOk) return fail(ActivationCodeError::FieldCount);
        record.cardSerial = detached(fields[1]);
        const QByteArray iv = decodeBase64(fields[3]);
        if (iv.isEmpty()) return fail(ActivationCodeError::EmptyIv);
        // A filled field 2 is the activation code, followed by certificates. An empty one means
        // that the PINs come encrypted in the last three fields.
        if (!fields[2].isEmpty()) {
            discardSecret(record.activationCode);
            record.activationCode = detached(fields[2]);
            if (codesOnly) {
                record.codeNeeded = false;
                read.severalCertificates = false;
                return read;
            }
            // Pairs are read up to the first empty field. With 9 fields, pairs start at 4 and 6;
            // field 8 must then be empty, as a filled one has no label after it.
            for (int i = 4; i < n && !fields[i].isEmpty(); i += 2) {
                // The label is required: a last certificate field without
                // one is a wrong count, and nothing past the fields is read.
                if (i + 1 >= n) return fail(ActivationCodeError::FieldCount);
                // Tested before the next pair is read, so a third certificate is refused without
                // being decrypted.
                if (record.labels.size() == kMaxKalvexTokens) return fail(ActivationCodeError::FieldCount);
                if (const ActivationCodeError e = readPair(fields, i, i + 1, iv, key, record);
                    e != ActivationCodeError::None)
                    return fail(e);
            }
            read.severalCertificates = record.labels.size() > 1;
        } else {
            if (!codesOnly)
                for (int i = 4; i < n - 3; i += 2)
                    if (const ActivationCodeError e = readPair(fields, i, i + 1 < n ? i + 1 : -1, iv, key, record);
                        e != ActivationCodeError::None)
                        return fail(e);
            if (const ActivationCodeError e = readPins(fields, key, record); e != ActivationCodeError::None)
                return fail(e);
            if (codesOnly) {
                record.codeNeeded = false;
                return read;
            }
        }
        // Reached for full codes alone, since both codesOnly paths have returned above.
        record.codeLoaded = true;
        record.codeNeeded = false;
        record.certificatesShown = true;
        read.showFirstCertificate = true;
        return read;
    }

    // Legacy form.
    if (!(n == 3 || (n >= 4 && n % 2 == 0))) return fail(ActivationCodeError::FieldCount);
    // After the code and the IV come the pairs: 6 fields make 2 tokens and pass, 8 make 3 and are
    // refused.
    if (!codesOnly && (n - 2) / 2 > kMaxKalvexTokens) return fail(ActivationCodeError::FieldCount);
    discardSecret(record.activationCode);
    record.activationCode = detached(fields[0]);
    const QByteArray iv = decodeBase64(fields[1]);
    // With 3 fields the single certificate at index 2 has no label. With 6 the pairs are 2 with 3
    // and 4 with 5.
    for (int i = 2; i < n; i += 2)
        if (const ActivationCodeError e = readPair(fields, i, i < n - 1 ? i + 1 : -1, iv, key, record);
            e != ActivationCodeError::None)
            return fail(e);
    record.codeLoaded = true;
    // 3 or 4 fields hold one certificate; the next permitted count, 6, holds two.
    read.severalCertificates = n > 4;
    record.codeNeeded = false;
    return read;
}
