// Downloads of trusted lists, their installation and local copies.

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "file/fileio.h"
#include "labasic/lasecure.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/logger.h"
#include "libutils/src/strutil.h"
#include "registry/registry.h"
#include "registry/registrystring.h"
#include "src/base/api/apiguard.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/core/commonerror.h"
#include "src/core/orvclock.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tslmanager.h"
#include "src/misc/no_oop.h"
#include "src/netclients/tslwget.h"

namespace {

constexpr const char *kTag = "tsl";
constexpr const char *kEuLocationValue = "TslEuLocation";
constexpr const char *kDefaultEuLocation = "https://ec.europa.eu/tools/lotl/eu-lotl.xml";
constexpr std::size_t kLocationMax = 2048;

// Logs under the given tag, which may be null, and drops the text when the level is off. A level
// other than debug or warning is written as an error.
void logAt(int level, const std::string &text, const char *tag = kTag) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(level)) return;
    if (level == kLogDebug)
        logger->debug(text.c_str(), tag);
    else if (level == kLogWarning)
        logger->warning(text.c_str(), tag);
    else
        logger->error(text.c_str(), tag);
}

// A list is due when none is held, when its nextUpdate does not parse (parseListTime gives -1), or
// when the clock is past that time. At exactly nextUpdate it still counts as current.
bool isDue(const TslDocument *document) {
    if (!document) return true;
    const std::int64_t next = parseListTime(document->nextUpdate);
    return next < 0 || orvClockNow() > next;
}

// Leaves `out` untouched when the file cannot be examined, so callers test the result first.
bool fileTime(const std::string &path, std::int64_t &out) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    out = status.st_mtime;
    return true;
}

void requireTerritoryCode(const std::string &code) {
    if (!isTerritoryCode(code)) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawny kod kraju: " + code);
}

}  // namespace

// The registry value takes precedence; when it cannot be read or is empty, the built-in location
// is used.
std::string euListLocation() {
    std::string location;
    if (orvalis::platform::readRegistryString(orvalis::platform::RegistryHive::LocalMachine, kEngineRegistryKey,
                                              kEuLocationValue, kLocationMax, location) &&
        !location.empty())
        return location;
    return kDefaultEuLocation;
}

// Takes lock_ itself, so the caller must not hold it. EU comes before PL because the address and
// the accepted signers of the PL list are both looked up in the EU list held at that moment.
void TSLManager::downloadEUAndPLTsl() {
    logAt(kLogDebug, "TSLManager::downloadEUAndPLTsl. START ");
    lock_.lockShared();
    for (const char *code : {"EU", "PL"}) {
        if (!isDue(findList(code))) continue;
        // The shared lock is given up before the exclusive one is requested, since a thread
        // waiting for exclusive access while still holding its own shared lock would block itself.
        // The shared lock is then taken again, so each turn of the loop starts with it held and
        // the final unlockShared matches.
        lock_.unlockShared();
        lock_.lock();
        downloadTSLInt(code);
        lock_.unlock();
        lock_.lockShared();
    }
    logAt(kLogDebug, "TSLManager::downloadEUAndPLTsl. END ");
    lock_.unlockShared();
}

std::int32_t TSLManager::downloadTSLInt(const std::string &code) {
    logAt(kLogDebug, "TSLManager::downloadTSLInt Country: " + code);
    return useWget_ ? downloadTSLWget(code) : downloadTSLOrv(code);
}

// Has three outcomes besides the EU address: an empty string while no EU list is held, which the
// download methods turn into EORV_EU_TSL_NOT_LOADED; an exception when the EU list has no pointer
// for the code; otherwise the pointer's location, percent-encoded. The caller holds lock_, because
// the pointer belongs to the EU document.
std::string TSLManager::getUrl4TSLInt(const std::string &code) const {
    if (code == "EU") return euListLocation();
    const TslDocument *eu = findList("EU");
    if (!eu) return std::string();
    const auto pointer = eu->pointers.find(code);
    if (pointer == eu->pointers.end()) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawny kod kraju: " + code);
    return encodeListUrl(pointer->second->tslLocation);
}

