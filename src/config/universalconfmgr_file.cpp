// The option tree's text file store.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "file/fileio.h"
#include "libutils/src/hexcodec.h"
#include "src/config/miscutils.h"
#include "src/config/universalconfmgr.h"
#include "src/config/universalconfmgr_paths.h"

namespace {

// A line holds at most this many characters before its terminating zero.
constexpr std::size_t kLineBuffer = 1024;

std::string expandName(const char *fileName) {
    if (!fileName) return {};
    std::string name = fileName;
    if (name.compare(0, 2, "~/") == 0) {
        const char *home = std::getenv("HOME");
        name.replace(0, 1, home ? home : "/");
    }
    return name;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char *skipBlanks(const char *p) {
    while (isBlank(*p)) ++p;
    return p;
}

// After a value only blanks may follow, up to the end or a comment.
bool onlyTrailer(const char *p) {
    p = skipBlanks(p);
    return *p == '\0' || *p == '#';
}

// The text of one node's line without its newline.
std::string lineOf(const std::string &path, const UniversalConfMgr::Node &node) {
    switch (node.kind) {
    case UniversalConfMgr::UCM_LONG: return path + "[l] = " + std::to_string(node.longValue);
    case UniversalConfMgr::UCM_STRING: return path + "[s] = \"" + node.text + "\"";
    case UniversalConfMgr::UCM_BYTES: {
        std::string hex;
        bytesToHex(node.bytes.data(), static_cast<std::int32_t>(node.bytes.size()), hex);
        return path + "[b] = " + hex;
    }
    default: return path;
    }
}

// Throws unless the line syntax carries the node unchanged.
void checkWritable(const std::string &path, const UniversalConfMgr::Node &node) {
    if (node.kind == UniversalConfMgr::UCM_NONE)
        throw std::runtime_error("Niepoprawny typ wezla dla sciezki: " + path);
    if (path.find_first_of("[\r\n") != std::string::npos)
        throw std::runtime_error("Niepoprawna sciezka dla pliku: " + path);
    if (node.kind == UniversalConfMgr::UCM_STRING && node.text.find_first_of("\"\r\n") != std::string::npos)
        throw std::runtime_error("Niepoprawny tekst wartosci dla sciezki: " + path);
}

// A file beside `name` that no other writer uses, created with the mode an
// fopen would give; -1 when it cannot be made.
int createTemporary(const std::string &name, std::string &temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = name + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

void UniversalConfMgr::saveToFile(const char *fileName) const {
    const std::string name = expandName(fileName);
    std::string text;
    for (const auto &[path, node] : tree_) {
        if (node.kind == UCM_DIR) continue;  // directories are implied by the paths of their values
        checkWritable(path, node);
        text += lineOf(path, node);
        text += '\n';
    }
    std::string temp;
    const int fd = createTemporary(name, temp);
    if (fd < 0) throw std::runtime_error("Blad otwarcia pliku: " + name);
    struct stat old {};
    bool ok = ::stat(name.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), name.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        throw std::runtime_error("Blad zapisu pliku: " + name);
    }
}

void UniversalConfMgr::loadFromFile(const char *fileName) {
    clear();
    const std::string name = expandName(fileName);
    std::FILE *file = orvalis::platform::openRegularStream(name.c_str());
    if (!file) throw std::runtime_error("Błąd otwarcia pliku konfiguracyjnego: " + name);
    char line[kLineBuffer];
    std::size_t length = 0;
    int lineNumber = 0;
    try {
        for (;;) {
            const int c = std::getc(file);
            if (c == EOF) {
                if (std::ferror(file)) throw std::runtime_error("Blad odczytu pliku: " + name);
                if (length > 0) {
                    line[length] = '\0';
                    parseFileLine(line, ++lineNumber, name);
                }
                break;
            }
            if (c == '\r') continue;
            if (c == '\n') {
                line[length] = '\0';
                parseFileLine(line, ++lineNumber, name);
                length = 0;
                continue;
            }
            if (length < kLineBuffer - 1) line[length++] = static_cast<char>(c);
        }
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    source_ = 2;
}

void UniversalConfMgr::parseFileLine(const char *line, int lineNumber, const std::string &fileName) {
    const auto syntaxError = [&] {
        return std::runtime_error("Plik: " + fileName + ": Blad skladni w linii: " + std::to_string(lineNumber));
    };
    const char *start = skipBlanks(line);
    if (*start == '\0' || *start == '#') return;
    const char *open = std::strchr(start, '[');
    if (!open) throw syntaxError();
    std::string path(start, open);
    while (!path.empty() && path.back() == ' ') path.pop_back();

    const char *p = skipBlanks(open + 1);
    Node node;
    switch (*p) {
    case 'l':
    case 'L': node.kind = UCM_LONG; break;
    case 's':
    case 'S': node.kind = UCM_STRING; break;
    case 'b':
    case 'B': node.kind = UCM_BYTES; break;
    default: throw syntaxError();
    }
    p = skipBlanks(p + 1);
    if (*p != ']') throw syntaxError();
    p = skipBlanks(p + 1);
    if (*p != '=') throw syntaxError();
    p = skipBlanks(p + 1);

    std::string value;
    if (*p == '"') {
        const char *close = std::strchr(p + 1, '"');
        if (!close || !onlyTrailer(close + 1)) throw syntaxError();
        value.assign(p + 1, close);
    } else {
        const std::size_t run = std::strcspn(p, "# ");
        value.assign(p, run);
        if (p[run] == ' ' && !onlyTrailer(p + run)) throw syntaxError();
    }

    switch (node.kind) {
    case UCM_STRING: node.text = value; break;
    case UCM_LONG: {
        long number = 0;
        char after = 0;
        if (std::sscanf(value.c_str(), "%ld%c", &number, &after) != 1 &&
            std::sscanf(value.c_str(), "%lx%c", &number, &after) != 1)
            throw syntaxError();
        node.longValue = static_cast<std::int32_t>(number);
        break;
    }
    default: {
        const std::int32_t count = hexToBinary(value.c_str(), static_cast<std::int32_t>(value.size()), nullptr, 0);
        if (count == kHexInvalid) throw syntaxError();
        node.bytes.resize(static_cast<std::size_t>(count < 0 ? -count : count));
        if (!node.bytes.empty())
            hexToBinary(value.c_str(), static_cast<std::int32_t>(value.size()), node.bytes.data(),
                        static_cast<std::int32_t>(node.bytes.size()));
        break;
    }
    }
    if (!tree_.emplace(ucm::upper(path), std::move(node)).second)
        throw std::runtime_error("Plik: " + fileName + ": Podwojna definicja wartosci w linii: " +
                                 std::to_string(lineNumber));
}
