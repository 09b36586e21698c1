/*
 * Keeps the settings of one key profile: attributes, servers, extended key usages, proxy and seal
 * data. Attribute calls are sorted by number: database parameters go to the DbConfig object, flags
 * and numbers to their own fields, and the rest to text fields found by one shared lookup. Servers
 * live in a map ordered by sequence number and are found by upper-case name. Proxy changes are
 * also passed on to the shared TSLManager, so they reach beyond the profile. Factory functions at
 * the end create a profile by kind and clone one by creating its kind and copying into it.
 */
#include "src/engine/orvprofile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/profileattr.h"
#include "src/config/srvdsc.h"
#include "src/core/commonerror.h"
#include "src/core/conv_xml.h"
#include "src/stores/dbconfig.h"
#include "src/core/enginebuild.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/tslmanager.h"

using namespace profileattr;

namespace {

// Marks a live profile object. Only kTagLength bytes are copied and compared, so the terminating
// zero takes no part.
constexpr char kProfileTag[OrvProfile::kTagLength + 1] = "OrvalisProfileTag-v1";

struct BuiltInUsage {
    const char *name;
    const char *oid;
};

// Put into every new profile by the constructor. The names must differ even after upper-casing, or
// a second one with another OID would make the constructor throw.
constexpr BuiltInUsage kBuiltInUsages[] = {
    {"Podpisywanie kodu aplikacji", "1.3.6.1.5.5.7.3.3"},
    {"Zabezpieczanie poczty elektronicznej (S/MIME)", "1.3.6.1.5.5.7.3.4"},
    {"Uwierzytelnienie serwera SSL/TLS", "1.3.6.1.5.5.7.3.1"},
    {"Uwierzytelnienie klienta SSL/TLS", "1.3.6.1.5.5.7.3.2"},
    {"Podpisywanie znaczników czasu", "1.3.6.1.5.5.7.3.8"},
    {"Podpisywanie odpowiedzi OCSP", "1.3.6.1.5.5.7.3.9"},
    {" Logowanie karty inteligentnej", "1.3.6.1.4.1.311.20.2.2"},
};

// The level test saves only the logger call; the caller has already built the text.
void debugLine(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug(text.c_str());
}

// The single place that ties a text attribute to its field, used for both setting and reading, so
// a new text attribute needs only a case here. Null means the number is not a text attribute.
std::string *userText(OrvProfile &profile, int id) {
    switch (id) {
        case ORVPROFILE_ATTR_NAME: return &profile.name;
        case ORVPROFILE_ATTR_ROOTS_FILE: return &profile.rootsFile;
        case ORVPROFILE_ATTR_ROOTS_REG: return &profile.rootsReg;
        case ORVPROFILE_ATTR_TRV_LIB_PATH: return &profile.trvLibPath;
        case ORVPROFILE_ATTR_USER_ID: return &profile.userId;
        case ORVPROFILE_ATTR_DOMAIN_ID: return &profile.domainId;
        case ORVPROFILE_ATTR_CA_NAME: return &profile.caName;
        default:
            // Relies on the six user numbers being consecutive: ORVPROFILE_ATTR_USER1 + 2 gives
            // index 2.
            if (id >= ORVPROFILE_ATTR_USER1 && id <= ORVPROFILE_ATTR_USER6)
                return &profile.user[static_cast<std::size_t>(id - ORVPROFILE_ATTR_USER1)];
            return nullptr;
    }
}

// Both setAttr and getAttr ask this first, so a number listed here never reaches their own cases.
const char *dbParamName(int id) {
    switch (id) {
        case ORVPROFILE_ATTR_DB: return "db";
        case ORVPROFILE_ATTR_DB_TYPE: return "dbtype";
        case ORVPROFILE_ATTR_DB_NAME: return "dbname";
        case ORVPROFILE_ATTR_DB_LOGIN: return "dblogin";
        case ORVPROFILE_ATTR_DB_PASS: return "dbpass";
        default: return nullptr;
    }
}

}  // namespace

// dbConfig is created here and is taken as non-null from then on, by the database attributes and
// by copying alike.
OrvProfile::OrvProfile(std::int32_t kind) : dbConfig(std::make_unique<DbConfig>()), kind(kind) {
    std::memcpy(tag.data(), kProfileTag, kTagLength);
    for (const BuiltInUsage &usage : kBuiltInUsages) addExtKeyUsage(usage.name, usage.oid);
}

