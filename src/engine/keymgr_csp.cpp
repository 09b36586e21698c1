// The CryptoAPI device: the provider context of the profile, its key's
// certificate, random bytes of the system and signatures with the key.

#include <algorithm>
#include <string>
#include <vector>

#include "certstore/certstore.h"
#include "cryptoapi/cryptoapi.h"
#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libutils/src/sysstore.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/base/api/orvpin.h"
#include "src/base/lasterrortext.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/csputils.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_csp.cpp";
}  // namespace

using namespace orvalis::platform;

namespace {

void reportContextError(ORVctx *context, const std::string &text) {
    if (context) context->report.entry(ReportEntryTag::error()) << text;
}

}  // namespace

// Opens the provider context that initCspProfile and both signature methods use. An earlier handle
// is released first, so a failure leaves cspProv at 0. cspSilent records the mode that worked, not
// the one asked for, and initCspProfile decides by it whether to hand over the PIN itself.
int KeyManager::initCspContext() {
    releaseCspContext();
    const ConfigurationManager &configuration = context_->cfgManager;
    const bool silent = configuration.cspSilentRequested();
    // CryptoAPI picks its default container or provider for a null pointer, which is why an empty
    // setting becomes null here.
    const char *container = configuration.cspContainer().empty() ? nullptr : configuration.cspContainer().c_str();
    const char *provider = configuration.cspProvider().empty() ? nullptr : configuration.cspProvider().c_str();
    const auto type = static_cast<DWORD>(configuration.cspProvType());
    HCRYPTPROV prov = 0;
    if (CryptAcquireContextA(&prov, container, provider, type, silent ? CRYPT_SILENT : 0)) {
        cspProv = prov;
        cspSilent = silent;
        return EKM_OK;
    }
    DWORD code = GetLastError();
    std::string text;
    // The provider cannot work without showing a window, so the call is tried once more with that
    // allowed. After a second failure code holds the new error, which then decides the result
    // below.
    if (code == NTE_SILENT_CONTEXT) {
        if (CryptAcquireContextA(&prov, container, provider, type, 0)) {
            cspProv = prov;
            cspSilent = false;
            return EKM_OK;
        }
        code = GetLastError();
        text = cryptoApiFailureText("Błąd ustawienia kontekstu CSP w trybie domyślnym. CryptAcquireContext: ", code);
    } else {
        text = cryptoApiFailureText(std::string("Błąd ustawienia kontekstu CSP w trybie ") +
                                        (silent ? "'cichym'" : "domyślnym") + ". CryptAcquireContext: ",
                                    code);
    }
    LastErrorText::instance().set(text.c_str());
    // A missing key container gives 67 and every other failure 66. A silent request refused first
    // with NTE_SILENT_CONTEXT and then with NTE_BAD_KEYSET gives 67.
    return code == NTE_BAD_KEYSET || code == NTE_KEYSET_NOT_DEF ? 67 : 66;
}

// Zeroing the handle makes a second call do nothing, so initCspContext and releaseDevice need not
// check whether a context is open.
void KeyManager::releaseCspContext() {
    if (!cspProv) return;
    CryptReleaseContext(cspProv, 0);
    cspProv = 0;
    cspSilent = false;
}

// Opens a context of its own with CRYPT_VERIFYCONTEXT, which needs no key container, so it works
// without initCspContext and leaves cspProv alone.
int KeyManager::getRandomFromCSP(std::uint8_t *buffer, std::uint32_t length) {
    HCRYPTPROV prov = 0;
    if (!CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        reportError("KeyManager::getRandomFromCSP: CryptAcquireContext nie powiodło się, last error: " +
                                  std::to_string(GetLastError()));
        return EKM_RBG_NOT_INITED;
    }
    if (!CryptGenRandom(prov, length, buffer)) {
        reportError("KeyManager::getRandomFromCSP: CryptGenRandom nie powiodło się, last error: " +
                                  std::to_string(GetLastError()));
        // Released only after the report, which reads GetLastError: the release could replace that
        // code.
        CryptReleaseContext(prov, 0);
        return EKM_RBG_NOT_INITED;
    }
    CryptReleaseContext(prov, 0);
    return EKM_OK;
}

