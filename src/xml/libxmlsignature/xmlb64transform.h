#pragma once

// Base64 decoding and encoding of octets (also the engine's Base64 codec for
// XAdES values) and the text content of a node as octets.

#include <cstdint>
#include <string>
#include <vector>

#include "src/xml/libxmlsignature/xmltransform.h"

class XmlB64MemoryTransform : public XmlTransform {
public:
    explicit XmlB64MemoryTransform(bool decode);

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    // `length` 0: `data` is a zero-terminated text. OrvApiException
    // EORV_XML_TRANSFORM_FAILED when nothing comes out.
    void transformData(const std::uint8_t *data, std::int32_t length) override;

    bool decode;

private:
    std::string result_;
};

// One-line Base64 of `length` bytes, through the transform.
std::string xmlBase64Encode(const std::uint8_t *data, std::size_t length);
// The bytes of a Base64 text; OrvApiException EORV_XML_TRANSFORM_FAILED
// when nothing comes out.
std::vector<std::uint8_t> xmlBase64Decode(const std::string &text);

class XmlNodeContToMemTransform : public XmlTransform {
public:
    XmlNodeContToMemTransform();
    ~XmlNodeContToMemTransform() override;

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    void transformNode(xmlNodePtr node) override;

private:
    xmlChar *content_ = nullptr;
    std::int32_t contentLength_ = 0;
};
