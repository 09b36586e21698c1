#pragma once

// The typed option tree: values addressed by backslash paths, upper-cased
// ("\LOGOUTPUT"), ordered by their bytes; directories end with a backslash.
// Filled from and written back to a registry key (its values, and its subkeys
// as directories) or an option text file of lines such as
//   \PROFILE\NAME\TYPE[l] = 5
//   \PROFILE\NAME\LABEL[s] = "text"
//   \PROFILE\NAME\KEY[b] = 0A1B
// Failures throw std::runtime_error; only loadFromRegistry returns a code.

#include <cstdint>
#include <list>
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

    using Tree = std::map<std::string, Node>;

    // One listing of the children of a directory.
    struct Cursor {
        bool atEnd = true;
        std::int32_t kindMask = 0;
        std::string basePath;
        bool isDirectory = false;
        std::string directoryPath;  // the current sub-directory, with its backslash
        Tree::const_iterator current;
        const UniversalConfMgr *tree = nullptr;

        void next();
        // The full path, the name after the base and the kind of the current
        // child; each output may be null.
        void get(std::string *path, std::string *name, std::int32_t *kind) const;

    private:
        friend class UniversalConfMgr;
        // Whether `current` is a child of the mask; steps over a reported
        // sub-directory.
        bool accept();
    };

    UniversalConfMgr() = default;
    virtual ~UniversalConfMgr();

    // Empties the tree and the pending removals.
    void clear();

    // True with the value when the path holds a node of the overload's kind
    // (the byte overload also appends the characters of a text); else false,
    // or with `mustExist` a std::runtime_error.
    bool getData(const char *path, std::int32_t &value, bool mustExist = false) const;
    bool getData(const char *path, std::string &value, bool mustExist = false) const;
    bool getData(const char *path, std::vector<std::uint8_t> &value, bool mustExist = false) const;

    // Creates or replaces the node of the path; a null text stores an empty
    // one, a length of 0 or less empty bytes.
    void setData(const char *path, std::int32_t value);
    void setData(const char *path, const char *value);
    void setData(const char *path, const void *bytes, std::int32_t length);

    // Erases the path and everything under it, and remembers it for the next
    // saveToRegistry. A directory path ends with its backslash.
    void remove(const char *path);
    // Erases the path and everything under it from the tree only: a later
    // save neither rewrites nor deletes anything of it.
    void forget(const char *path);
    // Whether a stored path lies at or under the first one not less than `path`.
    bool exists(const char *path) const;

    // Loads the key `regPath` (one leading backslash skipped) of the local
    // machine (`machine`) or the current user: 0, or the registry's error of
    // opening it with an empty tree.
    std::int32_t loadFromRegistry(const char *regPath, bool machine);
    // Applies every pending removal, then writes every node below `regPath`.
    void saveToRegistry(const char *regPath, bool machine) const;

    // "~/" at the start of the name stands for $HOME.
    void loadFromFile(const char *fileName);
    // Checks every node, then writes the file under a temporary name and
    // renames it over the old one; pending removals play no part.
    void saveToFile(const char *fileName) const;

    // Places the cursor on the first child of `basePath` whose kind is in
    // `kindMask` (UCM_DIR for sub-directories); false when there is none.
    bool findFirst(Cursor &cursor, const char *basePath, std::int32_t kindMask) const;

    // 0 the user's registry, 1 the machine's, 2 a text file.
    std::int32_t getSource() const { return source_; }
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    const std::list<std::string> &pendingRemovals() const { return pendingRemovals_; }

private:
    const Node *find(const char *path) const;
    void store(const char *path, Node node);
    void parseFileLine(const char *line, int lineNumber, const std::string &fileName);

    Tree tree_;
    std::list<std::string> pendingRemovals_;
    std::int32_t source_ = 0;
    bool modified_ = false;
};
