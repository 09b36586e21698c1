// Response unprotection of the secure-messaging context: ISO/IEC 7816-4
// data objects (retail MAC with 3DES, AES CMAC with the counter IV) and the
// SCP02 response MAC. The last input octet chooses the context and the
// output buffer; the rest is the response data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_status.h"

namespace {

const std::uint8_t KEY_A[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
const std::uint8_t KEY_B[16] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                                0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F};
const std::uint8_t ICV[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Keys the context of configuration `which` and, for SCP02, sends one command.
void key(SCSmCtx &ctx, int which) {
    std::uint8_t ssc[16] = {};
    switch (which) {
    case 0:
    case 1:
        ctx.SetIsoKeys(which == 0 ? 3 : 1, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, KEY_A, 16, ssc, 8,
                       SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, KEY_B, 16, nullptr, 0);
        break;
    case 2:
        ctx.SetIsoKeys(3, SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, KEY_A, 16, ssc, 16, SC_ENC_ALGO_CBC,
                       SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, KEY_B, 16, nullptr, 0);
        break;
    default: {
        ctx.SetScp02Keys(0x13, KEY_A, KEY_B, KEY_B, ICV, KEY_B);
        std::uint8_t cla = 0x80, ins = 0xF2, p1 = 0x40, p2 = 0x00, out[64];
        std::uint32_t le = 0, outLen = sizeof out;
        const std::uint8_t data[2] = {0x4F, 0x00};
        ctx.ProtectCommand(&cla, &ins, &p1, &p2, &le, data, 2, out, &outLen);
        ctx.SetResponseStatusWord(0x9000);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > 0x10000) return 0;
    const std::uint8_t options = data[size - 1];
    const std::uint32_t len = static_cast<std::uint32_t>(size - 1);
    const int which = options & 3;
    static constexpr int MODES[] = {SC_SM_MODE_ISO, SC_SM_MODE_ISO, SC_SM_MODE_ISO, SC_SM_MODE_SCP02};
    static constexpr int IMPLS[] = {0, 3, 4, 0x35};
    SCSmCtx ctx(MODES[which], IMPLS[which]);
    key(ctx, which);

    // Exactly the response on the heap, so that any read past it is caught.
    std::vector<std::uint8_t> response(data, data + len);
    const std::uint32_t room = (options & 4) != 0 ? 4 : 0x10000;
    std::vector<std::uint8_t> out(room + 16, 0xA5);
    std::uint32_t outLen = room;
    std::uint16_t sw = 0xFFFF;
    std::uint8_t *target = (options & 8) != 0 ? nullptr : out.data();
    const ScStatus status = ctx.UnprotectResponse(response.data(), len, target, &outLen, &sw);

    FUZZ_CHECK(status == SC_OK || status == SC_E_INSUFFICIENT_BUFFER || status == SC_E_INVALID_DATA_FORMAT ||
               status == SC_E_CRYPT_ERROR || status == SC_E_BAD_USAGE || status == SC_E_BAD_PARAMS);
    // Nothing is written beyond the room given.
    for (std::uint32_t i = room; i < out.size(); ++i) FUZZ_CHECK(out[i] == 0xA5);
    if (status == SC_OK) FUZZ_CHECK(outLen <= len);
    if (status != SC_OK && status != SC_E_INSUFFICIENT_BUFFER) FUZZ_CHECK(sw == 0);
    return 0;
}
