#include "src/config/pcfgfile.h"

#include <array>
#include <new>
#include <stdexcept>
#include <string>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libutils/src/vidid.h"
#include "src/config/apilogger.h"

namespace {

constexpr const char *kSource = "src/src/pcfgfile";

// Attributes besides the integer options.
constexpr unsigned kPoliciesArc = 1;
constexpr unsigned kCipherArc = 3;
constexpr unsigned kDefaultsArc = 5;
constexpr unsigned kRootsArc = 8;
constexpr unsigned kExtraCertsArc = 11;
constexpr unsigned kHashArc = 22;
constexpr unsigned kHashAlgorithmArc = 32;
constexpr unsigned kAlternativeHashArc = 56;

constexpr std::int32_t kDefaultHashNumber = 3;  // SHA-256

ASNobjectId arcOid(unsigned arc) {
    return ASNobjectId(("1.3.6.1.4.1.32473.2.5." + std::to_string(arc)).c_str());
}

struct CipherRow {
    std::int32_t value;
    const char *oid;
};
constexpr std::array<CipherRow, 11> kCiphers = {{
    {1, "1.3.14.3.2.7"},
    {2, "1.2.840.113549.3.7"},  // read only
    {3, "1.2.840.113549.3.40"},
    {4, "1.2.840.113549.3.7"},
    {5, "1.2.840.113549.3.41"},
    {9, "1.3.6.1.4.1.188.7.1.1.2"},
    {11, "1.2.840.113549.3.2"},
    {12, "1.3.6.1.4.1.32473.4.3"},
    {13, "2.16.840.1.101.3.4.1.2"},
    {14, "2.16.840.1.101.3.4.1.22"},
    {15, "2.16.840.1.101.3.4.1.42"},
}};

const ASNobjectId &cipherOid(std::size_t row) {
    static const auto *oids = [] {
        auto *table = new std::array<ASNobjectId, kCiphers.size()>;
        for (std::size_t i = 0; i < kCiphers.size(); ++i) (*table)[i].set(kCiphers[i].oid);
        return table;
    }();
    return (*oids)[row];
}

const ASNobjectId &desEde3Cbc() { return cipherOid(3); }
const ASNobjectId &aes256Cbc() { return cipherOid(10); }

// Two's complement, minimal.
void setInt32(ASNinteger &integer, std::int32_t value) {
    std::uint8_t bytes[4];
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
    int start = 0;
    while (start < 3 && ((bytes[start] == 0x00 && !(bytes[start + 1] & 0x80)) ||
                         (bytes[start] == 0xFF && (bytes[start + 1] & 0x80))))
        ++start;
    if (!integer.setValue(bytes + start, 4 - start)) throw std::bad_alloc();
}

// The INTEGER of `any` when it decodes and fits 32 bits.
bool readInt32(ASNany &any, std::int32_t &value) {
    ASNinteger integer;
    if (integer.readFromAny(any) != 1 || integer.length <= 0) return false;
    const std::uint8_t *d = integer.valueData();
    const int n = integer.length;
    const bool negative = (d[0] & 0x80) != 0;
    int start = 0;
    while (n - start > 4) {
        if (d[start] != (negative ? 0xFF : 0x00)) return false;
        ++start;
    }
    if (start > 0 && ((d[start] & 0x80) != 0) != negative) return false;
    std::uint32_t u = negative ? 0xFFFFFFFFu : 0u;
    for (int i = start; i < n; ++i) u = u << 8 | d[i];
    value = static_cast<std::int32_t>(u);
    return true;
}

void logQuery(const char *description, const std::string &function) {
    ApiLogger::instance(nullptr).write(0, description, function.c_str(), nullptr, nullptr, nullptr, 0);
}

}  // namespace

ORVCfgFile::ORVCfgFile() { initIntOptMap(); }

void ORVCfgFile::addIntOpt(std::int32_t type, unsigned arc, std::int32_t defaultValue) {
    m_intOptMap.emplace(type, IntOptDesc{arcOid(arc), defaultValue});
}

void ORVCfgFile::initIntOptMap() {
    // Rows in the order of insertion: type, arc, default.
    static constexpr std::int32_t rows[][3] = {
        {3, 7, 1},    {4, 12, 0},   {14, 21, 0},  {12, 19, 0},  {7, 14, 0},   {8, 15, 0},   {9, 16, 0},
        {10, 17, 0},  {11, 18, 0},  {6, 13, 0},   {5, 9, 0},    {13, 20, 0},  {16, 23, 0},  {17, 24, 30},
        {18, 25, 0},  {19, 26, 0},  {20, 27, 0},  {24, 31, 0},  {22, 28, 0},  {23, 29, 0},  {2, 6, 1},
        {27, 33, 1},  {28, 35, 0},  {29, 36, 1},  {30, 37, 0},  {33, 39, 0},  {32, 38, 0},  {34, 40, 0},
        {35, 41, 1},  {37, 42, 0},  {38, 43, 1},  {39, 44, 7},  {40, 45, 300}, {41, 46, 0}, {44, 47, 0},
        {45, 48, 1},  {46, 49, 0},  {47, 50, 0},  {48, 51, 0},  {49, 52, 0},  {50, 53, 0},  {51, 54, 86400},
        {52, 55, 1},  {53, 57, 4},  {54, 57, 0},  {55, 58, 1},
    };
    for (const auto &row : rows) addIntOpt(row[0], static_cast<unsigned>(row[1]), row[2]);
}

