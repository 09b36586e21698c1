/*
 * Asks the engine which remote token is in use; a failed query counts as no.
 */
#include "src/qtgui/remotetoken.h"

#include <cstdint>

#include "src/base/api/orvapi.h"

RemoteToken remoteToken(ORVctx *context, bool forSeal)
{
    RemoteToken token;
    if (forSeal)
        return token;
    std::uint8_t flag = 0;
    token.zVera = orvSignTokenIsZVera(context, &flag) == 0 && flag != 0;
    // Cleared so that the first answer cannot pass for the second.
    flag = 0;
    token.kLoma = orvSignTokenIsKLoma(context, &flag) == 0 && flag != 0;
    return token;
}
