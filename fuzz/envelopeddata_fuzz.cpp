// Enveloped data from outside: ContentInfo<EnvelopedData>, EnvelopedData and
// RecipientInfo read whole in every read mode (what reads writes back), and
// ContentInfo<EnvelopedData> read incrementally in pieces whose sizes the
// input gives; where the whole and the incremental read both complete they
// take the same octets, hold the same recipients and deliver the same
// encrypted content.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"

namespace {

using fuzz::Bytes;

template <class T>
std::unique_ptr<ASNobject> make() {
    return std::make_unique<T>();
}

using Maker = std::unique_ptr<ASNobject> (*)();

const Maker kKinds[] = {make<ContentInfo<EnvelopedData>>, make<EnvelopedData>, make<RecipientInfo>};

struct Streamed {
    int result = EASN_INCOMPLETE;
    Bytes delivered;
    Bytes recipients;
};

Streamed streamInPieces(const Bytes &input, const std::vector<std::size_t> &sizes) {
    ContentInfo<EnvelopedData> info;
    info.createStreamContext();
    MemFile sink;
    Streamed out;
    std::size_t pos = 0;
    for (std::size_t call = 0; pos < input.size(); ++call) {
        std::size_t n = sizes.empty() ? input.size() : sizes[call % sizes.size()];
        if (n == 0) n = 1;
        if (n > input.size() - pos) n = input.size() - pos;
        MemFile piece = fuzz::viewOf(input.data() + pos, n);
        out.result = info.streamRead(piece, 0, &sink);
        const auto taken = static_cast<std::size_t>(piece.Tell());
        FUZZ_CHECK(taken <= n);
        pos += taken;
        if (out.result != EASN_INCOMPLETE) break;
        FUZZ_CHECK(taken == n);
    }
    if (out.result > 0) {
        FUZZ_CHECK(static_cast<std::size_t>(out.result) == pos);
        out.recipients = fuzz::encodeChecked(info.content.inner.recipientInfos);
    }
    out.delivered = fuzz::contentsOf(sink);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3) return 0;
    FuzzedDataProvider provider(data, size);
    const fuzz::ReadMode mode = fuzz::readModeOf(provider.ConsumeIntegral<std::uint8_t>());
    const Maker maker = kKinds[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    std::vector<std::size_t> sizes;
    for (int i = provider.ConsumeIntegralInRange<int>(0, 4); i > 0; --i)
        sizes.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 64));
    const Bytes input = provider.ConsumeRemainingBytes<std::uint8_t>();

    fuzz::checkWholeRead(maker, input, mode);

    ContentInfo<EnvelopedData> whole;
    const int r = whole.readFrom(input, 0);
    const Streamed cut = streamInPieces(input, sizes);
    if (r > 0 && cut.result > 0) {
        FUZZ_CHECK(r == cut.result);
        FUZZ_CHECK(fuzz::encodeChecked(whole.content.inner.recipientInfos) == cut.recipients);
        EncryptedContentInfo &content = whole.content.inner.encryptedContentInfo;
        if (content.encryptedContentPresent)
            FUZZ_CHECK(Bytes(content.encryptedContent.valueData(),
                             content.encryptedContent.valueData() + content.encryptedContent.length) ==
                       cut.delivered);
    }
    return 0;
}
