/*
 * Implements the three store interfaces and the connection with empty operations, so that
 * DbManager can treat a profile without a database like any other. DbNone's constructor sets all
 * three store pointers, which lets callers use them without a null test. Result lists are left as
 * they came, while byte buffers and numbers are reset, so a caller does not take old contents for
 * an answer.
 */
#pragma once

// The connection of profiles without a database: stores that keep nothing.
// Lookups find nothing, insertions, deletions and locks do nothing and never fail.

#include "src/stores/dbbase.h"

class DbCrtNone : public DbCrtBase {
public:
    // Entries already in the caller's list stay there, here and in the other searches.
    void findCertsBySerNumHash(FoundCertList &, const std::vector<std::uint8_t> &) override {}
    void findCertsBySbjDnHash(FoundCertList &, const std::vector<std::uint8_t> &) override {}
    void findCertsBySbjDnFld(FoundCertList &, char, const std::string &) override {}
    void findCertsByKeyIdHash(FoundCertList &, const std::vector<std::uint8_t> &) override {}
    void findCertsByCertHash(FoundCertList &, const std::vector<std::uint8_t> &) override {}
    void findCaCerts(FoundCertList &) override {}
    void insertCert(const std::vector<std::uint8_t> &, const std::vector<std::uint8_t> &,
                    const std::vector<std::uint8_t> &, const std::vector<std::uint8_t> &, const std::string &,
                    const std::vector<std::uint8_t> &, const DnFieldList &, bool) override {}
    // False from the start, so a walk over the certificates ends before its first step.
    bool first() override { return false; }
    bool next() override { return false; }
    bool prev() override { return false; }
    std::int32_t getCurrent() override { return 0; }
    void setCurrent(std::int32_t) override {}
    // Cleared because there is no current certificate; bytes of an earlier one must not remain.
    void get(std::vector<std::uint8_t> &der) override { der.clear(); }
    void deleteCert() override {}
    void setNetCertTime(const std::string &) override {}
    std::int64_t getNetCertTime(const std::string &) override { return 0; }
};

class DbCrlNone : public DbCrlBase {
public:
    void loadAllCrls(std::list<std::vector<std::uint8_t>> &) override {}
    void insertCrl(const std::vector<std::uint8_t> &, const std::vector<std::uint8_t> &, std::int32_t,
                   std::int32_t) override {}
    // The index comes back empty and the lock object is not touched.
    void getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &) override { indexDer.clear(); }
    void getCrlByFileNum(std::int32_t, std::vector<std::uint8_t> &crlDer) override { crlDer.clear(); }
    void unlock() override {}
};

class DbSrvNone : public DbSrvBase {
public:
    void remove(std::int32_t, const std::string &) override {}
    // An entry that was set before still reads as 0, since set() keeps nothing.
    void get(std::int32_t, const std::string &, std::int32_t &number) override { number = 0; }
    void set(std::int32_t, const std::string &, std::int32_t) override {}
};

class DbNone : public DbBase {
public:
    DbNone();
    void create() override {}
    // Reports usable, so having no database does not count as a damaged one.
    int checkDb() override { return 0; }
    // Succeeds without looking at the source directory.
    bool copyDb(const std::string &) override { return true; }
};
