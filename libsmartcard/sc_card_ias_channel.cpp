// The exchange of SCCard_IAS: secure messaging kept to the applet, the
// GlobalPlatform channel opened again when the card lost it, and the
// reconnection hook.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_smctx.h"

#include "libutils/src/vidid.h"

#include <optional>

namespace {

constexpr std::uint32_t kReconnectReset = 0x2000;
constexpr std::uint32_t kReconnectPowered = 0x4000;

bool isGlobalPlatformMode(int mode)
{
    return mode == SC_SM_MODE_SCP01 || mode == SC_SM_MODE_SCP02 || mode == SC_SM_MODE_SCP10;
}

}  // namespace

SCSmCtx *SCCard_IAS::reopenableContext() const
{
    SCSmCtx *ctx = GetSmCtx();
    return ctx != nullptr && ctx->HasKeys() && isGlobalPlatformMode(ctx->GetMode()) ? ctx : nullptr;
}

bool SCCard_IAS::IsSecureMessagingAutoReopen() const
{
    const SCSmCtx *ctx = reopenableContext();
    return ctx != nullptr && ctx->IsReopenOption();
}

bool SCCard_IAS::SetSecureMessagingAutoReopen(bool on)
{
    SCSmCtx *ctx = reopenableContext();
    if (ctx == nullptr)
        return false;
    ctx->SetReopenOption(on);
    return true;
}

ScStatus SCCard_IAS::ExchangeApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                  const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                                  std::uint16_t *length)
{
    const bool appletSelected = IsDefaultApplicationSelected();
    std::optional<SCSmCtxStateGuard> plainForOthers;
    if (IsSecureMessagingAutoReopen()) {
        SCSmCtx *ctx = GetSmCtx();
        if (appletSelected && ctx->IsReopenPending()) {
            ctx->SetReopenOption(false);
            const ScStatus reopened = ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
            if (SCSmCtx *now = GetSmCtx()) {
                if (reopened == SC_OK)
                    now->SetActive(false);
                now->SetReopenOption(true);
                now->SetReopenPending(false);
            }
            if (reopened != SC_OK)
                return reopened;
        }
    } else if (!appletSelected && GetSmCtx() != nullptr && !isGlobalPlatformMode(GetSmCtx()->GetMode())) {
        // Commands to other applications (the card manager) travel plain.
        plainForOthers.emplace(GetSmCtx(), 2);
    }

    const ScStatus rv = SCCard_GlobalPlatform::ExchangeApdu(cla, ins, p1, p2, data, lc, response, length);
    plainForOthers.reset();
    if (rv != SC_OK || !appletSelected)
        return rv;
    const std::uint16_t sw = GetLastSw();
    const bool success = sw == 0x9000 || (sw >> 8) == 0x61;
    if (IsSecureMessagingAutoReopen()) {
        if (!success)
            GetSmCtx()->SetReopenPending(true);
        return rv;
    }
    const SCSmCtx *ctx = GetSmCtx();
    if (ctx != nullptr && ctx->IsActive() && ctx->IsAutoReestablish() && sw == 0x6985)
        return SC_E_SECURE_CHANNEL_CLOSED;
    return rv;
}

ScStatus SCCard_IAS::OnReconnect(std::uint32_t flags)
{
    const ScStatus rv = SCCard_GlobalPlatform::OnReconnect(flags);
    VIDID_ASSERT_TEXT(GetConnectedReader() != nullptr, "m_pConnectedReader");
    RefreshLifeCycleFromAtr();
    if ((flags & (kReconnectReset | kReconnectPowered)) != 0)
        if (SCSmCtx *ctx = reopenableContext())
            ctx->SetReopenPending(true);
    return rv;
}
