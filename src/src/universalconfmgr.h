#pragma once

// The typed option tree: values addressed by backslash paths, upper-cased
// ("\LOGOUTPUT"), ordered by their bytes; directories end with a backslash.
// Filled from a registry key (its values, and its subkeys as directories).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class UniversalConfMgr {
public:
    enum Kind : std::int32_t { UCM_NONE = 0, UCM_DIR = 1, UCM_LONG = 2, UCM_STRING = 4, UCM_BYTES = 8 };

    struct Node {
        std::int32_t kind = UCM_NONE;
        std::int32_t longValue = 0;
        std::string text;
        std::vector<std::uint8_t> bytes;
    };

    UniversalConfMgr() = default;
    virtual ~UniversalConfMgr() = default;

    void clear();

    // True with the value when the path holds a node of the overload's kind;
    // else false, or with `mustExist` a std::runtime_error.
    bool getData(const char *path, std::int32_t &value, bool mustExist = false) const;
    bool getData(const char *path, std::string &value, bool mustExist = false) const;

    // Loads the key `regPath` (one leading backslash skipped) of the local
    // machine (`machine`) or the current user: 0, or the registry's error of
    // opening it with an empty tree. A null path throws std::runtime_error.
    std::int32_t loadFromRegistry(const char *regPath, bool machine);

    std::int32_t getSource() const { return source_; }

private:
    const Node *find(const char *path) const;

    std::map<std::string, Node> tree_;
    std::int32_t source_ = 0;
};
