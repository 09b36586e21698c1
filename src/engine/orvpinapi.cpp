// The PIN functions of the API.

#include <cstring>
#include <string>

#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvpin.h"
#include "src/config/apilogger.h"
#include "src/core/commonerror.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/api/orvpinapi.cpp";
}  // namespace

namespace {

// The list of types in orvCleanPINAPI must name the same five, or a bit accepted by this mask
// would be passed over without wiping.
constexpr int kAllPinTypes = ORV_PIN_SIGN | ORV_PIN_DECRYPT | ORV_PIN_ROOTS | ORV_PIN_SIGN_KEY | ORV_PIN_JPELT;

int resultOf(const ORVctx *context) { return context->warnings ? WORV_GENERIC_WARNING : ORV_OK; }

void apiLog(std::int32_t level, const std::string &description) {
    ApiLogger::instance(nullptr).write(level, description.c_str(), "orvGetPINInfoAPI", nullptr, nullptr, nullptr, 0);
}

// A missing attribute reads as 0, and a default value counts as a proper one. The length goes in
// as the room available and must come back as the same four bytes.
std::int32_t readFlag(const OrvProfile &profile, int id) {
    std::int32_t value = 0;
    unsigned length = sizeof value;
    const int result = profile.getAttr(id, &value, &length);
    if (result == CE_NO_VALUE) return 0;
    VIDID_UNIT_ASSERT(result == CE_OK || result == CE_DEFAULT_VALUE);
    VIDID_UNIT_ASSERT(length == sizeof value);
    return value;
}

// Adds up what the profile and the device need for one operation, then takes away the PINs already
// held and those entered outside the library.
int pinInfo(ORVctx *context, int operation, int *missingPins, int *extra) {
    if (const int check = orvCheckCtx(context)) return check;
    context->resetCallState();
    // The operation is one value and not a mask, so 6 is refused although 2 and 4 are both valid.
    if ((operation != 2 && operation != 4 && operation != 8 && operation != 16) || !missingPins || !extra)
        return EORV_API_INV_PAR;
    // A set flag spares the held PINs from expiry for one query and is then cleared. Expiry has to
    // run before the slots are examined, or a PIN past its time would not be reported as missing.
    if (!context->pinKeepUntilQuery) context->expirePins();
    context->pinKeepUntilQuery = 0;
    *missingPins = 0;
    std::int32_t profileNeeds = 0;
    const int profileResult = context->cfgManager.getPinInfo(operation, &profileNeeds, extra);
    if (profileResult == 39) return EORV_API_NOT_INITED;
    VIDID_UNIT_ASSERT(profileResult == 0);
    // Stays 0 for a device outside the range tested below, which leaves only the profile's needs.
    std::int32_t deviceNeeds = 0;
    const std::int32_t device = context->cfgManager.getDevType();
    // The remote accounts and the memory profile need no device PIN.
    if (device >= KDEV_KEY_FILE && device <= KDEV_CSP)
        VIDID_UNIT_ASSERT(context->keyManager.getRequiredPins(operation, &deviceNeeds) == 0);
    std::int32_t signOutside = 0;
    std::int32_t decryptOutside = 0;
    OrvProfile *profile = context->cfgManager.currentProfile();
    // Entry outside the library is considered for PKCS#11 profiles only, and not for operation 16;
    // otherwise both flags stay 0 and no PIN is excused.
    if (profile && profile->getKind() == ORVPROFILE_PKCS11 && operation != 16) {
        // With the flag at 0 the key manager's answer replaces both stored attributes; with
        // another value the attributes count as they were set.
        if (readFlag(*profile, ORVPROFILE_ATTR_AUTO_EXTERN_PINS) == 0) {
            std::uint8_t outside = 0;
            context->keyManager.checkIfLibAllowsExternPin(outside);
            // Widened from one byte because readFlag insists on a four-byte value.
            const std::int32_t allowed = outside;
            profile->setAttr(ORVPROFILE_ATTR_EXTERN_DPIN, &allowed, sizeof allowed);
            profile->setAttr(ORVPROFILE_ATTR_EXTERN_SPIN, &allowed, sizeof allowed);
        }
        signOutside = readFlag(*profile, ORVPROFILE_ATTR_EXTERN_SPIN);
        decryptOutside = readFlag(*profile, ORVPROFILE_ATTR_EXTERN_DPIN);
    }
    const std::int32_t needs = deviceNeeds | profileNeeds;
    const auto empty = [&](int pinType) { return !context->pinPresent[orvPinSlot(pinType)]; };
    // If signing and decryption PINs are needed and the signing one is held, only ORV_PIN_DECRYPT
    // is set. The outside flags never excuse the roots PIN, and ORV_PIN_JPELT counts only when the
    // profile asks for it.
    if ((needs & ORV_PIN_SIGN) && empty(ORV_PIN_SIGN) && !signOutside) *missingPins |= ORV_PIN_SIGN;
    if ((needs & ORV_PIN_DECRYPT) && empty(ORV_PIN_DECRYPT) && !decryptOutside) *missingPins |= ORV_PIN_DECRYPT;
    if ((needs & ORV_PIN_ROOTS) && empty(ORV_PIN_ROOTS)) *missingPins |= ORV_PIN_ROOTS;
    if ((needs & ORV_PIN_SIGN_KEY) && empty(ORV_PIN_SIGN_KEY) && !signOutside) *missingPins |= ORV_PIN_SIGN_KEY;
    if ((profileNeeds & ORV_PIN_JPELT) && empty(ORV_PIN_JPELT)) *missingPins |= ORV_PIN_JPELT;
    return resultOf(context);
}

}  // namespace

