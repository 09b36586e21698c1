#pragma once

// An engine context for the flat TLS functions: a memory profile with a
// database in memory, a registry in a folder of its own and a seeded
// random generator.

#include <memory>

#include "testsupport/tempdir.h"

struct ORVctx;

namespace tls_test {

class EngineContext {
public:
    EngineContext();
    ~EngineContext();
    EngineContext(const EngineContext &) = delete;
    EngineContext &operator=(const EngineContext &) = delete;

    ORVctx *get() const { return context; }

private:
    orvalis::test::TempDir registry;
    ORVctx *context = nullptr;
};

}  // namespace tls_test
