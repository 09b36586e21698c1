// Token search: the tokens of the loaded PKCS#11 module, the token that holds
// the profile's certificate or public key, and the keys without certificates.

#include <algorithm>
#include <cstring>
#include <string>

#include "labasic/lasecure.h"
#include "libasn/asnbitst.h"
#include "libasn/asnocstr.h"
#include "libutils/src/logger.h"
#include "libutils/src/tlists.h"
#include "libx509/certificate.h"
#include "libx509/ecparams.h"
#include "libx509/x509time.h"
#include "src/base/api/orvpin.h"
#include "src/core/dnutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/keymgr_tokens.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/p11texts.h"
#include "src/keydevices/pkcs11device_guard.h"

namespace {

// Vendor result of a Luna device's login with a wrong PIN.
constexpr CK_RV kLunaWrongPin = 0x80000067;
// Option: certificates outside their validity period still take part.
constexpr std::int32_t kOptionAcceptExpired = 37;
// Certificate filter field of the e-mail address.
constexpr std::int32_t kFilterEmail = 101;
// A longer value ends the reading of the token with EKM_CRD_COM; the object is not merely skipped.
// The same holds for a key id above kMaxKeyId.
constexpr CK_ULONG kMaxCertificateValue = 32768;
constexpr CK_ULONG kMaxKeyId = 512;
constexpr std::size_t kMaxKeyPart = 4096;
// Key-usage bits tested for signing and for decryption.
constexpr int kSigningUsageBits[] = {0, 1, 5, 6};
// In X.509 these are keyEncipherment, dataEncipherment and keyAgreement. The signing bits above
// are digitalSignature, nonRepudiation, keyCertSign and cRLSign.
constexpr int kDecryptionUsageBits[] = {2, 3, 4};

// The buffer has one character more than the digits, and the second resize cuts it off: 3 bytes
// use 7 characters and return 6.
std::string hex(const std::uint8_t *bytes, std::size_t count) {
    std::string text(2 * count + 1, '\0');
    binToHex(bytes, static_cast<int>(count), text.data());
    text.resize(2 * count);
    return text;
}

std::string hex(const std::vector<std::uint8_t> &bytes) { return hex(bytes.data(), bytes.size()); }

// PKCS#11 text fields are padded with blanks and have no terminating zero, so the length must be
// given.
std::string fixed(const char *text, std::size_t length) { return std::string(text, length); }

bool keyWithoutCertListed(const std::vector<KeyWithoutCertificate> &keys, const std::vector<std::uint8_t> &id) {
    return std::any_of(keys.begin(), keys.end(), [&](const KeyWithoutCertificate &k) { return k.keyId == id; });
}

// The keyUsage bit string, or false when the extension is absent or does not decode.
bool readKeyUsage(SignedCertificate &certificate, ASNbitstr &usage) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText("2.5.29.15");
    return extension != nullptr && usage.readFrom(extension->extnValue, 0) > 0;
}

// Whether one of `bits` is set; true without a decodable extension.
template <std::size_t N>
bool hasAnyUsage(SignedCertificate &certificate, const int (&bits)[N]) {
    ASNbitstr usage;
    if (!readKeyUsage(certificate, usage)) return true;
    return std::any_of(std::begin(bits), std::end(bits), [&](int bit) { return usage.getBit(bit) == 1; });
}

// Bit i + 16 of `required` selects keyUsage bit i, bit i gives its required value.
bool usageRequirementMet(SignedCertificate &certificate, std::uint32_t required) {
    ASNbitstr usage;
    const bool decoded = readKeyUsage(certificate, usage);
    // The nine keyUsage bits are 0 to 8. With `required` 0x00030001, bits 0 and 1 are selected:
    // bit 0 must be set and bit 1 must be clear. A value of 0 selects nothing and accepts any
    // certificate.
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(required & (1u << (bit + 16)))) continue;
        const bool wanted = (required & (1u << bit)) != 0;
        // Without a decodable extension each usage counts as present. Such a certificate meets a
        // demand for a set bit but fails a demand for a clear one.
        const bool present = !decoded || usage.getBit(bit) == 1;
        if (wanted != present) return false;
    }
    return true;
}

// The filter may be any part of an address, and upper and lower case differ: "anna" is found in
// "joanna@host" but "Anna" is not.
bool emailMatches(SignedCertificate &certificate, const std::string &filter) {
    TextStringList emails;
    getCertificateEmails(certificate, emails, false);
    for (ListPosition pos = emails.GetHeadPosition(); pos;)
        if (std::strstr(emails.GetNext(pos), filter.c_str()) != nullptr) return true;
    return false;
}

std::shared_ptr<SignedCertificate> decode(const std::vector<std::uint8_t> &der) {
    auto certificate = std::make_shared<SignedCertificate>();
    if (der.empty() || certificate->readFrom(der, 0) <= 0) return nullptr;
    return certificate;
}

// Trimmed of blanks and zero bytes at both ends.
std::string trimmed(const char *text, std::size_t length) {
    std::size_t begin = 0, end = length;
    const auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text + begin, end - begin);
}

// True, with a warning, when the session of a search failed because the
// module does not recognise the token (an uninitialised token, such as
// softhsm2's free slot): the search passes the token over.
bool passedOver(const PKCS11Device &device, int session, const char *prefix, int number) {
    // Judges by device.lastRv, so it has to follow the failed session directly, before another
    // device call. For other failures it answers false and the caller returns the session's
    // result.
    if (session == EKM_OK || device.lastRv != CKR_TOKEN_NOT_RECOGNIZED) return false;
    p11dLog(kLogWarning, std::string(prefix) + "Skipping token: " + std::to_string(number) +
                             ", the module does not recognise it");
    return true;
}

