// The wrapper's settings: the choice of the key, the readers' conversions,
// the default provider path and the log file name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cspwrapper/wrappersettings.h"
#include "wrapper_test_registry.h"

using namespace cspwrapper;
namespace reg = orvalis::platform;

namespace {

reg::RegistryValue text(const std::string &t, std::uint32_t type = reg::kRegString) {
    return reg::registryString(t, type);
}

}  // namespace

TEST(WrapperSettingsTest, WithoutAnyKeyTheDefaultsApply) {
    WrapperRegistry registry;
    setOwnModulePathForTest("/opt/kalvex/kalvexcsp-x64.so");
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getRoot(), "Software\\Quenzel\\Kalvex\\CSPwrapper");
    EXPECT_EQ(theWrapperSettings.getLogLevel(), 0);
    EXPECT_TRUE(theWrapperSettings.getLogUnsafeParameters());
    EXPECT_EQ(theWrapperSettings.getCspLibrary(), "/opt/kalvex/quenzelcsp-x64.so");
    // The default template, never the library path.
    const std::string pathname = theWrapperSettings.getLogPathname();
    EXPECT_EQ(pathname.rfind(registry.dir().path().string() + "/log/", 0), 0u) << pathname;
    EXPECT_NE(pathname.find("-kalvexcsp-x64-"), std::string::npos) << pathname;
    EXPECT_TRUE(theWrapperSettings.isLoaded());

    WrapperRegistry::set(kKalvexKey, "InstallPath", text("/srv/csp//"));
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getCspLibrary(), "/srv/csp/quenzelcsp-x64.so");
    WrapperRegistry::set(kKalvexKey, "InstallPath", text("\\/\\"));
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getCspLibrary(), "quenzelcsp-x64.so");
}

TEST(WrapperSettingsTest, AKeyNamedAfterTheModuleTakesPrecedence) {
    WrapperRegistry registry;
    setOwnModulePathForTest("/opt/kalvex/kalvexcsp-x64.so");
    WrapperRegistry::setting("LogLevel", reg::registryDword(5));
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getLogLevel(), 5);
    // An empty key of the module's name wins: nothing is read from the other.
    reg::RegistryKey key;
    ASSERT_EQ(reg::RegistryKey::create(reg::RegistryHive::LocalMachine, "Software\\Quenzel\\Kalvex\\kalvexcsp-x64", key),
              0);
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getRoot(), "Software\\Quenzel\\Kalvex\\kalvexcsp-x64");
    EXPECT_EQ(theWrapperSettings.getLogLevel(), 0);
}

