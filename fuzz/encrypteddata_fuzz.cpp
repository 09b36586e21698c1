// Encrypted data from outside: EncryptedData read whole in every read mode,
// its EncryptedContentInfo read incrementally in pieces whose sizes the input
// gives (the two reads must agree), and the password-based encryption
// parameters its algorithm identifier may carry.

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_support.h"
#include "libcms/encntinf.h"
#include "libcms/pkcs12pbeparams.h"
#include "libpkcs12/pbes2params.h"

namespace {

using fuzz::Bytes;

// The parameter structures of the schemes, read from the identifier.
void inspectParameters(AlgorithmIdentifier &algorithm) {
    if (!algorithm.parametersPresent) return;
    PbeParameters pbe;
    Pbe2Parameters pbes2;
    if (pbe.decodeFromAny(algorithm.parameters) == 1) fuzz::encodeChecked(pbe);
    if (pbes2.decodeFromAny(algorithm.parameters) != 1) return;
    fuzz::encodeChecked(pbes2);
    Pbkdf2Params kdf;
    if (pbes2.keyDerivationFunc.parametersPresent && kdf.decodeFromAny(pbes2.keyDerivationFunc.parameters) == 1)
        fuzz::encodeChecked(kdf);
    Rc2CbcParameter rc2;
    if (pbes2.encryptionScheme.parametersPresent && rc2.decodeFromAny(pbes2.encryptionScheme.parameters) == 1)
        fuzz::encodeChecked(rc2);
}

struct Streamed {
    int result = EASN_INCOMPLETE;
    Bytes delivered;
    bool present = false;
};

Streamed streamInPieces(const Bytes &input, const std::vector<std::size_t> &sizes) {
    EncryptedContentInfo info;
    info.createStreamContext();
    MemFile sink;
    Streamed out;
    out.result = fuzz::streamReadInPieces(info, input, sizes, sink);
    out.delivered = fuzz::contentsOf(sink);
    out.present = info.encryptedContentPresent;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    FuzzedDataProvider provider(data, size);
    const fuzz::ReadMode mode = fuzz::readModeOf(provider.ConsumeIntegral<std::uint8_t>());
    const std::vector<std::size_t> sizes = fuzz::pieceSizesOf(provider);
    const Bytes input = provider.ConsumeRemainingBytes<std::uint8_t>();

    fuzz::checkWholeRead([] { return std::make_unique<EncryptedData>(); }, input, mode, [](ASNobject &object) {
        inspectParameters(static_cast<EncryptedData &>(object).encryptedContentInfo.contentEncryptionAlgorithm);
    });

    EncryptedContentInfo whole;
    const int r = whole.readFrom(input, 0);
    const Streamed one = streamInPieces(input, {});
    const Streamed cut = streamInPieces(input, sizes);
    // Where both cuts complete they give the same value.
    if (one.result > 0 && cut.result > 0) {
        FUZZ_CHECK(one.result == cut.result);
        FUZZ_CHECK(one.delivered == cut.delivered);
        FUZZ_CHECK(one.present == cut.present);
    }
    if (r > 0 && cut.result > 0) {
        FUZZ_CHECK(r == cut.result);
        FUZZ_CHECK(whole.encryptedContentPresent == cut.present);
        if (whole.encryptedContentPresent)
            FUZZ_CHECK(Bytes(whole.encryptedContent.valueData(),
                             whole.encryptedContent.valueData() + whole.encryptedContent.length) == cut.delivered);
    }
    return 0;
}
