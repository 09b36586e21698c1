#include "src/qtgui/taskticket.h"

bool TaskTicket::abandon()
{
    return gate_.shutIf([this] { return work_.abandon(); });
}

bool TaskTicket::end()
{
    if (work_.end())
        return true;
    gate_.removeOwnFiles();
    return false;
}
