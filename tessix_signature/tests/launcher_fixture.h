#pragma once

// The test host of the launcher's tests: the extension loaded through the
// host's side of the interface, its boxes and traces recorded, a registry of
// its own, and the signer's stand-in installed in a folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "registry/registry.h"
#include "shellext/shellhostobjects.h"
#include "testsupport/tempdir.h"
#include "tessix_signature/shellext.h"

namespace launchertest {

namespace op = orvalis::platform;

struct MessageBoxCall {
    std::string text;
    std::string caption;
    op::UINT type = 0;
    bool hasOwner = false;
    bool operator==(const MessageBoxCall &) const = default;
};

// A handler's two interfaces, one reference each.
struct Handler {
    op::IContextMenu *menu = nullptr;
    op::IShellExtInit *init = nullptr;
    Handler() = default;
    Handler(const Handler &) = delete;
    Handler &operator=(const Handler &) = delete;
    ~Handler() {
        if (menu) menu->Release();
        if (init) init->Release();
    }
};

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1), 0);
        std::string error;
        ASSERT_TRUE(module_.load(TESSIX_MODULE, error)) << error;
        ASSERT_EQ(module_.setHostCallbacks(&callbacks_), op::S_OK);
    }
    void TearDown() override {
        module_.setHostCallbacks(nullptr);
        if (finished_ >= 0) ::close(finished_);
    }

    // A new handler through the class factory.
    void createHandler(Handler &handler) {
        op::IClassFactory *factory = nullptr;
        ASSERT_EQ(module_.getClassObject(orvalis::launcher::kShellExtClassId, op::IID_IClassFactory,
                                         reinterpret_cast<void **>(&factory)),
                  op::S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, op::IID_IContextMenu, reinterpret_cast<void **>(&handler.menu)), op::S_OK);
        factory->Release();
        ASSERT_EQ(handler.menu->QueryInterface(op::IID_IShellExtInit, reinterpret_cast<void **>(&handler.init)), op::S_OK);
    }

    // A handler initialised with these paths (no folder id).
    void createHandler(Handler &handler, const std::vector<std::string> &paths) {
        ASSERT_NO_FATAL_FAILURE(createHandler(handler));
        op::FileListDataObject *data = op::FileListDataObject::create(paths);
        ASSERT_EQ(handler.init->Initialize(nullptr, data, nullptr), op::S_OK);
        data->Release();
    }

    // The signer's stand-in as "orvalis_signer" in a folder named in InstDir.
    void installSigner(const std::string &instDirSuffix = "") {
        std::filesystem::create_directory(installFolder());
        std::filesystem::create_symlink(TESSIX_STUB_SIGNER, installFolder() / "orvalis_signer");
        setInstallFolder(installFolder().string() + instDirSuffix);
        watchSigner(installFolder());
    }
    // The FIFO "finished" in `folder`, where the stand-in started from there
    // tells that it has written its records.
    void watchSigner(const std::filesystem::path &folder) {
        watched_ = folder / "finished";
        if (!std::filesystem::exists(watched_)) {
            ASSERT_EQ(::mkfifo(watched_.c_str(), 0600), 0);
        }
        if (finished_ >= 0) ::close(finished_);
        finished_ = ::open(watched_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(finished_, 0);
    }
    void setInstallFolder(const std::string &folder) { setInstallValue(op::registryString(folder)); }
    void setInstallValue(const op::RegistryValue &value) {
        op::RegistryKey key;
        ASSERT_EQ(op::RegistryKey::create(op::RegistryHive::LocalMachine, "Software\\Quenzel\\ORVALIS_SIGNER\\3.9", key), 0);
        ASSERT_EQ(key.setValue("InstDir", value), 0);
    }
    std::filesystem::path installFolder() const { return files_.path() / "instalacja"; }

    // The arguments the stand-in recorded.
    std::vector<std::string> recordedArguments() const {
        std::ifstream in(installFolder() / "arguments.rec", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(bytes.substr(start, end - start));
        return arguments;
    }

    // True once the stand-in has written its records and closed the FIFO
    // (false when none did within a minute); the FIFO is then opened anew
    // for the next start.
    bool waitForSigner() {
        bool written = false;
        for (;;) {
            pollfd ready{finished_, POLLIN, 0};
            if (::poll(&ready, 1, 60000) != 1) break;
            char byte = 0;
            const ssize_t got = ::read(finished_, &byte, 1);
            if (got == 1) written = true;
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
        }
        watchSigner(watched_.parent_path());
        return written;
    }
    // The descriptors the stand-in had open.
    std::string recordedDescriptors() const {
        std::ifstream in(installFolder() / "descriptors.rec", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // True when no child was started (or all were reaped).
    static bool noChild() {
        int status = 0;
        return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }

    op::ShellExtensionModule module_;
    orvalis::test::TempDir files_;
    std::vector<MessageBoxCall> boxes_;
    std::string traces_;

private:
    std::filesystem::path watched_;
    int finished_ = -1;

    static int recordBox(void *context, op::HWND owner, const char *text, const char *caption, op::UINT type) {
        static_cast<LauncherTest *>(context)->boxes_.push_back({text, caption, type, owner != nullptr});
        return op::IDOK;
    }
    static void recordTrace(void *context, const char *text) { static_cast<LauncherTest *>(context)->traces_ += text; }

    orvalis::test::TempDir registry_;
    op::ShellHostCallbacks callbacks_{sizeof(op::ShellHostCallbacks), this, &recordBox, &recordTrace};
};

}  // namespace launchertest
