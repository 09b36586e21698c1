#pragma once

// Signing profiles: where the user's keys are and how the engine works for
// that user. OrvProfile holds what every kind shares (name, trusted roots,
// database configuration, accepted extended key usages, servers, proxy,
// remote-seal account); each key device is a kind (orvprofilekinds.h).
// Attributes are read and set by number through getAttr/setAttr, which
// answer CommonError codes and never throw.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnobjid.h"
#include "src/base/api/orvobject.h"
#include "src/config/srvparams.h"

class DbConfig;
class DistinguishedName;
class UniversalConfMgr;

enum OrvProfileAttr : int {
    ORVPROFILE_ATTR_NAME = 0,
    ORVPROFILE_ATTR_TYPE = 1,
    ORVPROFILE_ATTR_DB = 2,
    ORVPROFILE_ATTR_PKCS11_LIB = 3,
    ORVPROFILE_ATTR_SKEY_TOK = 5,
    ORVPROFILE_ATTR_DKEY_TOK = 6,
    ORVPROFILE_ATTR_SKEY_ID = 7,
    ORVPROFILE_ATTR_DKEY_ID = 8,
    ORVPROFILE_ATTR_PKCS12_FILE = 9,
    ORVPROFILE_ATTR_T23_CARD_ID = 10,
    ORVPROFILE_ATTR_SKEY_USAGE = 11,
    ORVPROFILE_ATTR_DKEY_USAGE = 12,
    ORVPROFILE_ATTR_T23_TYPE = 13,
    ORVPROFILE_ATTR_ROOTS_FILE = 14,
    ORVPROFILE_ATTR_ROOTS_REG = 15,
    ORVPROFILE_ATTR_TRV_LIB_PATH = 16,
    ORVPROFILE_ATTR_DB_TYPE = 17,
    ORVPROFILE_ATTR_DB_NAME = 18,
    ORVPROFILE_ATTR_DB_LOGIN = 19,
    ORVPROFILE_ATTR_DB_PASS = 20,
    ORVPROFILE_ATTR_EXTERN_SPIN = 21,
    ORVPROFILE_ATTR_EXTERN_DPIN = 22,
    ORVPROFILE_ATTR_TYPE_TEXT = 23,
    ORVPROFILE_ATTR_SKEY_USAGE_TEXT = 24,
    ORVPROFILE_ATTR_DKEY_USAGE_TEXT = 25,
    ORVPROFILE_ATTR_T23_TYPE_TEXT = 26,
    ORVPROFILE_ATTR_PKCS11_SYNC_BY_LIB = 27,
    ORVPROFILE_ATTR_IGNORE_SFT_FILE = 28,
    ORVPROFILE_ATTR_AUTO_EXTERN_PINS = 29,
    ORVPROFILE_ATTR_PKCS12_DATA = 30,
    ORVPROFILE_ATTR_READER_NAME = 31,
    ORVPROFILE_ATTR_KEEP_SESSION_OPEN = 32,
    ORVPROFILE_ATTR_SKEY_CERT = 33,
    ORVPROFILE_ATTR_PKCS11_FLAG = 34,
    ORVPROFILE_ATTR_CERT_FILTER = 35,
    ORVPROFILE_ATTR_CERT_FILTER_FIELD_TYPE = 36,
    ORVPROFILE_ATTR_ROOTS_EMPTY_PASSWORD = 37,
    ORVPROFILE_ATTR_CSP_PROVIDER = 38,
    ORVPROFILE_ATTR_CSP_CONTAINER = 39,
    ORVPROFILE_ATTR_CSP_PROV_TYPE = 40,
    ORVPROFILE_ATTR_CSP_KEY_SPEC = 41,
    ORVPROFILE_ATTR_CSP_OPTION = 42,
    ORVPROFILE_ATTR_USER_ID = 43,
    ORVPROFILE_ATTR_DOMAIN_ID = 44,
    ORVPROFILE_ATTR_PKCS11_LIB_LIST = 45,
    ORVPROFILE_ATTR_CA_NAME = 46,
    ORVPROFILE_ATTR_USER1 = 47,
    ORVPROFILE_ATTR_USER2 = 48,
    ORVPROFILE_ATTR_USER3 = 49,
    ORVPROFILE_ATTR_USER4 = 50,
    ORVPROFILE_ATTR_USER5 = 51,
    ORVPROFILE_ATTR_USER6 = 52,
    ORVPROFILE_ATTR_ZVERA_ID = 53,
    ORVPROFILE_ATTR_ZVERA_URL = 54,
    ORVPROFILE_ATTR_JPELT_ID = 55,
    ORVPROFILE_ATTR_JPELT_URL = 56,
    ORVPROFILE_ATTR_PKCS11_TRY_ALL = 57,
};

// Added to an attribute number in setAttr: the default value, no value.
inline constexpr int ORVPROFILE_ATTR_FLAG_DEFAULT = 0x8000;
inline constexpr int ORVPROFILE_ATTR_FLAG_NONE = 0x4000;

// Kind numbers.
enum OrvProfileKind : std::int32_t {
    ORVPROFILE_PKCS12 = 1,
    ORVPROFILE_TIRVA23 = 3,
    ORVPROFILE_PKCS11 = 5,
    ORVPROFILE_CSP = 6,
    ORVPROFILE_MEMORY = 7,
    ORVPROFILE_ZVERA = 8,
    ORVPROFILE_JPELT = 9,
};

