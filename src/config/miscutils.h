#pragma once

// Small helpers shared by the engine: URI splitting, the operating-system
// version, error texts, hexadecimal forms and code-to-text tables. The file
// operations and the index clean-up are the base library's (fileutils.h).

#include <cstdint>
#include <list>
#include <map>
#include <sstream>
#include <string>

#include "src/base/fileutils.h"

class ReportStream;

// Splits scheme://[user[:password]@]host[:port][/path]. False (with a text
// for `report` when one is given) for a URI without "://" or with a port
// that is not a number from 1 to 65535; the outputs hold what was reached.
bool analyseURI(const std::string &uri, std::string &scheme, std::string &host, bool &hasPort, std::int32_t &port,
                std::string &path, bool &hasUser, std::string &user, std::string &password, ReportStream *report);

// The directory, a "/" unless it ends with one, and the name; an empty
// directory gives the name alone.
std::string joinPath(const std::string &directory, const std::string &name);

// Every "/" becomes "\".
std::string toBackslashes(const std::string &text);

// The text with &, <, >, " and ' written as XML entities.
std::string xmlEscaped(const std::string &text);

struct OsVersionBlock {
    std::uint32_t size = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t platform = 0;  // 1 the 9x line, 2 the NT line
    char servicePack[128] = {};
    std::uint16_t servicePackMajor = 0;
    std::uint16_t servicePackMinor = 0;
    std::uint16_t suiteMask = 0;
    std::uint8_t productType = 0;  // 1 workstation, other values servers
};

struct OsVersionInfo {
    OsVersionBlock version;
    std::int32_t osCode = 0;
};

inline constexpr std::uint32_t kPlatform9x = 1;
inline constexpr std::uint32_t kPlatformNT = 2;
inline constexpr std::uint8_t kWorkstation = 1;
inline constexpr int kArchitectureAmd64 = 9;

// The OS code (0 to 19) of a version block, the processor architecture and
// whether the system is Server 2003 R2.
std::int32_t osCodeOf(const OsVersionBlock &version, int processorArchitecture, bool serverR2);

// The process-wide record, filled on first use. This system reports itself
// as the NT line 10.0 workstation (code 18).
const OsVersionInfo &getOsVersionInfo();

// The system's text of an error code; empty when it has none.
std::string systemMessageText(std::int32_t code);

// Upper-case hexadecimal, two digits per byte; a count of 0 leaves `out`.
void bytesToHex(const void *bytes, std::int32_t count, std::string &out);

class StringStreamA : public std::ostringstream {
public:
    StringStreamA() = default;
    explicit StringStreamA(const std::string &text) : std::ostringstream(text, std::ios_base::ate) {}
};

struct CodeText {
    CodeText(std::int32_t c, const StringStreamA &stream) : code(c), text(stream.str()) {}
    std::int32_t code;
    std::string text;
};

// Code to text; a code met again keeps its first text.
class CodeTextMap {
public:
    template <class It>
    CodeTextMap(It first, It last) {
        for (; first != last; ++first) map_.emplace(first->code, first->text);
    }
    // Empty for a code that is not in the map.
    std::string lookup(std::int32_t code) const;

private:
    std::map<std::int32_t, std::string> map_;
};

// Throws EnDb_Exception "Brak parametru konfiguracyjnego: " + name.
[[noreturn]] void throwMissingConfigParameter(const std::string &name);

struct SrvDsc;
class DistinguishedName;

// Prepares `server` for an LDAP search of certificates (kind 1) or
// revocation lists (kind 2) under the country of `name` (c=PL without one).
void initLdapSearchServer(SrvDsc &server, int kind, DistinguishedName *name);
