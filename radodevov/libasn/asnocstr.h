#pragma once

// OCTET STRING, and the base of the types whose value is a run of octets.

#include <cstdint>
#include <string>

#include "libasn/asnbase.h"
#include "libutils/src/ptrlist.h"

class ASNoctstr : public ASNobject {
public:
    // A universal tag stays the tag (and the default tag); 0 or a context
    // tag gives the default tag 4.
    explicit ASNoctstr(std::uint8_t t = 0);
    ~ASNoctstr() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;
    void createStreamContext() override;
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;
    int streamWriteContents(GenericFile &source, bool last, GenericFile &out) override;

    virtual int setValue(const std::string &value);
    // A copy of `length` octets (negative: up to a terminating zero) becomes
    // the primitive value; flags are reset. 1, or 0 when memory fails.
    virtual int setValue(const std::uint8_t *value, int length);

    // An empty primitive value of `length` octets for the caller to fill.
    std::uint8_t *reserveValue(int length);
    // std::bad_alloc when memory fails.
    void copyFrom(ASNoctstr &other);
    bool equals(ASNoctstr &other);
    bool notEquals(ASNoctstr &other) { return !equals(other); }
    // Longer values are greater; equal lengths compare octet by octet.
    int compare(ASNoctstr &other);
    std::uint8_t *valueData();
    // The value octets to `out`; 1, or -2 when a write fails.
    int appendValueTo(GenericFile &out);
    ASNoctstr *addSegment();

    int setStreamDelivery(bool deliver, int deliveredLength);
    bool streamDelivery();

    std::int32_t length = 0;
    std::uint8_t *data = nullptr;  // value + two zero octets; null when empty or kept
    TypedPointerList<ASNoctstr> segments;
    std::uint8_t universalTag;

protected:
    // For the types built on this one: `universal` is their tag.
    ASNoctstr(std::uint8_t t, std::uint8_t universal);

    bool isConstructed() const { return (tag & 0x20) != 0; }
    // Joins the values of the segments into `data`; 1, or -2.
    int joinSegments();
    // Resolves a negative length to that of a zero-terminated value.
    static int valueLength(const std::uint8_t *value, int length);
};