// The password is wiped while the string still owns its memory. Wiping the tag as well means the
// old bytes no longer match what isValid looks for.
OrvProfile::~OrvProfile() {
    laSecureZero(proxyPassword.data(), proxyPassword.size());
    laSecureZero(tag.data(), tag.size());
}

bool OrvProfile::isValid() const { return std::memcmp(tag.data(), kProfileTag, kTagLength) == 0; }

// Numbers travel as decimal text, so 25 arrives at the general setter as the two characters "25".
// The catch turns a failed allocation into an error code.
int OrvProfile::setAttr(int id, long value) {
    try {
        return setAttr(id, std::to_string(value));
    } catch (const std::exception &) {
        return CE_BAD_PARAM;
    }
}

int OrvProfile::setAttr(int id, const std::string &value) {
    // The general setter takes an int length, so a longer text must be refused before the cast.
    if (value.size() > static_cast<std::size_t>(INT_MAX)) return CE_BAD_PARAM;
    return setAttr(id, value.data(), static_cast<int>(value.size()));
}

int OrvProfile::setAttr(int id, const void *data, int len) {
    if (const char *param = dbParamName(id)) return setDbAttr(param, data, len);
    switch (id) {
        // The roots come either from a file or from the registry: setting one empties the other.
        // The break then leads on to userText, which stores the new value.
        case ORVPROFILE_ATTR_ROOTS_FILE: rootsReg.clear(); break;
        case ORVPROFILE_ATTR_ROOTS_REG: rootsFile.clear(); break;
        case ORVPROFILE_ATTR_IGNORE_SFT_FILE: return setBool(ignoreSftFile, data, len);
        case ORVPROFILE_ATTR_KEEP_SESSION_OPEN: return setBool(keepSessionOpen, data, len);
        case ORVPROFILE_ATTR_PKCS11_TRY_ALL: return setBool(tryAllPkcs11Libraries, data, len);
        case ORVPROFILE_ATTR_ROOTS_EMPTY_PASSWORD: return setInt(rootsEmptyPassword, data, len);
        default: break;
    }
    if (std::string *text = userText(*this, id)) return setText(*text, data, len);
    return CE_BAD_PARAM;
}

int OrvProfile::getAttr(int id, void *out, unsigned *len) const {
    if (const char *param = dbParamName(id)) return getDbAttr(param, out, len);
    // The two type attributes can be read but have no case in setAttr, because the kind is given
    // at construction and later changes only by copying.
    switch (id) {
        case ORVPROFILE_ATTR_TYPE: return getInt(kind, out, len, IntGet::SizeQuery);
        case ORVPROFILE_ATTR_TYPE_TEXT: return getText(std::to_string(kind), out, len, false);
        case ORVPROFILE_ATTR_IGNORE_SFT_FILE: return getBool(ignoreSftFile, out, len);
        case ORVPROFILE_ATTR_KEEP_SESSION_OPEN: return getBool(keepSessionOpen, out, len);
        case ORVPROFILE_ATTR_PKCS11_TRY_ALL: return getBool(tryAllPkcs11Libraries, out, len);
        case ORVPROFILE_ATTR_ROOTS_EMPTY_PASSWORD: return getInt(rootsEmptyPassword, out, len, IntGet::SizeQuery);
        default: break;
    }
    // The cast lets reading share the lookup with writing; the result is held as const, so nothing
    // is changed through it.
    if (const std::string *text = userText(const_cast<OrvProfile &>(*this), id)) return getText(*text, out, len, true);
    return CE_BAD_PARAM;
}

// Exceptions from the database settings end here as CE_BAD_PARAM, so the attribute functions keep
// to result codes.
int OrvProfile::getDbAttr(const char *param, void *out, unsigned *len) const {
    try {
        std::string value;
        dbConfig->getParam(param, value);
        return getText(value, out, len, false);
    } catch (const std::exception &) {
        return CE_BAD_PARAM;
    }
}

int OrvProfile::setDbAttr(const char *param, const void *data, int len) {
    // An empty value may come as a null pointer with length 0; null with a positive length is
    // refused before the string is built from it.
    if (len < 0 || (len > 0 && !data)) return CE_BAD_PARAM;
    try {
        dbConfig->setParam(param, std::string(static_cast<const char *>(data), static_cast<std::size_t>(len)));
        return CE_OK;
    } catch (const std::exception &e) {
        Logger *logger = getLogger();
        if (logger->isLevelEnabled(kLogDebug))
            logger->debug((std::string("Blad w funkcji OrvProfile::setDbAttr ") + e.what()).c_str());
        return CE_BAD_PARAM;
    }
}

