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

using fuzz::make;
using fuzz::Maker;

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
    out.result = fuzz::streamReadInPieces(info, input, sizes, sink);
    if (out.result > 0) out.recipients = fuzz::encodeChecked(info.content.inner.recipientInfos);
    out.delivered = fuzz::contentsOf(sink);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3) return 0;
    FuzzedDataProvider provider(data, size);
    const fuzz::ReadMode mode = fuzz::readModeOf(provider.ConsumeIntegral<std::uint8_t>());
    const Maker maker = kKinds[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    const std::vector<std::size_t> sizes = fuzz::pieceSizesOf(provider);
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
