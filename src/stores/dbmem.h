#pragma once

// A connection to a named set of stores held in memory, shared by every
// connection of that name (letter case aside) for the rest of the process.

#include <string>

#include "src/stores/dbbase.h"

class DbMem : public DbBase {
public:
    DbMem() = default;
    // The shared stores outlive the connection.
    ~DbMem() override;

    void create() override {}
    int checkDb() override { return 0; }
    bool copyDb(const std::string &) override { return true; }

    // Attaches to the set of the name, creating it on first use.
    virtual void connect(const std::string &name);
};
