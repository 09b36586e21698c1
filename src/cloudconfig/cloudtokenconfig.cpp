/*
 * Loads the remote-token file, adds the service sections it lacks and answers lookups from values
 * held in memory. installCertificates drives the load: certificate paths first, then the three
 * services, the common section, the proxy and the tokens. One text runs through the completing
 * steps, so each sees what the previous one inserted, and each insertion is written to disk at
 * once. addToken and writeToml instead read the file afresh and leave the loaded values alone, so
 * a caller has to reload to see their effect.
 */
#include "src/cloudconfig/cloudtokenconfig.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>

#define CPPTOML_USE_MAP
#include <cpptoml.h>

#include "registry/registry.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/cloudconfig/cloudpassword.h"

namespace {

constexpr char kServiceHost[] = "zvera.orvalis.invalid";
constexpr std::size_t kMaxInstallDir = 256;
constexpr std::size_t kMaxTokenFileBytes = 1u << 20;

// A function-local static is built on first use, so setInstallKey works even during static
// initialisation. The value is shared by the whole process and has no lock.
std::string &installKey()
{
    static std::string key = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9";
    return key;
}

struct ServiceSection {
    const char *name;
    const char *path;
    // Puts a blank between the URL value and its line end, as keyLine does for the other keys of
    // these sections.
    bool blankAfterUrl;
    // Governs TLS_SUB2 only while a new section is composed; completeService can still add the
    // line afterwards.
    bool writesServerCert;
};
// Indexed by service kind, so the rows must stay in the order of the Service enum: row 0 is
// Activation, row 2 is Signing.
constexpr ServiceSection kSections[] = {
    {"zVeraActivation", "/zvera/ws/activation", true, true},
    {"zVeraKeys", "/zvera/ws/keys", false, false},
    {"zVera", "/zvera/ws/zVera", false, false},
};

std::string defaultUrl(const char *path) { return tomlQuoted(std::string("https://") + kServiceHost + path); }

std::string serverCertFileName() { return std::string(kServiceHost) + ".cer"; }

using Table = std::shared_ptr<cpptoml::table>;

// Throws cpptoml's parse exception on malformed text, which makes installCertificates report a
// failed load.
Table parseText(const std::string &text)
{
    std::istringstream in(text);
    cpptoml::parser parser(in);
    return parser.parse();
}

// An absent section, an absent key and a value that is not a string all give the empty string.
std::string stringValue(const Table &table, const std::string &section, const std::string &key)
{
    const auto value = table->get_qualified_as<std::string>(section + "." + key);
    return value ? *value : std::string();
}

std::string keyLine(const char *key, const std::string &value, bool blank)
{
    return std::string(key) + " = " + value + (blank ? " \n" : "\n");
}

// For loading, where a missing file is an error; readExistingText treats the same case as empty
// text.
std::string textFor(const std::string &path)
{
    std::string text;
    switch (readConfigFile(path, text)) {
    case FileRead::Read: return text;
    case FileRead::Missing: throw CloudConfigError("Brak pliku z konfiguracją: " + path);
    case FileRead::Unreadable: break;
    }
    throw CloudConfigError("Nie można odczytać pliku z konfiguracją: " + path);
}

}  // namespace

CloudTokenConfig CloudTokenConfig::createDefault(const std::string &configPath, const std::string &tlsCertPath,
                                                 const std::string &subCaPath, const std::string &serverCertPath,
                                                 bool load)
{
    CloudTokenConfig config;
    config.configPath_ = configPath;
    config.tlsCertPath_ = tlsCertPath;
    config.subCaPath_ = subCaPath;
    config.serverCertPath_ = serverCertPath;
    // The result is dropped here, so a failed load shows only in the empty values of the returned
    // object.
    if (load)
        config.installCertificates(configPath, tlsCertPath, subCaPath, serverCertPath);
    return config;
}

void CloudTokenConfig::setInstallKey(const std::string &key) { installKey() = key; }

