// The incremental decoder on input from outside, fed in one piece, one
// octet at a time and in pieces of random sizes (empty ones included). Every
// way of cutting the input must give the same answer, consume exactly the
// element's octets and decode the same value, which the whole-buffer read
// of the same octets gives too.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <random>

#include "fuzz_support.h"
#include "fuzz_types.h"

namespace {

using fuzz::Bytes;

using fuzz::Maker;
using fuzz::makeTagged;

struct Kind {
    Maker make;
    bool deliver;  // an OCTET STRING that passes its value to the sink
};

const Kind kKinds[] = {
    {makeTagged<ASNoctstr>, false},
    {makeTagged<ASNoctstr>, true},
    {makeTagged<ASNoctstr, 0x80>, true},
    {makeTagged<ASNinteger>, false},
    {makeTagged<ASNsetList<ASNoctstr>>, false},
    {makeTagged<ASNsetList<ASNinteger>>, false},
    {makeTagged<ASNexpl<ASNoctstr>, 0xA0>, false},
    {makeTagged<ASNexpl<ASNsetList<ASNoctstr>>, 0xA1>, false},
    {makeTagged<ASNany, TAG_ANY>, false},
    {makeTagged<ASNsequenceList<ASNany>>, false},
    {makeTagged<fuzz::SampleChoice>, false},
    {fuzz::make<fuzz::Sample>, false},
    {fuzz::make<fuzz::Node>, false},
    {makeTagged<X509time>, false},
};

// The sizes of the pieces an input is cut into, one call each.
class Cutter {
public:
    enum Mode { kWhole, kOctets, kRandom };
    Cutter(Mode mode, std::uint32_t seed) : mode_(mode), random_(seed) {}

    std::size_t next(std::size_t left) {
        if (mode_ == kWhole) return left;
        if (mode_ == kOctets) return left > 0 ? 1 : 0;
        static const std::size_t kSizes[] = {0, 1, 1, 2, 3, 5, 8, 64, 700, 5000};
        std::size_t n = kSizes[random_() % std::size(kSizes)];
        // Empty pieces now and then, but the input always moves on.
        if (n == 0 && ++empties_ > 3) n = 1;
        return n < left ? n : left;
    }

private:
    Mode mode_;
    std::minstd_rand random_;
    int empties_ = 0;
};

struct Outcome {
    int result = EASN_INCOMPLETE;
    Bytes encoding;   // what the object writes when complete (held value)
    Bytes delivered;  // what reached the sink
};

Outcome feed(const Kind &kind, const Bytes &input, Cutter cutter) {
    auto object = kind.make();
    if (kind.deliver) static_cast<ASNoctstr &>(*object).setStreamDelivery(true, -1);
    MemFile sink;
    Outcome outcome;
    std::size_t pos = 0;
    while (true) {
        const std::size_t n = cutter.next(input.size() - pos);
        MemFile piece = fuzz::viewOf(input.data() + pos, n);
        outcome.result = object->streamRead(piece, 0, &sink);
        const auto taken = static_cast<std::size_t>(piece.Tell());
        FUZZ_CHECK(taken <= n);
        pos += taken;
        if (outcome.result != EASN_INCOMPLETE) break;
        // Until complete, the element takes every octet it is given.
        FUZZ_CHECK(taken == n);
        if (pos == input.size() && n == 0) break;
    }
    outcome.delivered = fuzz::contentsOf(sink);
    if (outcome.result <= 0) return outcome;
    FUZZ_CHECK(static_cast<std::size_t>(outcome.result) == pos);

    // A complete element answers again with its length (definite) or 0.
    const int again = object->streamRead(nullptr, 0, 0, &sink);
    FUZZ_CHECK(again == outcome.result || again == 0);
    object->deleteStreamContext();
    if (!kind.deliver) outcome.encoding = fuzz::encodeChecked(*object);
    return outcome;
}

// The whole-buffer read of the same octets. The two readers differ by
// design only in the indefinite lengths they take (the incremental one reads
// an indefinite SET OF, the whole read an indefinite SEQUENCE or ANY): where
// both complete, they agree.
void checkAgainstWholeRead(const Kind &kind, const Bytes &input, const Outcome &streamed) {
    auto whole = kind.make();
    MemFile in = fuzz::viewOf(input.data(), input.size());
    const int r = whole->read(in, -1, 0);
    if (r > 0) FUZZ_CHECK(streamed.result == r || streamed.result == 0);
    if (r <= 0 || streamed.result <= 0) return;
    if (kind.deliver) {
        MemFile value;
        FUZZ_CHECK(static_cast<ASNoctstr &>(*whole).appendValueTo(value) == 1);
        FUZZ_CHECK(fuzz::contentsOf(value) == streamed.delivered);
    } else {
        FUZZ_CHECK(fuzz::encodeChecked(*whole) == streamed.encoding);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const Kind &kind = kKinds[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    const auto seed = provider.ConsumeIntegral<std::uint32_t>();
    const Bytes input = provider.ConsumeRemainingBytes<std::uint8_t>();

    const Outcome whole = feed(kind, input, Cutter(Cutter::kWhole, seed));
    for (Cutter::Mode mode : {Cutter::kOctets, Cutter::kRandom}) {
        const Outcome cut = feed(kind, input, Cutter(mode, seed));
        FUZZ_CHECK(cut.result == whole.result);
        FUZZ_CHECK(cut.encoding == whole.encoding);
        FUZZ_CHECK(cut.delivered == whole.delivered || whole.result <= 0);
    }
    checkAgainstWholeRead(kind, input, whole);
    return 0;
}
