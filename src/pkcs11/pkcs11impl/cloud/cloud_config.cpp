#include "cloud/cloud_config.h"

#include <limits>

#include "cloud/cloud_config_toml.h"
#include "labasic/lasecure.h"
#include "src/cloudconfig/cloudpassword.h"
#include "src/config/storedpassword.h"

namespace quenzelcloud {

namespace cfg = configfile;

namespace {

// Table and key names of the remote-token file.
constexpr char kCommonTable[] = "KalvexCloud";
constexpr char kProxyTable[] = "CloudProxy";
constexpr char kSealTable[] = "jPelt";
constexpr char kSignTable[] = "zVera";
constexpr char kTokenSuffix[] = "Token";
constexpr char kUrl[] = "URL";
constexpr char kCaCrt[] = "CA_CRT";
constexpr char kTlsCert[] = "TLS_CERT";
constexpr char kTlsSub[] = "TLS_SUB";
constexpr char kDevId[] = "DEV_ID";
constexpr char kPwd[] = "PWD";
constexpr char kCrt[] = "CRT";
constexpr char kTokenName[] = "TOKEN_NAME";
constexpr char kAuthTokenFolder[] = "AUTH_TOKEN_FOLDER";
constexpr char kHidePhysTokens[] = "HIDE_PHYS_TOKENS";
constexpr char kOnlyDynamicDevId[] = "ONLY_DYNAMIC_DEV_ID";
constexpr char kNoNet[] = "NO_NET";
constexpr char kHost[] = "HOST";
constexpr char kPort[] = "PORT";
constexpr char kUser[] = "USER";
constexpr char kPass[] = "PASS";
constexpr char kPassword[] = "PASSWORD";
constexpr char kUseProxyFromSystem[] = "USE_PROXY_FROM_SYSTEM";

constexpr std::size_t kPassLine = 64;

std::string text(const cfg::Document &table, const char *key)
{
    return cfg::valueOr<std::string>(table, key, std::string());
}

// A TOML integer that must fit 32 bits signed; 0 when missing or of another
// type.
std::int32_t int32Value(const cfg::Document &table, const char *key)
{
    const std::int64_t value = cfg::valueOr<std::int64_t>(table, key, 0);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error(std::string("value out of range: ") + key);
    return static_cast<std::int32_t>(value);
}

// The one-line stored form broken by CR LF after every 64 characters that
// complete whole 3-byte groups (so a 48-byte value ends with CR LF).
std::string withPassLineBreaks(const std::string &line)
{
    std::size_t whole = line.size();
    if (const std::size_t pad = line.find('='); pad != std::string::npos) whole = pad / 4 * 4;
    std::string out;
    out.reserve(line.size() + line.size() / kPassLine * 2 + 2);
    for (std::size_t i = 0; i < line.size(); i += kPassLine) {
        out.append(line, i, kPassLine);
        if (i + kPassLine <= whole) out += "\r\n";
    }
    return out;
}

// PASS: the stored form of the proxy password; empty for an empty one.
std::string encryptPass(const std::string &clear)
{
    if (clear.empty()) return {};
    return withPassLineBreaks(encryptStoredPassword(clear, 0));
}

// Takes the string out of a parsed value and wipes the parsed copy.
std::string takeSecret(const std::shared_ptr<cpptoml::base> &node)
{
    const auto value = node ? node->as<std::string>() : nullptr;
    if (!value) return {};
    std::string secret = value->get();
    auto &held = const_cast<std::string &>(value->get());
    laSecureZero(held.data(), held.size());
    return secret;
}

}  // namespace

const char *cloudServiceKindName(int kind)
{
    switch (kind) {
    case SEAL: return "SEAL";
    case SIGN: return "SIGN";
    default: return "BOTH";
    }
}

CloudConfig::CloudConfig(const std::string &path) : m_log("CloudConfig : ")
{
    m_log.SetEnabled(true);
    m_log.SetDebug(true);
    reload(path);
}

CloudConfig::~CloudConfig() { reset(); }

void CloudConfig::reset()
{
    loadedObjects_.clear();
    zVeraTokens.clear();
    kLomaTokens.clear();
    jPeltTokens.clear();
    sealCaCrt.clear();
    signCaCrt.clear();
    sealUrl.clear();
    signUrl.clear();
    sealTlsCert.clear();
    signTlsCert.clear();
    sealTlsSub.clear();
    signTlsSub.clear();
    hidePhysTokens = false;
    onlyDynamicDevId = false;
    proxyHost.clear();
    proxyPort = 0;
    proxyUser.clear();
    laSecureWipe(proxyPassword);
}

bool CloudConfig::reload(const std::string &path) { return load(path, true); }

namespace {

struct ServiceValues {
    std::string *url, *caCrt, *tlsCert, *tlsSub;
};

// URL, CA_CRT, TLS_CERT and TLS_SUB of one table: a non-empty value replaces
// the values of the services that the table serves.
void readServiceSettings(const cfg::Document &document, const char *tableName, bool seal, bool sign,
                         ServiceValues sealValues, ServiceValues signValues)
{
    const cfg::Document table = document->get_table(tableName);
    const std::pair<const char *, std::string *ServiceValues::*> keys[] = {
        {kUrl, &ServiceValues::url},
        {kCaCrt, &ServiceValues::caCrt},
        {kTlsCert, &ServiceValues::tlsCert},
        {kTlsSub, &ServiceValues::tlsSub},
    };
    for (const auto &[key, member] : keys) {
        const std::string value = text(table, key);
        if (value.empty()) continue;
        if (seal) *(sealValues.*member) = value;
        if (sign) *(signValues.*member) = value;
    }
}

// One jPelt account from DEV_ID, PWD, CRT and AUTH_TOKEN_FOLDER of `table`
// when the first three are all non-empty.
void addSealAccount(const cfg::Document &table, std::vector<jPeltToken> &tokens)
{
    std::string devId = text(table, kDevId), pwd = text(table, kPwd), crt = text(table, kCrt);
    if (devId.empty() || pwd.empty() || crt.empty()) return;
    jPeltToken token(std::move(devId), std::move(crt), std::move(pwd));
    token.authTokenFolder = text(table, kAuthTokenFolder);
    tokens.push_back(std::move(token));
}

// The entries of [[<kind>Token]] with non-empty DEV_ID and CRT; false when
// the array does not exist.
template <class Token>
bool addSignAccounts(const cfg::Document &document, std::vector<Token> &tokens)
{
    const auto entries = document->get_table_array(std::string(Token::kKind) + kTokenSuffix);
    if (!entries) return false;
    for (const cfg::Document &entry : *entries) {
        std::string devId = text(entry, kDevId), crt = text(entry, kCrt);
        if (devId.empty() || crt.empty()) continue;
        tokens.emplace_back(std::move(devId), std::move(crt), text(entry, kTokenName));
    }
    return true;
}

}  // namespace

bool CloudConfig::load(const std::string &path, bool convertPlainPassword)
{
    m_log.Call("reload", Pkcs11Log::Info, CKR_OK, "path = %s", path.c_str());
    reset();
    try {
        const cfg::Document document = cfg::parseFile(path);
        const ServiceValues seal{&sealUrl, &sealCaCrt, &sealTlsCert, &sealTlsSub};
        const ServiceValues sign{&signUrl, &signCaCrt, &signTlsCert, &signTlsSub};

        m_log.Call("reload", Pkcs11Log::Debug, CKR_OK, "confName=%s", kCommonTable);
        readServiceSettings(document, kCommonTable, true, true, seal, sign);
        const cfg::Document common = document->get_table(kCommonTable);
        hidePhysTokens = int32Value(common, kHidePhysTokens) != 0;
        onlyDynamicDevId = int32Value(common, kOnlyDynamicDevId) != 0;
        noNet = int32Value(common, kNoNet) != 0;

        const cfg::Document proxy = document->get_table(kProxyTable);
        proxyHost = text(proxy, kHost);
        proxyPort = int32Value(proxy, kPort);
        proxyUser = text(proxy, kUser);
        if (text(proxy, kUseProxyFromSystem) == "0") useProxyFromSystem = false;

        if (proxy && proxy->contains(kPass)) {
            std::string stored = text(proxy, kPass);
            if (!stored.empty()) proxyPassword = decryptCloudPassword(stored);
        } else if (proxy && proxy->contains(kPassword)) {
            proxyPassword = takeSecret(proxy->get(kPassword));
            if (convertPlainPassword) {
                try {
                    proxy->insert(kPass, encryptPass(proxyPassword));
                    proxy->erase(kPassword);
                    cfg::writeFile(path, *document);
                    // Once: the new load meets PASS, or keeps a plain value.
                    return load(path, false);
                } catch (const std::exception &e) {
                    // The plain password serves this load; the file keeps it.
                    m_log.Call("reload", Pkcs11Log::Warning, CKR_OK, "PASSWORD not converted: %s", e.what());
                }
            }
        }

        m_log.Call("reloadSealConfig", Pkcs11Log::Debug, CKR_OK, "BEGIN");
        readServiceSettings(document, kSealTable, true, false, seal, sign);
        addSealAccount(common, jPeltTokens);
        if (const auto entries = document->get_table_array(std::string(jPeltToken::kKind) + kTokenSuffix)) {
            for (const cfg::Document &entry : *entries) addSealAccount(entry, jPeltTokens);
            m_log.Call("reloadSealConfig", Pkcs11Log::Debug, CKR_OK, "END");
        }

        m_log.Call("reloadSignConfig", Pkcs11Log::Debug, CKR_OK, "BEGIN");
        readServiceSettings(document, kSignTable, false, true, seal, sign);
        addSignAccounts(document, zVeraTokens);
        if (addSignAccounts(document, kLomaTokens)) m_log.Call("reloadSignConfig", Pkcs11Log::Debug, CKR_OK, "END");

        auto keepObject = [&](const remoteToken &account) {
            CloudStoredObject object;
            if (readObject(*document, account.devId, object))
                loadedObjects_[account.devId] = std::move(object);
            else
                loadedObjects_[account.devId] = std::nullopt;
        };
        for (const auto &account : zVeraTokens) keepObject(account);
        for (const auto &account : kLomaTokens) keepObject(account);
        for (const auto &account : jPeltTokens) keepObject(account);

        configPath = path;
        return validate();
    } catch (const std::exception &e) {
        m_log.Call("reload", Pkcs11Log::Error, CKR_ARGUMENTS_BAD, "Throw exception%s", e.what());
        reset();
        return false;
    }
}

bool CloudConfig::validate()
{
    if ((!zVeraTokens.empty() || !kLomaTokens.empty()) && signUrl.empty()) return false;
    if (!jPeltTokens.empty() && sealUrl.empty()) return false;
    if (zVeraTokens.empty() && kLomaTokens.empty() && jPeltTokens.empty()) {
        configPath.clear();
        return false;
    }
    return true;
}

namespace {

const std::string &noValue()
{
    static const std::string empty;
    return empty;
}

}  // namespace

const std::string &CloudConfig::getUrl(int kind) const
{
    return kind == SEAL ? sealUrl : kind == SIGN ? signUrl : noValue();
}

const std::string &CloudConfig::getTlsCert(int kind) const
{
    return kind == SEAL ? sealTlsCert : kind == SIGN ? signTlsCert : noValue();
}

const std::string &CloudConfig::getTlsSub(int kind) const
{
    return kind == SEAL ? sealTlsSub : kind == SIGN ? signTlsSub : noValue();
}

const std::string &CloudConfig::getCaCrt(int kind) const
{
    return kind == SEAL ? sealCaCrt : kind == SIGN ? signCaCrt : noValue();
}

}  // namespace quenzelcloud