// Fetches through the context's own network manager and installs straight from memory. A missing
// EU list is returned as a code, while a failed transfer is thrown as EORV_TCP_CON with the text
// for the network error, or an empty text if there is none.
std::int32_t TSLManager::downloadTSLOrv(const std::string &code) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, [&]() -> int {
        logAt(kLogDebug, "TSLManager::downloadTSLOrv Country: " + code);
        requireTerritoryCode(code);
        const std::string location = getUrl4TSLInt(code);
        if (location.empty()) {
            logAt(kLogWarning, "TSLManager::downloadTSLOrv getUrl4TSLInt return empty url");
            return EORV_EU_TSL_NOT_LOADED;
        }
        logAt(kLogDebug, "TSLManager::downloadTSLOrv url: " + location);
        std::vector<std::uint8_t> bytes;
        const int rc = context_->netManager.httpGet(location, bytes);
        if (rc != 0) {
            const char *text = commonErrorText(rc);
            const std::string message = text ? text : "";
            logAt(kLogWarning, "TSLManager::downloadTSLOrv netManager.httpGet return error: " + message);
            throw OrvApiException(EORV_TCP_CON, message);
        }
        installFromMemory(bytes);
        logAt(kLogDebug, "TSLManager::downloadTSLOrv return ORV_OK");
        return 0;
    });
}

// Same contract as downloadTSLOrv, but the list travels through a work file in the list folder,
// for example tmp-PL.xml with its log in tmp-PL.xml.log.
std::int32_t TSLManager::downloadTSLWget(const std::string &code) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, [&]() -> int {
        logAt(kLogDebug, "TSLManager::downloadTSLWget Country: " + code);
        requireTerritoryCode(code);
        const std::string location = getUrl4TSLInt(code);
        if (location.empty()) {
            logAt(kLogWarning, "TSLManager::downloadTSLWget getUrl4TSLInt return empty url");
            return EORV_EU_TSL_NOT_LOADED;
        }
        logAt(kLogDebug, "TSLManager::downloadTSLWget url: " + location);
        const std::string workFile = tslFolder() + "tmp-" + code + ".xml";
        const std::string logFile = workFile + ".log";
        std::string proxy;
        // Port 0 means no proxy, and the string handed to runWget stays empty.
        if (proxyPort_ != 0) {
            proxy = proxyAddress_ + ":" + std::to_string(proxyPort_);
            if (!proxyLogin_.empty()) {
                std::string scheme = "http://";
                if (proxy.find("http://") != std::string::npos) {
                    replaceAll(proxy, "http://", "");
                } else if (proxy.find("https://") != std::string::npos) {
                    scheme = "https://";
                    replaceAll(proxy, "https://", "");
                }
                std::string encoded = encodeProxyPassword(proxyPassword_);
                proxy = scheme + proxyLogin_ + ":" + encoded + "@" + proxy;
                laSecureZero(encoded.data(), encoded.size());
            }
        }
        ensureDirectory(tslFolder());
        // A work file left from an earlier run would otherwise pass the size check below and be
        // installed as if just downloaded.
        std::remove(workFile.c_str());
        try {
            runWget(location, workFile, logFile, proxy, wgetWaitSeconds_);
        } catch (...) {
            // The string can contain the proxy password, so it is wiped on the failing path as
            // well as after a normal return.
            laSecureZero(proxy.data(), proxy.size());
            throw;
        }
        laSecureZero(proxy.data(), proxy.size());
        std::int64_t ignored = 0;
        struct stat status {};
        // An absent or empty work file counts as a failed connection, so it does not reach the
        // parser.
        if (::stat(workFile.c_str(), &status) != 0 || status.st_size == 0 || !fileTime(workFile, ignored))
            throw OrvApiException(EORV_TCP_CON);
        installFromFile(workFile);
        logAt(kLogDebug, "TSLManager::downloadTSLWget return ORV_OK");
        return 0;
    });
}

// The caller holds lock_ exclusively, since hold changes lists_. Parsing and the signer check come
// first and throw on failure, so a rejected list neither replaces the held one nor reaches the
// disk.
void TSLManager::installFromMemory(const std::vector<std::uint8_t> &bytes) {
    auto document = std::make_unique<TslDocument>();
    parseFromMemory(*document, context_, bytes);
    checkSigner(*document);
    // Copied out now because the document is moved into hold on the next line and can no longer be
    // read through this pointer.
    const std::string localFile = document->localFile;
    hold(std::move(document));
    // Without a directory the list lives in memory only.
    if (directory_.empty()) return;
    createDirectories(tslFolder().c_str(), true);
    std::ofstream out(localFile, std::ios::binary | std::ios::trunc);
    if (!out) throw OrvApiException(EORV_WR_OUTFILE, localFile);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write error such as a full disk may show up only in
    // the stream test that follows.
    out.close();
    if (!out) throw OrvApiException(EORV_WR_OUTFILE, localFile);
}

// Loads and checks the file before copying it, so a list that is refused does not overwrite the
// stored copy. The destination is named after the territory stated in the list itself.
void TSLManager::installFromFile(const std::string &path) {
    const std::string territory = loadFile(path);
    if (directory_.empty()) return;
    const std::string folder = tslFolder();
    if (!ensureDirectory(folder)) throw OrvApiException(EORV_WR_OUTFILE, folder);
    const std::string destination = tslFilePath(territory);
    if (!copyAndOverwriteFile(path, destination)) throw OrvApiException(EORV_WR_OUTFILE, destination);
}

