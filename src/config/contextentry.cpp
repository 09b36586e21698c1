#include "src/config/contextentry.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

#ifdef ORVALIS_CHECK_CONTEXT_ENTRY
constexpr bool kChecked = true;
#else
constexpr bool kChecked = false;
#endif

struct Entry {
    std::thread::id thread;
    int depth = 0;
    const char *function = "";
};

struct Entries {
    std::mutex lock;
    std::map<const ORVctx *, Entry> held;
    ContextOverlapHandler handler;
};

Entries &entries()
{
    static Entries *all = new Entries;  // outlives every thread's last call
    return *all;
}

std::string threadText(std::thread::id id)
{
    std::ostringstream text;
    text << id;
    return text.str();
}

void reportByDefault(const ContextOverlap &overlap)
{
    std::fprintf(stderr,
                 "engine context %p entered by %s on thread %s while thread %s is inside it\n",
                 static_cast<const void *>(overlap.context), overlap.function.c_str(),
                 threadText(std::this_thread::get_id()).c_str(), overlap.heldBy.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

ContextOverlapHandler setContextOverlapHandler(ContextOverlapHandler handler)
{
    Entries &all = entries();
    const std::lock_guard<std::mutex> guard(all.lock);
    ContextOverlapHandler previous = std::move(all.handler);
    all.handler = std::move(handler);
    return previous;
}

bool contextEntryChecked()
{
    return kChecked;
}

void ContextEntries::note(ORVctx *context)
{
    if (!kChecked || !context || count_ == kMost)
        return;
    for (int i = 0; i < count_; ++i)
        if (entered_[i] == context)
            return;
    Entries &all = entries();
    ContextOverlap overlap;
    ContextOverlapHandler handler;
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        Entry &entry = all.held[context];
        const std::thread::id self = std::this_thread::get_id();
        if (entry.depth > 0 && entry.thread != self) {
            overlap.context = context;
            overlap.function = function_;
            overlap.heldBy = threadText(entry.thread) + " (" + entry.function + ")";
            handler = all.handler;
        } else {
            if (entry.depth++ == 0) {
                entry.thread = self;
                entry.function = function_;
            }
            entered_[count_++] = context;
            return;
        }
    }
    // Reported outside the lock; the overlapping call is not marked.
    if (handler)
        handler(overlap);
    else
        reportByDefault(overlap);
}

ContextEntries::~ContextEntries()
{
    if (count_ == 0)
        return;
    Entries &all = entries();
    const std::lock_guard<std::mutex> guard(all.lock);
    while (count_ > 0) {
        const auto found = all.held.find(entered_[--count_]);
        if (found != all.held.end() && --found->second.depth == 0)
            all.held.erase(found);
    }
}
