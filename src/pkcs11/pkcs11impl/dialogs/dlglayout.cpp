/*
 * Centres a dialog over its owner by running the same clamped calculation once for each axis.
 */
#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"

namespace {

std::int32_t CentreAxis(std::int32_t ownerPos, std::int32_t ownerSize, std::int32_t size, std::int32_t limit)
{
    std::int32_t pos = ownerPos + (ownerSize - size) / 2;
    if (pos < 0)
        pos = 0;
    // Owner at 700 with size 400, dialog 300, limit 1000: 750 would end at 1050, so it becomes
    // 700.
    if (pos + size > limit)
        pos = limit - size;
    return pos;
}

}  // namespace

void CentreOver(const DlgRect &owner, std::int32_t width, std::int32_t height, const DlgRect &workArea,
                std::int32_t &x, std::int32_t &y)
{
    x = CentreAxis(owner.x, owner.width, width, workArea.width);
    y = CentreAxis(owner.y, owner.height, height, workArea.height);
}
