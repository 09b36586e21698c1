#include "src/pkcs11/pkcs11impl/cfg/cfgpath.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "file/homefolder.h"

bool CfgReadLine(std::FILE *file, std::string &out) {
    out.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') {
            if (!out.empty() && out.back() == '\r') out.pop_back();
            return true;
        }
        out += static_cast<char>(c);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return !out.empty() && !std::ferror(file);
}

bool CfgGetHomeFolder(std::string &out) {
    const char *home = std::getenv("HOME");
    out = home && *home ? home : orvalis::platform::passwdHomeFolder();
    return !out.empty();
}

void CfgExpandHome(const char *name, std::string &out) {
    if (!name) name = "";
    if (name[0] != '~' || (name[1] != '/' && name[1] != '\\')) {
        out = name;
        return;
    }
    std::string home;
    if (!CfgGetHomeFolder(home)) home.assign(1, '/');
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    out = home == "/" ? std::string() : home;
    out += '/';
    out += name + 2;
}

std::string CfgGetDirectory(const std::string &path) {
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

bool CfgIsDirectory(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CfgMakeDirectories(const std::string &path, bool withParents) {
    if (path.size() >= 1024 || path.empty()) return false;
    if (CfgIsDirectory(path)) return true;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return CfgIsDirectory(path);
    if (errno != ENOENT || !withParents) return false;
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const std::size_t cut = parent.rfind('/');
    if (cut == std::string::npos || cut == 0) return false;
    if (!CfgMakeDirectories(parent.substr(0, cut), true)) return false;
    return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && CfgIsDirectory(path));
}

bool CfgReplaceFile(const std::string &from, const std::string &to) { return std::rename(from.c_str(), to.c_str()) == 0; }
