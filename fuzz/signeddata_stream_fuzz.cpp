// Signed data from outside, read incrementally: ContentInfo<SignedData>
// held, or with the encapsulated content passed through to a sink, fed in
// one piece, one octet at a time and in pieces whose sizes the input gives.
// Every way of cutting must give the same answer, consume exactly the
// element's octets and decode the same value; where the whole read of the
// same octets completes too, both agree.

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_support.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"

namespace {

using fuzz::Bytes;
using Message = ContentInfo<SignedData>;

struct Outcome {
    int result = EASN_INCOMPLETE;
    Bytes encoding;   // what the message writes when complete (content held)
    Bytes delivered;  // what reached the sink
};

ASNoctstr &encapsulatedOctets(Message &m) { return m.content.inner.encapContentInfo.content.inner; }

// Feeds `input` in pieces of `sizes` (cycled; an empty list: one piece).
Outcome feed(const Bytes &input, const std::vector<std::size_t> &sizes, bool deliver) {
    Message message;
    if (deliver) encapsulatedOctets(message).setStreamDelivery(true, -1);
    MemFile sink;
    Outcome outcome;
    std::size_t pos = 0;
    int empties = 0;
    for (std::size_t call = 0;; ++call) {
        std::size_t n = sizes.empty() ? input.size() - pos : sizes[call % sizes.size()];
        // Empty pieces now and then, but the input always moves on.
        if (n == 0 && ++empties > 3) n = 1;
        if (n > input.size() - pos) n = input.size() - pos;
        MemFile piece = fuzz::viewOf(input.data() + pos, n);
        outcome.result = message.streamRead(piece, 0, &sink);
        const auto taken = static_cast<std::size_t>(piece.Tell());
        FUZZ_CHECK(taken <= n);
        pos += taken;
        if (outcome.result != EASN_INCOMPLETE) break;
        // Until complete, the element takes every octet it is given.
        FUZZ_CHECK(taken == n);
        if (pos == input.size() && (n == 0 || sizes.empty())) break;
    }
    outcome.delivered = fuzz::contentsOf(sink);
    if (outcome.result <= 0) return outcome;
    FUZZ_CHECK(static_cast<std::size_t>(outcome.result) == pos);
    message.deleteStreamContext();
    if (!deliver) outcome.encoding = fuzz::encodeChecked(message);
    return outcome;
}

void checkAgainstWholeRead(const Bytes &input, const Outcome &held, const Outcome &passed) {
    Message whole;
    MemFile in = fuzz::viewOf(input.data(), input.size());
    const int r = whole.read(in, -1, 0);
    if (r <= 0 || held.result <= 0) return;
    FUZZ_CHECK(held.result == r);
    FUZZ_CHECK(fuzz::encodeChecked(whole) == held.encoding);
    if (passed.result <= 0) return;
    MemFile value;
    if (whole.contentPresent && whole.content.inner.encapContentInfo.contentPresent)
        FUZZ_CHECK(encapsulatedOctets(whole).appendValueTo(value) == 1);
    FUZZ_CHECK(fuzz::contentsOf(value) == passed.delivered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto pieceCount = provider.ConsumeIntegralInRange<std::size_t>(1, 8);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < pieceCount; ++i) sizes.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 700));
    const Bytes input = provider.ConsumeRemainingBytes<std::uint8_t>();

    for (bool deliver : {false, true}) {
        const Outcome whole = feed(input, {}, deliver);
        for (const std::vector<std::size_t> &cut : {std::vector<std::size_t>{1}, sizes}) {
            const Outcome pieces = feed(input, cut, deliver);
            FUZZ_CHECK(pieces.result == whole.result);
            FUZZ_CHECK(pieces.encoding == whole.encoding);
            FUZZ_CHECK(pieces.delivered == whole.delivered || whole.result <= 0);
        }
        if (deliver) checkAgainstWholeRead(input, feed(input, {}, false), whole);
    }
    return 0;
}
