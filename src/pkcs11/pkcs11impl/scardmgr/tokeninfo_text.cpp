#include "src/pkcs11/pkcs11impl/scardmgr/tokeninfo_text.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/pkcs11_format.h"
#include "libpkcs15/scpkcs15tokeninfo.h"
#include "libutils/src/hexcodec.h"

namespace {

void appendHex(std::string &text, const std::uint8_t *bytes, std::size_t count, const char *separator = "")
{
    std::string hex;
    binaryToHexString(bytes, static_cast<std::int32_t>(count), separator, hex);
    text += hex;
}

void appendOctets(std::string &text, ASNoctstr &value)
{
    if (value.length > 0) appendHex(text, value.valueData(), static_cast<std::size_t>(value.length));
}

// The significant content bytes of an INTEGER (leading zero bytes removed).
struct Significant {
    const std::uint8_t *bytes;
    std::size_t count;
};

Significant significantBytes(ASNinteger &value)
{
    const std::uint8_t *bytes = value.length > 0 ? value.valueData() : nullptr;
    std::size_t count = value.length > 0 ? static_cast<std::size_t>(value.length) : 0;
    while (count && *bytes == 0) {
        ++bytes;
        --count;
    }
    return {bytes, count};
}

unsigned long toUnsigned(const Significant &s)
{
    unsigned long v = 0;
    for (std::size_t i = 0; i < s.count; ++i) v = (v << 8) | s.bytes[i];
    return v;
}

void appendNumber(std::string &text, ASNinteger &value, bool full)
{
    const Significant s = significantBytes(value);
    if (s.count > 4) {
        text += "0x";
        appendHex(text, s.bytes, s.count);
        return;
    }
    const unsigned long v = toUnsigned(s);
    char line[48];
    if (full)
        std::snprintf(line, sizeof line, "%lu (0x%02lx)", v, v);
    else
        std::snprintf(line, sizeof line, "%lu", v);
    text += line;
}

void appendBitString(std::string &text, ASNbitstr &bits)
{
    std::string own;
    const std::size_t length = bits.length > 0 ? static_cast<std::size_t>(bits.length) : 0;
    const std::uint8_t *content = length ? bits.octets() : nullptr;
    if (!length || !content) {
        own = "<empty>";
    } else if (length <= 4 && content[0] <= 7) {
        own = "Flags: ";
        const std::size_t used = (length - 1) * 8 - (length > 1 ? content[0] : 0);
        for (std::size_t i = 0; i < used; ++i) own += (content[1 + i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    } else {
        if (content[0]) own = std::to_string(content[0]) + " unused bits: ";
        appendHex(own, content + 1, length - 1);
    }
    text += own;
}

void appendOid(std::string &text, const ASNobjectId &oid)
{
    std::string dotted;
    oid.toText(dotted, ".");
    text += dotted;
}

void appendText(std::string &text, bool present, ASNoctstr &value, const char *absent)
{
    if (present && value.length > 0)
        text.append(reinterpret_cast<const char *>(value.valueData()), static_cast<std::size_t>(value.length));
    else if (!present)
        text += absent;
}

void appendSecurityEnvironments(std::string &text, ASNsequenceList<ASNPkcs15SecEnvInfo> &list)
{
    text += "\nSecurity Environment Info List:";
    if (list.IsEmpty()) {
        text += " <empty list>";
        return;
    }
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        ASNPkcs15SecEnvInfo &entry = *list.GetNext(pos);
        text += "\n  se: ";
        appendNumber(text, entry.se, true);
        if (entry.wasOwner) {
            text += ", owner: ";
            appendOid(text, entry.owner);
        }
        if (entry.wasAid) {
            text += ", aid: ";
            if (entry.aid.length > 0)
                appendOctets(text, entry.aid);
            else
                text += "<empty>";
        }
    }
}

void appendRecordInfo(std::string &text, ASNPkcs15RecordInfo &info)
{
    struct Row {
        const char *label;
        bool present;
        ASNinteger *value;
    };
    const Row rows[] = {
        {"oDFRecordLength: ", info.wasODFRecordLength, &info.oDFRecordLength},
        {"prKDFRecordLength: ", info.wasPrKDFRecordLength, &info.prKDFRecordLength},
        {"puKDFRecordLength: ", info.wasPuKDFRecordLength, &info.puKDFRecordLength},
        {"sKDFRecordLength: ", info.wasSKDFRecordLength, &info.sKDFRecordLength},
        {"cDFRecordLength: ", info.wasCDFRecordLength, &info.cDFRecordLength},
        {"dODFRecordLength: ", info.wasDODFRecordLength, &info.dODFRecordLength},
        {"aODFRecordLength: ", info.wasAODFRecordLength, &info.aODFRecordLength},
    };
    text += "\nRecord info:";
    for (const Row &row : rows) {
        if (!row.present) continue;
        text += "\n";
        text += row.label;
        appendNumber(text, *row.value, false);
    }
}

void appendAlgorithm(std::string &text, ASNPkcs15AlgorithmInfo &algo)
{
    text += "\n  Algo ";
    appendNumber(text, algo.reference, false);
    text += ":\n    mechanism: ";
    const Significant mechanism = significantBytes(algo.algorithm);
    if (mechanism.count <= 4) {
        char name[96];
        text += MechanismName(static_cast<CK_MECHANISM_TYPE>(toUnsigned(mechanism)), name, sizeof name);
    } else {
        appendNumber(text, algo.algorithm, true);
    }
    text += "\n    parameters: ";
    std::vector<std::uint8_t> der;
    if (algo.parameters.encode(der) > 0) appendHex(text, der.data(), der.size(), " ");
    text += "\n    operations: ";
    appendBitString(text, algo.supportedOperations);
    if (algo.wasAlgId) {
        text += "\n    algo id: ";
        appendOid(text, algo.algId);
    }
    if (algo.wasAlgRef) {
        text += "\n    card reference: ";
        appendNumber(text, algo.algRef, true);
    }
}

} // namespace

void TokenInfoText(std::string &text, ASNPkcs15TokenInfo &info)
{
    text += "Token info version: ";
    appendOctets(text, info.version);
    text += "\nSerial number:   ";
    if (info.wasSerialNumber)
        appendOctets(text, info.serialNumber);
    else
        text += "<none>";
    text += "\nManufacturer ID: ";
    appendText(text, info.wasManufacturerID, info.manufacturerID, "<empty>");
    text += "\nToken label:     ";
    appendText(text, info.wasLabel, info.label, "<empty>");
    text += "\nToken flags:     ";
    appendBitString(text, info.tokenflags);
    if (info.wasSeInfo) appendSecurityEnvironments(text, info.seInfo);
    if (info.wasRecordInfo) appendRecordInfo(text, info.recordInfo);
    if (info.wasSupportedAlgorithms) {
        text += "\nSupported Algorithm List:";
        if (info.supportedAlgorithms.IsEmpty()) text += " <empty list>";
        for (ListPosition pos = info.supportedAlgorithms.GetHeadPosition(); pos;)
            appendAlgorithm(text, *info.supportedAlgorithms.GetNext(pos));
    }
}

void TokenInfoText(std::string &text, SCPkcs15TokenInfo &tokenInfo)
{
    TokenInfoText(text, tokenInfo.Record());
}
