#pragma once

// The server store in process memory: one import number per certificate
// server, by lower-cased name.

#include <cstdint>
#include <map>
#include <string>

#include "src/db_sql/db_srv_base.h"
#include "src/quenzellibs/abs_sync.h"

class DbSrvMem : public DbSrvBase {
public:
    // The server type whose import numbers are kept.
    static constexpr std::int32_t kCertificateServer = 1;

    DbSrvMem();
    DbSrvMem(DbSrvMem &&other);
    DbSrvMem(const DbSrvMem &) = delete;
    DbSrvMem &operator=(const DbSrvMem &) = delete;

    // Other types do nothing.
    void remove(std::int32_t type, const std::string &name) override;
    // Other types throw OrvApiException 20; a name not stored std::runtime_error.
    void get(std::int32_t type, const std::string &name, std::int32_t &number) override;
    // Other types throw OrvApiException 20.
    void set(std::int32_t type, const std::string &name, std::int32_t number) override;

protected:
    static std::string lowered(const std::string &name);

    QUENZELLIBS::Abs_Mutex mutex_;
    std::map<std::string, std::int32_t> servers_;
};