// Derives default certificate paths from the registry and returns quietly, with the paths
// unchanged, when the value is absent, of another type or too long. For example, "/opt/app/bin/"
// loses its slash, its parent is "/opt/app", and the certificates are expected in
// "/opt/app/OTHER/".
void CloudTokenConfig::useInstalledCertificateFolder()
{
    using namespace orvalis::platform;
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::LocalMachine, installKey().c_str(), key) != 0 || key.queryValue("InstDir", value) != 0 ||
        (value.type != kRegString && value.type != kRegExpandString) || value.data.size() > kMaxInstallDir)
        return;
    // Registry strings may carry their terminator, so the text ends at the first NUL.
    std::string installDir(value.data.begin(), std::find(value.data.begin(), value.data.end(), '\0'));
    // With a trailing slash parent_path() would only strip the slash and stay in the same folder.
    // The size test keeps a lone "/" intact.
    while (installDir.size() > 1 && installDir.back() == '/')
        installDir.pop_back();
    if (installDir.empty())
        return;
    std::error_code error;
    const auto folder = std::filesystem::absolute(std::filesystem::path(installDir).parent_path() / "OTHER", error);
    if (error)
        return;
    const std::string certificates = folder.lexically_normal().string() + "/";
    // A TLS path given by the caller wins; then only a missing server certificate path is filled
    // in, and subCaPath_ stays as given.
    if (!tlsCertPath_.empty()) {
        if (serverCertPath_.empty())
            serverCertPath_ = certificates + serverCertFileName();
        return;
    }
    tlsCertPath_ = certificates + "zVeraTls.cer";
    subCaPath_ = certificates + "zVeraSubCa.cer";
    serverCertPath_ = certificates + serverCertFileName();
}

bool CloudTokenConfig::installCertificates(const std::string &configPath, const std::string &tlsCertPath,
                                           const std::string &subCaPath, const std::string &serverCertPath)
{
    configPath_ = configPath;
    tlsCertPath_ = tlsCertPath;
    subCaPath_ = subCaPath;
    serverCertPath_ = serverCertPath;
    // Has to run before the sections are completed, because they write these paths into the file.
    useInstalledCertificateFolder();
    clear();
    try {
        // Every new section goes in front of the text, so a file lacking all of them ends up with
        // KalvexCloud first, then zVera, zVeraKeys and zVeraActivation.
        std::string text = textFor(configPath_);
        for (int kind : {Activation, KeyLookup, Signing})
            completeService(kind, text);
        completeCommonSection(text);
        readProxy(text);
        readTokens();
    } catch (const std::exception &) {
        // Only the values in memory are dropped; sections already written to the file stay there.
        clear();
        return false;
    }
    return !services_[Activation].url.empty() && !services_[KeyLookup].url.empty();
}

void CloudTokenConfig::readProxy(const std::string &text)
{
    proxy_ = Proxy();
    const Table table = parseText(text);
    // Compared as text: the quoted "1" that writeToml writes matches, while a bare integer 1 reads
    // as an empty string. The proxy was reset above, so returning here leaves it empty.
    if (stringValue(table, "CloudProxy", "USE_PROXY_FROM_SYSTEM") == "1")
        return;
    proxy_.host = stringValue(table, "CloudProxy", "HOST");
    const auto port = table->get_qualified_as<std::int64_t>("CloudProxy.PORT");
    // A port outside 1 to 65535, such as 70000, leaves the default 0.
    if (port && *port > 0 && *port <= 65535)
        proxy_.port = static_cast<int>(*port);
    proxy_.user = stringValue(table, "CloudProxy", "USER");
    try {
        proxy_.password = decryptCloudPassword(stringValue(table, "CloudProxy", "PASS"));
    } catch (const std::exception &) {
        // A password that cannot be decrypted counts as none, so host and user remain usable and
        // the load goes on.
        proxy_.password.clear();
    }
}

