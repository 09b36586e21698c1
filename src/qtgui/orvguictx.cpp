#include "src/qtgui/orvguictx.h"

#include <QIODevice>
#include <QTextCodec>

#include "src/qtgui/enginecontextuse.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/secretwipe.h"

OrvGuiCtx::OrvGuiCtx() : guiConfig(std::make_unique<GuiConfig>()), utf8Codec(QTextCodec::codecForName("UTF-8"))
{
    cachedSignPin.reserve(64);
    cachedSealPassword.reserve(64);
}

OrvGuiCtx::~OrvGuiCtx()
{
    wipeSecret(cachedSignPin);
    wipeSecret(cachedSealPassword);
    wipeSecret(cachedDecryptPassword);
    delete pinTimer;
    orvDeleteObject(cachedUserCertificate);
    guiConfig.reset();
    releaseProfile();
    // The contexts it still holds: the working clone, the TLS context and the
    // base context (which owns the profile it was made from).
    releaseEngineContext(coreCtx);
    for (ORVctx *context : {tlsCtx, baseCtx})
        if (context)
            orvDeinit(context);
}

OrvGuiCtx &guiCtx()
{
    static OrvGuiCtx context;
    return context;
}

void OrvGuiCtx::releaseProfile()
{
    // The profile orvInitEx was given belongs to the base context.
    if (profile && (!baseCtx || orvGetProfileFromCtx(baseCtx) != profile))
        orvDeleteObject(profile);
    profile = nullptr;
}

void OrvGuiCtx::writeTrace(const QString &text)
{
    if (!traceDevice)
        return;
    traceDevice->write(text.toUtf8());
    traceDevice->write("\n");
}