class ServerIterator;

class OrvProfile : public ORVObject {
public:
    static constexpr std::size_t kTagLength = 20;

    ~OrvProfile() override;
    OrvProfile(const OrvProfile &) = delete;
    OrvProfile &operator=(const OrvProfile &) = delete;

    // Decimal text of `value`, then the text form.
    virtual int setAttr(int id, long value);
    virtual int setAttr(int id, const std::string &value);
    virtual int setAttr(int id, const void *data, int len);
    virtual int getAttr(int id, void *out, unsigned *len) const;
    // The kind's own values under the profile key `path` (ending with a
    // backslash); false when they do not form a usable profile.
    virtual bool readKeys(UniversalConfMgr &tree, const std::string &path) = 0;
    virtual void writeKeys(UniversalConfMgr &tree, const std::string &path) const = 0;
    // The older flat form: each value's path is `prefix` and its name.
    virtual bool readKeysFlat(UniversalConfMgr &tree, const char *prefix) = 0;
    // This profile becomes a copy of `other` (the kind part only when both
    // are of one kind).
    virtual void copyFrom(const OrvProfile &other);

    int getAttrString(int id, std::string &out) const;
    int getAttrBytes(int id, std::vector<std::uint8_t> &out) const;
    int getAttrLong(int id, long &out) const;

    // The tag is intact: the object is a live profile.
    bool isValid() const;
    std::int32_t getKind() const { return kind; }

    // Accepted extended key usages, by upper-cased name; OrvApiException 20
    // for a bad OID, an empty name or a known name with another OID.
    void addExtKeyUsage(const char *name, const char *oid);
    int getExtKeyUsageCount() const { return static_cast<int>(extKeyUsages.size()); }
    void getExtKeyUsage(int index, std::string &name, ASNobjectId &oid) const;

    // Servers, by sequence number; names compare after upper-casing.
    void addSrv(const ServerEntry &entry);
    void delSrv(const char *name);
    std::map<std::int32_t, ServerEntry>::const_iterator findSrv(const char *name) const;
    bool getSrvByName(const char *name, ServerEntry &out) const;
    void getServerIterator(int type, DistinguishedName *dnFilter, int *count, ServerIterator **out) const;
    void collectServers(const std::string &dnText, int type, std::map<std::int32_t, ServerEntry> &out) const;

    // The profile's own proxy; passed on to the trusted-list manager.
    void setProxy(const char *address, int port, const char *login, const char *password);
    void setUseSystemProxySettings(bool flag);
    // The user's system proxy into the proxy members (a profile that
    // follows the system settings, while it is read).
    void importSystemProxySettings();
    void getProxy(std::string &address, std::int32_t &port, std::string &login, std::string &password,
                  bool &useSystem) const;
    // The proxy for one request; an empty address means direct.
    void getProxyForUrl(const std::string &url, std::string &address, std::int32_t &port, std::string &login,
                        std::string &password) const;
    // False when the URL matches the bypass list of the system settings.
    bool useProxyForSpecifiedUrl(const std::string &url) const;

    void getJPeltConfiguration(std::string &address, std::string &sealId, std::string &user) const;
    void setJPeltConfiguration(const char *address, const char *sealId, const char *user);
    void deleteJPeltConfiguration();

    // Stores the profile in store `source` (0 user registry, 1 machine
    // registry, 2 option file) under `root`; OrvApiException 177 without a name.
    void writeProfile(int source, const char *root) const;

    std::unique_ptr<DbConfig> dbConfig;
    std::int32_t kind;
    std::string name;
    bool ignoreSftFile = false;
    bool keepSessionOpen = false;
    bool tryAllPkcs11Libraries = false;
    std::array<char, kTagLength> tag{};
    std::string rootsFile;
    std::string rootsReg;
    std::string trvLibPath;
    std::int32_t rootsEmptyPassword = 0;
    std::map<std::string, ASNobjectId> extKeyUsages;
    std::map<std::int32_t, ServerEntry> servers;
    std::string proxyAddress;
    std::int32_t proxyPort = 0;
    std::string proxyLogin;
    std::string proxyPassword;
    bool useSystemProxySettings = true;
    bool proxyAutoConfig = false;
    std::string proxyBypass;
    std::string jPeltAddress;
    std::string jPeltSealId;
    std::string jPeltUser;
    // Kept in memory only: never stored, never copied.
    std::string userId;
    std::string domainId;
    std::string caName;
    std::array<std::string, 6> user;

protected:
    explicit OrvProfile(std::int32_t kind);

    // The base part of copyFrom.
    void copyBaseFrom(const OrvProfile &other);

    int getDbAttr(const char *param, void *out, unsigned *len) const;
    int setDbAttr(const char *param, const void *data, int len);
};

// A profile of kind `kind` (1, 3, 5, 6, 7, 8, 9); null for any other number.
std::unique_ptr<OrvProfile> createProfile(std::int32_t kind);

// A copy of `profile` of the same kind.
std::unique_ptr<OrvProfile> cloneProfile(const OrvProfile &profile);

// The pieces of `text` between ';' separators, empty ones included.
std::vector<std::string> splitLibraryList(const std::string &text);

// Copies of servers of one type, walked once.
class ServerIterator : public ORVObject {
public:
    // The current entry, then the next; OrvApiException 20 after the last.
    void next(ServerEntry &out);

    std::vector<ServerEntry> entries;
    std::size_t cursor = 0;
};
