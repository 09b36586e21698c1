// The PKCS#11 objects and CA certificates that CloudConfig keeps in the
// remote-token file.

#include <cstdio>

#include "cloud/cloud_config.h"
#include "cloud/cloud_config_toml.h"
#include "libutils/src/base64.h"
#include "libutils/src/hexcodec.h"

namespace quenzelcloud {

namespace cfg = configfile;

namespace {

constexpr char kCommonTable[] = "KalvexCloud";
constexpr char kCaCrt[] = "CA_CRT";
constexpr std::size_t kMaxTypeDigits = 8;

// An attribute type as a key: lower-case hex, no prefix or leading zeros.
std::string typeKey(CK_ATTRIBUTE_TYPE type)
{
    char key[2 * sizeof type + 1];
    std::snprintf(key, sizeof key, "%lx", static_cast<unsigned long>(type));
    return key;
}

// A key of up to 8 hex digits; false for anything else.
bool keyType(const std::string &key, CK_ATTRIBUTE_TYPE &type)
{
    if (key.empty() || key.size() > kMaxTypeDigits ||
        key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    type = static_cast<CK_ATTRIBUTE_TYPE>(std::stoul(key, nullptr, 16));
    return true;
}

std::string upperHex(const CK_BYTE *value, CK_ULONG length)
{
    std::string out;
    if (length > 0) binaryToHexString(value, static_cast<std::int32_t>(length), nullptr, out);
    return out;
}

bool usableValue(const CK_ATTRIBUTE &attribute)
{
    return attribute.pValue != nullptr || attribute.ulValueLen == 0;
}

}  // namespace

bool CloudConfig::saveObject(const std::string &name, const CK_ATTRIBUTE *attributes, CK_ULONG count,
                             std::string &errorText)
{
    // The file changes: what the last load read of it no longer holds.
    loadedObjects_.clear();
    try {
        const cfg::Document document = cfg::parseFile(configPath);
        document->erase(name);
        const cfg::Document object = cpptoml::make_table();
        for (CK_ULONG i = 0; i < count; ++i) {
            const CK_ATTRIBUTE &attribute = attributes[i];
            if (attribute.ulValueLen > kMaxStoredAttribute) {
                errorText = "object over size. Max field size " + std::to_string(kMaxStoredAttribute);
                return false;
            }
            if (!usableValue(attribute)) {
                errorText = "attribute without value " + typeKey(attribute.type);
                return false;
            }
            object->insert(typeKey(attribute.type),
                           upperHex(static_cast<const CK_BYTE *>(attribute.pValue), attribute.ulValueLen));
        }
        document->insert(name, object);
        cfg::writeFile(configPath, *document);
        return true;
    } catch (const std::exception &e) {
        errorText = e.what();
        return false;
    }
}

bool CloudConfig::readObject(const cpptoml::table &document, const std::string &name, CloudStoredObject &object)
{
    const cfg::Document table = document.get_table(name);
    if (!table) return false;
    for (const auto &[key, node] : *table) {
        CK_ATTRIBUTE_TYPE type = 0;
        const auto value = node->as<std::string>();
        if (!value || !keyType(key, type)) continue;
        std::vector<CK_BYTE> bytes(kMaxLoadedAttribute);
        const std::int32_t n = hexToBinary(value->get().data(), static_cast<std::int32_t>(value->get().size()),
                                           bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // Not hex, or longer than kMaxLoadedAttribute: skipped.
        if (n < 0) continue;
        bytes.resize(static_cast<std::size_t>(n));
        object[type] = std::move(bytes);
    }
    return true;
}

bool CloudConfig::loadObject(const std::string &name, CloudStoredObject &object)
{
    if (const auto kept = loadedObjects_.find(name); kept != loadedObjects_.end()) {
        if (!kept->second) return false;
        for (const auto &[type, value] : *kept->second) object[type] = value;
        return true;
    }
    try {
        return readObject(*cfg::parseFile(configPath), name, object);
    } catch (const std::exception &e) {
        m_log.Call("loadObject", Pkcs11Log::Warning, CKR_OK, "errorMsg=%s", e.what());
        return false;
    }
}

bool CloudConfig::setObjectAttribute(const std::string &name, const CK_BYTE *value, CK_ULONG length,
                                     CK_ATTRIBUTE_TYPE type, std::string &errorText)
{
    // The file changes: what the last load read of it no longer holds.
    loadedObjects_.clear();
    try {
        if (value == nullptr && length != 0) {
            errorText = "attribute without value " + typeKey(type);
            return false;
        }
        const cfg::Document document = cfg::parseFile(configPath);
        const cfg::Document table = document->get_table(name);
        if (!table) return false;
        const std::string key = typeKey(type);
        table->get(key);  // a missing key throws its own text
        table->insert(key, upperHex(value, length));
        cfg::writeFile(configPath, *document);
        return true;
    } catch (const std::exception &e) {
        errorText = e.what();
        return false;
    }
}

bool CloudConfig::saveCaCert(const std::string &devId, int kind, const CK_ATTRIBUTE *attributes, CK_ULONG count,
                             std::string &errorText)
{
    m_log.Call("saveCaCert", Pkcs11Log::Debug, CKR_OK, "devId=%s, type=%s, ulCount=%lu", devId.c_str(),
               cloudServiceKindName(kind), static_cast<unsigned long>(count));
    loadedObjects_.clear();
    try {
        const cfg::Document document = cfg::parseFile(configPath);
        const char *tableName = kind == SEAL ? "jPelt" : kind == SIGN ? "zVera" : kCommonTable;
        cfg::Document table = document->get_table(tableName);
        if (!table) {
            table = document->get_table(kCommonTable);
            if (!table) {
                // A missing common table is created rather than storing nowhere.
                table = cpptoml::make_table();
                document->insert(kCommonTable, table);
            }
        }
        const CK_ATTRIBUTE *value = nullptr;
        for (CK_ULONG i = 0; i < count && !value; ++i)
            if (attributes[i].type == CKA_VALUE) value = &attributes[i];
        if (!value) {
            errorText = "missing value" + configPath;
            m_log.Call("saveCaCert", Pkcs11Log::Warning, CKR_OK, "errorMsg=%s", errorText.c_str());
            return false;
        }
        std::string base64;
        const std::int32_t length = value->pValue && value->ulValueLen <= 0x7fffffff
                                        ? base64Encode(value->pValue, static_cast<std::int32_t>(value->ulValueLen),
                                                       nullptr)
                                        : 0;
        if (length > 0) {
            base64.resize(static_cast<std::size_t>(length));
            base64Encode(value->pValue, static_cast<std::int32_t>(value->ulValueLen), base64.data());
        } else {
            errorText = "Invalid b64 conversion";
            m_log.Call("saveCaCert", Pkcs11Log::Error, CKR_ARGUMENTS_BAD, "errorMsg=%s", errorText.c_str());
            return false;
        }
        table->insert(kCaCrt, base64);
        try {
            cfg::writeFile(configPath, *document);
        } catch (const cfg::WriteError &e) {
            errorText = e.what();
            m_log.Call("saveCaCert", Pkcs11Log::Warning, CKR_OK, "errorMsg=%s", errorText.c_str());
            return false;
        }
        m_log.Call("saveCaCert", Pkcs11Log::Debug, CKR_OK, "SUCCESS");
        return true;
    } catch (const std::exception &e) {
        errorText = e.what();
        m_log.Call("saveCaCert", Pkcs11Log::Warning, CKR_OK, "handle exception : errorMsg=%s", errorText.c_str());
        return false;
    }
}

}  // namespace quenzelcloud
