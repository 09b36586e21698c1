// RecertificationManager: the card prompt, the application signed with the
// old certificate or with the new card's key under a temporary certificate,
// and the signed application read back and checked.

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <ctime>
#include <string>
#include <vector>

#include "lahash/lasha2fam.h"
#include "libx509/subpubkeyinfo.h"
#include "platform/file/fileio.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/managersupport.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/manager/signedagreement.h"
#include "src/recert/windows/applicationfile.h"
#include "src/recert/windows/informationdialog.h"
#include "src/recert/windows/recertificationforeigncadialog.h"

using namespace recertsupport;

namespace {

// Passed to orvStorePINUtf8 by both signing paths as the kind of PIN being stored, the one for
// signing.
constexpr int kPinSign = 1;
// Results are compared with > against this limit, so a code equal to it still counts as success.
// Calls that store a PIN or sign are stricter here: anything but 0 is a failure.
constexpr int kSuccessLimit = kEngineSuccessLimit;

using Der = std::vector<std::uint8_t>;

// Builds one DER element: tag, length, content. Below 128 bytes the length is a single octet.
// Above that, the loop puts each higher byte in front, giving big-endian order, and a first octet
// holds 0x80 plus the number of length octets. Content of 300 bytes (0x012C) therefore gets the
// length 82 01 2C.
Der tlv(std::uint8_t tag, const Der &content) {
    Der out{tag};
    const std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        Der length;
        for (std::size_t v = n; v; v >>= 8) length.insert(length.begin(), static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(0x80 | length.size()));
        out.insert(out.end(), length.begin(), length.end());
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// Plain concatenation with no header of its own, so callers wrap the result in tlv. An empty part
// adds nothing, which extension relies on to leave out an optional field.
Der join(std::initializer_list<Der> parts) {
    Der out;
    for (const Der &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes the body already in DER form, not the dotted numbers. The first octet packs the first two
// arcs as 40 * a + b, so 0x55 (85) stands for 2.5.
Der oid(std::initializer_list<std::uint8_t> encoded) { return tlv(0x06, Der(encoded)); }

// The text is always 13 characters, two digits for each of six fields plus Z, so 5 March 2031
// 07:08:09 UTC gives 310305070809Z. The two-digit year is why X.509 uses this type only for dates
// through 2049.
Der utcTime(std::time_t t) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d%H%M%SZ", &utc);
    return tlv(0x17, Der(text, text + 13));
}

// The value must already be DER, because X.509 carries it inside an OCTET STRING. The critical
// flag defaults to FALSE and DER omits default values, hence an empty part instead of an encoded
// FALSE.
Der extension(const Der &id, bool critical, const Der &value) {
    return tlv(0x30, join({id, critical ? Der{0x01, 0x01, 0xFF} : Der{}, tlv(0x04, value)}));
}

// Stored PIN bytes wiped when released.
struct Utf8Pin {
    // Converts into a buffer of its own. Don't copy the bytes member: QByteArray shares its data,
    // and fill would then detach and wipe a different block from the one the copy still holds.
    explicit Utf8Pin(const QString &pin) : bytes(pin.toUtf8()) {}
    ~Utf8Pin() { bytes.fill('\0'); }
    QByteArray bytes;
};

// Being noreturn, it lets the signing methods use a bare call as the failure branch and carry on
// below knowing the check passed.
[[noreturn]] void fail(const QString &text) { throw RecertificationException(text); }

// Copies first and then frees through the library's own function with the same length, so the
// pointer is dead once this returns.
QByteArray takeBuffer(std::uint8_t *buffer, int length) {
    QByteArray out(reinterpret_cast<const char *>(buffer), length);
    orvDeleteBuffer(buffer, length);
    return out;
}

}  // namespace

// Returns true once the prompt is accepted. Rejecting it only leads to the question whether to
// cancel: Yes returns false, and any other answer goes round the loop and shows a fresh prompt.
bool RecertificationManager::showInsertCard(bool newCard) {
    const QString text =
        newCard ? QCoreApplication::translate("RecertificationManager", "Proszę włożyć nową kartę.")
                : QCoreApplication::translate("RecertificationManager",
                                              "Włóż dotychczasową kartę z certyfikatem do odnowienia lub kliknij "
                                              "Dalej w przypadku odnowienia certyfikatu zVera.");
    for (;;) {
        InformationDialog dialog(
            QCoreApplication::translate("RecertificationManager", "Orvalis Odnowienie certyfikatu"), text, Next, Card,
            m_mainWindow, false);
        if (dialog.exec() == QDialog::Accepted) return true;
        OrvalisMessageBox question(
            QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Błąd"),
            QCoreApplication::translate("RecertificationManager", "Czy chcesz anulować recertyfikację?"),
            QMessageBox::Yes | QMessageBox::No, nullptr, Qt::WindowFlags(), QMessageBox::NoButton);
        if (question.exec() == QMessageBox::Yes) return false;
    }
}

// Mode 1 goes to the new card's path. Any other mode signs with the old card's key and
// certificate, directly in the shared core context, so the profile values written here stay there
// afterwards. Each failure is thrown as a RecertificationException, and a normal return holds the
// signed PDF.
QByteArray RecertificationManager::signContract(const QByteArray &application, int mode) {
    if (mode == 1) return signContractByNewCard(application);
    ORVctx *context = guiCtx().coreCtx;
    OrvProfile *profile = orvGetProfileFromCtx(context);
    setProfileValue(profile, kProfileLabel, m_oldToken.label);
    setProfileValue(profile, kProfileReader, m_oldToken.slotDescription);
    setProfileValue(profile, kProfileKeyId, m_oldKeyId);
    // The DER is binary and may contain zero bytes, so it travels in a std::string, which keeps
    // its length, and not as a C string.
    setProfileValue(profile, kProfileCertificate, std::string(m_oldCertificateDer.begin(), m_oldCertificateDer.end()));
    setProfileValue(profile, kProfileLibrary, m_oldToken.libraryPath);
    orvLogoutDevice(context);
    loginToCard(mode);
    {
        // The block ends the PIN copy's life right after the call. If fail throws, unwinding runs
        // the same destructor.
        Utf8Pin pin(m_oldCardPin);
        if (orvStorePINUtf8(context, kPinSign, pin.bytes.constData()) != 0)
            fail(QCoreApplication::translate(
                "RecertificationManager", "Nie udało się wybrać tokenu. Błąd podczas zapamiętania PIN'u do podpisu"));
    }
    if (const int r = orvAuthenticateEx(context, 0); r > kSuccessLimit)
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się zapisać w kontekście wybranego certyfikatu.\n") +
             guiCtx().errorText(r));
    if (!Pkcs11Utils::instance().selectToken(m_oldToken.serialNumber, m_oldToken.label, m_oldToken.slotDescription))
        fail(QCoreApplication::translate(
            "RecertificationManager",
            "Nie udało się wybrać tokenu. Włóż kartę z certyfikatem do odnowienia i uruchom ponownie program."));
    std::uint8_t *out = nullptr;
    int length = 0;
    const int r = orvProtectPdfMem(context, nullptr, reinterpret_cast<const std::uint8_t *>(application.constData()),
                                   application.size(), &out, &length, 2, nullptr);
    if (r != 0) {
        // The output pointer starts as null, so a non-null value after an error means the call had
        // already handed over a buffer that must be freed before throwing.
        if (out) orvDeleteBuffer(out, length);
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się podpisać wniosku o recertyfikację.\n") +
             guiCtx().errorText(r));
    }
    return takeBuffer(out, length);
}

