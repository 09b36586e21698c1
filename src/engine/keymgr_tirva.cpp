// Random bytes and certificate checks on the Tirva device.

#include <vector>

#include "labasic/laexception.h"
#include "libutils/src/vidid.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/trvstepclbck.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_tirva.cpp";
}  // namespace

// Gives EKM_TRV_COM whatever the device reported. The device's own code survives only in
// context_->trvErrorCode, so without a context it is lost.
int KeyManager::tirvaError(const char *text) {
    const std::int32_t error = tirvaFunctions().TvGetLastError();
    if (context_ != nullptr) {
        context_->report.entry(ReportEntryTag::error()) << text;
        context_->trvErrorCode = error;
    }
    return EKM_TRV_COM;
}

// Failures come back in two ways: as a result for a missing seed, a device error or a failed
// reseeding, and as a VididException when the software generator itself fails.
int KeyManager::rbgFill(void *buffer, std::uint32_t length) {
    if (!rbgSeeded()) return EKM_RBG_NOT_INITED;
    const std::int32_t type = deviceType();
    // Without a profile (seeded through the API) the software generator serves.
    VIDID_UNIT_ASSERT(type >= KDEV_NOT_DEF && type <= 8);
    if (type == 3) return EKM_NOT_SUPPORTED;
    if (type == KDEV_TIRVA) {
        // The device takes the size as a signed 32-bit number, so a larger request is refused
        // before the cast.
        if (length > 0x7fffffffu) return EKM_BAD_PARAM;
        TirvaRbgFill fill{static_cast<std::uint8_t *>(buffer), static_cast<std::int32_t>(length), 0};
        if (tirvaFunctions().TvGetRBGSamples(0, tirvaInfo + TV_DEVICE_ID_OFFSET, fill.size, tirvaRbgFillCallback,
                                             &fill) == 0)
            return tirvaError("KeyManager::rbgFill: TvGetRBGSamples nie powiodlo sie");
        // A device that delivered fewer bytes than asked has not filled the buffer.
        return fill.filled == fill.size ? EKM_OK : tirvaError("KeyManager::rbgFill: TvGetRBGSamples nie powiodlo sie");
    }
    // Runs at most twice. After a cycle exception the generator is seeded again and the whole
    // buffer is filled from its start; a second cycle exception is thrown on.
    for (bool reseeded = false;; reseeded = true) {
        try {
            rbg_.fillOctets(static_cast<LaOctet *>(buffer), length);
            return EKM_OK;
        } catch (const LaRbgCycleException &e) {
            // The generator has run its cycle: seeded anew, it serves again.
            if (reseeded) throw VididException(e.what());
            if (const int result = initRBGFromTheSeed(); result != EKM_OK) return result;
        } catch (const LaException &e) {
            throw VididException(e.what());
        }
    }
}

// The certificate goes to the device in DER form, and the device's verdict is the result. A failed
// check and a failed call both end as EKM_TRV_COM, with the details in the context.
int KeyManager::verifyCrtOnTirva(std::uint32_t tirvaSeqId, SignedCertificate &certificate, int checkType) {
    VIDID_UNIT_ASSERT_TEXT(tirvaSeqId != 0, "tirvaSeqId != 0");
    VIDID_UNIT_ASSERT(checkType >= 1 && checkType <= 3);
    std::vector<std::uint8_t> der;
    if (certificate.encode(der) <= 0) return EKM_MEM;
    const TirvaFunctions &tv = tirvaFunctions();
    struct Check {
        TvCheckCertFn call;
        const char *failure;
    };
    // The order is part of the interface, since checkType minus 1 is the index: checkType 3
    // reaches TvCheckCAAutoCert. A new check goes at the end, and the assertion on the range must
    // grow with it.
    const Check checks[] = {
        {tv.TvCheckCertPubCANv, "KeyManager::verifyCrtOnTirva: TvCheckCertPubCANv nie powiodlo sie"},
        {tv.TvCheckCertPubCARam, "KeyManager::verifyCrtOnTirva: TvCheckCertPubCARam nie powiodlo sie"},
        {tv.TvCheckCAAutoCert, "KeyManager::verifyCrtOnTirva: TvCheckCAAutoCert nie powiodlo sie"},
    };
    const Check &check = checks[checkType - 1];
    // The device functions answer non-zero for success, the reverse of the EKM results.
    if (check.call(0, tirvaSeqId, der.data(), static_cast<std::int32_t>(der.size())) != 0) return EKM_OK;
    return tirvaError(check.failure);
}
