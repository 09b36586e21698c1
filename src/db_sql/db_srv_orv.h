#pragma once

// The server store of a database directory: the memory store's map, read
// from imports.dat before every use and written back after every change.

#include <cstdint>
#include <string>

#include "src/db_sql/db_srv_mem.h"

class FileSemaphore;

class DbSrvOrv : public DbSrvMem {
public:
    // `directory` ends with the path separator; the lock belongs to the connection.
    DbSrvOrv(const std::string &directory, FileSemaphore *semaphore);

    // An empty imports.dat (an existing one is truncated).
    void create();

    void remove(std::int32_t type, const std::string &name) override;
    // A missing or unreadable imports.dat throws OrvApiException 158.
    void get(std::int32_t type, const std::string &name, std::int32_t &number) override;
    void set(std::int32_t type, const std::string &name, std::int32_t number) override;

private:
    // False when imports.dat cannot be read (the map is then unchanged).
    bool load();
    void save();
    FileSemaphore &semaphore();

    std::string path_;
    FileSemaphore *semaphore_;
};
