#include "src/engine/orvctx.h"

#include <cstring>
#include <new>

#include "labasic/lasecure.h"
#include "libasn/asngent.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/api/orvpin.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/commonerror.h"
#include "src/core/orvclock.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/stores/dbmanager.h"
#include "src/engine/extsigctx.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/stores/lcrtstore.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/api/orvctx.cpp";
}  // namespace

int orvPinSlot(int pinType) {
    switch (pinType) {
    case ORV_PIN_SIGN: return 0;
    case ORV_PIN_DECRYPT: return 1;
    case ORV_PIN_ROOTS: return 2;
    case ORV_PIN_SIGN_KEY: return 3;
    case ORV_PIN_JPELT: return 4;
    default: return -1;
    }
}

// Made in this order and released in the reverse one: the managers point
// at each other, the report writes into its buffer to the end, the
// certificate manager searches the fetched certificates.
struct ORVctx::Impl {
    explicit Impl(ORVctx *context) : crtCache(context) {}

    ConfigurationManager cfgManager;
    KeyManager keyManager;
    CertificateManager certManager;
    RevocationManager revManager;
    NetworkManager netManager;
    DbManager dbManager{cfgManager};
    MemFile reportBuffer;
    ReportStream report{&reportBuffer};
    ListCertificateStore fetchedCerts;
    CrtCache crtCache;
};

// The managers are bound to the context by orvInitEx and clone.
ORVctx::ORVctx()
    : impl_(std::make_unique<Impl>(this)),
      cfgManager(impl_->cfgManager),
      keyManager(impl_->keyManager),
      certManager(impl_->certManager),
      revManager(impl_->revManager),
      netManager(impl_->netManager),
      dbManager(impl_->dbManager),
      reportBuffer(impl_->reportBuffer),
      report(impl_->report),
      fetchedCerts(impl_->fetchedCerts),
      crtCache(impl_->crtCache) {
    // Path building finds fetched certificates at once.
    certManager.addContextStore(&fetchedCerts);
    std::memcpy(tag, kOrvContextTag, sizeof tag);
}

ORVctx::~ORVctx() {
    extSigCtx.reset();
    userCertificate.reset();
    for (std::string &pin : pins) laSecureZero(pin.data(), pin.capacity());
    verifyTime.reset();
    std::memset(tag, 0, sizeof tag);
}

void ORVctx::resetCallState() {
    // The detail of an earlier failure that nobody read belongs to no
    // failure of this call.
    LastErrorText::instance().set("");
    reportBuffer.Clear();
    report.setSink(&reportBuffer);
    warnings = 0;
    signatureChecks.clear();
}

void ORVctx::resetCallStateOrThrow(ORVctx *context) {
    if (const int check = orvCheckCtx(context)) throw OrvApiException(check);
    context->resetCallState();
}

