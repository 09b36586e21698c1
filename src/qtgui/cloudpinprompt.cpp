/*
 * Empties `pin` and answers 0 for either value of the flag.
 */
#include "src/qtgui/cloudpinprompt.h"

#include <QString>

int runCloudPinPrompt(bool, QString &pin)
{
    pin.clear();
    return 0;
}
