#pragma once

// The fake card-line module (KALVEX_FAKE_MODULE, defined by the test target)
// under a card-line module name.

#include <QString>

#include <dlfcn.h>

#include <filesystem>

namespace tokentesting {

// The fake card-line module copied into `folder` as `fileName`, with the
// controls of its PIN state.
class CardLineModule {
public:
    CardLineModule(const std::filesystem::path &folder, const char *fileName) : path(folder / fileName) {
        std::filesystem::copy_file(KALVEX_FAKE_MODULE, path, std::filesystem::copy_options::overwrite_existing);
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        set = reinterpret_cast<void (*)(const char *, unsigned long)>(dlsym(handle_, "kalvexFakeSet"));
        reinterpret_cast<void (*)()>(dlsym(handle_, "kalvexFakeReset"))();
    }
    ~CardLineModule() { dlclose(handle_); }
    CardLineModule(const CardLineModule &) = delete;
    CardLineModule &operator=(const CardLineModule &) = delete;
    QString name() const { return QString::fromStdString(path.string()); }

    std::filesystem::path path;
    void (*set)(const char *, unsigned long) = nullptr;

private:
    void *handle_ = nullptr;
};

}  // namespace tokentesting