// A DER integer gets a zero byte in front when its top bit is set, while a token may give the bare
// number. Stripped, 00 C1 and C1 compare equal. A value of zeros alone becomes empty.
std::vector<std::uint8_t> withoutLeadingZeros(std::vector<std::uint8_t> bytes) {
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
    bytes.erase(bytes.begin(), first);
    return bytes;
}

}  // namespace

// The signature check with the certificate's own key costs more, so it runs only for certificates
// marked as CA.
bool isSelfSignedCa(SignedCertificate &certificate) {
    return certificate.isCA() && certificate.verifySignature(certificate.tbsCertificate.subjectPublicKeyInfo) == 1;
}

// Counts the pairs usable as a user's key: a pair without a certificate counts, one with a
// self-signed CA does not.
int PKCS11TokenItemManager::keyAndCertsCount(int side) const {
    int count = 0;
    for (const TokenKeyPair &pair : pairs(side))
        if (!pair.certificate || !isSelfSignedCa(*pair.certificate)) ++count;
    return count;
}

bool PKCS11TokenItemManager::hasKeyId(int side, const std::vector<std::uint8_t> &keyId) const {
    const auto &list = pairs(side);
    return std::any_of(list.begin(), list.end(), [&](const TokenKeyPair &p) { return p.keyId == keyId; });
}

// An identity is 32 bytes of label, followed by 16 bytes of serial number in the full 48-byte
// form. The label must match in any case. The serial is compared only when the length is 48 and
// neither side is blank, so a 32-byte identity fits each token with that label.
bool tokenIdentityMatches(const char *identity, std::size_t length, const CK_TOKEN_INFO &info) {
    if (identity == nullptr || length < 32) return false;
    const std::string label = trimmed(identity, 32);
    const std::string serial = length == 48 ? trimmed(identity + 32, 16) : std::string();
    const std::string tokenLabel = trimmed(reinterpret_cast<const char *>(info.label), sizeof info.label);
    const std::string tokenSerial =
        trimmed(reinterpret_cast<const char *>(info.serialNumber), sizeof info.serialNumber);
    if (label != tokenLabel) return false;
    return serial.empty() || tokenSerial.empty() || serial == tokenSerial;
}

// Adds an item for each slot whose reader fits and whose token information can be read. The
// searches below work on this list and hand out pointers to its items, so it must outlive their
// results.
int KeyManager::enumerateTokens(TypedPointerList<PKCS11TokenItemManager> &tokens, const std::string &readerName) {
    if (device.initSlots(true) != E_P11D_OK) {
        p11dLog(kLogError, "KeyManager::enumerateTokens. PKCS#11 init slots with tokens error: " +
                               std::to_string(device.lastRv));
        return 36;
    }
    if (device.slotNum == 0) {
        p11dLog(kLogError, "KeyManager::enumerateTokens. PKCS#11 there are no slots with tokens on device");
        if (context_) context_->report.entry(ReportEntryTag::error()) << "Nie wykryto żadnego tokenu PKCS#11.";
        return EKM_CRD_NOTF;
    }
    std::string line = "KeyManager::enumerateTokens. PKCS#11 there are " + std::to_string(device.slotNum) +
                       " slots with tokens on device";
    if (!readerName.empty()) line += ". Required reader name: " + readerName;
    p11dLog(kLogDebug, line);
    // PKCS#11 pads the slot description with blanks to 64 characters, so the required name is
    // brought to that form: "ACR" becomes 3 letters and 61 blanks. The comparison is exact, so
    // part of a reader name does not match.
    std::string wantedReader = readerName.substr(0, 64);
    wantedReader.resize(64, ' ');
    int listedCount = 0;
    for (std::int32_t index = 0; index < device.slotNum; ++index) {
        CK_SLOT_INFO slot{};
        // Failed slot information ends the enumeration, whereas failed token information further
        // down only drops that token.
        if (device.getSlotInfo(index, &slot) != E_P11D_OK) return 36;
        const std::string description = fixed(reinterpret_cast<const char *>(slot.slotDescription), 64);
        if (!readerName.empty() && description != wantedReader) {
            p11dLog(kLogWarning, "KeyManager::enumerateTokens. PKCS#11 slot name: " + description +
                                     " does not match required slot");
            continue;
        }
        CK_TOKEN_INFO info{};
        if (device.getTokenInfo(index, &info) != E_P11D_OK) {
            p11dLog(kLogError, "KeyManager::enumerateTokens. PKCS#11 get token info error: " +
                                   std::to_string(device.lastRv) + " for slot: " + std::to_string(index));
            if (context_)
                context_->report.entry(ReportEntryTag::error())
                    << ("Pominięto token, z powodu błędu zwróconego przez bibliotekę PKCS#11: " +
                        p11ReturnValueText(static_cast<std::uint32_t>(device.lastRv), 0));
            continue;
        }
        auto *token = new PKCS11TokenItemManager;
        token->slotIndex = index;
        // Label and serial number are joined in the layout that tokenIdentityMatches takes apart.
        // The searches also compare these 48 bytes to tell two tokens apart.
        std::memcpy(token->identity, info.label, 32);
        std::memcpy(token->identity + 32, info.serialNumber, 16);
        std::memcpy(token->label, info.label, 32);
        std::memcpy(token->slotDescription, slot.slotDescription, 64);
        std::memcpy(token->model, info.model, sizeof token->model);
        token->protectedAuthPath = (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) ? 1 : 0;
        p11dLog(kLogDebug, "KeyManager::enumerateTokens. PKCS#11 slot: " + std::to_string(index) +
                               ", token label: '" + fixed(token->label, 32) + "', " + "token sn: '" +
                               fixed(token->identity + 32, 16) + "'");
        tokens.AddTail(token);
        ++listedCount;
    }
    if (context_)
        context_->report << ("Ilość wykrytych tokenów PKCS#11, które pasują do profilu: " +
                             std::to_string(listedCount));
    // Also the result when slots exist but none fitted, so the caller must be ready for an empty
    // list.
    return EKM_OK;
}