ASNany *ORVCfgFile::firstValue(const ASNobjectId &oid) {
    Attribute *attribute = findAttribute(*this, oid);
    if (!attribute) return nullptr;
    for (ListPosition pos = attribute->attrValues.GetHeadPosition(); pos;)
        if (ASNany *value = attribute->attrValues.GetNext(pos)) return value;
    return nullptr;
}

int ORVCfgFile::setAttribute(const ASNobjectId &oid, ASNobject &value) {
    try {
        return setAttributeValue(*this, oid, value, true) ? 1 : -2;
    } catch (const std::exception &) {
        return -2;
    }
}

int ORVCfgFile::setInteger(const ASNobjectId &oid, std::int32_t value) {
    try {
        ASNinteger integer;
        setInt32(integer, value);
        return setAttribute(oid, integer);
    } catch (const std::bad_alloc &) {
        return -2;
    }
}

bool ORVCfgFile::isSuchIntOpt(std::int32_t type) {
    logQuery("BEGIN", "ORVCfgFile::isSuchIntOpt: " + std::to_string(type));
    logQuery("ORVCfgFile::isSuchIntOpt", "m_intOptMap size: " + std::to_string(m_intOptMap.size()));
    const bool found = m_intOptMap.count(type) != 0;
    logQuery("END ", found ? "ORVCfgFile::isSuchIntOpt return true" : "ORVCfgFile::isSuchIntOpt return false");
    return found;
}

std::int32_t ORVCfgFile::getIntOption(std::int32_t type) {
    const auto row = m_intOptMap.find(type);
    if (row == m_intOptMap.end()) vididAssertFailed("m_intOptMap.find(type) != m_intOptMap.end()", kSource, __LINE__);
    ASNany *value = firstValue(row->second.oid);
    if (!value) return row->second.defaultValue;
    std::int32_t number = 0;
    if (!readInt32(*value, number)) vididAssertFailed("value.decode(INTEGER)", kSource, __LINE__);
    return number;
}

int ORVCfgFile::setIntOption(std::int32_t type, std::int32_t value) {
    const auto row = m_intOptMap.find(type);
    if (row == m_intOptMap.end()) vididAssertFailed("m_intOptMap.find(type) != m_intOptMap.end()", kSource, __LINE__);
    return setInteger(row->second.oid, value);
}

std::int32_t ORVCfgFile::getHashNumber(bool useDefault, bool alternative) {
    const std::int32_t fallback = useDefault ? kDefaultHashNumber : 0;
    ASNany *value = firstValue(arcOid(alternative ? kAlternativeHashArc : kHashArc));
    std::int32_t number = 0;
    return value && readInt32(*value, number) ? number : fallback;
}

int ORVCfgFile::setHashNumber(std::int32_t number, bool alternative) {
    return setInteger(arcOid(alternative ? kAlternativeHashArc : kHashArc), number);
}

const ASNobjectId &ORVCfgFile::getEnumOption(bool flag) {
    if (ASNany *value = firstValue(arcOid(kCipherArc))) {
        ASNenum number;
        if (number.readFromAny(*value) == 1 && number.significantLength() <= 4) {
            const std::uint64_t stored = number.toUint64();
            for (std::size_t i = 0; i < kCiphers.size(); ++i)
                if (static_cast<std::uint64_t>(kCiphers[i].value) == stored) return cipherOid(i);
        }
    }
    return flag ? desEde3Cbc() : aes256Cbc();
}

int ORVCfgFile::setEnumOption(const ASNobjectId &cipher) {
    for (std::size_t i = 0; i < kCiphers.size(); ++i) {
        if (kCiphers[i].value == 2 || cipherOid(i) != cipher) continue;
        try {
            ASNenum number;
            number.setUint64(static_cast<std::uint64_t>(kCiphers[i].value));
            return setAttribute(arcOid(kCipherArc), number);
        } catch (const std::bad_alloc &) {
            return -2;
        }
    }
    vididAssertFailed("cipher in the cipher table", kSource, __LINE__);
}

bool ORVCfgFile::getHashAlgorithmId(AlgorithmIdentifier &out) {
    ASNany *value = firstValue(arcOid(kHashAlgorithmArc));
    return value && out.readFromAny(*value) == 1;
}

int ORVCfgFile::setHashAlgorithmId(AlgorithmIdentifier &algorithm) {
    return setAttribute(arcOid(kHashAlgorithmArc), algorithm);
}

int ORVCfgFile::getSequence(unsigned arc, ASNobject &out) {
    ASNany *value = firstValue(arcOid(arc));
    if (!value) return 1;
    if (value->tag != TAG_SEQUENCE) return -2;
    return out.readFromAny(*value) == 1 ? 1 : 0;
}

int ORVCfgFile::getPolicies(CertificatePolicies &out) { return getSequence(kPoliciesArc, out); }
int ORVCfgFile::getRootCertificates(CertificateSequence &out) { return getSequence(kRootsArc, out); }
int ORVCfgFile::getExtraCertificates(CertificateSequence &out) { return getSequence(kExtraCertsArc, out); }

int ORVCfgFile::setRootCertificates(CertificateSequence &certificates) {
    return setAttribute(arcOid(kRootsArc), certificates);
}

int ORVCfgFile::setExtraCertificates(CertificateSequence &certificates) {
    return setAttribute(arcOid(kExtraCertsArc), certificates);
}

int ORVCfgFile::setDefaultsFlag(std::int32_t value) {
    return setInteger(arcOid(kDefaultsArc), value);
}
