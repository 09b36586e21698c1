#pragma once

// An element of any type, held as its tag and content octets.

#include <cstdint>

#include "libasn/asnbase.h"

class ASNany : public ASNobject {
public:
    // t >= 0x40 or TAG_ANY: any non-universal (TAG_ANY: any) element.
    explicit ASNany(std::uint8_t t = TAG_ANY);
    ~ASNany() override;

    // Starts from the expected tag, then reads as every element does.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    // Collects the nested elements (in DER, or in place when kept).
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;

    // A copy of `length` octets becomes the content; 1, or 0 when memory fails.
    int setContent(const std::uint8_t *data, int length);
    int set(std::uint8_t newTag, const std::uint8_t *data, int length);
    // Tag and content of `other`; std::bad_alloc when memory fails.
    void copyFrom(ASNany &other);
    // The element `object` encodes; std::bad_alloc on any failure.
    void setFromObject(ASNobject &object);
    // The content octets: the own copy, or inside the kept encoding.
    std::uint8_t *contentData();
    bool equals(ASNany &other);

    std::int32_t contentLen = 0;
    std::uint8_t expectedTag;
    std::uint8_t anyDefaultTag;

private:
    std::uint8_t *content = nullptr;  // owned copy; null when empty or kept
};
