/*
 * Keeps the options as text in memory in place of the module's real configuration. The typed
 * setters all go through Set, which updates both maps: `options`, so that a later read sees the
 * new value, and `set`, so that a test can tell which options were changed. Failures are switched
 * on by flags, and the counters show which further calls were made.
 */
#pragma once

// A dialog host over a map of option texts, recording what the dialogs do.

#include <map>
#include <string>

#include "src/pkcs11/pkcs11impl/dialogs/dialoghost.h"

class FakeDialogHost : public P11DialogHost {
public:
    std::map<std::string, std::string> options;  // stored values as text
    std::map<std::string, std::string> set;      // values set since the last write
    bool failSet = false, failWrite = false;
    int writes = 0, configures = 0;
    // Stays -1 until the setting is applied, then holds 0 or 1.
    int hideApplied = -1;

    // As in the other getters, an option that is not set returns false and leaves `out` alone, so
    // a default the caller put there survives.
    bool GetBool(const char *name, bool &out) override
    {
        auto it = options.find(name);
        if (it == options.end())
            return false;
        out = it->second == "1";
        return true;
    }
    bool GetInt(const char *name, std::int32_t &out) override
    {
        auto it = options.find(name);
        if (it == options.end())
            return false;
        // Base 0 reads "0x1600" as hexadecimal and "4608" as decimal. Text that does not start
        // with a number throws.
        out = std::stoi(it->second, nullptr, 0);
        return true;
    }
    bool GetString(const char *name, std::string &out) override
    {
        auto it = options.find(name);
        if (it == options.end())
            return false;
        out = it->second;
        return true;
    }
    bool Set(const char *name, std::string value)
    {
        // A failing set changes neither map.
        if (failSet)
            return false;
        set[name] = value;
        options[name] = value;
        return true;
    }
    bool SetBool(const char *name, bool value) override { return Set(name, value ? "1" : "0"); }
    bool SetInt(const char *name, std::int32_t value) override { return Set(name, std::to_string(value)); }
    bool SetString(const char *name, const char *value) override { return Set(name, value); }
    // Counts the call even when it fails, and leaves both maps as they are, so a test clears `set`
    // itself between two saves.
    bool Write() override
    {
        ++writes;
        return !failWrite;
    }
    void Configure() override { ++configures; }
    void SetHideUnsupportedSlots(bool hide) override { hideApplied = hide; }
    std::string ExpandLogFileName(const char *pattern) override
    {
        std::string text = pattern;
        // Searches from the start after each replacement; this ends because the inserted name
        // contains no "$L". Other macros stay in the text.
        for (auto pos = text.find("$L"); pos != std::string::npos; pos = text.find("$L"))
            text.replace(pos, 2, "quenzelp11-x64");
        return text;
    }
    std::string VersionText() override { return "KALVEX PKCS#11, Quenzel\nwersja 4.99.5.32"; }
    bool ParseSecureMessagingMode(const char *text, std::uint32_t &mode) override
    {
        static const std::map<std::string, std::uint32_t> names = {
            {"auto", 0}, {"off", 0x200}, {"supported", 0x300}, {"required", 0x400}};
        auto it = names.find(text);
        // An unknown name returns false and leaves `mode` unchanged.
        if (it == names.end())
            return false;
        mode = it->second;
        return true;
    }
    std::string SecureMessagingModeName(std::uint32_t mode) override
    {
        switch (mode) {
        case 0: return "auto";
        case 0x200: return "off";
        case 0x300: return "supported";
        case 0x400: return "required";
        default: return "?";
        }
    }
};
