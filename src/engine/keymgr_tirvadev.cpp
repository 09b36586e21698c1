// The Tirva device's set-up: its library and compatibility, the choice of
// the device and its QVX card, and the certificates read from them.

#include <cstring>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/keymgr_tokens.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/keydevices/trvlib.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_tirvadev.cpp";
}  // namespace

namespace {

constexpr int kTirvaLibraryNotFound = 29;
constexpr int kTirvaFunctionMissing = 30;
constexpr int kTirvaCertificate = 21;
constexpr int kQvxNotFound = 23;
constexpr int kTooManyQvx = 43;
// The profile's card identifier is "any".
constexpr int kAttributeAny = 37;
// The card types of a device record (byte 38) whose QVX card can be read.
constexpr int kCardTypeOffset = 38;

// The settle wait ran once in the process for the library version.
bool waitedFor0x511 = false;
bool waitedFor0x20400 = false;

// TV_ERR_NO_MORE counts as an answer because the record that comes with it is still used; it only
// says that no further one follows.
bool deviceAnswerOk(std::int32_t error) { return error == TV_ERR_OK || error == TV_ERR_NO_MORE; }

// Issuer and serial number together identify a certificate in X.509, so the full contents need not
// be compared.
bool sameIssuerAndSerial(SignedCertificate &a, SignedCertificate &b) {
    return a.tbsCertificate.issuer == b.tbsCertificate.issuer &&
           a.tbsCertificate.serialNumber.equals(b.tbsCertificate.serialNumber);
}

// The certificate's decode result as a key-manager result.
int decodeResult(int read) { return read == -2 ? EKM_MEM : kTirvaCertificate; }

}  // namespace

// Needs a context. The library must be loaded first, since both the compatibility call and the
// wait work through it. A profile without a library path, or no profile, leaves the path empty for
// the loader.
int KeyManager::initTirvaDevice() {
    OrvProfile *profile = context_->cfgManager.currentProfile();
    std::string path;
    if (profile == nullptr || profile->getAttrString(ORVPROFILE_ATTR_TRV_LIB_PATH, path) != 0) path.clear();
    const int loaded = loadTirvaLibrary(path.c_str());
    if (loaded == TIRVA_LIB_NOT_FOUND) return kTirvaLibraryNotFound;
    if (loaded == TIRVA_FUNCTION_MISSING) return kTirvaFunctionMissing;
    VIDID_UNIT_ASSERT(loaded == 0);
    std::int32_t tirvaType = 1;
    unsigned length = sizeof tirvaType;
    // Without a readable type the value is 1, which selects the device of version 0x511. Only an
    // explicit 0 selects 0x20400.
    if (profile == nullptr || profile->getAttr(ORVPROFILE_ATTR_T23_TYPE, &tirvaType, &length) != 0) tirvaType = 1;
    const bool oldDevice = tirvaType != 0;
    tvIsCompatible(oldDevice ? 0x511 : 0x20400);
    bool &waited = oldDevice ? waitedFor0x511 : waitedFor0x20400;
    // The flag belongs to the process and to one version, so later managers skip the wait, while a
    // first use of the other version still waits.
    if (!waited) {
        KeyManager::waitForTirvaDevices();
        waited = true;
    }
    return EKM_OK;
}

std::int32_t KeyManager::tvIsCompatible(std::int32_t version) {
    tirvaCompatible = tirvaFunctions().TvIsCompatible(version);
    context_->report.entry(ReportEntryTag::info())
        << ("KeyManager::tvIsCompatible: TvIsCompatible: " + std::to_string(tirvaCompatible)).c_str();
    return tirvaCompatible;
}

// Walks the devices by index until the device reports something other than TV_ERR_OK. A card named
// in the profile ends the walk at its first match. With "any" the walk goes on after the first
// readable card, to make sure that it is the only one. A current profile must be set.
int KeyManager::getTirvaQVXStatus(std::uint8_t *qvxOut, std::uint8_t *deviceOut) {
    const TirvaFunctions &tv = tirvaFunctions();
    std::uint8_t wanted[TV_ID_SIZE] = {};
    bool anyCard = false;
    unsigned length = sizeof wanted;
    const int read = context_->cfgManager.currentProfile()->getAttr(ORVPROFILE_ATTR_T23_CARD_ID, wanted, &length);
    if (read == kAttributeAny) {
        anyCard = true;
    } else {
        VIDID_UNIT_ASSERT(read == 0);
    }
    bool remembered = false;
    std::uint8_t device[TV_DEVICE_INFO_SIZE];
    std::uint8_t card[TV_QVX_INFO_SIZE];
    for (std::int32_t index = 0;; ++index) {
        std::memset(device, 0, sizeof device);
        tv.TvGetTirvaInfo(0, index, device);
        // Kept in a variable because the TvGetQVXInfo call below has a last error of its own,
        // while the end of the walk is decided by this one.
        const std::int32_t error = tv.TvGetLastError();
        context_->report.entry(ReportEntryTag::error())
            << ("KeyManager::getTirvaQVXStatus: TvGetTirvaInfo. TvGetLastError: " + std::to_string(error)).c_str();
        const std::uint8_t cardType = device[kCardTypeOffset];
        if (deviceAnswerOk(error) && cardType >= 2 && cardType <= 4) {
            std::memset(card, 0, sizeof card);
            tv.TvGetQVXInfo(device, 0, 0, card);
            if (deviceAnswerOk(tv.TvGetLastError())) {
                if (!anyCard) {
                    if (std::memcmp(card + TV_CARD_ID_OFFSET, wanted, TV_ID_SIZE) == 0) {
                        std::memcpy(qvxOut, card, sizeof card);
                        std::memcpy(deviceOut, device, sizeof device);
                        return EKM_OK;
                    }
                } else if (remembered) {
                    // Two cards fit "any", so the choice is ambiguous: the first card, already
                    // copied out, is wiped so that the caller cannot go on with it.
                    std::memset(qvxOut, 0, TV_QVX_INFO_SIZE);
                    std::memset(deviceOut, 0, TV_DEVICE_INFO_SIZE);
                    return kTooManyQvx;
                } else {
                    std::memcpy(qvxOut, card, sizeof card);
                    std::memcpy(deviceOut, device, sizeof device);
                    remembered = true;
                }
            }
        }
        // Tested after the record was used, so the last device, which may come with
        // TV_ERR_NO_MORE, still counts. One readable card at index 0 followed by an error at index
        // 1 gives EKM_OK for "any". For a named card `remembered` stays false, and reaching the
        // end means kQvxNotFound.
        if (error != TV_ERR_OK) return remembered ? EKM_OK : kQvxNotFound;
    }
}

