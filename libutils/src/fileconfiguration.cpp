#include "libutils/src/fileconfiguration.h"

#include <ini.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "libutils/src/regularfile.h"
#include "libutils/src/strutil.h"

namespace {

std::string keyOf(const char *section, const char *name) {
    std::string key = std::string(section ? section : "") + "=" + (name ? name : "");
    stringToLower(key);
    return key;
}

// Repeated keys and continuation lines append after a line break.
int storeValue(void *user, const char *section, const char *name, const char *value) {
    auto &values = *static_cast<std::map<std::string, std::string> *>(user);
    try {
        const auto [at, inserted] = values.try_emplace(keyOf(section, name), value ? value : "");
        if (!inserted) at->second.append("\n").append(value ? value : "");
    } catch (const std::exception &) {
        return 0;
    }
    return 1;
}

char *copyOf(const std::string &s) {
    auto *copy = new char[s.size() + 1];
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

}  // namespace

bool FileConfiguration::load(const char *path) {
    values.reset();
    if (!path) return false;
    std::string text;
    if (readRegularFile(path, text, kMaxBytes) != FileRead::Read) return false;
    std::map<std::string, std::string> parsed;
    const int result = ini_parse_string(text.c_str(), storeValue, &parsed);
    if (result < 0) return false;
    values = std::move(parsed);
    return result == 0;
}

const std::string *FileConfiguration::find(const char *section, const char *name) const {
    if (!values) return nullptr;
    const auto at = values->find(keyOf(section, name));
    return at == values->end() ? nullptr : &at->second;
}

bool FileConfiguration::getString(const char *section, const char *name, std::string *out) {
    const std::string *value = find(section, name);
    if (!value || !out) return false;
    *out = *value;
    trimString(*out);
    return true;
}

bool FileConfiguration::getStringCopy(const char *section, const char *name, char **out) {
    std::string value;
    if (!out || !getString(section, name, &value) || value.empty()) return false;
    *out = copyOf(value);
    return true;
}

bool FileConfiguration::getBool(const char *section, const char *name, bool *out) {
    std::string value;
    if (!out || !getString(section, name, &value)) return false;
    stringToLower(value);
    if (value == "true" || value == "yes" || value == "on" || value == "1") {
        *out = true;
        return true;
    }
    if (value == "false" || value == "no" || value == "off" || value == "0") {
        *out = false;
        return true;
    }
    return false;
}

bool FileConfiguration::getInt(const char *section, const char *name, int *out) {
    std::string value;
    if (!out || !getString(section, name, &value)) return false;
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 0);
    if (end == value.c_str() || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
    *out = static_cast<int>(number);
    return true;
}

bool FileConfiguration::getStringList(const char *section, const char *name, std::vector<std::string> *out) {
    const std::string *value = find(section, name);
    if (!value || !out) return false;
    for (std::size_t start = 0; start < value->size();) {
        const std::size_t lf = value->find('\n', start);
        const std::size_t end = lf == std::string::npos ? value->size() : lf;
        std::string line = value->substr(start, end - start);
        trimString(line);
        out->push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool FileConfiguration::getStringArray(const char *section, const char *name, char ***out) {
    std::vector<std::string> lines;
    if (!out || !getStringList(section, name, &lines) || lines.empty()) return false;
    auto array = std::make_unique<char *[]>(lines.size() + 1);
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) array[i] = copyOf(lines[i]);
    } catch (const std::bad_alloc &) {
        freeStringArray(array.release());
        throw;
    }
    *out = array.release();
    return true;
}

void FileConfiguration::freeString(char *s) { delete[] s; }

void FileConfiguration::freeStringArray(char **a) {
    if (!a) return;
    for (char **p = a; *p; ++p) delete[] *p;
    delete[] a;
}
