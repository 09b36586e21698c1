/*
 * Counts the uses of each engine context so that a release asked for during use waits for the last
 * user. The map, guarded by one mutex, holds only contexts in use; null contexts are ignored.
 */
#include "src/qtgui/enginecontextuse.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace {

struct Uses {
    int count = 0;
    bool released = false;
};

QMutex &usesLock()
{
    static QMutex lock;
    return lock;
}

std::map<ORVctx *, Uses> &contextUses()
{
    static std::map<ORVctx *, Uses> uses;
    return uses;
}

}  // namespace

EngineContextUse::EngineContextUse(ORVctx *context) : context_(context)
{
    if (!context_)
        return;
    QMutexLocker lock(&usesLock());
    ++contextUses()[context_].count;
}

EngineContextUse::~EngineContextUse()
{
    if (!context_)
        return;
    bool release = false;
    {
        QMutexLocker lock(&usesLock());
        auto found = contextUses().find(context_);
        if (--found->second.count == 0) {
            // The flag is copied before the entry goes, and orvDeinit runs after unlocking, so
            // other threads need not wait for it.
            release = found->second.released;
            contextUses().erase(found);
        }
    }
    if (release)
        orvDeinit(context_);
}

void releaseEngineContext(ORVctx *context)
{
    if (!context)
        return;
    {
        QMutexLocker lock(&usesLock());
        auto found = contextUses().find(context);
        if (found != contextUses().end()) {
            // The destructor of the last use now does the release.
            found->second.released = true;
            return;
        }
    }
    orvDeinit(context);
}

bool engineContextInUse(ORVctx *context)
{
    QMutexLocker lock(&usesLock());
    return context && contextUses().count(context) != 0;
}