int KeyManager::tirvaReadCaCerts(ASNsequenceList<SignedCertificate> &list) {
    std::vector<std::uint8_t> buffer(TV_CERT_BUFFER_SIZE);
    std::int32_t length = 0;
    if (tirvaFunctions().TvGetCACert(0, tirvaInfo + TV_DEVICE_ID_OFFSET, buffer.data(), TV_CERT_BUFFER_SIZE,
                                     &length) == 0) {
        tirvaError("KeyManager::tirvaReadCaCerts: TvGetCACert nie powiodlo sie");
        // tirvaError is called for its report and the stored device code; its own result gives way
        // to the certificate result.
        return kTirvaCertificate;
    }
    // The length comes from the device and bounds the walk below, so it must lie within the
    // buffer. Zero is allowed and means no CA certificates.
    if (length < 0 || length > TV_CERT_BUFFER_SIZE) return kTirvaCertificate;
    const int walked = walkTirvaCaCerts(buffer.data(), length, list);
    if (walked != EKM_OK) return walked;
    // Reached only after a complete walk, so a failed read leaves the key file state and the
    // earlier tirvaCaCerts alone. The manager keeps copies, and the caller's list stays the
    // caller's.
    keyFile.certificatePresent = false;
    tirvaCaCerts.Clear();
    for (ListPosition pos = list.GetHeadPosition(); pos;) tirvaCaCerts.AddTail(new SignedCertificate(*list.GetNext(pos)));
    return EKM_OK;
}

// Each step skips the 2-byte field unread and then moves on by the length that the decoder
// consumed. With a 1000-byte certificate in 1002 bytes, `at` goes from 0 to 2 to 1002 and the walk
// ends. One or two bytes left over are an error.
int KeyManager::walkTirvaCaCerts(const std::uint8_t *data, std::int32_t length,
                                 ASNsequenceList<SignedCertificate> &list) {
    for (std::int32_t at = 0; at < length;) {
        // Each certificate follows a 2-byte field.
        if (length - at <= 2) return kTirvaCertificate;
        at += 2;
        auto certificate = std::make_unique<SignedCertificate>();
        const int read = certificate->readFrom(data + at, length - at, 0);
        if (read <= 0) return decodeResult(read);
        at += read;
        bool known = false;
        for (ListPosition pos = list.GetHeadPosition(); pos && !known;)
            known = sameIssuerAndSerial(*list.GetNext(pos), *certificate);
        // The position has already moved past the certificate, so skipping is just a continue. The
        // duplicate test comes first and spares the signature check.
        if (known || !isSelfSignedCa(*certificate)) continue;
        list.AddTail(certificate.release());
    }
    return EKM_OK;
}

// Reads one certificate of the chosen card, so qvxInfo must be filled beforehand. Unlike the CA
// read, an empty answer is an error here. A decode result of -2 becomes EKM_MEM, other failures
// kTirvaCertificate.
int KeyManager::tirvaReadUserCrt(SignedCertificate &certificate, std::int32_t selector) {
    std::vector<std::uint8_t> buffer(TV_CERT_BUFFER_SIZE);
    std::int32_t length = 0;
    if (tirvaFunctions().TvGetCert(0, qvxInfo + TV_CARD_ID_OFFSET, selector, buffer.data(), TV_CERT_BUFFER_SIZE,
                                   &length) == 0) {
        tirvaError("KeyManager::tirvaReadUserCrt: TvGetCert nie powiodlo sie");
        return kTirvaCertificate;
    }
    if (length <= 0 || length > TV_CERT_BUFFER_SIZE) return kTirvaCertificate;
    const int read = certificate.readFrom(buffer.data(), length, 0);
    return read > 0 ? EKM_OK : decodeResult(read);
}
