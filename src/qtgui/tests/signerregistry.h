#pragma once

// A private registry and data folder for one test of the signing program:
// its settings and engine profiles, written as the installation and the
// engine would write them.

#include <cstdint>
#include <filesystem>
#include <string>

#include "testsupport/tempdir.h"

class SignerRegistry {
public:
    // Points ORVALIS_REGISTRY_ROOT, XDG_RUNTIME_DIR and XDG_CACHE_HOME into a
    // fresh folder; trusted-list downloads go to a closed loopback port.
    SignerRegistry();
    ~SignerRegistry();

    // The user's "Settings": the profile the program works with and whether
    // the choice is offered every start.
    void settings(const std::string &sigProfile, bool noDefaultProfile);
    void userSetting(const std::string &name, std::uint32_t value);
    // A number of the user's "Settings"; -1 when absent.
    std::int64_t userSettingNumber(const std::string &name) const;
    // "CommonProfiles" of the machine's program key.
    void commonProfiles(std::uint32_t value);
    // A key-file profile in the profile key of `storage` (0 the user's, 1 the
    // machine's), with a database of `databaseType` in its own folder.
    void profile(const std::string &name, const std::string &databaseType = "orvalis", int storage = 0);
    // A card profile over the PKCS#11 libraries `libraries` (";" between
    // them; the first is the profile's library) in the user's profile key.
    void cardProfile(const std::string &name, const std::string &libraries);
    // The machine's profiles and settings changed since the user last took
    // them ("LastProfileUpdate" on the machine only).
    void machineProfilesUpdated(const std::string &sigProfile);
    // The profile key without any profile.
    void emptyProfileKey();
    std::filesystem::path databaseFolder(const std::string &name) const;
    std::string userHive() const;

    orvalis::test::TempDir root;
};
