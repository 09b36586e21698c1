#pragma once

// A configuration source in the registry: the name is a registry path, a
// section is a subkey below it and an option a value of its key. Nothing is
// kept in memory; every read and write goes to the registry.
//
// Root names (first component, exact case): HKLM, HKEY_LOCAL_MACHINE and
// system are the machine hive, HKCU, HKEY_CURRENT_USER and user the user's;
// HKCR and HKEY_CLASSES_ROOT are Software\Classes of the user's hive, then of
// the machine's (reads take the first that has the key, changes go to the
// user's); HKU, HKPD, HKCC, HKDD and their long names have no hive here, so a
// source under them opens nothing. A path without a recognised root is below
// the user's hive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgbase.h"

enum class CfgRootKey { None, ClassesRoot, CurrentUser, LocalMachine, Users, PerformanceData, CurrentConfig, DynData };

// Access of CfgRegistry::OpenKey.
enum class CfgKeyAccess { Read, Write };

class CfgRegistry : public CfgBase {
public:
    bool SetName(const char *name) override;
    void Close() override;
    bool Open() override;
    std::string ReadString(const char *section, const char *option, const char *defaultText, bool &found) override;
    bool ReadBool(const char *section, const char *option, bool defaultValue, bool &found) override;
    std::int32_t ReadInt(const char *section, const char *option, std::int32_t defaultValue, bool &found) override;
    std::vector<std::uint8_t> ReadBinary(const char *section, const char *option, bool &found) override;
    bool WriteString(const char *section, const char *option, const char *text) override;
    bool WriteBool(const char *section, const char *option, bool value) override;
    bool WriteInt(const char *section, const char *option, std::uint32_t value) override;
    bool WriteBinary(const char *section, const char *option, const void *data, std::uint32_t length) override;
    int EnumOptions(const char *section, CfgCursor &cursor, std::string &option, std::int32_t &type) override;
    int EnumSections(const char *section, CfgCursor &cursor, std::string &subsection) override;
    bool DeleteOption(const char *section, const char *option) override;
    bool DeleteSection(const char *section, bool recursive) override;

    // The key of a section (null: the source's own key); Write creates it
    // and its missing parents. Failures set the last error.
    std::optional<orvalis::platform::RegistryKey> OpenKey(const char *section, CfgKeyAccess access);
    // The section's key path split into its parent and last name.
    void SplitKeyPath(const char *section, std::string &parent, std::string &last) const;

    CfgRootKey GetRootKey() const { return rootKey_; }
    const std::string &GetSubkeyPath() const { return subkeyPath_; }
    // errno value of the last failed registry call (0 at first).
    std::int32_t GetLastError() const { return lastError_; }

private:
    std::string KeyPath(const char *section) const;
    // The value, or nullopt (with the last error) when the key or value is missing.
    std::optional<orvalis::platform::RegistryValue> QueryValue(const char *section, const char *option);
    bool SetValue(const char *section, const char *option, const orvalis::platform::RegistryValue &value);

    CfgRootKey rootKey_ = CfgRootKey::None;
    std::string subkeyPath_;
    std::int32_t lastError_ = 0;
};

// The root key named by the first component of `path` and the path below
// it; the user's hive and the whole path when the path names no root.
void CfgFindRootKey(const char *path, CfgRootKey &root, std::string &subkeyPath);
