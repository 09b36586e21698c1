// An S/MIME message from outside read by the message context's reader, as
// the unprotect operation reads it: once whole and once in random chunks.
// Both readings give the same result and, when they succeed, the same
// output and the same content digest; no reading crashes or asserts. The
// engine context holds no keys (an enveloped message is refused with 29).

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/messages/smimectx.h"

namespace {

using fuzz::Bytes;

ORVctx &engine() {
    static ORVctx *context = [] {
        auto *c = new ORVctx();
        c->cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12));
        c->keyManager.setContext(c);
        c->keyManager.flags |= KeyManager::FLAG_CONFIGURATION;
        return c;
    }();
    return *context;
}

struct Reading {
    int result = 0;
    Bytes output;
    std::string digest;
};

Reading readInChunks(const Bytes &message, const std::vector<std::size_t> &bounds, bool readerSwitch) {
    ORVctx &context = engine();
    context.resetCallState();
    SMIMEctx smime(false, &context.report);
    smime.orvCtx = &context;
    smime.cmsMode = true;
    smime.readerSwitch = readerSwitch;
    Reading reading;
    MemFile out;
    reading.result = smime.decodeInit(0);
    for (std::size_t i = 0; reading.result <= 10 && i + 1 < bounds.size(); ++i) {
        MemFile chunk = fuzz::viewOf(message.data() + bounds[i], bounds[i + 1] - bounds[i]);
        reading.result = smime.decodeStep(&chunk, &out);
    }
    if (reading.result <= 10) reading.result = smime.decodeFinish(&out);
    reading.output = fuzz::contentsOf(out);
    for (ProtMsgPipe *stage : {&smime.stage1, &smime.stage2}) {
        MessageDigestCtx *digest = stage->msgCtx.digests.find(3);
        if (!digest) continue;
        digest->finish();
        std::string value;
        FUZZ_CHECK(digest->result(value));
        reading.digest += value;
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool readerSwitch = input.ConsumeBool();
    std::vector<std::size_t> lengths;
    for (int i = input.ConsumeIntegralInRange<int>(0, 40); i > 0; --i)
        lengths.push_back(input.ConsumeIntegralInRange<std::size_t>(0, 300));
    const Bytes message = input.ConsumeRemainingBytes<std::uint8_t>();

    std::vector<std::size_t> bounds{0};
    for (std::size_t length : lengths) bounds.push_back(std::min(message.size(), bounds.back() + length));
    bounds.push_back(message.size());

    const Reading whole = readInChunks(message, {0, message.size()}, readerSwitch);
    const Reading pieces = readInChunks(message, bounds, readerSwitch);
    FUZZ_CHECK(whole.result == pieces.result);
    if (whole.result <= 10) {
        FUZZ_CHECK(whole.output == pieces.output);
        FUZZ_CHECK(whole.digest == pieces.digest);
    }
    return 0;
}