// Reads in two steps: a call with a null buffer asks for the size, and a second call fills a
// buffer of that size. On failure out is left empty.
int OrvProfile::getAttrString(int id, std::string &out) const {
    out.clear();
    unsigned size = 0;
    int rc = getAttr(id, nullptr, &size);
    if (rc != CE_OK) return rc;
    std::string buffer(size, '\0');
    rc = getAttr(id, buffer.data(), &size);
    if (rc != CE_OK) return rc;
    // The second call may report a smaller size, and the text is cut to it; the minimum keeps a
    // larger one from padding the text with zeros.
    buffer.resize(std::min<std::size_t>(size, buffer.size()));
    out = std::move(buffer);
    return CE_OK;
}

int OrvProfile::getAttrBytes(int id, std::vector<std::uint8_t> &out) const {
    out.clear();
    unsigned size = 0;
    int rc = getAttr(id, nullptr, &size);
    if (rc != CE_OK) return rc;
    // Never a null buffer, so that an empty value still reads as a value.
    std::vector<std::uint8_t> buffer(std::max(size, 1u));
    // An empty value gets a buffer of one byte, so the size passed in must be the buffer's and not
    // the 0 from the first call.
    size = static_cast<unsigned>(buffer.size());
    rc = getAttr(id, buffer.data(), &size);
    if (rc != CE_OK) return rc;
    buffer.resize(std::min<std::size_t>(size, buffer.size()));
    out = std::move(buffer);
    return CE_OK;
}

int OrvProfile::getAttrLong(int id, long &out) const {
    std::string text;
    const int rc = getAttrString(id, text);
    if (rc != CE_OK) return rc;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Text that does not start with a number, including empty text, is a format error, and out
    // keeps its former value. Only the leading number is read: "12abc" gives 12.
    if (end == text.c_str() || errno == ERANGE) return CE_NET_DATA_FORMAT;
    out = value;
    return CE_OK;
}

// Adding the same name with the same OID again changes nothing, while the same name with a
// different OID throws. Both arguments are checked before the map is touched.
void OrvProfile::addExtKeyUsage(const char *usageName, const char *oid) {
    ASNobjectId value;
    if (!oid || value.set(oid) != 1) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawny identyfikator rozszerzenia");
    if (!usageName || !*usageName) throw OrvApiException(EORV_API_INV_PAR, "Brak nazwy rozszerzenia");
    // Upper-casing makes names that differ only in case the same entry.
    const std::string key = upperCase(usageName);
    const auto found = extKeyUsages.find(key);
    if (found != extKeyUsages.end()) {
        if (found->second == value) return;
        throw OrvApiException(EORV_API_INV_PAR,
                              "Rozszerzenie extKeyUsage o zadanej nazwie i różnej wartości już istnieje");
    }
    extKeyUsages.emplace(key, value);
}

// The index follows the sorted order of the upper-case names and not the order of adding, so an
// added usage can shift the later ones. The name comes back in its upper-case form.
void OrvProfile::getExtKeyUsage(int index, std::string &usageName, ASNobjectId &oid) const {
    if (index < 0 || index >= getExtKeyUsageCount()) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawny indeks");
    const auto entry = std::next(extKeyUsages.begin(), index);
    usageName = entry->first;
    oid = entry->second;
}

// The map is keyed by sequence number, so a name needs a walk through the entries. The comparison
// works because addSrv stores names in upper case; a null name finds nothing.
std::map<std::int32_t, ServerEntry>::const_iterator OrvProfile::findSrv(const char *serverName) const {
    if (!serverName) return servers.end();
    const std::string key = upperCase(serverName);
    for (auto it = servers.begin(); it != servers.end(); ++it)
        if (it->second.name == key) return it;
    return servers.end();
}

