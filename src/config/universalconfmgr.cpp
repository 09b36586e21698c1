#include "src/config/universalconfmgr.h"

#include <cctype>
#include <stdexcept>

#include "src/config/universalconfmgr_paths.h"

using ucm::upper;

namespace ucm {

std::string upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool atOrUnder(const std::string &stored, const std::string &path) {
    if (stored.empty() || path.empty()) throw std::runtime_error("Niepoprawna sciezka");
    if (stored.compare(0, path.size(), path) != 0) return false;
    return stored.size() == path.size() || path.back() == '\\' || stored[path.size()] == '\\';
}

}  // namespace ucm

UniversalConfMgr::~UniversalConfMgr() { clear(); }

void UniversalConfMgr::clear() {
    tree_.clear();
    pendingRemovals_.clear();
}

const UniversalConfMgr::Node *UniversalConfMgr::find(const char *path) const {
    if (!path) return nullptr;
    const auto it = tree_.find(upper(path));
    return it == tree_.end() ? nullptr : &it->second;
}

bool UniversalConfMgr::getData(const char *path, std::int32_t &value, bool mustExist) const {
    const Node *node = find(path);
    if (node && node->kind == UCM_LONG) {
        value = node->longValue;
        return true;
    }
    if (!mustExist) return false;
    if (!node) throw std::runtime_error(std::string("getData(): opcja nie znaleziona: ") + (path ? path : ""));
    throw std::runtime_error(std::string("getData( long ): niezgodny typ: ") + path);
}

bool UniversalConfMgr::getData(const char *path, std::string &value, bool mustExist) const {
    const Node *node = find(path);
    if (node && node->kind == UCM_STRING) {
        value = node->text;
        return true;
    }
    if (!mustExist) return false;
    if (!node) throw std::runtime_error(std::string("getData(): opcja nie znaleziona: ") + (path ? path : ""));
    throw std::runtime_error(std::string("getData( string ): niezgodny typ: ") + path);
}

bool UniversalConfMgr::getData(const char *path, std::vector<std::uint8_t> &value, bool mustExist) const {
    const Node *node = find(path);
    if (node && node->kind == UCM_BYTES) {
        value = node->bytes;
        return true;
    }
    if (node && node->kind == UCM_STRING) {
        value.insert(value.end(), node->text.begin(), node->text.end());
        return true;
    }
    if (!mustExist) return false;
    if (!node) throw std::runtime_error(std::string("getData(): opcja nie znaleziona: ") + (path ? path : ""));
    throw std::runtime_error(std::string("getData( binary|string ): niezgodny typ: ") + path);
}

void UniversalConfMgr::store(const char *path, Node node) {
    if (!path) throw std::runtime_error("parametr path nie moze byc NULL");
    if (path[0] != '\\') throw std::runtime_error("parametr path musi zaczynac sie znakiem \\");
    tree_[upper(path)] = std::move(node);
    modified_ = true;
}

void UniversalConfMgr::setData(const char *path, std::int32_t value) {
    Node node;
    node.kind = UCM_LONG;
    node.longValue = value;
    store(path, std::move(node));
}

void UniversalConfMgr::setData(const char *path, const char *value) {
    Node node;
    node.kind = UCM_STRING;
    if (value) node.text = value;
    store(path, std::move(node));
}

void UniversalConfMgr::setData(const char *path, const void *bytes, std::int32_t length) {
    Node node;
    node.kind = UCM_BYTES;
    if (length > 0) {
        const auto *p = static_cast<const std::uint8_t *>(bytes);
        node.bytes.assign(p, p + length);
    }
    store(path, std::move(node));
}

void UniversalConfMgr::remove(const char *path) {
    // An empty entry would name the base key itself at the next registry save.
    if (!path || !path[0]) throw std::runtime_error("Niepoprawna sciezka");
    pendingRemovals_.push_back(upper(path));
    forget(path);
}

void UniversalConfMgr::forget(const char *path) {
    if (!path || !path[0]) throw std::runtime_error("Niepoprawna sciezka");
    std::string key = upper(path);
    tree_.erase(key);
    // What lies under it is the range of paths beginning with the key and a
    // backslash (a sibling such as \A\B2 may sort between \A\B and \A\B\).
    if (key.back() != '\\') key += '\\';
    auto it = tree_.lower_bound(key);
    while (it != tree_.end() && it->first.compare(0, key.size(), key) == 0) it = tree_.erase(it);
}

bool UniversalConfMgr::exists(const char *path) const {
    const std::string key = upper(path ? path : "");
    const auto it = tree_.lower_bound(key);
    return it != tree_.end() && ucm::atOrUnder(it->first, key);
}

bool UniversalConfMgr::findFirst(Cursor &cursor, const char *basePath, std::int32_t kindMask) const {
    cursor.tree = this;
    cursor.basePath = upper(basePath ? basePath : "");
    cursor.kindMask = kindMask;
    cursor.atEnd = false;
    cursor.isDirectory = false;
    cursor.directoryPath.clear();
    cursor.current = tree_.lower_bound(cursor.basePath);
    if (cursor.current == tree_.end() || cursor.current->first.compare(0, cursor.basePath.size(), cursor.basePath) != 0) {
        cursor.atEnd = true;
        return false;
    }
    if (!cursor.accept()) cursor.next();
    return !cursor.atEnd;
}

bool UniversalConfMgr::Cursor::accept() {
    const std::string &path = current->first;
    const std::size_t slash = path.find('\\', basePath.size());
    if (slash != std::string::npos) {
        isDirectory = true;
        if (!(kindMask & UCM_DIR)) return false;
        directoryPath = path.substr(0, slash + 1);
        const auto end = tree->tree_.end();
        for (auto following = std::next(current);
             following != end && following->first.compare(0, directoryPath.size(), directoryPath) == 0; ++following)
            current = following;
        return true;
    }
    isDirectory = false;
    const std::int32_t kind = current->second.kind;
    return (kind == UCM_LONG || kind == UCM_STRING || kind == UCM_BYTES) && (kindMask & kind);
}

void UniversalConfMgr::Cursor::next() {
    if (atEnd) return;
    const auto end = tree->tree_.end();
    for (;;) {
        ++current;
        if (current == end || current->first.compare(0, basePath.size(), basePath) != 0) {
            atEnd = true;
            return;
        }
        if (accept()) return;
    }
}

void UniversalConfMgr::Cursor::get(std::string *path, std::string *name, std::int32_t *kind) const {
    const std::string &full = isDirectory ? directoryPath : current->first;
    if (path) *path = full;
    if (name) *name = full.substr(basePath.size());
    if (kind) *kind = isDirectory ? UCM_DIR : current->second.kind;
}
