// Starts the module's options once (twice with the argument "again"; with
// "threads" four threads make the second start at once, each printing the
// hot-plug mode it finds when its call returns) and prints what reached the
// layers, one "name=value" line each.

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/pkcs11_app.h"
#include "app/tokendesk.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/initlibrary.h"

int main(int argc, char **argv) {
    std::printf("init=%d\n", InitLibrary());
    if (argc > 1 && std::strcmp(argv[1], "again") == 0) std::printf("init2=%d\n", InitLibrary());
    if (argc > 1 && std::strcmp(argv[1], "threads") == 0) {
        unsigned long seen[4] = {};
        std::vector<std::thread> threads;
        for (unsigned long &mode : seen)
            threads.emplace_back([&mode] {
                InitLibrary();
                mode = CPkcs11App::Instance().GetHotplugType();
            });
        for (std::thread &t : threads) t.join();
        std::printf("threadModes=%lu%lu%lu%lu\n", seen[0], seen[1], seen[2], seen[3]);
    }
    std::printf("configured=%d\n", IsLibraryConfigured() ? 1 : 0);

    STokenDesk &desk = STokenDesk::Instance();
    CPkcs11App &app = CPkcs11App::Instance();
    CfgPkcs11ApiConfig &config = CfgPkcs11ApiConfig::Instance();
    std::printf("pkcs15Flags=0x%lx\n", desk.GetPkcs15Flags());
    std::printf("readerFlags=0x%lx\n", desk.GetReaderFlags());
    std::printf("allowed=");
    for (ListPosition pos = desk.AllowedReaders().GetHeadPosition(); pos;)
        std::printf("[%s]", desk.AllowedReaders().GetNext(pos));
    std::printf("\n");
    for (std::size_t i = 0; i < desk.ReaderConfigCount(); ++i) {
        const SCReaderConfig *entry = desk.ReaderConfigAt(i);
        std::printf("reader%zu=%s flags=0x%x options=0x%x t0send=%u t0recv=%u t1send=%u t1recv=%u wait=%u\n", i,
                    entry->name.c_str(), entry->flags, entry->options, entry->t0SendLimit, entry->t0ReceiveLimit,
                    entry->t1SendLimit, entry->t1ReceiveLimit, entry->apduWaitTime);
    }
    std::printf("hotplug=%lu\n", app.GetHotplugType());
    std::printf("maxTokens=%lu\n", app.GetMaxTokenCount());
    std::printf("certLabels=%lu\n", app.GetGenerateCertLabels());
    const char *profile = app.GetInitProfile();
    std::printf("initProfile=%s\n", profile ? profile : "<none>");
    std::printf("initTokenFile=%s\n", app.GetInitTokenConfigFile().c_str());
    std::printf("cloudIni=%s\n", app.GetCloudIniName().c_str());
    std::printf("hide=%d\n", app.GetHideUnsupportedSlots() ? 1 : 0);
    std::printf("logging=%d\n", app.Log().IsEnabled() ? 1 : 0);
    std::printf("logName=%s\n", config.GetExpandedLogFileName().c_str());
    std::printf("assertBox=%d\n", config.GetAssertMessageBox() ? 1 : 0);
    std::int32_t sigG = 0;
    config.GetInt("SigGFlags", sigG);
    std::printf("sigG=0x%x\n", static_cast<unsigned>(sigG));
    std::printf("sources=");
    for (ListPosition pos = config.GetHeadPosition(); pos;) {
        CfgBase *source = config.GetNext(pos);
        std::printf("[%s%s]", source->TestFlags(kCfgSourcePrivileged) ? "admin:" : "user:", source->GetName());
    }
    std::printf("\n");
    return 0;
}
