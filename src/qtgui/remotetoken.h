#pragma once

// Which remote token holds the signing key of an engine context, by the
// engine's own queries.

#include <QString>

struct ORVctx;

struct RemoteToken {
    bool zVera = false;
    bool kLoma = false;
    bool any() const { return zVera || kLoma; }
    QString kindName() const { return zVera ? QStringLiteral("zVera") : QStringLiteral("kLoma"); }
};

// Nothing for a seal (`forSeal`): the seal service is no signing token.
RemoteToken remoteToken(ORVctx *context, bool forSeal);
