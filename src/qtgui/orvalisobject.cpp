/*
 * A function-local static keeps the id from the first call.
 */
#include "src/qtgui/orvalisobject.h"

int registerOrvalisObjectType()
{
    static const int id = qRegisterMetaType<OrvalisObject>("OrvalisObject");
    return id;
}