// Signs with a key that has no certificate yet. It authenticates on the bare key, has
// generateCACert make a certificate signed by that key, puts it in the profile and authenticates
// again before signing the PDF. All this runs on m_ctx, a clone of the core context, which stays
// set after the return.
QByteArray RecertificationManager::signContractByNewCard(const QByteArray &application) {
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    if (!utils.selectToken(m_newToken.serialNumber, m_newToken.label, m_newToken.slotDescription))
        fail(QCoreApplication::translate(
            "RecertificationManager",
            "Nie udało się wybrać tokenu. Włóż kartę z certyfikatem do odnowienia i uruchom ponownie program."));
    // The clone below is written into m_ctx, so a context left from an earlier attempt has to be
    // let go first.
    releaseSigningContext();
    if (const int r = orvCloneCtx(guiCtx().coreCtx, &m_ctx); r > kSuccessLimit || !m_ctx) {
        // Resetting to null keeps a failed clone's pointer from being taken for a usable context,
        // since generateCACert tests m_ctx for null.
        m_ctx = nullptr;
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się zapisać w kontekście wybranego certyfikatu.\n") +
             guiCtx().errorText(r));
    }
    {
        Utf8Pin pin(m_newCardPin);
        if (orvStorePINUtf8(m_ctx, kPinSign, pin.bytes.constData()) != 0)
            fail(QCoreApplication::translate(
                "RecertificationManager", "Nie udało się wybrać tokenu. Błąd podczas zapamiętania PIN'u do podpisu"));
    }
    QList<Pkcs11Utils::PublicKey> keys;
    const int listed = utils.publicKeys(keys, m_newToken);
    // Exactly one key is required, as nothing here could choose between several. A failed listing
    // is reported with the same text as an empty card.
    if (listed != 0 || keys.size() != 1) {
        const QString text = QCoreApplication::translate("RecertificationManager", "Nie udało się podpisać Wniosku. ") +
                             (listed != 0 || keys.isEmpty()
                                  ? QCoreApplication::translate("RecertificationManager", "Na karcie nie ma kluczy.")
                                  : QCoreApplication::translate("RecertificationManager", "Za dużo kluczy na karcie"));
        QMessageBox::critical(m_mainWindow, m_title, text, QMessageBox::Ok);
        fail(text);
    }
    // The whole id is kept and goes into the profile, even when longer than the certificate needs:
    // of a 32-byte id, the certificate takes 20 bytes and the profile all 32.
    m_newKeyId = keys[0].id.toStdString();
    // The temporary certificate names the key by its first 20 bytes.
    if (m_newKeyId.size() < 20)
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się stworzyć tymczasowego certyfikatu do podpisu."));
    SubPubKeyInfo publicKey;
    if (publicKey.readFrom(reinterpret_cast<const std::uint8_t *>(keys[0].subjectPublicKeyInfo.constData()),
                           keys[0].subjectPublicKeyInfo.size(), 0) <= 0)
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się stworzyć tymczasowego certyfikatu do podpisu."));
    // No certificate is set at this point because none exists. The first authentication below
    // works from the key id alone, and kProfileCertificate is filled in once the temporary
    // certificate is built.
    OrvProfile *profile = orvGetProfileFromCtx(m_ctx);
    setProfileValue(profile, kProfileLabel, m_newToken.label);
    setProfileValue(profile, kProfileReader, m_newToken.slotDescription);
    setProfileValue(profile, kProfileKeyId, m_newKeyId);
    setProfileValue(profile, kProfileLibrary, m_newToken.libraryPath);
    loginToCard(1);
    const QByteArray library = m_newToken.libraryPath.toUtf8();
    orvSetConfigPkcsLib(m_ctx, library.constData());
    int r = orvReloadDevice(m_ctx);
    // Skipped when the reload failed, so r still holds the reload's code and the single check
    // below reports whichever step went wrong.
    if (r <= kSuccessLimit) r = orvAuthenticateEx(m_ctx, 0);
    if (r > kSuccessLimit)
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się zapisać w kontekście wybranego certyfikatu.\n") +
             guiCtx().errorText(r));
    SignedCertificate certificate;
    if (!generateCACert(certificate, m_newKeyId, publicKey))
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się stworzyć tymczasowego certyfikatu do podpisu."));
    Der der;
    certificate.encode(der);
    m_newCertificateDer.assign(der.begin(), der.end());
    setProfileValue(profile, kProfileCertificate, std::string(der.begin(), der.end()));
    // Repeated because the profile has changed since the first authentication: it now includes the
    // certificate that goes with the key.
    if ((r = orvAuthenticateEx(m_ctx, 0)) > kSuccessLimit)
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się zapisać w kontekście wybranego certyfikatu.\n") +
             guiCtx().errorText(r));
    std::uint8_t *out = nullptr;
    int length = 0;
    r = orvProtectPdfMem(m_ctx, nullptr, reinterpret_cast<const std::uint8_t *>(application.constData()),
                         application.size(), &out, &length, 2, nullptr);
    if (r != 0) {
        if (out) orvDeleteBuffer(out, length);
        fail(QCoreApplication::translate("RecertificationManager",
                                         "Nie udało się podpisać wniosku o recertyfikację.\n") +
             guiCtx().errorText(r));
    }
    return takeBuffer(out, length);
}

