// Prepares a throw-away registry (ORVALIS_REGISTRY_ROOT, set by the caller)
// for a demonstration start of orvalis_signer: the installation folder
// <folder>/install (with a link to the orvalis_signer beside this program,
// which the file-manager launcher starts, and the page renderer's
// "pdftopng" links to poppler-utils' pdftoppm and pdfinfo), one key-file
// profile "Demo" over the given PKCS#12 file with its database in
// <folder>/db and, when given, the demonstration's time-stamping authority
// as its timestamp server, chosen as the program's profile without asking,
// and the update check at start-up off.
//   signer_demo_setup <folder> <key.p12> [<timestamp server URL>]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"

using namespace orvalis::platform;

namespace {

constexpr const char kProgramKey[] = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9";
constexpr const char kProfileKey[] = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9\\Profile";
constexpr const char kEngineKey[] = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";
constexpr int kKeyFileProfile = 1;
constexpr int kTimestampServer = 3;
constexpr const char kTimestampServerName[] = "Demo TSA";

// The folder of this program, where the build puts orvalis_signer too.
std::filesystem::path programFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

bool setText(OrvProfile *profile, int attribute, const std::string &text)
{
    return orvSetProfileAttr(profile, attribute, text.c_str(), static_cast<int>(text.size())) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: signer_demo_setup <folder> <key.p12> [<timestamp server URL>]\n");
        return 2;
    }
    if (!std::getenv("ORVALIS_REGISTRY_ROOT")) {
        std::fprintf(stderr, "ORVALIS_REGISTRY_ROOT is not set: refusing to touch the real registry\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    const std::filesystem::path keyFile = std::filesystem::absolute(argv[2]);
    const std::string timestampUrl = argc == 4 ? argv[3] : "";
    const std::filesystem::path signer = programFolder() / "orvalis_signer";
    if (access(signer.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no orvalis_signer beside this program (%s)\n", signer.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(folder / "install" / "tsl", error);
    std::filesystem::create_directories(folder / "db", error);
    std::filesystem::create_directories(folder / "install" / "pdftopng", error);
    if (!error)
        std::filesystem::create_symlink("/usr/bin/pdftoppm", folder / "install" / "pdftopng" / "pdftopng", error);
    if (!error)
        std::filesystem::create_symlink("/usr/bin/pdfinfo", folder / "install" / "pdftopng" / "pdfinfo", error);
    if (!error)
        std::filesystem::create_symlink(signer, folder / "install" / "orvalis_signer", error);
    if (error) {
        std::fprintf(stderr, "cannot create folders under %s\n", folder.c_str());
        return 1;
    }

    RegistryKey engine;
    RegistryKey program;
    RegistryKey settings;
    if (RegistryKey::create(RegistryHive::LocalMachine, kEngineKey, engine) != 0 ||
        RegistryKey::create(RegistryHive::LocalMachine, kProgramKey, program) != 0 ||
        program.setValue("InstDir", registryString((folder / "install").string() + "/")) != 0 ||
        engine.setValue("InstDir", registryString((folder / "install").string())) != 0 ||
        // Trusted lists from a closed port: the demonstration stays offline.
        engine.setValue("TslEuLocation", registryString("http://127.0.0.1:9/eu-lotl.xml")) != 0 ||
        RegistryKey::create(RegistryHive::CurrentUser, std::string(kProgramKey) + "\\Settings", settings) != 0 ||
        settings.setValue("GuiSigProfile", registryString("Demo")) != 0 ||
        settings.setValue("NoDefaultProfile", registryDword(0)) != 0 ||
        settings.setValue("GuiCheckUpdate", registryDword(0)) != 0) {
        std::fprintf(stderr, "cannot write the registry\n");
        return 1;
    }

    OrvProfile *profile = orvCreateProfile(kKeyFileProfile);
    const bool written = profile && setText(profile, ORVPROFILE_ATTR_NAME, "Demo") &&
                         setText(profile, ORVPROFILE_ATTR_DB_TYPE, "orvalis") &&
                         setText(profile, ORVPROFILE_ATTR_DB, (folder / "db").string()) &&
                         setText(profile, ORVPROFILE_ATTR_PKCS12_FILE, keyFile.string()) &&
                         (timestampUrl.empty() || orvAddServer(profile, kTimestampServer, nullptr, kTimestampServerName,
                                                               timestampUrl.c_str(), "", "") == 0) &&
                         orvWriteProfile(profile, 0, kProfileKey) == 0;
    if (profile)
        orvDeleteObject(profile);
    if (!written) {
        std::fprintf(stderr, "cannot write the profile\n");
        return 1;
    }
    std::printf("profile \"Demo\" over %s%s%s\n", keyFile.c_str(), timestampUrl.empty() ? "" : ", timestamps from ",
                timestampUrl.c_str());
    return 0;
}