void OrvProfile::addSrv(const ServerEntry &entry) {
    if (findSrv(entry.name.c_str()) != servers.end()) {
        Logger *logger = getLogger();
        if (logger->isLevelEnabled(kLogWarning)) logger->error("OrvProfile::addSrv server exists");
        throw OrvApiException(EORV_SRV_EXIST);
    }
    // The object is not used again: it is built for what its constructor does with the entry, and
    // if that throws, the map is still unchanged.
    SrvDsc check(entry);
    // The first server gets 1 and a later one the highest number plus 1: after 1, 2 and 5 comes 6.
    // Gaps left by deletion are not filled, but deleting the highest number frees it for the next
    // server.
    std::int32_t sequence = 1;
    if (!servers.empty()) {
        // Tested before adding 1, since going past INT32_MAX would be signed overflow.
        if (servers.rbegin()->first == INT32_MAX) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawny numer sekwencji");
        sequence = servers.rbegin()->first + 1;
    }
    ServerEntry &stored = servers.emplace(sequence, entry).first->second;
    // findSrv compares with upper-case names, so a name stored as given might not be found again.
    stored.name = upperCase(stored.name);
}

void OrvProfile::delSrv(const char *serverName) {
    const auto found = findSrv(serverName);
    if (found == servers.end()) throw OrvApiException(EORV_SRV_NOT_FND, "Brak serwera o zadanej nazwie");
    servers.erase(found);
}

// When no server has the name, out is not touched.
bool OrvProfile::getSrvByName(const char *serverName, ServerEntry &out) const {
    const auto found = findSrv(serverName);
    if (found == servers.end()) return false;
    out = found->second;
    return true;
}

// Picks the servers of one type, and with a filter only those whose caDn text equals it exactly.
// The iterator holds copies, so later changes to the profile do not affect it.
void OrvProfile::getServerIterator(int type, DistinguishedName *dnFilter, int *count, ServerIterator **out) const {
    auto iterator = std::make_unique<ServerIterator>();
    std::string filter;
    if (dnFilter) distinguishedNameToString(dnFilter, filter);
    for (const auto &[sequence, entry] : servers)
        if (entry.type == type && (!dnFilter || entry.caDn == filter)) iterator->entries.push_back(entry);
    if (count) *count = static_cast<int>(iterator->entries.size());
    // Ownership passes to the caller, who must delete the iterator. Without out it is freed here,
    // so a caller can ask for the count alone.
    if (out) *out = iterator.release();
}

// Adds to out without clearing it, and an entry already there under the same sequence number is
// overwritten. An empty dnText accepts any issuer text.
void OrvProfile::collectServers(const std::string &dnText, int type, std::map<std::int32_t, ServerEntry> &out) const {
    for (const auto &[sequence, entry] : servers)
        if (entry.type == type && (dnText.empty() || entry.caDn == dnText)) out[sequence] = entry;
}

// There is no end marker: reading past the last entry throws, so the caller must stop at the count
// given by getServerIterator.
void ServerIterator::next(ServerEntry &out) {
    if (cursor >= entries.size()) throw OrvApiException(EORV_API_INV_PAR);
    out = entries[cursor++];
}

void OrvProfile::setProxy(const char *address, int port, const char *login, const char *password) {
    // The old password is wiped before the assignment below, which may move the string to new
    // memory and leave the old bytes behind.
    laSecureZero(proxyPassword.data(), proxyPassword.size());
    proxyAddress = address ? address : "";
    proxyPort = port;
    proxyLogin = login ? login : "";
    proxyPassword = password ? password : "";
    TSLManager &manager = TSLManager::instance();
    // The application build turns the manager's system settings off at once;
    // the module build leaves them to a proxy the manager does not have yet.
    const bool module = isModuleBuild();
    if (!proxyAddress.empty()) {
        useSystemProxySettings = false;
        if (!module && manager.getUseSystemProxySettings()) manager.setUseSystemProxySettings(false);
    }
    std::string currentAddress, currentLogin, currentPassword;
    std::int32_t currentPort = 0;
    // The manager's present proxy is read back so that setProxy is called only for a real change
    // in one of the four values.
    manager.getProxy(currentAddress, currentPort, currentLogin, currentPassword);
    const bool same = currentAddress == proxyAddress && currentPort == proxyPort && currentLogin == proxyLogin &&
                      currentPassword == proxyPassword;
    // Wiped before the early return, so the local copy of the password is cleared on both ways
    // out.
    laSecureZero(currentPassword.data(), currentPassword.size());
    if (same) return;
    manager.setProxy(proxyAddress, proxyPort, proxyLogin, proxyPassword);
    // With an address given the flag is already false by now; this matters when an empty address
    // replaces a proxy the manager still had.
    if (module) useSystemProxySettings = false;
}