int orvGetPINInfoAPI(ORVctx *context, int operation, int *missingPins, int *extra) {
    apiLog(4, "orvGetPINInfoAPI. BEGIN ");
    try {
        const int result = pinInfo(context, operation, missingPins, extra);
        // Only success and warning are logged here; other codes go back to the caller without an
        // end line.
        if (result == ORV_OK || result == WORV_GENERIC_WARNING)
            apiLog(4, std::string("orvGetPINInfoAPI END return : ") +
                          (result == ORV_OK ? "ORV_OK" : "WORV_GENERIC_WARNING"));
        return result;
    } catch (const VididException &e) {
        apiLog(2, std::string("orvGetPINInfoAPI END return EORV_INTERNAL_ERROR: ") + e.what());
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        apiLog(2, "orvGetPINInfoAPI. EORV_UNKNOWN_EXCEPTION ");
        return EORV_UNKNOWN_EXCEPTION;
    }
}

int orvStorePINUtf8API(ORVctx *context, int pinType, const char *pin) {
    return orvApiGuard(0, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        context->resetCallState();
        // A type without a slot is refused, which keeps a negative index from reaching the PIN
        // storage. An empty PIN passes this test.
        if (orvPinSlot(pinType) < 0 || !pin) return EORV_API_INV_PAR;
        // The length is counted in bytes, so a letter that takes two bytes in UTF-8 counts twice.
        context->storePin(pinType, pin, std::strlen(pin));
        return resultOf(context);
    });
}

int orvCleanPINAPI(ORVctx *context, int pinTypes) {
    return orvApiGuard(0, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        context->resetCallState();
        // One unknown bit refuses the whole call before any slot is wiped; a mask of 0 is accepted
        // and wipes nothing.
        if (pinTypes & ~kAllPinTypes) return EORV_API_INV_PAR;
        for (int type : {ORV_PIN_SIGN, ORV_PIN_DECRYPT, ORV_PIN_ROOTS, ORV_PIN_SIGN_KEY, ORV_PIN_JPELT})
            if (pinTypes & type) context->wipePinSlot(orvPinSlot(type));
        // Without a signing PIN there is no running period, so its start goes back to 0.
        if (pinTypes & ORV_PIN_SIGN) context->pinPeriodStart = 0;
        return resultOf(context);
    });
}
