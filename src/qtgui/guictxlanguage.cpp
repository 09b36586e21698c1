/*
 * Turns the configured language code into a fixed index by ordered substring tests, with 1 for
 * empty or unmatched codes.
 */
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"

QString OrvGuiCtx::guiLanguage() const { return guiConfig ? guiConfig->language : QString(); }

int OrvGuiCtx::languageIndex() const
{
    const QString code = guiLanguage();
    if (code.contains("pl"))
        return 0;
    if (code.contains("en"))
        return 1;
    if (code.contains("uk"))
        return 2;
    if (code.contains("ru"))
        return 3;
    return 1;
}