// Any failure of the first attempt leads to the second, with the last argument false, and the
// caller sees only the second one's result.
int KeyManager::openTokenForSearch(PKCS11TokenItemManager &token) {
    if (openPKCS11TokenSession(token.identity, token.slotIndex, true) == EKM_OK) return EKM_OK;
    return openPKCS11TokenSession(token.identity, token.slotIndex, false);
}

// Copies the objects of one sort from the token into its item, so later searches can match without
// reading them again. The token's session must be open. `lunaLogin` permits a PIN login, which is
// carried out only on a Luna device and with a context.
int KeyManager::readTokenObjects(PKCS11TokenItemManager &token, bool certificates, const char *caller,
                                 bool lunaLogin) {
    std::uint8_t &done = certificates ? token.certificatesRead : token.publicKeysRead;
    // Certificates and public keys have separate marks, so reading one sort does not stand in for
    // the other.
    if (done) return EKM_OK;
    const std::string prefix = std::string("KeyManager::") + caller + ". PKCS#11 " +
                               (certificates ? "certificate handles count" : "public key handles count");
    std::list<CK_OBJECT_HANDLE> handles;
    // Clears the handles first, because it runs again after a login and the new list must replace
    // the old one.
    const auto list = [&]() {
        handles.clear();
        return certificates
                   ? device.getAllKeyCertHandles(handles, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)
                   : device.getAllPublicKeyHandles(handles, nullptr, nullptr, 0, nullptr, 0);
    };
    if (list() != E_P11D_OK) return EKM_CRD_COM;
    p11dLog(kLogDebug, prefix + ": " + std::to_string(handles.size()));
    if (device.isLuna && lunaLogin && context_) {
        std::string pin;
        bool external = false;
        // The signing PIN is tried first and the decryption PIN only if that is not to be had.
        // With neither, the search goes on with the objects visible without a login.
        if (context_->getPIN(ORV_PIN_SIGN, pin, &external, true) == 0 ||
            context_->getPIN(ORV_PIN_DECRYPT, pin, &external, true) == 0) {
            const int login = loginPKCS11Token(pin, external);
            // Wiped before the login result is looked at, so the PIN leaves memory on the failing
            // paths too.
            laSecureZero(pin.data(), pin.size());
            // A wrong Luna PIN is a vendor code and gets result 13 of its own; other failures pass
            // through as they are.
            if (login != EKM_OK) return device.lastRv == kLunaWrongPin ? 13 : login;
            if (list() != E_P11D_OK) return EKM_CRD_COM;
            p11dLog(kLogDebug, prefix + " (after logging to token): " + std::to_string(handles.size()));
        }
    }
    std::vector<TokenObject> &objects = certificates ? token.certificateObjects : token.publicKeyObjects;
    for (CK_OBJECT_HANDLE handle : handles) {
        TokenObject object;
        object.handle = handle;
        try {
            if (certificates) {
                object.value = device.getObjectAttribute(handle, CKA_VALUE);
                if (object.value.size() > kMaxCertificateValue) return EKM_CRD_COM;
            }
            // The id is needed for both sorts, since pairs and key lists go by it. A missing
            // attribute drops the object, while another device error ends the whole read.
            object.id = device.getObjectAttribute(handle, CKA_ID);
            if (object.id.size() > kMaxKeyId) return EKM_CRD_COM;
        } catch (const P11DeviceException &e) {
            // An object without the value is left out.
            if (e.code == E_P11D_ATTRIBUTE_NOT_FOUND) continue;
            if (std::strcmp(caller, "findKeysWithoutCertsOnToken") == 0)
                p11dLog(kLogError, "KeyManager::findKeysWithoutCertsOnToken. pkcs11Dev get CKA_ID error: " +
                                       std::to_string(device.lastRv));
            return EKM_CRD_COM;
        }
        objects.push_back(std::move(object));
    }
    // Set only after the last object, so a read that broke off is not taken for a complete one.
    done = 1;
    return EKM_OK;
}