// The profile's own flag is always set, but the shared manager is called only when its setting
// differs.
void OrvProfile::setUseSystemProxySettings(bool flag) {
    useSystemProxySettings = flag;
    TSLManager &manager = TSLManager::instance();
    if (manager.getUseSystemProxySettings() != flag) manager.setUseSystemProxySettings(flag);
}

void OrvProfile::getJPeltConfiguration(std::string &address, std::string &sealId, std::string &jPeltUserOut) const {
    address = jPeltAddress;
    sealId = jPeltSealId;
    jPeltUserOut = jPeltUser;
    debugLine("OrvProfile::getJPeltConfiguration return jPeltAddr: " + address + " sealID: " + sealId +
              " jPeltUser: " + jPeltUserOut + " END");
}

// A null argument clears its field, so each call replaces all three values and none is carried
// over.
void OrvProfile::setJPeltConfiguration(const char *address, const char *sealId, const char *jPeltUserIn) {
    jPeltAddress = address ? address : "";
    jPeltSealId = sealId ? sealId : "";
    jPeltUser = jPeltUserIn ? jPeltUserIn : "";
    debugLine("OrvProfile::setJPeltConfiguration: jPeltAddr: " + jPeltAddress + " sealID: " + jPeltSealId +
              " jPeltUser: " + jPeltUser + " END");
}

void OrvProfile::deleteJPeltConfiguration() {
    jPeltAddress.clear();
    jPeltSealId.clear();
    jPeltUser.clear();
    debugLine("OrvProfile::deleteJPeltConfiguration");
}

void OrvProfile::copyFrom(const OrvProfile &other) { copyBaseFrom(other); }

void OrvProfile::copyBaseFrom(const OrvProfile &other) {
    // Needed for more than speed: the password is wiped before it is copied, so copying a profile
    // onto itself would lose it.
    if (&other == this) return;
    name = other.name;
    kind = other.kind;
    rootsFile = other.rootsFile;
    rootsReg = other.rootsReg;
    rootsEmptyPassword = other.rootsEmptyPassword;
    trvLibPath = other.trvLibPath;
    extKeyUsages = other.extKeyUsages;
    servers = other.servers;
    proxyAddress = other.proxyAddress;
    proxyPort = other.proxyPort;
    proxyLogin = other.proxyLogin;
    laSecureZero(proxyPassword.data(), proxyPassword.size());
    proxyPassword = other.proxyPassword;
    proxyAutoConfig = other.proxyAutoConfig;
    useSystemProxySettings = other.useSystemProxySettings;
    ignoreSftFile = other.ignoreSftFile;
    keepSessionOpen = other.keepSessionOpen;
    tryAllPkcs11Libraries = other.tryAllPkcs11Libraries;
    // The tag comes from the source, so a copy of an object that fails isValid fails it too.
    tag = other.tag;
    *dbConfig = *other.dbConfig;
}

// Splits at each semicolon and keeps empty pieces: "a;;b" gives "a", "" and "b", and "a;" gives
// "a" and "". Empty text gives one empty piece, so the result is never an empty list.
std::vector<std::string> splitLibraryList(const std::string &text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Gives null for a kind without a class, so the caller must test the result.
std::unique_ptr<OrvProfile> createProfile(std::int32_t kind) {
    switch (kind) {
        case ORVPROFILE_PKCS12: return std::make_unique<Pkcs12Profile>();
        case ORVPROFILE_TIRVA23: return std::make_unique<Tirva23Profile>();
        case ORVPROFILE_PKCS11: return std::make_unique<Pkcs11Profile>();
        case ORVPROFILE_CSP: return std::make_unique<CspProfile>();
        case ORVPROFILE_MEMORY: return std::make_unique<MemoryProfile>();
        case ORVPROFILE_ZVERA: return std::make_unique<ZVeraProfile>();
        case ORVPROFILE_JPELT: return std::make_unique<JPeltProfile>();
        default: return nullptr;
    }
}

// The copy is created as the class that belongs to the kind and then filled through copyFrom. It
// is null when createProfile does not know the kind; otherwise the caller owns an object with its
// own database settings.
std::unique_ptr<OrvProfile> cloneProfile(const OrvProfile &profile) {
    std::unique_ptr<OrvProfile> copy = createProfile(profile.getKind());
    if (copy) copy->copyFrom(profile);
    return copy;
}