TEST(WrapperSettingsTest, ValuesAsStored) {
    WrapperRegistry registry;
    WrapperRegistry::setting("CspLibrary", "");
    readWrapperSettings();
    // Present but empty: kept empty; the bare name is what gets loaded and shown.
    EXPECT_EQ(theWrapperSettings.getCspLibrary(), "");
    EXPECT_EQ(cspLibraryDisplayName(), "quenzelcsp.so");

    struct LevelCase {
        reg::RegistryValue value;
        int expected;
    };
    const std::vector<LevelCase> levels = {
        {reg::registryDword(4), 4},        {text("0x4"), 4},          {text("010"), 8},
        {text("12", reg::kRegExpandString), 12}, {text("4abc"), 0},   {text(""), 0},
        {reg::registryQword(4), 0},        {text("0"), 0},            {reg::registryBinary("\x04\0\0\0", 4), 0},
    };
    for (const LevelCase &c : levels) {
        WrapperRegistry::setting("LogLevel", c.value);
        readWrapperSettings();
        EXPECT_EQ(theWrapperSettings.getLogLevel(), c.expected) << "type " << c.value.type;
    }

    struct BoolCase {
        reg::RegistryValue value;
        bool expected;  // after a reading that starts from the opposite
        bool accepted;
    };
    const std::vector<BoolCase> bools = {
        {text("Tak"), true, true},       {text("NIE"), false, true},   {text("on"), true, true},
        {text("Tak "), true, false},     {text("tAk"), true, false},   {reg::registryDword(0), false, true},
        {reg::registryDword(7), true, true}, {reg::registryBinary("\0\0\1", 3), true, true},
        {reg::registryBinary("\0\0", 2), false, true}, {reg::registryQword(1), true, false},
    };
    for (const BoolCase &c : bools) {
        bool value = !c.expected;
        EXPECT_EQ(registryValueToBool(c.value, value), c.accepted) << "type " << c.value.type;
        EXPECT_EQ(value, c.accepted ? c.expected : !c.expected);
    }
    // A rejected word keeps the earlier setting.
    WrapperRegistry::setting("LogUnsafeParameters", "nie");
    readWrapperSettings();
    EXPECT_FALSE(theWrapperSettings.getLogUnsafeParameters());
    WrapperRegistry::setting("LogUnsafeParameters", "Tak ");
    readWrapperSettings();
    EXPECT_FALSE(theWrapperSettings.getLogUnsafeParameters());
    WrapperRegistry::remove("LogUnsafeParameters");
    readWrapperSettings();
    EXPECT_FALSE(theWrapperSettings.getLogUnsafeParameters());

    // Strings longer than the readers take.
    std::uint32_t number = 99;
    EXPECT_FALSE(registryValueToInt(text(std::string(70, '1')), number));
    EXPECT_EQ(number, 99u);
    bool flag = false;
    EXPECT_FALSE(registryValueToBool(text("yes" + std::string(20, ' ')), flag));
    // A string value stored without any byte, not even its terminator.
    const reg::RegistryValue bare{reg::kRegString, {}};
    EXPECT_FALSE(registryValueToInt(bare, number));
    EXPECT_FALSE(registryValueToBool(bare, flag));
    std::string stored = "x";
    EXPECT_TRUE(registryValueToString(bare, stored));
    EXPECT_EQ(stored, "");
}