// Passes each certificate through a chain of filters; the first to get through fixes `chosen`,
// which points into `tokens` and is not changed afterwards. The search also leaves traces in the
// manager: self-signed CAs are offered to the trusted list, signing candidates are collected, and
// keys whose certificate turned up leave keysWithoutCertsOnCard.
int KeyManager::findTokenByCertificates(PKCS11TokenItemManager *&chosen,
                                        TypedPointerList<PKCS11TokenItemManager> &tokens, bool signing,
                                        const std::vector<std::uint8_t> &label,
                                        const std::vector<std::uint8_t> &keyId, std::uint32_t requiredUsage,
                                        const std::vector<std::uint8_t> &profileCert,
                                        std::int32_t filterFieldType, const std::string &filter, int keyIdMode) {
    static const char kPrefix[] = "KeyManager::findTokenByCertificates. ";
    chosen = nullptr;
    p11dLog(kLogDebug, std::string(kPrefix) + (signing ? "Sign key" : "Enc key") +
                           ", key usage requirement: " + std::to_string(requiredUsage) + ", " + ", required token label: " +
                           (label.empty() ? std::string("not set, ")
                                          : "'" + std::string(label.begin(), label.end()) + "', ") +
                           "key id: " + (keyId.empty() ? std::string("not set, ") : "'" + hex(keyId) + "', "));
    const int side = signing ? PKCS11TokenItemManager::kSigning : PKCS11TokenItemManager::kDecryption;
    bool validAccepted = false;
    X509time now;
    now.setNow(true);
    int number = 0;
    for (ListPosition pos = tokens.GetHeadPosition(); pos; ++number) {
        PKCS11TokenItemManager &token = *tokens.GetNext(pos);
        // The label must have the full 32 bytes with its blanks, as the token stores it; a shorter
        // one matches no token.
        if (!label.empty() && !(label.size() == 32 && std::memcmp(token.label, label.data(), 32) == 0)) {
            p11dLog(kLogWarning, std::string(kPrefix) + "Skipping token: " + std::to_string(number) + ", label: '" +
                                     fixed(token.label, 32) + "' does not match required label");
            continue;
        }
        if (!token.certificatesRead) {
            int result = openTokenForSearch(token);
            // Has to come before the test of `result`, or one uninitialised token would end the
            // search for the others.
            if (passedOver(device, result, kPrefix, number)) continue;
            if (result != EKM_OK) return result;
            result = readTokenObjects(token, true, "findTokenByCertificates", !label.empty());
            if (result != EKM_OK) return result;
            // The matching below works on the copied objects alone, so the session and the PINs
            // are not needed any longer.
            forgetPinsAndCloseSession();
        }
        for (const TokenObject &object : token.certificateObjects) {
            const std::string skipping = std::string(kPrefix) + "Skipping certificate: " +
                                         std::to_string(object.handle);
            auto certificate = decode(object.value);
            if (!certificate) {
                p11dLog(kLogWarning, skipping + ". Certificate parsing error!");
                continue;
            }
            if (isSelfSignedCa(*certificate)) {
                // The result is ignored on purpose of the search: a CA that is already listed or
                // is refused must not stop it.
                addTrustedCertificate(std::make_shared<SignedCertificate>(*certificate), 2);
                if (profileCert.empty()) {
                    p11dLog(kLogWarning,
                            std::string(kPrefix) + "Certificate set in ORVPROFILE_ATTR_SKEY_CERT is empty");
                    continue;
                }
                // A self-signed CA can serve as the key's certificate only when it is byte for
                // byte the one in the profile. It then skips the keyIdMode test, which applies to
                // the other certificates.
                if (profileCert != object.value) {
                    p11dLog(kLogWarning, std::string(kPrefix) +
                                             "Certificate set in ORVPROFILE_ATTR_SKEY_CERT does not match current "
                                             "certificate");
                    continue;
                }
            } else if (keyIdMode == 0 || (keyIdMode == 1 && object.id != keyId)) {
                // Mode 0 leaves out each certificate that gets here, and mode 1 those with another
                // id. Other modes let it go on to the filters below.
                continue;
            }
            if (signing ? !hasAnyUsage(*certificate, kSigningUsageBits)
                        : !hasAnyUsage(*certificate, kDecryptionUsageBits)) {
                p11dLog(kLogWarning, skipping + (signing ? ". Certificate key usage is not valid for signing!"
                                                         : ". Certificate key usage is not valid for encryption!"));
                continue;
            }
            if (signing) {
                // Recorded before the remaining filters, so the candidates include signing
                // certificates that are then turned down for their id, e-mail address, usage or
                // validity, and those of tokens that are not chosen.
                signingCertificateCandidates.push_back(
                    {object.id, std::make_shared<SignedCertificate>(*certificate)});
                if (!profileCert.empty() && profileCert != object.value) {
                    p11dLog(kLogWarning, skipping + ". Certificate does not match given certificate!");
                    continue;
                }
            }
            // After mode 1 this always holds for ordinary certificates. It matters in the other
            // modes and for a self-signed CA from the profile.
            if (!keyId.empty() && object.id != keyId) {
                p11dLog(kLogWarning, skipping + ". Certificate key id: '" + hex(object.id) +
                                         "' does not match given id!");
                continue;
            }
            if (filterFieldType == kFilterEmail && !filter.empty() && !emailMatches(*certificate, filter)) {
                p11dLog(kLogWarning, skipping + ". Certificate email does not match given email!");
                continue;
            }
            if (!usageRequirementMet(*certificate, requiredUsage)) {
                p11dLog(kLogWarning, skipping + ". Certificate key usage does not match the required usage!");
                continue;
            }
            // checkValidity answers 0 for a time within the period. `now` is taken once before the
            // loop, so each certificate is judged at the same moment.
            const bool valid = certificate->tbsCertificate.checkValidity(now) == 0;
            if (!valid) {
                p11dLog(kLogError, std::string(kPrefix) + "Certificate is not valid!");
                // An expired or not yet valid certificate goes on only if the option allows it;
                // without a context there is no option, and it is dropped.
                if (!context_ || context_->cfgManager.getIntOption(kOptionAcceptExpired) == 0) continue;
            }
            // Until a valid certificate has been filed, each match may set the flags of the chosen
            // token. After that, a valid match on a token with another identity is only logged,
            // and the first choice stands.
            if (!validAccepted) {
                p11dLog(kLogDebug, std::string(kPrefix) + "Certificate: " + std::to_string(object.handle) +
                                       " matches given criteria");
                if (!chosen) chosen = &token;
                if (signing)
                    chosen->holdsSigningKey = chosen->signingKeyHasCertificate = 1;
                else
                    chosen->holdsDecryptionKey = chosen->decryptionKeyHasCertificate = 1;
            } else if (valid && std::memcmp(chosen->identity, token.identity, sizeof token.identity) != 0) {
                p11dLog(kLogError, std::string(kPrefix) +
                                       "There are more than one token with certificates matching given criteria!");
            }
            // A token's pairs hold only its own objects: a later token's
            // certificate is not filed under the chosen one.
            if (chosen != &token) continue;
            // One pair for each key id: a further certificate with the same id is not filed, and
            // the first one stays.
            if (!chosen->hasKeyId(side, object.id)) chosen->pairs(side).push_back({object.id, certificate});
            if (valid) validAccepted = true;
            p11dLog(kLogDebug, std::string(kPrefix) + "Add key and cert: " + hex(object.id) + "to foundCerts");
            // The key now has a certificate, so its entry from an earlier public key search is no
            // longer true.
            std::erase_if(keysWithoutCertsOnCard, [&](const KeyWithoutCertificate &k) { return k.keyId == object.id; });
        }
    }
    if (!chosen) {
        p11dLog(kLogError, std::string(kPrefix) + "There are no certificates on tokens matching given criteria!");
        return EKM_KEY_NOT_FOUND;
    }
    return EKM_OK;
}

