// The receive side of the binary request protocol's framing: octets of a
// server in reads of any size. Whatever the split, the same bodies come
// out in the same order; no more body octets than the limit are announced.

#include <fuzzer/FuzzedDataProvider.h>

#include <deque>

#include "fuzz_support.h"
#include "src/netclients/msgclientsocket.h"

namespace {

struct Outcome {
    int result = 0;
    std::deque<FramedMessage> bodies;
};

Outcome parse(const fuzz::Bytes &stream, std::size_t chunk, std::uint64_t limit) {
    Outcome o;
    MessageReceiveParser parser;
    for (std::size_t at = 0; at < stream.size() && o.result == 0; at += chunk) {
        const std::size_t n = stream.size() - at < chunk ? stream.size() - at : chunk;
        o.result = parser.feed(stream.data() + at, n, o.bodies, limit);
    }
    return o;
}

bool sameBodies(const std::deque<FramedMessage> &a, const std::deque<FramedMessage> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].length != b[i].length) return false;
        for (std::uint32_t k = 0; k < a[i].length; ++k)
            if (a[i].buffer[k] != b[i].buffer[k]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t chunk = input.ConsumeIntegralInRange<std::size_t>(1, 1024);
    const std::uint64_t limit = input.ConsumeIntegralInRange<std::uint64_t>(0, 1 << 20);
    const fuzz::Bytes stream = input.ConsumeRemainingBytes<std::uint8_t>();
    const Outcome whole = parse(stream, stream.empty() ? 1 : stream.size(), limit);
    const Outcome split = parse(stream, chunk, limit);
    FUZZ_CHECK(whole.result == split.result);
    FUZZ_CHECK(sameBodies(whole.bodies, split.bodies));
    std::uint64_t total = 0;
    for (const auto &m : whole.bodies) {
        FUZZ_CHECK(m.length <= MessageClientSocket::kMaxBody);
        FUZZ_CHECK((m.length == 0) == !m.buffer);
        total += m.length;
    }
    FUZZ_CHECK(total <= limit);
    return 0;
}