// Compares only the public key bits, not the algorithm identifier, and takes the first match in
// store order. out is written on a match alone; key information that cannot be decoded ends in the
// same not-found report.
bool KeyManager::findUserCertificateInSystemStore(ORVctx *context, const std::vector<std::uint8_t> &publicKeyInfo,
                                                  std::vector<std::uint8_t> &out) {
    std::vector<std::vector<std::uint8_t>> files;
    if (!readCertStoreFiles("MY", files)) {
        reportContextError(context, cryptoApiFailureText("Błąd otwarcia systemowego magazynu certyfikatów użytkownika. "
                                                  "CertOpenSystemStore: ",
                                                  ERROR_FILE_NOT_FOUND));
        return false;
    }
    SubPubKeyInfo wanted;
    if (wanted.readFrom(publicKeyInfo, 0) > 0) {
        for (const auto &file : files) {
            for (auto &der : certificatesOfStoreFile(file)) {
                SignedCertificate certificate;
                if (certificate.readFrom(der, 0) <= 0) continue;
                if (!certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.equals(wanted.subjectPublicKey))
                    continue;
                out = std::move(der);
                return true;
            }
        }
    }
    reportContextError(context, cryptoApiFailureText(
                             "Błąd wyszukania certyfikatu użytkownika. CertFindCertificateInStore: ", CRYPT_E_NOT_FOUND));
    return false;
}

