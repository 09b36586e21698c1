#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

std::string ModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

std::string ProgramPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ProcessCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    for (char &c : raw)
        if (c == '\0') c = ' ';
    if (raw.size() > kCommandLineLimit) {
        std::size_t cut = kCommandLineLimit;
        while (cut > 0 && (static_cast<unsigned char>(raw[cut]) & 0xC0) == 0x80) --cut;
        raw.resize(cut);
    }
    return raw;
}

std::string FileBaseName(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string FileFolder(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char *ModuleVersionString() {
    return "KALVEX PKCS#11/cloud (x64), Quenzel Sp. z o.o.\nwersja 4.99.5.32 (2026051501)";
}
