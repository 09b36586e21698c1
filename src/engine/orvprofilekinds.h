#pragma once

// The kinds of profile, one per key device, with their own attributes.

#include <cstdint>
#include <string>
#include <vector>

#include "src/engine/orvprofile.h"

// The members every kind kept in the configuration tree defines.
#define ORV_STORED_PROFILE_MEMBERS                                                     \
    using OrvProfile::setAttr;                                                         \
    int setAttr(int id, const void *data, int len) override;                          \
    int getAttr(int id, void *out, unsigned *len) const override;                     \
    bool readKeys(UniversalConfMgr &tree, const std::string &path) override;          \
    void writeKeys(UniversalConfMgr &tree, const std::string &path) const override;   \
    bool readKeysFlat(UniversalConfMgr &tree, const char *prefix) override;           \
    void copyFrom(const OrvProfile &other) override;

// A PKCS#12 key file.
class Pkcs12Profile : public OrvProfile {
public:
    Pkcs12Profile() : OrvProfile(ORVPROFILE_PKCS12) {}
    ~Pkcs12Profile() override;

    ORV_STORED_PROFILE_MEMBERS

    std::string pkcs12File;
    std::string pkcs12Data;  // the key file's bytes when handed over in memory
};

// The Tirva hardware device.
class Tirva23Profile : public OrvProfile {
public:
    static constexpr std::size_t kCardIdLength = 16;

    Tirva23Profile() : OrvProfile(ORVPROFILE_TIRVA23) {}

    ORV_STORED_PROFILE_MEMBERS

    std::int32_t t23Type = 1;
    bool cardIdDefault = true;
    std::vector<std::uint8_t> cardId;
};

// A PKCS#11 token. S is the signing key, D the decryption key.
class Pkcs11Profile : public OrvProfile {
public:
    static constexpr std::size_t kTokenLabelLength = 32;
    static constexpr std::size_t kReaderNameLength = 64;

    Pkcs11Profile() : OrvProfile(ORVPROFILE_PKCS11) {}

    ORV_STORED_PROFILE_MEMBERS

    std::string pkcs11Library;
    std::string pkcs11LibraryList;
    bool syncByLib = true;
    bool pkcs11Flag = false;
    std::string certFilter;
    std::int32_t certFilterFieldType = 0;
    std::vector<std::uint8_t> skeyCert;
    std::string readerName;
    bool skeyTokDefault = false;
    std::vector<std::uint8_t> skeyTok;
    bool dkeyTokDefault = false;
    std::vector<std::uint8_t> dkeyTok;
    bool skeyIdDefault = true;
    std::vector<std::uint8_t> skeyId;
    bool dkeyIdDefault = true;
    std::vector<std::uint8_t> dkeyId;
    std::int32_t skeyUsage = 0;
    std::int32_t dkeyUsage = 0;
    std::int32_t externSPin = 0;
    std::int32_t externDPin = 0;
    bool autoExternPinsOff = false;
};

// A key container of a CryptoAPI provider.
class CspProfile : public OrvProfile {
public:
    CspProfile() : OrvProfile(ORVPROFILE_CSP) {}

    ORV_STORED_PROFILE_MEMBERS

    std::string cspProvider;
    std::string cspContainer;
    std::int32_t cspProvType = 0;
    std::int32_t cspKeySpec = 0;
    std::uint8_t cspOption = 1;
    std::vector<std::uint8_t> cert;
};

// No key device.
class MemoryProfile : public OrvProfile {
public:
    MemoryProfile() : OrvProfile(ORVPROFILE_MEMORY) {}

    bool readKeys(UniversalConfMgr &, const std::string &) override { return true; }
    void writeKeys(UniversalConfMgr &, const std::string &) const override {}
    bool readKeysFlat(UniversalConfMgr &, const char *) override { return false; }
};

// An account of a remote service (signature or seal), kept in memory only.
class RemoteAccountProfile : public OrvProfile {
public:
    using OrvProfile::setAttr;
    int setAttr(int id, const void *data, int len) override;
    int getAttr(int id, void *out, unsigned *len) const override;
    void writeKeys(UniversalConfMgr &, const std::string &) const override {}
    bool readKeysFlat(UniversalConfMgr &, const char *) override { return false; }
    void copyFrom(const OrvProfile &other) override;

    std::string accountId;
    std::string serviceUrl;
    std::vector<std::uint8_t> cert;

protected:
    RemoteAccountProfile(std::int32_t kind, int idAttr, int urlAttr)
        : OrvProfile(kind), idAttr_(idAttr), urlAttr_(urlAttr) {}

private:
    int idAttr_;
    int urlAttr_;
};

// A remote-signature account.
class ZVeraProfile : public RemoteAccountProfile {
public:
    ZVeraProfile() : RemoteAccountProfile(ORVPROFILE_ZVERA, ORVPROFILE_ATTR_ZVERA_ID, ORVPROFILE_ATTR_ZVERA_URL) {}
    bool readKeys(UniversalConfMgr &, const std::string &) override { return true; }
};

// A remote-seal account.
class JPeltProfile : public RemoteAccountProfile {
public:
    JPeltProfile() : RemoteAccountProfile(ORVPROFILE_JPELT, ORVPROFILE_ATTR_JPELT_ID, ORVPROFILE_ATTR_JPELT_URL) {}
    bool readKeys(UniversalConfMgr &, const std::string &) override { return false; }
};

#undef ORV_STORED_PROFILE_MEMBERS
