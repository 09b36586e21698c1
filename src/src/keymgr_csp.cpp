// The CryptoAPI branch of profile initialisation and the search of the user's
// certificate store for the certificate of a public key.

#include <string>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "certstore/certstore.h"
#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libutils/src/base64.h"
#include "src/api/orvctx.h"
#include "src/api/orvpin.h"
#include "src/api/reportentrytag.h"
#include "src/src/keymanager.h"

namespace {

using namespace orvalis::platform;

// keyUsage bits.
constexpr int kDigitalSignature = 0;
constexpr int kNonRepudiation = 1;
constexpr int kKeyEncipherment = 2;
constexpr int kDataEncipherment = 3;

// "<text><system text>Kod błędu: <code>" as an error entry of the report.
void reportCspError(ORVctx &context, const std::string &text, std::uint32_t code) {
    context.report.entry(ReportEntryTag::error())
        << (text + systemErrorText(code) + "Kod błędu: " + std::to_string(code));
}

// The certificates of a store file: one DER certificate or PEM blocks.
void certificatesOf(const std::vector<std::uint8_t> &file, std::vector<std::vector<std::uint8_t>> &out) {
    SignedCertificate single;
    if (!file.empty() && file[0] == 0x30 && single.readFrom(file, 0) == static_cast<int>(file.size())) {
        out.push_back(file);
        return;
    }
    static const std::string kBegin = "-----BEGIN CERTIFICATE-----";
    static const std::string kEnd = "-----END CERTIFICATE-----";
    const std::string text(file.begin(), file.end());
    for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        const std::size_t end = text.find(kEnd, at);
        if (end == std::string::npos) return;
        std::string body;
        for (std::size_t i = at + kBegin.size(); i < end; ++i)
            if (text[i] != '\r' && text[i] != '\n' && text[i] != ' ' && text[i] != '\t') body += text[i];
        std::vector<std::uint8_t> der(body.size() / 4 * 3 + 3);
        const std::int32_t length = base64Decode(body.data(), static_cast<std::int32_t>(body.size()), der.data());
        if (length > 0) {
            der.resize(static_cast<std::size_t>(length));
            out.push_back(std::move(der));
        }
    }
}

}  // namespace

bool findUserCertificateInSystemStore(ORVctx &context, const std::vector<std::uint8_t> &publicKeyInfo,
                                      std::vector<std::uint8_t> &out) {
    std::vector<std::vector<std::uint8_t>> files;
    if (!readCertStoreFiles("MY", files)) {
        reportCspError(context, "Błąd otwarcia systemowego magazynu certyfikatów użytkownika. CertOpenSystemStore: ",
                    ERROR_FILE_NOT_FOUND);
        return false;
    }
    for (const auto &file : files) {
        std::vector<std::vector<std::uint8_t>> certificates;
        certificatesOf(file, certificates);
        for (const auto &der : certificates) {
            SignedCertificate certificate;
            std::vector<std::uint8_t> key;
            if (certificate.readFrom(der, 0) <= 0 ||
                certificate.tbsCertificate.subjectPublicKeyInfo.encode(key) <= 0 || key != publicKeyInfo)
                continue;
            out = der;
            return true;
        }
    }
    reportCspError(context, "Błąd wyszukania certyfikatu użytkownika. CertFindCertificateInStore: ",
                CRYPT_E_NOT_FOUND);
    return false;
}

