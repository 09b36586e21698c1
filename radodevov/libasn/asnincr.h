#pragma once

// Incremental decoding shared by the types that stream their components:
// the bounded input of a nested element, the resumable header pieces, and
// the component readers of SET OF and of explicit tags.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "libasn/asnbase.h"
#include "libasn/asnstreamctx.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"

namespace asnincr {

// Totals are 32-bit: an element whose octets (header and end-of-contents
// included) would pass this is no match.
constexpr std::int64_t kMaxTotal = 0x7FFFFFFF;

// The input of an element nested in its parent: at most `room` more octets
// of `in` belong to it (a negative room: no bound of its own, only that of
// `in`). Counts the octets read through it and, with `copy`, appends them
// to `copy`. Its size is unknown (more input may come), so a reader that
// runs out of octets answers "need more input".
class BoundedInput : public GenericFile {
public:
    BoundedInput(GenericFile &in, std::int64_t room, MemFile *copy = nullptr);

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    // Only to the current position (the octets taken).
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override;
    std::int32_t GetSize() override;

    std::int32_t taken() const { return taken_; }
    // Appending to `copy` failed (memory); reads fail from then on.
    bool copyFailed() const { return copyFailed_; }
    // Octets the bounds still allow; -1 when nothing bounds the input.
    std::int64_t left();

private:
    GenericFile &in_;
    std::int64_t room_;
    MemFile *copy_;
    std::int32_t taken_ = 0;
    bool copyFailed_ = false;
};

// Octets an element read from `in` may still take; -1 when unknown.
std::int64_t roomOf(GenericFile &in);

// Checks an identifier octet against `object` and takes it over as the
// ordinary header read does; false for no match.
bool acceptIdentifier(ASNobject &object, std::uint8_t id);

// The length octets of a header whose identifier is read (headerState 1 and
// on). `length` collects the content length (-1 indefinite). Result: the
// header octets once complete, -3 when the input ends first, 0 for a length
// that cannot be, -1 on a stream failure.
int streamReadLength(ASNobject &object, GenericFile &in, int &length);

// Feeds `child` from `in`; `length` is the parent's content length (-1
// indefinite) and `consumed` the parent's content octets taken so far, to
// which the octets the child takes are added. A child that would need more
// than its parent holds is no match.
int feedChild(ASNobject &child, GenericFile &in, int length, std::int32_t &consumed, GenericFile *sink);

// The identifier and length octets of a constructed value's next member,
// collected one octet at a time (`needed` is 1 while none is collected).
// collectHeader: 1 once complete, -3 when the input ends first, 0 when the
// parent's `length` (from `consumed`) leaves no room or the length field is
// longer than four octets, -1 on a stream failure. handHeader feeds the
// collected octets to `target` as feedChild does and starts a new header.
int collectHeader(std::vector<std::uint8_t> &pending, int &needed, GenericFile &in, int length,
                  std::int32_t consumed);
int handHeader(std::vector<std::uint8_t> &pending, int &needed, ASNobject &target, std::int32_t &consumed,
               GenericFile *sink);

// The stream read of empty contents: nothing is taken and the element is
// complete (1).
inline int emptyContents(ASNStreamCtx &ctx) {
    ctx.consumed = 0;
    return 1;
}

// Contents of [n] EXPLICIT T: the inner element, streamed.
int streamReadExplicit(ASNobject &outer, ASNobject &inner, GenericFile &in, int length, GenericFile *sink);
int streamWriteExplicit(ASNobject &outer, ASNobject &inner, GenericFile &source, bool last, GenericFile &out);

}  // namespace asnincr

// The check of every element added to a SET OF (asnsetl).
void asnCheckSetElement(const ASNobject *i);

// Context of SET OF T: the element being decoded.
template <class T>
class ASNsetListStreamCtx : public ASNStreamCtx {
public:
    void reset() override {
        ASNStreamCtx::reset();
        elementResult = 0;
        element.reset();
    }

    std::int32_t elementResult = 0;  // the last result of the element's stream read
    std::unique_ptr<T> element;      // owned until it is added to the list
};

// Contents of SET OF T (`set` is an ASNsetList<T>), element by element. The
// list keeps the order received, as a whole read does, so that it is
// written and hashed octet for octet as it came.
template <class T, class List>
int asnStreamReadSetOf(List &set, GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(set.streamCtx != nullptr, "streamCtx != NULL");
    auto &ctx = static_cast<ASNsetListStreamCtx<T> &>(*set.streamCtx);
    if (ctx.stage == 0) {
        set.clear();
        ctx.stage = 1;
    }
    while (true) {
        if (!ctx.element) {
            if (length >= 0 && ctx.consumed == length) {
                set.asRead = true;
                return 1;
            }
            if (length < 0) {
                // The element's header is collected first: 00 00 ends the set.
                while (static_cast<int>(ctx.pending.size()) < ctx.needed) {
                    std::uint8_t octet = 0;
                    std::int32_t got = 0;
                    if (in.Read(1, &octet, &got) != 0) return EASN_FILE;
                    if (got == 0) return EASN_INCOMPLETE;
                    ctx.pending.push_back(octet);
                    if (ctx.pending.size() == 1)
                        ctx.needed = 2;
                    else if (ctx.pending.size() == 2 && octet > 0x80)
                        ctx.needed += octet & 0x7F;
                }
                if (ctx.pending[0] == 0 && ctx.pending[1] == 0) {
                    ctx.pending.clear();
                    ctx.needed = 1;
                    ctx.eocCount = 2;
                    set.asRead = true;
                    return 1;
                }
            }
            ctx.element.reset(new (std::nothrow) T());
            if (!ctx.element) return EASN_MEM;
            ctx.elementResult = EASN_INCOMPLETE;
            if (!ctx.pending.empty()) {
                MemFile header(ctx.pending.data(), static_cast<std::int32_t>(ctx.pending.size()), false);
                ctx.elementResult = asnincr::feedChild(*ctx.element, header, -1, ctx.consumed, sink);
                ctx.pending.clear();
                ctx.needed = 1;
            }
        }
        // An element may be complete with its header alone (05 00).
        if (ctx.elementResult == EASN_INCOMPLETE)
            ctx.elementResult = asnincr::feedChild(*ctx.element, in, length, ctx.consumed, sink);
        if (ctx.elementResult <= 0) return ctx.elementResult;

        asnCheckSetElement(ctx.element.get());
        ctx.element->deleteStreamContext();
        T *element = ctx.element.release();
        try {
            set.AddTail(element);
        } catch (const std::bad_alloc &) {
            delete element;
            return EASN_MEM;
        }
        if (length >= 0 && ctx.consumed > length) return 0;
    }
}
