#pragma once

// A temporary registry (and home folder) for the wrapper's tests, with
// helpers to write the wrapper's settings.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "cspwrapper/csplibrary.h"
#include "cspwrapper/wrapperidentity.h"
#include "cspwrapper/wrappersettings.h"
#include "registry/registry.h"
#include "testsupport/tempdir.h"

class WrapperRegistry {
public:
    WrapperRegistry() {
        if (const char *home = getenv("HOME")) home_ = home;
        setenv("ORVALIS_REGISTRY_ROOT", dir_.path().c_str(), 1);
        setenv("HOME", dir_.path().c_str(), 1);
        cspwrapper::resetWrapperForTest();
    }
    ~WrapperRegistry() {
        cspwrapper::resetWrapperForTest();
        cspwrapper::setOwnModulePathForTest("");
        cspwrapper::setWrapperClock(nullptr);
        unsetenv("ORVALIS_REGISTRY_ROOT");
        setenv("HOME", home_.c_str(), 1);
    }

    const orvalis::test::TempDir &dir() const { return dir_; }

    static void set(const std::string &key, const std::string &name, const orvalis::platform::RegistryValue &value,
                    orvalis::platform::RegistryHive hive = orvalis::platform::RegistryHive::LocalMachine) {
        orvalis::platform::RegistryKey k;
        ASSERT_EQ(orvalis::platform::RegistryKey::create(hive, key, k), 0);
        ASSERT_EQ(k.setValue(name, value), 0);
    }
    static void setting(const std::string &name, const orvalis::platform::RegistryValue &value) {
        set(cspwrapper::kWrapperSettingsKey, name, value);
    }
    static void setting(const std::string &name, const std::string &text) {
        setting(name, orvalis::platform::registryString(text));
    }
    static void remove(const std::string &name) {
        orvalis::platform::RegistryKey k;
        if (orvalis::platform::RegistryKey::open(orvalis::platform::RegistryHive::LocalMachine,
                                                 cspwrapper::kWrapperSettingsKey, k) == 0)
            k.deleteValue(name);
    }

private:
    std::string home_;
    orvalis::test::TempDir dir_;
};