// Assembles a self-signed X.509 v3 certificate by hand, signs it through m_ctx and parses the
// result into the output parameter. m_ctx must already be logged in and authenticated with the new
// key. Failures come back as false, which the caller turns into its exception.
bool RecertificationManager::generateCACert(SignedCertificate &certificate, const std::string &keyId,
                                            SubPubKeyInfo &publicKey) {
    if (keyId.size() < 20 || !m_ctx) return false;
    const Der id(keyId.begin(), keyId.begin() + 20);
    Der spki;
    if (publicKey.encode(spki) <= 0) return false;
    // sha256WithRSAEncryption with NULL parameters, so the key has to be RSA. The same bytes are
    // used inside the signed part and beside the signature, where X.509 requires them to match.
    const Der algorithm = tlv(0x30, join({oid({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B}), Der{0x05, 0x00}}));
    const std::string cn = "Podpis kluczami z nowej karty";
    // A name with a single common name as a UTF8String. It serves as both issuer and subject, as a
    // self-signed certificate needs.
    const Der name = tlv(0x30, tlv(0x31, tlv(0x30, join({oid({0x55, 0x04, 0x03}), tlv(0x0C, Der(cn.begin(), cn.end()))}))));
    const std::time_t now = std::time(nullptr);
    // In order: basic constraints, critical, with CA set to TRUE; key usage; authority key
    // identifier; subject key identifier. In the key usage bits, 07 says seven bits are unused and
    // 80 sets the first, digitalSignature. Both identifiers hold the same 20 bytes because the key
    // vouches for itself.
    const Der extensions = tlv(0xA3, tlv(0x30, join({
        extension(oid({0x55, 0x1D, 0x13}), true, tlv(0x30, Der{0x01, 0x01, 0xFF})),
        extension(oid({0x55, 0x1D, 0x0F}), false, Der{0x03, 0x02, 0x07, 0x80}),
        extension(oid({0x55, 0x1D, 0x23}), false, tlv(0x30, tlv(0x80, id))),
        extension(oid({0x55, 0x1D, 0x0E}), false, tlv(0x04, id)),
    })));
    // Field order is fixed by X.509. Version is the encoded number 2, meaning v3, the serial
    // number is also 2, and validity runs 604800 seconds, seven days, from now.
    const Der tbs = tlv(0x30, join({tlv(0xA0, Der{0x02, 0x01, 0x02}), Der{0x02, 0x01, 0x02}, algorithm, name,
                                    tlv(0x30, join({utcTime(now), utcTime(now + 7 * 86400)})), name, spki, extensions}));
    LaSha256 sha;
    sha.hash(tbs.data(), static_cast<unsigned int>(tbs.size()));
    // Parentheses matter: this makes 32 zero bytes to be filled, while braces would make a single
    // byte of value 32.
    Der digest(32);
    sha.getHash(32, digest.data());
    // PKCS #1 v1.5 signs a structure naming the hash algorithm, not the bare hash. With SHA-256 it
    // comes to 51 bytes: 2 of header, 15 for the algorithm and 34 for the digest.
    const Der digestInfo =
        tlv(0x30, join({tlv(0x30, join({oid({0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}), Der{0x05, 0x00}})),
                        tlv(0x04, digest)}));
    std::uint8_t *signature = nullptr;
    int length = 0;
    const int r = orvSignRawMem(m_ctx, 3, 0, digestInfo.data(), static_cast<int>(digestInfo.size()), &signature, &length);
    if (r != 0) {
        const char *text = orvErrorText(m_ctx, r);
        recertlog::error("RecertificationManager::generateCACert(). orvSignRawMem: " + std::to_string(r) + " " +
                         (text ? text : ""));
        return false;
    }
    // The BIT STRING's unused-bits octet, then the signature.
    Der value(static_cast<std::size_t>(length) + 1, 0x00);
    std::copy(signature, signature + length, value.begin() + 1);
    orvDeleteBuffer(signature, length);
    const Der der = tlv(0x30, join({tbs, algorithm, tlv(0x03, value)}));
    try {
        // Parsing the finished bytes fills the output object and also checks the hand-made
        // encoding. readFrom may throw as well as return a non-positive value, and both end as
        // false.
        return certificate.readFrom(der.data(), static_cast<int>(der.size()), 0) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// Returns false when the chosen file is refused or the user declines to stop, and throws when the
// user confirms stopping. path is written as soon as a file is chosen, so it can change even on
// false; agreement and digest are written only after all checks have passed.
bool RecertificationManager::getAndVerifyAgreement(QByteArray &agreement, QString &path, QByteArray &digest) {
    // Shows the message and returns false, so each check can refuse in a single return statement.
    const auto refuse = [this](const QString &text) {
        OrvalisMessageBox box(QMessageBox::Critical, QCoreApplication::translate("RecertificationManager", "Błąd"),
                              text, QMessageBox::Ok, m_mainWindow, Qt::WindowFlags(), QMessageBox::NoButton);
        box.exec();
        return false;
    };
    RecertificationForeignCaDialog dialog(m_mainWindow);
    if (dialog.exec() != QDialog::Accepted) {
        OrvalisMessageBox question(
            QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Błąd"),
            QCoreApplication::translate("RecertificationManager",
                                        "Czy chcesz anulować recertyfikację?\nMożesz wstrzymać bieżący proces "
                                        "i powrócić potem z podpisanym wnioskiem."),
            QMessageBox::Yes | QMessageBox::No, m_mainWindow, Qt::WindowFlags(), QMessageBox::NoButton);
        if (question.exec() == QMessageBox::Yes)
            throw RecertificationException(
                QCoreApplication::translate("RecertificationManager", "Proces został wstrzymany."));
        return false;
    }
    path = dialog.fileName();
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return refuse(QCoreApplication::translate("RecertificationManager", "Plik powinien być w formacie PDF!"));
    // Measured before anything is read.
    std::vector<std::uint8_t> content;
    // A negative setting is raised to 0, since cast to unsigned it would become an enormous limit.
    // The cast comes before the multiplication because 2048 MB is already 2^31 and would overflow
    // an int. A setting of 10 gives 10485760 bytes.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::max(m_serviceConnector.maxContractFileSize, 0)) * 1048576;
    const orvalis::platform::WholeFileRead fileRead =
        orvalis::platform::readRegularFile(QFile::encodeName(path).constData(), limit, content);
    if (fileRead == orvalis::platform::WholeFileRead::TooLarge)
        return refuse(QCoreApplication::translate("RecertificationManager", "Rozmiar pliku jest zbyt duży!"));
    if (fileRead != orvalis::platform::WholeFileRead::Read) return false;
    const QByteArray bytes(reinterpret_cast<const char *>(content.data()), static_cast<int>(content.size()));

    // Recertification type 2 passes 3 here, other types 2. The expectedCount that comes back fills
    // the wrong-count message and later decides whether a new key id is taken over.
    const SignedAgreement read =
        readSignedAgreement(guiCtx().coreCtx, bytes, m_recertType == 2 ? 3 : 2, guiCtx().languageIndex());
    switch (read.verdict) {
        case SignedAgreement::InternalError:
            return refuse(QCoreApplication::translate("RecertificationManager", "Błąd wewnętrzny!"));
        case SignedAgreement::VerificationError:
            return refuse(
                QCoreApplication::translate("RecertificationManager", "Wystąpił błąd podczas weryfikacji podpisów!"));
        case SignedAgreement::WrongCount:
            return refuse(
                QCoreApplication::translate("RecertificationManager", "Dokument nie zawiera dokładnie %1 podpisów!")
                    .arg(read.expectedCount));
        case SignedAgreement::Accepted: break;
    }
    // Decoded into a local first, so a certificate that can't be parsed leaves m_oldCertificate
    // and m_oldCertificateDer as they were.
    SignedCertificate signer;
    bool decoded = false;
    try {
        decoded = signer.readFrom(read.oldCertificateDer.data(), static_cast<int>(read.oldCertificateDer.size()), 0) > 0;
    } catch (const std::exception &) {
        decoded = false;
    }
    if (!decoded)
        return refuse(
            QCoreApplication::translate("RecertificationManager", "Wystąpił błąd podczas weryfikacji podpisów!"));
    m_oldCertificate = signer;
    m_oldCertificateDer = read.oldCertificateDer;
    // With any other count, the m_newKeyId already held is kept.
    if (read.expectedCount == 3) m_newKeyId = read.newKeyId;
    // An empty digest doesn't overwrite the caller's value, so the caller can't take a true return
    // as proof that digest was set here.
    if (!read.digest.isEmpty()) digest = read.digest;
    agreement = bytes;
    return true;
}