// Needs lock_ held exclusively, and returns the territory of the list it put in place. An
// exception from reading, parsing or the signer check leaves lists_ as it was.
std::string TSLManager::loadFile(const std::string &path) {
    auto document = std::make_unique<TslDocument>();
    std::vector<std::uint8_t> bytes;
    readFile(path, bytes);
    parseFromMemory(*document, context_, bytes);
    std::int64_t modified = 0;
    // The age of a list read from disk is that of its file, not the moment of loading.
    if (fileTime(path, modified)) document->obtainedAt = modified;
    checkSigner(*document);
    const std::string territory = document->schemeTerritory;
    hold(std::move(document));
    return territory;
}

void TSLManager::loadLocalList(const std::string &code) {
    requireTerritoryCode(code);
    const std::string path = tslFilePath(code);
    namespace platform = orvalis::platform;
    // The file is opened and closed once just to report a missing list with the country code in
    // the message; loadFile then opens it again by path.
    const platform::FileHandle probe = platform::openRegularFile(path.c_str(), platform::kFileRead, true);
    if (probe == platform::kInvalidFileHandle) throw OrvApiException(EORV_OP_INFILE, "Brak pliku z listą TSL dla: " + code);
    platform::closeFile(probe);
    loadFile(path);
}

void TSLManager::loadLocalListLocked(const std::string &code) {
    ExclusiveLockGuard guard(lock_);
    loadLocalList(code);
}

// Returns a bit mask of the lists that failed: 0x20000 for EU, 0x40000 for PL, and 0x60000, both
// bits, when no directory is set. EU goes first because the PL signer check needs it; if EU fails
// and no EU list was held before, PL fails too.
std::int32_t TSLManager::loadStartupLists() {
    {
        // This guard ends with its block, before loadLocalListLocked asks for the same lock
        // exclusively.
        SharedLockGuard guard(lock_);
        if (directory_.empty()) return 0x60000;
    }
    std::int32_t result = 0;
    try {
        loadLocalListLocked("EU");
    } catch (const OrvException &) {
        result |= 0x20000;
    }
    try {
        loadLocalListLocked("PL");
    } catch (const OrvException &) {
        result |= 0x40000;
    }
    return result;
}

bool copyAndOverwriteFile(const std::string &source, const std::string &destination) {
    try {
        std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing);
        return true;
    } catch (const std::exception &e) {
        logAt(kLogError, "copyAndOverwriteFile. src: " + source + ", dst: " + destination + ", exception: " + e.what(),
              nullptr);
        return false;
    }
}

// Success is judged by is_directory, because create_directories returns false when the folder
// already exists.
bool ensureDirectory(const std::string &folder) {
    try {
        std::filesystem::create_directories(folder);
        return std::filesystem::is_directory(folder);
    } catch (...) {
        return false;
    }
}

// Accepts just the UTC form, such as 2024-05-01T12:00:00Z, and returns seconds since 1970, or -1
// for anything else. Years before 1970 are refused, so -1 cannot be mistaken for a real time.
std::int64_t parseListTime(const std::string &text) {
    int year, month, day, hour, minute, second;
    char tail = 0;
    int consumed = 0;
    // Six numbers and the tail character make 7 conversions; %n is not counted. Comparing
    // `consumed` with the length refuses text after the Z.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour, &minute, &second,
                    &tail, &consumed) != 7 ||
        tail != 'Z' || static_cast<std::size_t>(consumed) != text.size())
        return -1;
    // The lower bounds on the time fields matter because %2d also reads a sign, as in -5. Second
    // 60 admits a leap second, which timegm carries into the next minute.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0)
        return -1;
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&time));
}

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes.
std::string encodeListUrl(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '/' || c == ':' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            out.push_back('%');
            out.push_back(text[++i]);
        } else {
            char digits[2];
            binaryToHex(&c, 1, digits, nullptr);
            out.push_back('%');
            out.append(digits, 2);
        }
    }
    return out;
}

// Escapes characters that would be misread inside a proxy address: p@s:1 becomes p%40s%3A1. The
// order of the replacements does not matter, as none of them searches for a character that another
// one inserts.
std::string encodeProxyPassword(const std::string &text) {
    std::string copy = text;
    replaceAll(copy, "@", "%40");
    replaceAll(copy, ":", "%3A");
    replaceAll(copy, "!", "%21");
    replaceAll(copy, "#", "%23");
    replaceAll(copy, "$", "%24");
    return copy;
}
