/*
 * Converts octets to and from Base64 and extracts a node's text as octets, as steps of a transform
 * chain. Each transform keeps its latest result in itself, and the pointer from outputData is good
 * only until the next run or the object's end. The two free functions run a temporary transform
 * and copy its result out before it is destroyed. Unusable content is reported as OrvApiException,
 * while null pointers and negative lengths are left to assertions.
 */
#include "src/xml/libxmlsignature/xmlb64transform.h"

#include <cstring>
#include <limits>

#include "libutils/src/base64.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlb64transform";

// The four white space characters of XML. Anything else, padding included, is passed on to the
// decoder.
bool isBase64Blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
}  // namespace

XmlB64MemoryTransform::XmlB64MemoryTransform(bool decode)
    : XmlTransform(XMLT_BASE64, XMLD_OCTETS, XMLD_OCTETS), decode(decode) {}

const std::uint8_t *XmlB64MemoryTransform::outputData() {
    return reinterpret_cast<const std::uint8_t *>(result_.data());
}

// The cast loses nothing: both branches of transformData cut the result to a positive 32-bit
// count.
std::int32_t XmlB64MemoryTransform::outputLength() { return static_cast<std::int32_t>(result_.size()); }

void XmlB64MemoryTransform::transformData(const std::uint8_t *data, std::int32_t length) {
    VIDID_UNIT_ASSERT_TEXT(data != nullptr, "data != nullptr");
    VIDID_UNIT_ASSERT(length >= 0);
    const char *text = reinterpret_cast<const char *>(data);
    // A zero length means measuring up to the terminator, so a caller with an empty buffer must
    // not pass it on as it is; xmlBase64Encode returns early for that reason.
    const std::size_t size = length == 0 ? std::strlen(text) : static_cast<std::size_t>(length);

    std::string out;
    if (decode) {
        std::string packed;
        packed.reserve(size);
        for (std::size_t i = 0; i < size; ++i)
            if (!isBase64Blank(text[i])) packed.push_back(text[i]);
        if (packed.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        // Four characters give at most three bytes: "TW Fu" is packed to "TWFu", gets room for 3
        // and decodes to "Man".
        out.resize(packed.size() / 4 * 3);
        const std::int32_t n = packed.empty() ? 0
                                              : base64Decode(packed.data(), static_cast<std::int32_t>(packed.size()),
                                                             out.data());
        // Empty or blank-only text ends here too, as n is then 0.
        if (n <= 0) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        out.resize(static_cast<std::size_t>(n));
    } else {
        // The coder's count fits in 32 bits up to 2 GiB of output.
        if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 4 * 3)
            throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        // Room to spare, cut to the real count afterwards: 3 bytes get 10 characters, of which
        // "TWFu" uses 4.
        out.resize(size * 2 + 4);
        const std::int32_t n = base64Encode(data, static_cast<std::int32_t>(size), out.data());
        if (n <= 0) throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
        out.resize(static_cast<std::size_t>(n));
    }
    // Swapped in last, so a run that throws keeps the previous result, and input pointing into
    // that result stays readable while it is converted.
    result_.swap(out);
}

std::string xmlBase64Encode(const std::uint8_t *data, std::size_t length) {
    // Zero bytes are no text to measure: they encode to nothing.
    if (length == 0) return std::string();
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    XmlB64MemoryTransform encoder(false);
    encoder.transformData(data, static_cast<std::int32_t>(length));
    return std::string(reinterpret_cast<const char *>(encoder.outputData()),
                       static_cast<std::size_t>(encoder.outputLength()));
}

std::vector<std::uint8_t> xmlBase64Decode(const std::string &text) {
    XmlB64MemoryTransform decoder(true);
    // With length 0 the text is measured to its first zero byte, and an empty string throws
    // instead of giving an empty vector.
    decoder.transformData(reinterpret_cast<const std::uint8_t *>(text.c_str()), 0);
    const std::uint8_t *bytes = decoder.outputData();
    return std::vector<std::uint8_t>(bytes, bytes + decoder.outputLength());
}

XmlNodeContToMemTransform::XmlNodeContToMemTransform() : XmlTransform(XMLT_BASE64, XMLD_OCTETS, XMLD_NODE) {}

XmlNodeContToMemTransform::~XmlNodeContToMemTransform() {
    if (content_) xmlFree(content_);
}

const std::uint8_t *XmlNodeContToMemTransform::outputData() { return content_; }

std::int32_t XmlNodeContToMemTransform::outputLength() { return contentLength_; }

void XmlNodeContToMemTransform::transformNode(xmlNodePtr node) {
    VIDID_UNIT_ASSERT_TEXT(node != nullptr, "startNode != NULL");
    if (content_) {
        xmlFree(content_);
        // Cleared at once, because the exception below would otherwise leave the destructor a
        // pointer already freed.
        content_ = nullptr;
    }
    contentLength_ = 0;
    // libxml2 returns a newly allocated string that the caller must release with xmlFree.
    content_ = xmlNodeGetContent(node);
    if (!content_) throw OrvApiException(EORV_XML_EMPTY_TRANSFORM);
    const std::size_t n = std::strlen(reinterpret_cast<const char *>(content_));
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        xmlFree(content_);
        content_ = nullptr;
        throw OrvApiException(EORV_XML_TRANSFORM_FAILED);
    }
    // Counts UTF-8 bytes, not characters: a node holding "ą" has length 2.
    contentLength_ = static_cast<std::int32_t>(n);
}
