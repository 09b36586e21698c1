#include "src/pkcs11/pkcs11impl/module/logfilename.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "src/pkcs11/pkcs11impl/cfg/cfgpath.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

namespace {

std::string formatted(const char *format, int a, int b, int c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

}  // namespace

std::string ExpandLogFileName(const char *pattern) {
    if (!pattern) return {};
    std::string out;
    const char *p = pattern;
    if (*p == '~') {
        std::string home;
        out = CfgGetHomeFolder(home) ? home : "~";
        ++p;
    }
    if (!std::strchr(p, '$')) return out + p;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (; *p; ++p) {
        if (*p != '$') {
            out += *p;
            continue;
        }
        const char macro = p[1];
        switch (macro) {
            case 'A': out += FileBaseName(ProgramPath()); break;
            case 'L': {
                const std::string path = ModulePath();
                out += path.empty() ? kModuleName : FileBaseName(path);
                break;
            }
            case 'l': out += kModuleName; break;
            case 'D': out += formatted("%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday); break;
            case 'd': out += formatted("%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday); break;
            case 'T': out += formatted("%02d-%02d-%02d", local.tm_hour, local.tm_min, local.tm_sec); break;
            case 't': out += formatted("%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec); break;
            case 'K': out += kBuildNumber; break;
            case 'V': out += kVersionShort; break;
            case 'v': out += kVersionFull; break;
            case 'o': out += "x64"; break;
            case 'O': out += "Win64"; break;
            case 'p': out += formatted("%d", static_cast<int>(getpid()), 0, 0); break;
            case 'P': out += formatted("%08x", static_cast<int>(getpid()), 0, 0); break;
            case '$': out += '$'; break;
            default:
                // "$" before another character, or at the end, stays.
                out += '$';
                continue;
        }
        ++p;
    }
    return out;
}
