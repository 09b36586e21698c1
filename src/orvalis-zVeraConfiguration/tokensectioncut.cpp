#include "src/orvalis-zVeraConfiguration/tokensectioncut.h"

#include <cstdint>

#include "libutils/src/digest.h"
#include "libutils/src/hexcodec.h"
#include "src/cloudconfig/cloudconfigtext.h"

std::string deviceIdLabel(std::string_view deviceId) {
    std::uint8_t digest[20];
    hashBuffer(1, deviceId.data(), deviceId.size(), digest);
    std::string label(static_cast<std::size_t>(binaryToHex(digest, sizeof digest, nullptr, " ")), '\0');
    binaryToHex(digest, sizeof digest, label.data(), " ");
    return label;
}

std::optional<TokenSection> findTokenSection(std::string_view text, std::string_view header,
                                             std::string_view labelPrefix, std::string_view certificateText) {
    if (header.empty()) return std::nullopt;
    for (std::size_t at = text.find(header); at != std::string_view::npos; at = text.find(header, at + 1)) {
        const std::size_t bodyBegin = at + header.size();
        std::size_t end = text.find('[', bodyBegin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view body = text.substr(bodyBegin, end - bodyBegin);
        const std::size_t idKey = body.find("DEV_ID");
        if (idKey == std::string_view::npos) continue;
        const std::size_t open = body.find('"', idKey);
        if (open == std::string_view::npos || body.find('"', open + 1) == std::string_view::npos) continue;
        TokenSection section;
        section.deviceId = quotedValueAfter(body, idKey);
        std::string expected(labelPrefix);
        expected += deviceIdLabel(section.deviceId);
        if (expected != certificateText) continue;
        const std::size_t crtKey = body.find("CRT");
        if (crtKey != std::string_view::npos) section.certificate = quotedValueAfter(body, crtKey);
        section.begin = at;
        section.length = end - at;
        return section;
    }
    return std::nullopt;
}
