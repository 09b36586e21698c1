#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libutils/src/configuration.h"

// An INI file read with inih. Section and key names are compared without
// regard to case; keys before any section header belong to the section "".
class FileConfiguration : public IConfiguration {
public:
    FileConfiguration() = default;
    ~FileConfiguration() override = default;

    // Discards earlier data and parses `path`, a regular file of at most
    // kMaxBytes opened without waiting (a FIFO or device is refused); true
    // only when the file was read and parsed without error (values read
    // before a syntax error stay available).
    bool load(const char *path);

    static constexpr std::size_t kMaxBytes = 64u << 10;

    bool getStringCopy(const char *section, const char *name, char **out) override;
    bool getString(const char *section, const char *name, std::string *out) override;
    bool getBool(const char *section, const char *name, bool *out) override;
    // Automatic base (0x hexadecimal, leading 0 octal); the text after the
    // number is ignored; false when no number starts the value or it does not
    // fit an int.
    bool getInt(const char *section, const char *name, int *out) override;
    bool getStringArray(const char *section, const char *name, char ***out) override;
    bool getStringList(const char *section, const char *name, std::vector<std::string> *out) override;
    void freeString(char *s) override;
    void freeStringArray(char **a) override;

private:
    // The raw value, null when absent or nothing is loaded.
    const std::string *find(const char *section, const char *name) const;

    std::optional<std::map<std::string, std::string>> values;
};