int ORVctx::clone(ORVctx **out) {
    if (const int stored = storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    std::unique_ptr<ORVctx> copy(new (std::nothrow) ORVctx);
    if (!copy) return EORV_MEM;
    try {
        copy->initialised = initialised;
        copy->authenticated = authenticated;
        copy->keyUsage = keyUsage;
        if (userCertificate) copy->userCertificate = std::make_unique<SignedCertificate>(*userCertificate);
        for (int slot = 0; slot < kPinSlots; ++slot) copy->pinStoredAt[slot] = pinStoredAt[slot];
        copy->pinPeriodStart = pinPeriodStart;
        copy->pinKeepUntilQuery = pinKeepUntilQuery;
        for (int slot = 0; slot < kPinSlots; ++slot) {
            copy->pins[slot] = pins[slot];
            copy->pinPresent[slot] = pinPresent[slot];
        }
        if (verifyTime) copy->verifyTime = std::make_unique<ASNgenTime>(*verifyTime);
        copy->cfgManager.setContext(copy.get());
        copy->cfgManager = cfgManager;
        copy->keyManager.setContext(copy.get());
        if (!copy->keyManager.cloneFrom(keyManager)) return EORV_MEM;
        copy->revManager.setContext(copy.get());
        copy->revManager.copyFrom(revManager);
        copy->certManager.attachContext(copy.get());
        copy->certManager.copyFrom(certManager);
        copy->netManager.init(copy.get());
        copy->netManager.timeoutMs = netManager.timeoutMs;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
    if (keyManager.rbgSeeded()) {
        std::uint8_t drawn[40];
        const int drawnResult = keyManager.rbgFill(drawn, sizeof drawn);
        if (drawnResult == EKM_DEVICE) return EORV_TRV;
        if (drawnResult == EKM_RBG_NOT_INITED) return EORV_SEED_NOT_PRES;
        VIDID_UNIT_ASSERT(drawnResult == 0);
        const int seeded = copy->keyManager.rbgSeed(drawn, sizeof drawn);
        laSecureZero(drawn, sizeof drawn);
        if (seeded) return EORV_MEM;
    }
    *out = copy.release();
    return warnings ? WORV_GENERIC_WARNING : ORV_OK;
}

void ORVctx::storePin(int pinType, const char *pin, std::size_t length) {
    const int slot = orvPinSlot(pinType);
    VIDID_UNIT_ASSERT(slot >= 0);
    laSecureWipe(pins[slot]);
    pins[slot].assign(pin, length);
    pinPresent[slot] = 1;
    pinStoredAt[slot] = orvClockNow();
    if (pinType == ORV_PIN_SIGN && pinPeriodStart == 0) pinPeriodStart = pinStoredAt[slot];
}

void ORVctx::wipePinSlot(int slot) {
    VIDID_UNIT_ASSERT(slot >= 0 && slot < kPinSlots);
    laSecureWipe(pins[slot]);
    pinPresent[slot] = 0;
    pinStoredAt[slot] = 0;
}

void ORVctx::clearPinCache() {
    for (int slot = 0; slot < kPinSlots; ++slot) wipePinSlot(slot);
}

void ORVctx::expirePins() {
    const double lifetime = static_cast<double>(cfgManager.getIntOption(ORVOPT_REMEMBER_PIN_TIME)) * 60;
    if (lifetime == 0) {
        clearPinCache();
        return;
    }
    const std::int32_t margin = cfgManager.getIntOption(ORVOPT_PIN_TIME_MARGIN);
    const std::int64_t now = orvClockNow();
    if ((keyManager.signTokenIsZVera || keyManager.signTokenIsKLoma) && pinPeriodStart != 0) {
        const std::int64_t period = cfgManager.getIntOption(ORVOPT_REMOTE_PIN_PERIOD);
        if (static_cast<double>(now) - static_cast<double>(pinPeriodStart) > static_cast<double>(period - margin)) {
            pinPeriodStart = 0;
            clearPinCache();
        }
        return;
    }
    for (int slot = 0; slot < kPinSlots; ++slot)
        if (static_cast<double>(now) - static_cast<double>(pinStoredAt[slot]) > lifetime - margin) wipePinSlot(slot);
}

std::int32_t ORVctx::profileFlag(int id) const {
    const OrvProfile *profile = cfgManager.currentProfile();
    if (!profile) return 0;
    std::int32_t value = 0;
    unsigned length = sizeof value;
    const int result = profile->getAttr(id, &value, &length);
    // A kind without the attribute, or an attribute without value: not set.
    if (result != CE_OK && result != CE_DEFAULT_VALUE) return 0;
    VIDID_UNIT_ASSERT(length == sizeof value);
    return value;
}

int ORVctx::getPIN(int pinType, std::string &pin, bool *external, bool peek) {
    const int slot = orvPinSlot(pinType);
    VIDID_UNIT_ASSERT(slot >= 0);
    if (external) *external = false;
    bool outside = false;
    if (pinType == ORV_PIN_SIGN || pinType == ORV_PIN_SIGN_KEY || pinType == ORV_PIN_DECRYPT) {
        outside = profileFlag(pinType == ORV_PIN_DECRYPT ? ORVPROFILE_ATTR_EXTERN_DPIN : ORVPROFILE_ATTR_EXTERN_SPIN) != 0;
        if (profileFlag(ORVPROFILE_ATTR_AUTO_EXTERN_PINS)) outside = false;
    }
    if (outside) {
        if (external) *external = true;
        return 0;
    }
    const std::int32_t lifetime = peek ? 0 : cfgManager.getIntOption(ORVOPT_REMEMBER_PIN_TIME) * 60;
    if (!pinPresent[slot]) return kPinNotCached;
    laSecureWipe(pin);
    pin = pins[slot];
    if (lifetime == 0 && !peek && !pinKeepUntilQuery) wipePinSlot(slot);
    return 0;
}

void ORVctx::addFetchedCertificate(SignedCertificate &certificate) {
    if (!cfgManager.getIntOption(ORVOPT_COLLECT_CERTS)) return;
    SignedCertificate held;
    const int found = fetchedCerts.findByIssuerAndSerial(held, certificate.tbsCertificate.issuer,
                                                         certificate.tbsCertificate.serialNumber);
    if (found == CertificateStore::kFound) return;
    VIDID_UNIT_ASSERT(found == CertificateStore::kNotFound);
    auto copy = std::make_unique<SignedCertificate>(certificate);
    fetchedCerts.AddTail(copy.get());
    copy.release();
}

void ORVctx::rememberCertificate(SignedCertificate &certificate) {
    if (!cfgManager.getIntOption(ORVOPT_COLLECT_CERTS)) return;
    SignedCertificate stored;
    // 1: held by the database; a failed search queues the copy all the same.
    if (certManager.databaseStore.findByIssuerAndSerial(stored, nullptr, certificate.tbsCertificate.issuer,
                                                        certificate.tbsCertificate.serialNumber) == 1)
        return;
    addFetchedCertificate(certificate);
}

void ORVctx::addPendingRevocation(SignedCertRevList &crl) {
    for (const auto &pending : pendingRevocations)
        if (RevocationManager::sameItem(*pending, crl)) return;
    pendingRevocations.push_back(std::make_unique<SignedCertRevList>(crl));
}

int ORVctx::storeFetchedCertsAndCrls() {
    for (ListPosition pos = fetchedCerts.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        const int inserted = certManager.insertCertificate(*fetchedCerts.GetNext(pos));
        if (inserted == CertificateManager::kDatabaseError) return EORV_DB;
        VIDID_UNIT_ASSERT(inserted == CertificateManager::kInserted || inserted == CertificateManager::kAlreadyPresent);
        // Stored: a later failure keeps only what is still to be stored.
        fetchedCerts.DeleteAt(at);
    }
    for (const auto &crl : pendingRevocations) {
        switch (revManager.insert(*crl)) {
        case RevocationManager::kStored:
        case RevocationManager::kNotStored:
        case RevocationManager::kOutdated: continue;
        case RevocationManager::kNoMemory: return EORV_MEM;
        case RevocationManager::kDatabaseError: return EORV_DB;
        default: vididAssertFailed("known CRL insert result", __FILE__, __LINE__);
        }
    }
    pendingRevocations.clear();
    return ORV_OK;
}

const char *ORVctx::getStringOption(std::int32_t type) {
    warnings = 0;
    return cfgManager.getStringOption(type);
}

int ORVctx::copyUserCertificate() {
    if (!keyManager.sgnCert) return EORV_USERCRT;
    userCertificate = std::make_unique<SignedCertificate>(*keyManager.sgnCert);
    return 0;
}

int orvCheckCtx(const ORVctx *context) {
    if (!context) return EORV_API_INV_PAR;
    if (std::strncmp(context->tag, kOrvContextTag, sizeof context->tag) != 0) return EORV_API_INV_CTX;
    return 0;
}
