#pragma once

// An engine context serves one thread at a time. In the test build every
// public front marks the contexts among its arguments as entered by the
// calling thread while it runs, and a second thread that enters one of them
// meanwhile is reported: by default on standard error, and the test program
// ends there. Nested entries of the same thread and contexts handed from
// one thread to the next between calls are fine. The release build only
// keeps the calls, which do nothing.

#include <functional>
#include <string>

struct ORVctx;

// What a report names: the front that entered, the context and the thread
// that was already inside it with its front.
struct ContextOverlap {
    const ORVctx *context = nullptr;
    std::string function;
    std::string heldBy;
};

// Replaces the reaction to an overlap (empty: the default); returns the
// previous one. For tests of the check.
using ContextOverlapHandler = std::function<void(const ContextOverlap &)>;
ContextOverlapHandler setContextOverlapHandler(ContextOverlapHandler handler);
// True when the check runs in this build.
bool contextEntryChecked();

// The contexts among a front's arguments, entered for the scope.
class ContextEntries {
public:
    template <class... Args>
    explicit ContextEntries(const char *function, const Args &...args) : function_(function)
    {
        (note(args), ...);
    }
    ~ContextEntries();
    ContextEntries(const ContextEntries &) = delete;
    ContextEntries &operator=(const ContextEntries &) = delete;

private:
    template <class T>
    void note(const T &)
    {
    }
    void note(ORVctx *context);

    static constexpr int kMost = 2;
    const char *function_;
    ORVctx *entered_[kMost] = {};
    int count_ = 0;
};
