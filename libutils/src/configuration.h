#pragma once

#include <string>
#include <vector>

// Read access to a configuration of sections and named values. Every getter
// returns true when it produced a value.
class IConfiguration {
public:
    virtual ~IConfiguration() = default;
    // A non-empty value as a new zero-terminated copy (release with freeString).
    virtual bool getStringCopy(const char *section, const char *name, char **out) = 0;
    virtual bool getString(const char *section, const char *name, std::string *out) = 0;
    virtual bool getBool(const char *section, const char *name, bool *out) = 0;
    virtual bool getInt(const char *section, const char *name, int *out) = 0;
    // The lines of getStringList as a new null-terminated array of new copies
    // (release with freeStringArray); false when there are none.
    virtual bool getStringArray(const char *section, const char *name, char ***out) = 0;
    // Appends the value's lines, each trimmed, empty ones included.
    virtual bool getStringList(const char *section, const char *name, std::vector<std::string> *out) = 0;
    virtual void freeString(char *s) = 0;
    virtual void freeStringArray(char **a) = 0;
};
