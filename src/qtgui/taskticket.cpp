#include "src/qtgui/taskticket.h"

bool TaskTicket::abandon()
{
    return gate_.shutIf([this] { return work_.abandon(); });
}

bool TaskTicket::end()
{
    // Its files go before the work counts as ended (a quit of the program
    // does not wait for abandoned work). Abandoned from here on, the shut
    // removes them.
    if (work_.abandoned())
        gate_.removeOwnFiles();
    return work_.end();
}
