#pragma once

// Digest steps: of octets, and of a detached file read byte for byte
// (optionally also feeding up to two digest lists).

#include <cstdint>
#include <memory>
#include <vector>

#include "src/xml/libxmlsignature/xmltransform.h"

class MessageDigestCtxList;

class XmlHashMemoryTransform : public XmlTransform {
public:
    // A hash without digest is an assertion failure here.
    explicit XmlHashMemoryTransform(int hashId);

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    void transformData(const std::uint8_t *data, std::int32_t length) override;

private:
    int hashId_;
    std::int32_t digestLength_;
    std::vector<std::uint8_t> digest_;
};

class XmlHashFileTransform : public XmlTransform {
public:
    // `hashId` 0: only the lists are fed (output kind none).
    XmlHashFileTransform(int hashId, MessageDigestCtxList *first = nullptr, MessageDigestCtxList *second = nullptr);

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    void transformFile(OVxmlDoc *detachedDocument) override;

private:
    int hashId_;
    MessageDigestCtxList *first_;
    MessageDigestCtxList *second_;
    std::int32_t digestLength_ = 0;
    std::vector<std::uint8_t> digest_;
};