// The search for tokens whose certificates did not help. With a profile certificate, the key on
// the token must belong to it; without one, the key id decides. Matches on two different tokens
// end it with 41, where the certificate search only logs them.
int KeyManager::findTokenByPublicKeys(PKCS11TokenItemManager *&chosen,
                                      TypedPointerList<PKCS11TokenItemManager> &tokens, bool signing,
                                      const std::vector<std::uint8_t> &label, const std::vector<std::uint8_t> &keyId,
                                      const std::vector<std::uint8_t> &profileCert, int keyIdMode) {
    static const char kPrefix[] = "KeyManager::findTokenByPublicKeys. ";
    chosen = nullptr;
    p11dLog(kLogDebug, std::string(kPrefix) + (signing ? "Sign key" : "Enc key") + ", required token label: " +
                           (label.empty() ? std::string("not set, ")
                                          : "'" + std::string(label.begin(), label.end()) + "', ") +
                           "key id: " + (keyId.empty() ? std::string("not set, ") : "'" + hex(keyId) + "', "));
    std::shared_ptr<SignedCertificate> certificate;
    if (!profileCert.empty()) {
        // Decoded before any token is opened: an unreadable profile certificate can match no key,
        // so the search ends at once.
        certificate = decode(profileCert);
        if (!certificate) {
            p11dLog(kLogError, std::string(kPrefix) + "cert.readFromVector() error!");
            return EKM_KEY_NOT_FOUND;
        }
    }
    const int side = signing ? PKCS11TokenItemManager::kSigning : PKCS11TokenItemManager::kDecryption;
    int number = 0;
    for (ListPosition pos = tokens.GetHeadPosition(); pos; ++number) {
        PKCS11TokenItemManager &token = *tokens.GetNext(pos);
        if (!label.empty() && !(label.size() == 32 && std::memcmp(token.label, label.data(), 32) == 0)) {
            p11dLog(kLogWarning, std::string(kPrefix) + "Skipping token: " + std::to_string(number) + ", label: '" +
                                     fixed(token.label, 32) + "' does not match required label");
            continue;
        }
        // Opened even when the public keys were read before, because matching and describing a key
        // below fetch further attributes from the token.
        int result = openTokenForSearch(token);
        if (passedOver(device, result, kPrefix, number)) continue;
        if (result != EKM_OK) return result;
        result = readTokenObjects(token, false, "findTokenByPublicKeys", !label.empty());
        if (result != EKM_OK) return result;
        for (const TokenObject &object : token.publicKeyObjects) {
            if (keyIdMode == 0 || (keyIdMode == 1 && object.id != keyId)) continue;
            p11dLog(kLogDebug, std::string(kPrefix) + "Public key: " + std::to_string(object.handle) + ", key id: '" +
                                   hex(object.id) + "'");
            if (!certificate) {
                if (!keyId.empty() && object.id != keyId) {
                    p11dLog(kLogWarning, std::string(kPrefix) + "Skipping public key: " +
                                             std::to_string(object.handle) + ". Public key id: '" + hex(object.id) +
                                             "' does not match given id!");
                    continue;
                }
            } else {
                bool matches = false;
                // The key itself is compared, so a token key whose id differs from the wanted one
                // is still found, unless mode 1 has already sorted it out. A failed comparison
                // ends the search; a mere mismatch moves on to the next key.
                result = tokenKeyMatchesCertificate(*certificate, object.handle, matches);
                if (result != EKM_OK) return result;
                if (!matches) continue;
            }
            // Checked before the key is filed, so nothing of a second token gets into the lists.
            if (chosen && std::memcmp(chosen->identity, token.identity, sizeof token.identity) != 0) {
                p11dLog(kLogError, std::string(kPrefix) +
                                       "There are more than one token with public key matching given criteria!");
                return 41;
            }
            p11dLog(kLogDebug, std::string(kPrefix) + "Public key: " + std::to_string(object.handle) +
                                   " matches given criteria");
            if (!chosen) chosen = &token;
            if (certificate) {
                // Decoded a second time, which gives the pair a certificate object apart from the
                // one used for comparing.
                auto filed = decode(profileCert);
                if (!filed) return 19;
                if (!chosen->hasKeyId(side, object.id)) chosen->pairs(side).push_back({object.id, filed});
                if (signing)
                    chosen->holdsSigningKey = chosen->signingKeyHasCertificate = 1;
                else
                    chosen->holdsDecryptionKey = chosen->decryptionKeyHasCertificate = 1;
            }
            // With a profile certificate the pair was filed just above, so this part is for keys
            // found by id alone. A key paired on either side has a certificate and is not listed
            // as lacking one.
            if (!chosen->hasKeyId(PKCS11TokenItemManager::kSigning, object.id) &&
                !chosen->hasKeyId(PKCS11TokenItemManager::kDecryption, object.id)) {
                if (!keyWithoutCertListed(keysWithoutCertsOnCard, object.id)) {
                    KeyWithoutCertificate entry;
                    result = fillKeyParameterWihoutCert(object, entry);
                    // Result 12 means a key type of unusable length: that key is left out and the
                    // search continues, while other failures end it.
                    if (result == 12) continue;
                    if (result != EKM_OK) return result;
                    keysWithoutCertsOnCard.push_back(std::move(entry));
                }
                // Keeps the ids unique. KeyManager::getKeyIds depends on their number: a single id
                // is used as it is, but one listed twice would count as several.
                if (!isKeyIdListed(!signing, object.id))
                    (signing ? signingKeyIds : decryptionKeyIds).push_back(object.id);
                if (signing) {
                    chosen->holdsSigningKey = 1;
                    chosen->signingKeyHasCertificate = 0;
                } else {
                    chosen->holdsDecryptionKey = 1;
                    chosen->decryptionKeyHasCertificate = 0;
                }
            }
        }
        if (chosen) {
            std::uint8_t &hasCertificate =
                signing ? chosen->signingKeyHasCertificate : chosen->decryptionKeyHasCertificate;
            if (!hasCertificate) {
                // Pairs filed by an earlier search may still lack the flag; their certificates are
                // fetched by key id, and one that is not found ends the search. Without pairs the
                // loop does nothing and the flag stays 0.
                for (TokenKeyPair &pair : chosen->pairs(side)) {
                    auto stored = std::make_shared<SignedCertificate>();
                    if (device.getCertificate(pair.keyId, *stored) != E_P11D_OK) return EKM_CRT_NOT_FOUND;
                    pair.certificate = stored;
                    hasCertificate = 1;
                }
            }
        } else {
            p11dLog(kLogError, std::string(kPrefix) + "There are no public keys on tokens matching given criteria!");
        }
        // Comes last for each token, as the certificate reads above still use the session.
        forgetPinsAndCloseSession();
    }
    return chosen ? EKM_OK : EKM_KEY_NOT_FOUND;
}