TEST(WrapperSettingsTest, RootPrefixes) {
    struct Case {
        const char *path;
        RegistryRoot root;
        const char *rest;
    };
    const Case cases[] = {
        {"HKLM\\Software\\A", RegistryRoot::LocalMachine, "Software\\A"},
        {"HKEY_CURRENT_USER/Software", RegistryRoot::CurrentUser, "Software"},
        {"HKCU", RegistryRoot::CurrentUser, ""},
        {"HKCR\\.txt", RegistryRoot::ClassesRoot, ".txt"},
        {"HKU\\S-1", RegistryRoot::Unsupported, "S-1"},
        {"system\\Software", RegistryRoot::LocalMachine, "Software"},
        {"user\\Software", RegistryRoot::CurrentUser, "Software"},
        {"hklm\\Software", RegistryRoot::LocalMachine, "hklm\\Software"},
        {"Software\\Quenzel", RegistryRoot::LocalMachine, "Software\\Quenzel"},
    };
    for (const Case &c : cases) {
        std::string rest;
        EXPECT_EQ(splitRegistryRoot(c.path, rest), c.root) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
    WrapperRegistry registry;
    WrapperRegistry::set("Software\\Test", "Level", reg::registryDword(3), reg::RegistryHive::CurrentUser);
    std::uint32_t level = 0;
    EXPECT_FALSE(regReadInt("Software\\Test", "Level", level));
    EXPECT_TRUE(regReadInt("HKCU\\Software\\Test", "Level", level));
    EXPECT_EQ(level, 3u);
    EXPECT_FALSE(regReadInt("HKU\\Software\\Test", "Level", level));
}

TEST(WrapperSettingsTest, ProviderNameFollowsTheModuleName) {
    WrapperRegistry registry;
    const std::pair<const char *, const char *> cases[] = {
        {"/a/kalvexcsp-x64.so", "quenzelcsp-x64.so"}, {"/a/KALVEXCSP_X64.so", "quenzelcsp_x64.so"},
        {"/a/kalvexcspx64.so", "quenzelcspx64.so"},   {"/a/kalvexcsp64.so", "quenzelcsp64.so"},
        {"/a/kalvexcsp32.so", "quenzelcsp32.so"},     {"C:\\w\\kalvexcsp.dll", "quenzelcsp.so"},
        {"/a/other.so", "quenzelcsp.so"},             {"/a/.so", "quenzelcsp.so"},
    };
    for (const auto &[module, expected] : cases) {
        setOwnModulePathForTest(module);
        EXPECT_EQ(defaultCspLibraryName(), expected) << module;
    }
    setOwnModulePathForTest("C:\\w\\kalvexcsp.dll");
    EXPECT_EQ(defaultCspLibraryPath(), "C:\\w/quenzelcsp.so");
}

TEST(WrapperSettingsTest, PathParts) {
    EXPECT_EQ(fileName("C:\\dir/sub\\name.ext"), "name.ext");
    EXPECT_EQ(fileBaseName("/a.b/c.d.e"), "c.d");
    EXPECT_EQ(fileBaseName("/a.b/c"), "c");
    EXPECT_EQ(directoryOf("name"), "");
    EXPECT_EQ(directoryOf("a\\b/c"), "a\\b");
    EXPECT_TRUE(endsWithNoCase("abc", ""));
    EXPECT_FALSE(endsWithNoCase("", "a"));
    EXPECT_TRUE(endsWithNoCase("KalvexCSP-X64", "-x64"));
    EXPECT_FALSE(endsWithNoCase("64", "x64"));
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(processPath(), exe);
    EXPECT_EQ(processBaseName(), "cspwrapper_settings_test");
}

TEST(WrapperSettingsTest, LogFileNameMacros) {
    WrapperRegistry registry;
    setOwnModulePathForTest("/opt/kalvexcsp-x64.so");
    WrapperRegistry::setting("CspLibrary", "/x/quenzelcsp-x64.so");
    readWrapperSettings();
    const std::string pid = std::to_string(getpid());
    char hexPid[16];
    std::snprintf(hexPid, sizeof hexPid, "%08x", static_cast<unsigned>(getpid()));
    EXPECT_EQ(expandLogFileName("/l/$A_$B_$K_$L_$l_$O_$o_$p_$P_$V_$v"),
              "/l/cspwrapper_settings_test_quenzelcsp-x64_2011052901_kalvexcsp-x64_kalvexcsp-x64_win64_x64_" + pid +
                  "_" + hexPid + "_3.1_3.1.0.27");
    EXPECT_EQ(expandLogFileName("a$$b$Xc$"), "abc");
    EXPECT_EQ(expandLogFileName("plain name"), "plain name");
    const std::string stamped = expandLogFileName("$D $d $T $t");
    ASSERT_EQ(stamped.size(), 10u + 1 + 8 + 1 + 8 + 1 + 6);
    EXPECT_EQ(stamped[4], '-');
    EXPECT_EQ(stamped[10], ' ');
    EXPECT_EQ(stamped[19], ' ');
    EXPECT_EQ(expandLogFileName("~/x.log"), registry.dir().path().string() + "/x.log");
}

TEST(WrapperSettingsTest, LogNameKeepsItsTimeUntilTheTemplateChanges) {
    WrapperRegistry registry;
    WrapperRegistry::setting("LogFileName", "/l/$p.log");
    readWrapperSettings();
    const std::string first = theWrapperSettings.getLogPathname();
    EXPECT_EQ(first, "/l/" + std::to_string(getpid()) + ".log");
    // A change of letter case only has no effect.
    WrapperRegistry::setting("LogFileName", "/L/$p.LOG");
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getLogPathname(), first);
    WrapperRegistry::setting("LogFileName", "/l/other.log");
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getLogPathname(), "/l/other.log");
    WrapperRegistry::setting("LogFileName", "");
    readWrapperSettings();
    EXPECT_EQ(theWrapperSettings.getLogPathname(), "");
}