// Takes one service's values from the text, first inserting a default section when its URL is
// empty. Both text and file are updated together, since the next step builds on this text.
void CloudTokenConfig::completeService(int kind, std::string &text)
{
    const ServiceSection &section = kSections[kind];
    ServiceValues &values = services_[static_cast<std::size_t>(kind)];
    Table table = parseText(text);
    values.url = stringValue(table, section.name, "URL");
    if (values.url.empty()) {
        std::string lines = "[" + std::string(section.name) + "] \n" +
                            keyLine("URL", defaultUrl(section.path), section.blankAfterUrl) +
                            keyLine("TLS_CERT", tomlQuoted(forwardSlashes(tlsCertPath_)), true);
        if (!subCaPath_.empty())
            lines += keyLine("TLS_SUB", tomlQuoted(forwardSlashes(subCaPath_)), true);
        if (section.writesServerCert && !serverCertPath_.empty())
            lines += keyLine("TLS_SUB2", tomlQuoted(forwardSlashes(serverCertPath_)), true);
        text = lines + text;
        replaceConfigFile(configPath_, text);
        // Parsed again so that the values come from the text just written.
        table = parseText(text);
        values.url = stringValue(table, section.name, "URL");
    }
    values.caCert = stringValue(table, section.name, "CA_CRT");
    values.tlsCert = stringValue(table, section.name, "TLS_CERT");
    values.tlsSub = stringValue(table, section.name, "TLS_SUB");
    values.tlsSub2 = stringValue(table, section.name, "TLS_SUB2");
    // Reached also by a section created above without TLS_SUB2, as zVeraKeys is, because its row
    // has writesServerCert false.
    if (values.tlsSub2.empty()) {
        const std::string line = "TLS_SUB2 = " + tomlQuoted(forwardSlashes(serverCertPath_));
        const std::string extended = withTlsSub2Line(text, "[" + std::string(section.name) + "]", line);
        // An unchanged text means nothing was inserted, for instance because an empty TLS_SUB2
        // line is already there, and the file is not rewritten.
        if (extended != text) {
            text = extended;
            replaceConfigFile(configPath_, text);
            values.tlsSub2 = stringValue(parseText(text), section.name, "TLS_SUB2");
        }
    }
}

void CloudTokenConfig::completeCommonSection(std::string &text)
{
    if (!stringValue(parseText(text), "KalvexCloud", "URL").empty())
        return;
    text = "[KalvexCloud] \n" + keyLine("URL", defaultUrl("/services/"), false) + keyLine("TLS_CERT", "\"\"", true) +
           keyLine("TLS_SUB", "\"\"", true) + keyLine("HIDE_PHYS_TOKENS", "0", true) +
           keyLine("ONLY_DYNAMIC_DEV_ID", "0", true) + text;
    replaceConfigFile(configPath_, text);
    // The result is not needed; the call throws if the completed text does not parse, which fails
    // the load.
    parseText(text);
}

// Gives null for a kind outside the array, which the getters below turn into an empty string.
const CloudTokenConfig::ServiceValues *CloudTokenConfig::service(int kind) const
{
    return kind >= 0 && kind < static_cast<int>(services_.size()) ? &services_[static_cast<std::size_t>(kind)]
                                                                  : nullptr;
}

std::string CloudTokenConfig::url(int kind) const { return service(kind) ? service(kind)->url : std::string(); }
std::string CloudTokenConfig::tlsCert(int kind) const
{
    return service(kind) ? service(kind)->tlsCert : std::string();
}
std::string CloudTokenConfig::tlsSub(int kind) const { return service(kind) ? service(kind)->tlsSub : std::string(); }
std::string CloudTokenConfig::tlsSub2(int kind) const
{
    return service(kind) ? service(kind)->tlsSub2 : std::string();
}
std::string CloudTokenConfig::caCert(int kind) const
{
    return service(kind) ? service(kind)->caCert : std::string();
}

// Leaves the configuration and certificate paths in place, so readTokens() can still find the file
// afterwards.
void CloudTokenConfig::clear()
{
    services_ = {};
    tokensFolder_.clear();
    tokens_.clear();
    proxy_ = Proxy();
}