int KeyManager::initCspProfile() {
    const DWORD keySpec = static_cast<DWORD>(context_->cfgManager.cspKeySpec());
    if (cspSilent) {
        std::string pin;
        const bool signing = keySpec == AT_SIGNATURE;
        if (context_->getPIN(signing ? ORV_PIN_SIGN : ORV_PIN_DECRYPT, pin, nullptr, true) == kPinNotCached)
            return signing ? 48 : 49;
        std::vector<BYTE> text(pin.begin(), pin.end());
        text.push_back(0);
        const BOOL set = CryptSetProvParam(cspProv, signing ? PP_SIGNATURE_PIN : PP_KEYEXCHANGE_PIN, text.data(), 0);
        laSecureZero(text.data(), text.size());
        laSecureZero(pin.data(), pin.size());
        if (!set) {
            reportCspError(*context_, "Błąd podania hasła/pin-u. CryptSetProvParam: ", GetLastError());
            return EKM_CRD_COM;
        }
    }
    std::vector<std::uint8_t> der;
    HCRYPTKEY key = 0;
    if (!CryptGetUserKey(cspProv, keySpec, &key)) {
        const std::uint32_t error = GetLastError();
        reportCspError(*context_, "Błąd pobrania klucza użytkownika. CryptGetUserKey: ", error);
        if (error == SCARD_W_WRONG_CHV) return 13;
        if (error == SCARD_W_CHV_BLOCKED) return 27;
        if (error == SCARD_W_CANCELLED_BY_USER) return 60;
    } else {
        DWORD length = 0;
        if (!CryptGetKeyParam(key, KP_CERTIFICATE, nullptr, &length, 0)) {
            reportCspError(*context_, "Błąd pobrania certyfikatu użytkownika. CryptGetKeyParam: ", GetLastError());
        } else {
            der.resize(length);
            if (!CryptGetKeyParam(key, KP_CERTIFICATE, der.data(), &length, 0)) {
                reportCspError(*context_, "Błąd pobrania certyfikatu użytkownika. CryptGetKeyParam: ", GetLastError());
                CryptDestroyKey(key);
                return EKM_CRD_COM;
            }
            der.resize(length);
        }
        CryptDestroyKey(key);
    }
    if (der.empty()) {
        DWORD length = 0;
        std::vector<std::uint8_t> info;
        const DWORD encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
        bool exported = CryptExportPublicKeyInfo(cspProv, keySpec, encoding, nullptr, &length);
        if (exported) {
            info.resize(length);
            exported = CryptExportPublicKeyInfo(cspProv, keySpec, encoding, info.data(), &length);
            info.resize(length);
        }
        if (!exported) {
            reportCspError(*context_, "Błąd pobrania klucza publicznego użytkownika. CryptExportPublicKeyInfo: ",
                        GetLastError());
            return EKM_OK;
        }
        if (!findUserCertificateInSystemStore(*context_, info, der)) return EKM_OK;
    }
    SignedCertificate certificate;
    if (certificate.readFrom(der, 0) <= 0) {
        context_->report.entry(ReportEntryTag::error()) << "Błąd odczytu certyfikatu użytkownika z nośnika Microsoft CSP";
        return 19;
    }
    bool signing = true;
    bool decryption = true;
    if (Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::keyUsage)) {
        ASNbitstr usage;
        if (usage.readFrom(extension->extnValue, 0) <= 0) return 19;
        signing = usage.getBit(kDigitalSignature) == 1 || usage.getBit(kNonRepudiation) == 1;
        decryption = usage.getBit(kKeyEncipherment) == 1 || usage.getBit(kDataEncipherment) == 1;
    }
    setRole(KMKeyFile::USAGE_SIGNING, false);
    setRole(KMKeyFile::USAGE_DECRYPTION, false);
    setRole(KMKeyFile::USAGE_ONE_KEY, false);
    if (signing) {
        adoptUserCertificate(certificate, true);
        sgnKeyLength = certificate.tbsCertificate.getKeySize();
        setRole(KMKeyFile::USAGE_SIGNING, true);
    }
    if (decryption) {
        if (signing) {
            encCert = sgnCert;
            flags |= FLAG_DECRYPT_KEY | FLAG_DECRYPT_CERT;
        } else {
            adoptUserCertificate(certificate, false);
        }
        encKeyLength = certificate.tbsCertificate.getKeySize();
        setRole(KMKeyFile::USAGE_DECRYPTION, true);
    }
    if (signing && decryption) {
        setRole(KMKeyFile::USAGE_ONE_KEY, true);
        setRole(KMKeyFile::USAGE_SIGNING, false);
        setRole(KMKeyFile::USAGE_DECRYPTION, false);
    }
    sgnKeyType = 0;
    return EKM_OK;
}