// Lists the public keys that have no pair on this token. It relies on the pairs, so the
// certificate search has to come first: before it, keys with a certificate would be listed as
// well.
int KeyManager::findKeysWithoutCertsOnToken(PKCS11TokenItemManager &token, bool signing) {
    p11dLog(kLogInfo, "KeyManager::findKeysWithoutCertsOnToken BEGIN tokenSN:" + fixed(token.identity, 48));
    int result = openTokenForSearch(token);
    if (result != EKM_OK) return result;
    result = readTokenObjects(token, false, "findKeysWithoutCertsOnToken", false);
    if (result != EKM_OK) return result;
    for (const TokenObject &object : token.publicKeyObjects) {
        p11dLog(kLogDebug, "KeyManager::findKeysWithoutCertsOnToken. pkcs11Dev keyID: " +
                               hex(object.id.data(), std::min<std::size_t>(object.id.size(), 20)));
        if (token.hasKeyId(PKCS11TokenItemManager::kSigning, object.id) ||
            token.hasKeyId(PKCS11TokenItemManager::kDecryption, object.id))
            continue;
        // The entry describes the key for both uses. A second call for the other side finds it and
        // only adds the id to that side's list.
        if (!keyWithoutCertListed(keysWithoutCertsOnCard, object.id)) {
            KeyWithoutCertificate entry;
            result = fillKeyParameterWihoutCert(object, entry);
            if (result == 12) continue;
            if (result != EKM_OK) return result;
            keysWithoutCertsOnCard.push_back(std::move(entry));
            p11dLog(kLogDebug, "KeyManager::findKeysWithoutCertsOnToken. Add key: " + hex(object.id) +
                                   "to keysWithoutCertsOnCard");
        }
        if (!isKeyIdListed(!signing, object.id)) (signing ? signingKeyIds : decryptionKeyIds).push_back(object.id);
    }
    device.closeSession();
    p11dLog(kLogInfo, "KeyManager::findKeysWithoutCertsOnToken. END 0");
    return EKM_OK;
}

