#pragma once

// The module's reader of the remote-token file (TOML): the accounts of the
// three token kinds, the service endpoints and their trust files, the proxy,
// and the PKCS#11 objects and CA certificates kept in the same file. Every
// load parses the whole file; every store parses the file on disk again,
// changes the document and replaces the file whole.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/pkcs11_log.h"
#include "cloud/remote_token.h"
#include "pkcs11.h"

namespace cpptoml {
class table;
}

namespace quenzelcloud {

// The remote service of the accessors and of saveCaCert.
enum CloudServiceKind : int {
    SEAL = 0,  // the seal service of the jPelt tokens, table [jPelt]
    SIGN = 1,  // the sign-session service of zVera and kLoma tokens, table [zVera]
    BOTH = 2,  // saveCaCert only: the common table [KalvexCloud]
};

// "SEAL", "SIGN", or "BOTH" for any other value.
const char *cloudServiceKindName(int kind);

// A stored object: attribute type to value bytes.
using CloudStoredObject = std::map<CK_ATTRIBUTE_TYPE, std::vector<CK_BYTE>>;

class CloudConfig {
public:
    // Longest attribute value that saveObject stores.
    static constexpr std::size_t kMaxStoredAttribute = 512;
    // Longest attribute value that loadObject accepts.
    static constexpr std::size_t kMaxLoadedAttribute = 1024;

    // Loads `path`; a failed first load (an empty path) only logs.
    explicit CloudConfig(const std::string &path = std::string());
    ~CloudConfig();
    CloudConfig(const CloudConfig &) = delete;
    CloudConfig &operator=(const CloudConfig &) = delete;

    // Reads the file at `path`. True when it was read and at least one
    // account is usable (validate()). A failed read leaves every value reset.
    bool reload(const std::string &path);
    // Every account kind in use has its service URL; false (and configPath
    // cleared) when no account is configured.
    bool validate();

    // The SEAL or SIGN value; an empty text for any other kind.
    const std::string &getUrl(int kind) const;
    const std::string &getTlsCert(int kind) const;
    const std::string &getTlsSub(int kind) const;
    const std::string &getCaCrt(int kind) const;

    // Object stores work on the file at configPath as it is on disk and do
    // not change the loaded values.
    // Replaces the table `name` by the attributes (each at most 512 bytes).
    bool saveObject(const std::string &name, const CK_ATTRIBUTE *attributes, CK_ULONG count,
                    std::string &errorText);
    // Adds the attributes of the table `name` to `object` (not cleared
    // first); values that are not hex or longer than 1024 bytes are skipped.
    // The objects of the configured accounts come from the last load's
    // parse until a store changes the file, so that one slot list parses
    // the file once; any other name is read from the file.
    bool loadObject(const std::string &name, CloudStoredObject &object);
    // Replaces one attribute that the table `name` already holds.
    bool setObjectAttribute(const std::string &name, const CK_BYTE *value, CK_ULONG length,
                            CK_ATTRIBUTE_TYPE type, std::string &errorText);
    // Stores the template's CKA_VALUE as CA_CRT (Base64 of the DER) of the
    // kind's table, or of [KalvexCloud] (made when missing too) when that
    // table is missing.
    bool saveCaCert(const std::string &devId, int kind, const CK_ATTRIBUTE *attributes, CK_ULONG count,
                    std::string &errorText);

    // The values of the last load, read directly by the manager.
    std::string configPath;
    std::vector<zVeraToken> zVeraTokens;
    std::vector<kLomaToken> kLomaTokens;
    std::vector<jPeltToken> jPeltTokens;
    std::string sealCaCrt, signCaCrt;
    std::string sealUrl, signUrl;
    std::string sealTlsCert, signTlsCert;
    std::string sealTlsSub, signTlsSub;
    bool hidePhysTokens = false;
    bool onlyDynamicDevId = false;
    bool noNet = false;
    std::string proxyHost;
    std::int32_t proxyPort = 0;
    std::string proxyUser;
    // Plain text; wiped at every reset and at destruction.
    std::string proxyPassword;
    // Only ever goes from true to false.
    bool useProxyFromSystem = true;

private:
    bool load(const std::string &path, bool convertPlainPassword);
    void reset();
    // Adds the stored object `name` of a parsed file to `object`; false when
    // the file has no such table.
    static bool readObject(const cpptoml::table &document, const std::string &name, CloudStoredObject &object);

    // The stored object of each configured account as the last load read
    // it; none where the file has no table of that name.
    std::map<std::string, std::optional<CloudStoredObject>> loadedObjects_;

    Pkcs11Log m_log;
};

}  // namespace quenzelcloud