// Runs after initCspContext. It hands over the PIN where the context is silent, reads the
// certificate stored with the key, falls back to the system store, and derives the roles from the
// key usage. A key without a certificate is no error: the roles then stay as they were.
int KeyManager::initCspProfile() {
    const auto keySpec = static_cast<DWORD>(context_->cfgManager.cspKeySpec());
    if (cspSilent) {
        const bool signing = keySpec == AT_SIGNATURE;
        std::string pin;
        const int asked = context_->getPIN(signing ? ORV_PIN_SIGN : ORV_PIN_DECRYPT, pin, nullptr, true);
        if (asked == kPinNotCached) return signing ? 48 : 49;
        VIDID_UNIT_ASSERT(asked == 0);
        const bool handed = CryptSetProvParam(cspProv, signing ? PP_SIGNATURE_PIN : PP_KEYEXCHANGE_PIN,
                                              reinterpret_cast<const BYTE *>(pin.c_str()), 0);
        // Read at once, since the wipe or the report could change it. The wipe comes before the
        // check so that the PIN is cleared on failure too.
        const DWORD code = GetLastError();
        laSecureWipe(pin);
        if (!handed) {
            reportError(cryptoApiFailureText("Błąd podania hasła/pin-u. CryptSetProvParam: ", code));
            return EKM_CRD_COM;
        }
    }
    std::vector<std::uint8_t> der;
    HCRYPTKEY key = 0;
    // Only the PIN-related codes and a cancelled dialog end the method here. With any other
    // failure der stays empty and the search goes on by way of the exported public key.
    if (!CryptGetUserKey(cspProv, keySpec, &key)) {
        const DWORD code = GetLastError();
        reportError(cryptoApiFailureText("Błąd pobrania klucza użytkownika. CryptGetUserKey: ", code));
        // A wrong PIN: the card line's provider answers SCARD_E_INVALID_CHV.
        if (code == SCARD_W_WRONG_CHV || code == SCARD_E_INVALID_CHV) return 13;
        if (code == SCARD_W_CHV_BLOCKED) return 27;
        if (code == SCARD_W_CANCELLED_BY_USER) return 60;
    } else {
        const char *readFailure = "Błąd pobrania certyfikatu użytkownika. CryptGetKeyParam: ";
        DWORD length = 0;
        // The null buffer asks for the size only. A failure here is reported but not fatal, as the
        // store may still have the certificate; a failure of the second call ends the method.
        if (!CryptGetKeyParam(key, KP_CERTIFICATE, nullptr, &length, 0)) {
            reportError(cryptoApiFailureText(readFailure, GetLastError()));
        } else {
            der.resize(length);
            if (!CryptGetKeyParam(key, KP_CERTIFICATE, der.data(), &length, 0)) {
                reportError(cryptoApiFailureText(readFailure, GetLastError()));
                CryptDestroyKey(key);
                return EKM_CRD_COM;
            }
            // The second call stores the real length. If 1200 bytes were announced and 1187
            // written, der shrinks to 1187; the minimum keeps it from growing past its buffer.
            der.resize(std::min<std::size_t>(length, der.size()));
        }
        CryptDestroyKey(key);
    }
    if (der.empty()) {
        constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
        DWORD length = 0;
        std::vector<std::uint8_t> info;
        bool exported = CryptExportPublicKeyInfo(cspProv, keySpec, kEncoding, nullptr, &length);
        if (exported) {
            info.resize(length);
            exported = CryptExportPublicKeyInfo(cspProv, keySpec, kEncoding, info.data(), &length);
        }
        if (!exported) {
            reportError(cryptoApiFailureText(
                                      "Błąd pobrania klucza publicznego użytkownika. CryptExportPublicKeyInfo: ",
                                      GetLastError()));
        } else {
            info.resize(std::min<std::size_t>(length, info.size()));
            findUserCertificateInSystemStore(context_, info, der);
        }
        if (der.empty()) return EKM_OK;
    }
    SignedCertificate certificate;
    ASNbitstr usage;
    Extension *keyUsage = nullptr;
    // keyUsage is assigned inside the condition, after the certificate has been decoded. An absent
    // extension passes and leaves it null; one that is present but unreadable gives 19.
    if (certificate.readFrom(der, 0) <= 0 ||
        ((keyUsage = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::keyUsage)) &&
         usage.readFrom(keyUsage->extnValue, 0) <= 0)) {
        reportError("Błąd odczytu certyfikatu użytkownika z nośnika Microsoft CSP");
        return 19;
    }
    // In X.509 bits 0 and 1 are digitalSignature and nonRepudiation, bits 2 and 3 keyEncipherment
    // and dataEncipherment. No extension means no restriction, so both are true. A certificate
    // with only bit 5 set gets neither role.
    const bool signing = !keyUsage || usage.getBit(0) == 1 || usage.getBit(1) == 1;
    const bool decryption = !keyUsage || usage.getBit(2) == 1 || usage.getBit(3) == 1;
    setRole(KMKeyFile::USAGE_SIGNING, false);
    setRole(KMKeyFile::USAGE_DECRYPTION, false);
    setRole(KMKeyFile::USAGE_ONE_KEY, false);
    if (signing) {
        adoptUserCertificate(certificate, true);
        sgnKeyLength = certificate.tbsCertificate.getKeySize();
        setRole(KMKeyFile::USAGE_SIGNING, true);
    }
    if (decryption) {
        adoptUserCertificate(certificate, false);
        encKeyLength = certificate.tbsCertificate.getKeySize();
        setRole(KMKeyFile::USAGE_DECRYPTION, true);
    }
    // USAGE_ONE_KEY replaces the two single roles. With bits 0 and 2 set, both blocks above have
    // run and the certificate is adopted twice, then only USAGE_ONE_KEY remains.
    if (signing && decryption) {
        setRole(KMKeyFile::USAGE_ONE_KEY, true);
        setRole(KMKeyFile::USAGE_SIGNING, false);
        setRole(KMKeyFile::USAGE_DECRYPTION, false);
    }
    sgnKeyType = 0;
    return EKM_OK;
}