// Fills in id, type and length from the token, whose session must be open. Result 12 tells the
// callers to pass over this key. A type other than RSA or EC gives EKM_BAD_PARAM, which ends their
// search.
int KeyManager::fillKeyParameterWihoutCert(const TokenObject &key, KeyWithoutCertificate &out) {
    out.keyId = key.id;
    p11dLog(kLogDebug, "KeyManager::fillKeyParameterWihoutCert. pkcs11Dev keyID: " +
                           hex(key.id.data(), std::min<std::size_t>(key.id.size(), 20)) +
                           "isOnKeysWithoutCertsList false");
    std::vector<std::uint8_t> type;
    try {
        type = device.getObjectAttribute(key.handle, CKA_KEY_TYPE);
    } catch (const P11DeviceException &) {
        p11dLog(kLogError, "KeyManager::fillKeyParameterWihoutCert. pkcs11Dev get CKA_KEY_TYPE error: " +
                               std::to_string(device.lastRv));
        return EKM_CRD_COM;
    }
    // CK_KEY_TYPE is an unsigned long, 8 bytes on some platforms and 4 on others, so both lengths
    // are accepted.
    if (type.size() != sizeof(CK_KEY_TYPE) && type.size() != 4) return 12;
    CK_KEY_TYPE keyType = 0;
    // `keyType` starts at zero because a 4-byte value fills only part of an 8-byte variable; on a
    // little-endian machine that is the low half, and the number comes out right.
    std::memcpy(&keyType, type.data(), std::min(type.size(), sizeof keyType));
    if (keyType == CKK_RSA) {
        // The type numbers are those of keyTypeOfAlgorithm: 0 for RSA and 2 for EC.
        out.keyType = 0;
        return getRSAKeyWithoutCertLength(key, out.bits);
    }
    if (keyType == CKK_EC) {
        out.keyType = 2;
        return getECKeyWithoutCertLength(key, out.bits);
    }
    return EKM_BAD_PARAM;
}

// A modulus length of unexpected size leaves `bits` at 0 with EKM_OK, so a caller must take 0 as
// unknown. Only a failed read is an error.
int KeyManager::getRSAKeyWithoutCertLength(const TokenObject &key, std::int32_t &bits) {
    bits = 0;
    try {
        const std::vector<std::uint8_t> value = device.getObjectAttribute(key.handle, CKA_MODULUS_BITS);
        if (value.size() == sizeof(CK_ULONG) || value.size() == 4) {
            CK_ULONG count = 0;
            std::memcpy(&count, value.data(), std::min(value.size(), sizeof count));
            bits = static_cast<std::int32_t>(count);
        }
    } catch (const P11DeviceException &) {
        p11dLog(kLogError, "KeyManager::getRSAKeyWithoutCertLength. pkcs11Dev get CKA_MODULUS_BITS error: " +
                               std::to_string(device.lastRv));
        return EKM_CRD_COM;
    }
    return EKM_OK;
}

// The length is that of the curve's field, taken from the key's domain parameters. Parameters that
// cannot be decoded, or that give no positive size, end in 79, apart from the EKM_CRD_COM of a
// failed read.
int KeyManager::getECKeyWithoutCertLength(const TokenObject &key, std::int32_t &bits) {
    bits = 0;
    std::vector<std::uint8_t> value;
    try {
        value = device.getObjectAttribute(key.handle, CKA_EC_PARAMS);
    } catch (const P11DeviceException &) {
        p11dLog(kLogError, "KeyManager::getECKeyWithoutCertLength. pkcs11Dev get CKA_EC_PARAMS error: " +
                               std::to_string(device.lastRv));
        return EKM_CRD_COM;
    }
    ECDomainParameters parameters{0x30};
    try {
        if (parameters.readFrom(value, 0) <= 0) return 79;
        bits = parameters.getFieldBits();
    } catch (const std::exception &) {
        return 79;
    }
    return bits > 0 ? EKM_OK : 79;
}

