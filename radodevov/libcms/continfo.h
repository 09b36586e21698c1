#pragma once

// ContentInfo (RFC 5652 3): a content type and, behind [0] EXPLICIT, the
// typed content; whole and incremental reading, writing.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbase.h"
#include "libasn/asnexpl.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnstreamctx.h"

// Progress of the incremental read of a ContentInfo: `stage` is the step
// (0 type, 1 end-of-contents test, 2 content, 3 done), `consumed` the
// content octets taken.
class ContentInfoStreamState : public ASNStreamCtx {
public:
    void reset() override;

    std::int32_t typeLength = 0;     // octets of the content type
    std::int32_t contentOctets = 0;  // octets of the [0] content
    std::uint8_t probe[2] = {0, 0};  // the two octets after the type (indefinite form)
    std::int32_t probed = 0;
};

template <class T>
class ContentInfoStreamCtx : public ContentInfoStreamState {};

// The members and their handling; ContentInfo<T> supplies the content.
class ContentInfoBase : public ASNsequenceF {
public:
    ContentInfoBase();

    // Does nothing: the members stay as they are.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;
    int streamWriteContents(GenericFile &source, bool last, GenericFile &out) override;

    ASNobjectId contentType;
    // Set when `content` is present; write, length and digest obey it.
    bool contentPresent = false;

protected:
    // The [0] EXPLICIT content element.
    virtual ASNobject &contentElement() = 0;
};

// ContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER,
//     content [0] EXPLICIT T OPTIONAL }
template <class T>
class ContentInfo : public ContentInfoBase {
public:
    ContentInfo() : content(0xA0) {}

    void createStreamContext() override {
        if (!streamCtx) streamCtx = std::make_unique<ContentInfoStreamCtx<T>>();
    }

    ASNexpl<T> content;

protected:
    ASNobject &contentElement() override { return content; }
};
