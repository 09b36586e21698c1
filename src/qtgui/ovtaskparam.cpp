#include "src/qtgui/ovtaskparam.h"

#include "src/api/orvapi.h"

OVTaskParam::~OVTaskParam()
{
    if (messageInfo)
        orvDeleteObject(messageInfo);
}
