/*
 * Reduces the processor's feature flags to the yes-or-no answers by which LaShaDispatch picks a
 * routine.
 */
#include "lahash/sha_dispatch.h"

#include "cpu/cpufeatures.h"

bool laShaSse2Supported() { return orvalis::platform::cpuFeatures().sse2; }

bool laShaExtSupported() {
    const auto &cpu = orvalis::platform::cpuFeatures();
    return cpu.sha && cpu.ssse3 && cpu.sse41;
}
