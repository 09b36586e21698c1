/*
 * Releases the verification result together with its task record.
 */
#include "src/qtgui/ovtaskparam.h"

#include "src/base/api/orvapi.h"

OVTaskParam::~OVTaskParam()
{
    if (messageInfo)
        orvDeleteObject(messageInfo);
}
