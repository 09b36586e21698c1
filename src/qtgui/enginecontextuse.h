#pragma once

// Engine contexts used off the GUI thread by work that may be left running
// after its window gave up on it: the owner's release of a context still in
// use is carried out by the end of its last use.

#include "src/base/api/orvapi.h"

class EngineContextUse {
public:
    // A null context is not held.
    explicit EngineContextUse(ORVctx *context);
    ~EngineContextUse();
    EngineContextUse(const EngineContextUse &) = delete;
    EngineContextUse &operator=(const EngineContextUse &) = delete;

private:
    ORVctx *context_;
};

// The owner's release of `context` (may be null): at once, or at the end of
// its last use.
void releaseEngineContext(ORVctx *context);

// True while work holds `context`: its owner's thread makes no engine call
// on it meanwhile (a context serves one thread at a time).
bool engineContextInUse(ORVctx *context);