void CloudTokenConfig::readTokens()
{
    if (configPath_.empty())
        return;
    std::string text;
    if (readConfigFile(configPath_, text) != FileRead::Read)
        return;
    // Cleared only once the file has been read, so a failed read keeps the earlier list.
    tokens_.clear();
    std::string folder;
    if (!tokensDirectoryValue(text, folder)) {
        // Entries in the file itself include the kLomaToken ones; those in .tok files below are
        // scanned without them.
        for (auto &entry : scanTokenEntries(text, true))
            tokens_.push_back(std::move(entry.token));
        return;
    }
    tokensFolder_ = folder;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && entry.path().extension() == ".tok")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the token order, and with it the first match
    // in a search, stable.
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::string tokenText;
        // An oversized or unreadable token file is skipped without affecting the others.
        if (readConfigFile(file.string(), tokenText) != FileRead::Read || tokenText.size() > kMaxTokenFileBytes)
            continue;
        for (auto &entry : scanTokenEntries(tokenText, false))
            tokens_.push_back(std::move(entry.token));
    }
}

// Missing gives empty text, so an edit can create the file. Unreadable must throw, or the edit
// would replace existing content with just its own part.
std::string CloudTokenConfig::readExistingText() const
{
    std::string text;
    switch (readConfigFile(configPath_, text)) {
    case FileRead::Read: return text;
    case FileRead::Missing: return {};
    case FileRead::Unreadable: break;
    }
    throw CloudConfigError("Nie można odczytać pliku z konfiguracją: " + configPath_);
}

void CloudTokenConfig::addToken(const std::string &deviceId, const std::string &pem, bool seal)
{
    constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view end = "-----END CERTIFICATE-----";
    const std::string text = readExistingText();
    std::size_t from = pem.find(begin);
    if (from == std::string::npos)
        return;
    from += begin.size();
    if (from < pem.size() && pem[from] == '\r')
        ++from;
    // The begin marker must be followed directly by LF or CRLF, and the end marker must start a
    // line; otherwise nothing is written.
    if (from >= pem.size() || pem[from] != '\n')
        return;
    ++from;
    const std::size_t to = pem.find(end, from);
    if (to == std::string::npos || to == from || pem[to - 1] != '\n')
        return;
    std::string body;
    // Joins the body into one line, so "AB\r\nCD\n" becomes "ABCD"; the bound leaves out the final
    // line feed.
    for (std::size_t i = from; i + 1 < to; ++i)
        if (pem[i] != '\r' && pem[i] != '\n')
            body += pem[i];
    const std::string entry = std::string(seal ? "[[kLomaToken]]" : "[[zVeraToken]]") + " \n" + "DEV_ID = " +
                              tomlQuoted(deviceId) + " \n" + "CRT= " + tomlQuoted(body) + " \n";
    replaceConfigFile(configPath_, entry + text);
}

void CloudTokenConfig::writeToml(bool useSystemProxy, const std::string &host, int port, const std::string &user,
                                 const std::string &password)
{
    // Encrypting comes before the file is read or replaced, so a failure here leaves it untouched.
    // With the system proxy, host, user and password are written empty and the port as 0, which
    // removes earlier credentials.
    const std::string pass = useSystemProxy ? std::string() : encryptPassword(password);
    // The old section has to go first, because TOML does not allow a table to be defined twice.
    const std::string rest = withoutSection(readExistingText(), "[CloudProxy]");
    const std::string section = "[CloudProxy] \n" + keyLine("USE_PROXY_FROM_SYSTEM", useSystemProxy ? "\"1\"" : "\"0\"", false) +
                                keyLine("HOST", tomlQuoted(useSystemProxy ? std::string() : host), false) +
                                keyLine("PORT", useSystemProxy ? "0" : std::to_string(port), false) +
                                keyLine("USER", tomlQuoted(useSystemProxy ? std::string() : user), false) +
                                keyLine("PASS", tomlQuoted(pass), false);
    replaceConfigFile(configPath_, section + rest);
}

std::string CloudTokenConfig::encryptPassword(const std::string &clear) { return encryptCloudPassword(clear); }
