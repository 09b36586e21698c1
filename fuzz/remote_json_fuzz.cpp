// The readers of the remote services' answers over arbitrary bodies: the
// member readers of the remote signature client and the upload limit of the
// seal service's configuration, the signature client's analysis of an error
// answer, and the request texts' escaping of the same bytes, which must
// decode back to them.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "src/remote/remotetext.h"
#include "src/remote/zveraclient.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The JSON string contents `escaped` back to bytes (only the escapes
// jsonEscape writes, \u below 0x20); false on anything else.
bool unescapeJson(std::string_view escaped, std::string &out) {
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == escaped.size()) return false;
        switch (escaped[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (escaped.substr(i + 1, 2) != "00" || i + 4 >= escaped.size()) return false;
                const int high = hexValue(escaped[i + 3]), low = hexValue(escaped[i + 4]);
                if (high < 0 || high > 1 || low < 0) return false;
                out += static_cast<char>(high * 16 + low);
                i += 4;
                break;
            }
            default: return false;
        }
    }
    return true;
}

bool unescapePercent(std::string_view encoded, std::string &out) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) return false;
        const int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string body(reinterpret_cast<const char *>(data), size);
    for (const char *name : {"signData", "sessionValidUntil", "code"}) {
        const std::string value = jsonStringMember(body, name);
        FUZZ_CHECK(value.find('"') == std::string::npos);
        FUZZ_CHECK(value.empty() || body.find(value) != std::string::npos);
    }
    int remaining = 0;
    if (jsonIntMember(body, "remainingSignatures", remaining))
        FUZZ_CHECK(body.find("\"remainingSignatures\":") != std::string::npos);
    const int limit = maxFileUploadSize(body);
    FUZZ_CHECK(limit >= 0);
    FUZZ_CHECK(limit == 0 || body.find("\"maxFileUploadSize\"") != std::string::npos);

    // No handle: the status is 0, an error answer read for its service code.
    ZVeraClient client;
    const ZVeraResult result = client.analyzeResult(0, body, nullptr);
    FUZZ_CHECK(result.message == body && result.httpStatus == 0);
    FUZZ_CHECK(result.code == 37 || (result.code >= 81 && result.code <= 83) || result.code == 92 ||
               result.code == 93);

    const std::string escaped = jsonEscape(body);
    std::string back;
    FUZZ_CHECK(unescapeJson(escaped, back) && back == body);
    const std::string encoded = percentEncode(body);
    FUZZ_CHECK(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%") ==
               std::string::npos);
    back.clear();
    FUZZ_CHECK(unescapePercent(encoded, back) && back == body);
    const std::string masked = maskSessionId(body);
    const std::size_t characters = maskSecret(body).size();
    FUZZ_CHECK(characters <= body.size());
    FUZZ_CHECK(characters <= 8 ? masked == std::string(characters, '*')
                               : masked.size() < body.size() + 4 && masked.find("****") != std::string::npos);
    return 0;
}