// The result tells whether the comparison could be made, and `matches` what it found; `matches`
// means something only with EKM_OK.
int KeyManager::tokenKeyMatchesCertificate(SignedCertificate &certificate, CK_OBJECT_HANDLE key, bool &matches) {
    matches = false;
    SubPubKeyInfo &info = certificate.tbsCertificate.subjectPublicKeyInfo;
    const ASNobjectId &oid = info.algorithm.algorithm;
    try {
        // The object identifiers are rsaEncryption and the older X.500 one for RSA. A certificate
        // with another RSA identifier, such as the one of RSASSA-PSS, ends in EKM_NOT_SUPPORTED.
        if (oid == "1.2.840.113549.1.1.1" || oid == "2.5.8.1.1") {
            std::vector<std::uint8_t> modulus = device.getObjectAttribute(key, CKA_MODULUS);
            const std::vector<std::uint8_t> exponent = device.getObjectAttribute(key, CKA_PUBLIC_EXPONENT);
            if (modulus.size() > kMaxKeyPart || exponent.size() > kMaxKeyPart) return EKM_CRD_COM;
            ASNinteger &ownModulus = info.rsaKey.modulus;
            std::vector<std::uint8_t> own;
            if (ownModulus.length > 0)
                own.assign(ownModulus.valueData(), ownModulus.valueData() + ownModulus.length);
            // The modulus alone identifies the key. The exponent is read, so a key without one
            // counts as no match, but its value is not compared.
            matches = withoutLeadingZeros(modulus) == withoutLeadingZeros(own);
            return EKM_OK;
        }
        if (oid == "1.2.840.10045.2.1") {
            std::vector<std::uint8_t> parameters = device.getObjectAttribute(key, CKA_EC_PARAMS);
            std::vector<std::uint8_t> point = device.getObjectAttribute(key, CKA_EC_POINT);
            std::vector<std::uint8_t> ownParameters;
            if (info.algorithm.parametersPresent) info.algorithm.parameters.encode(ownParameters);
            ASNbitstr &bits = info.subjectPublicKey;
            std::vector<std::uint8_t> ownPoint;
            // The first octet of a BIT STRING counts its unused bits and is not part of the point.
            // For an uncompressed P-256 point, 66 octets give the 65 bytes of the point.
            if (bits.length > 1) ownPoint.assign(bits.octets() + 1, bits.octets() + bits.length);
            // CKA_EC_POINT is the DER OCTET STRING of the point.
            ASNoctstr wrapped;
            std::vector<std::uint8_t> tokenPoint = point;
            // Some modules give the bare point; what does not decode as an OCTET STRING is
            // compared as it is.
            if (wrapped.readFrom(point, 0) > 0)
                tokenPoint.assign(wrapped.valueData(), wrapped.valueData() + wrapped.length);
            // The same point on another curve is another key, so the encoded parameters must be
            // equal too.
            matches = tokenPoint == ownPoint && parameters == ownParameters;
            return EKM_OK;
        }
    } catch (const P11DeviceException &e) {
        // A key of the other algorithm lacks the attributes: it does not match.
        if (e.code == E_P11D_ATTRIBUTE_NOT_FOUND || device.lastRv == CKR_ATTRIBUTE_TYPE_INVALID) return EKM_OK;
        return EKM_CRD_COM;
    }
    return EKM_NOT_SUPPORTED;
}

// Looks for the private key by id first and by RSA modulus second. A single key with the id is
// taken without comparing the modulus. Several keys with the same id are told apart by it, and
// with none the search widens to the whole token.
int KeyManager::getPKCS11PrvKeyHandle(CK_OBJECT_HANDLE &handle, SignedCertificate *certificate,
                                      const std::uint8_t *keyId, std::size_t keyIdLength) {
    std::vector<std::uint8_t> wanted;
    if (certificate && certificate->tbsCertificate.subjectPublicKeyInfo.isRSA()) {
        ASNinteger &modulus = certificate->tbsCertificate.subjectPublicKeyInfo.rsaKey.modulus;
        if (modulus.length > 0) wanted.assign(modulus.valueData(), modulus.valueData() + modulus.length);
        // Drops the sign byte of the DER integer so the value has the form in which tokens hold
        // the modulus; candidates get the same treatment below.
        if (!wanted.empty() && wanted.front() == 0) wanted.erase(wanted.begin());
    }
    std::list<CK_OBJECT_HANDLE> candidates;
    if (keyId && keyIdLength) {
        if (device.getAllPrivateKeyHandles(candidates, nullptr, keyId, keyIdLength, nullptr, 0, nullptr, 0) !=
            E_P11D_OK)
            return EKM_CRD_COM;
        if (candidates.size() == 1) {
            handle = candidates.front();
            return EKM_OK;
        }
    }
    if (candidates.empty()) {
        if (device.getAllPrivateKeyHandles(candidates, nullptr, nullptr, 0, nullptr, 0, wanted.data(),
                                           wanted.size()) != E_P11D_OK)
            return EKM_CRD_COM;
        // A token may find nothing by modulus although it holds the key, so the private keys are
        // then listed without a condition and compared one by one.
        if (candidates.empty() &&
            device.getAllPrivateKeyHandles(candidates, nullptr, nullptr, 0, nullptr, 0, nullptr, 0) != E_P11D_OK)
            return EKM_CRD_COM;
    }
    for (CK_OBJECT_HANDLE candidate : candidates) {
        try {
            const std::vector<std::uint8_t> type = device.getObjectAttribute(candidate, CKA_KEY_TYPE);
            if (type.size() != sizeof(CK_KEY_TYPE) && type.size() != 4) continue;
            CK_KEY_TYPE keyType = 0;
            std::memcpy(&keyType, type.data(), std::min(type.size(), sizeof keyType));
            // An EC key has no modulus to compare, so on this path it is never the answer; it can
            // be found only by a key id of its own.
            if (keyType == CKK_EC) continue;
            std::vector<std::uint8_t> modulus = device.getObjectAttribute(candidate, CKA_MODULUS);
            if (!modulus.empty() && modulus.front() == 0) modulus.erase(modulus.begin());
            // Without an RSA certificate `wanted` is empty, so a key with a modulus does not match
            // here.
            if (modulus == wanted) {
                handle = candidate;
                return EKM_OK;
            }
        } catch (const P11DeviceException &e) {
            if (e.code == E_P11D_ATTRIBUTE_NOT_FOUND) continue;
            return e.code == E_P11D_NO_MEMORY ? EKM_MEM : EKM_CRD_COM;
        }
    }
    // Reached when no candidate matched. The two token sorts get results of their own in place of
    // EKM_KEY_NOT_FOUND.
    if (signTokenIsZVera) return 76;
    if (signTokenIsKLoma) return 101;
    return EKM_KEY_NOT_FOUND;
}
