// The streaming MIME filters on text from outside, fed in random pieces
// (empty ones and a separate final call included): each must give the
// result and the output of one call over the whole input. The Base64
// decoder must also agree with a plain reading of the groups, and what the
// encoder writes in pieces must equal OpenSSL's Base64 in 64-column CR LF
// lines and decode back to the data.

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "src/messages/base64codec.h"
#include "src/messages/mimecodes.h"
#include "src/messages/quotedprintable.h"

namespace {

using fuzz::Bytes;

// Holds the result of the last filter call made, with all that was written up to then, also after
// an error.
struct Outcome {
    int result = 0;
    Bytes output;
};

// Runs `filter` over `data` cut at `cuts`; the final flag on the last piece,
// or on an extra empty call. Stops at the first result above 4.
template <typename Filter>
Outcome runPieces(Filter filter, const Bytes &data, const std::vector<std::size_t> &cuts, bool separateFinal) {
    // One output file takes the writing of all the calls, so the pieces join up without further
    // work.
    MemFile out;
    std::size_t from = 0;
    Outcome outcome;
    // One round more than there are cuts: the last piece runs to the end of the data. Cuts {3, 3}
    // over 10 octets give 0-3, an empty piece at 3, then 3-10. Cuts must not decrease or pass the
    // data's size, or `to - from` wraps around.
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : data.size();
        MemFile in = fuzz::viewOf(data.data() + from, to - from);
        const bool last = !separateFinal && i == cuts.size();
        outcome.result = filter(&in, last, &out);
        from = to;
        // A result from 1 to 4 lets the run go on and is overwritten by the next call.
        if (outcome.result > 4) {
            outcome.output = fuzz::contentsOf(out);
            return outcome;
        }
        FUZZ_CHECK(in.Tell() == in.GetSize());  // a piece is consumed whole
    }
    // Reached only when no piece failed; the filter then learns of the end without new input.
    if (separateFinal) {
        MemFile empty;
        outcome.result = filter(&empty, true, &out);
    }
    outcome.output = fuzz::contentsOf(out);
    return outcome;
}

// The cuts are running sums, so they come out in the order runPieces needs. A step of 0 repeats a
// cut and makes an empty piece. With size 500, steps 200, 0, 290, 100 give 200, 200, 490; 590 is
// past the size and ends the list.
std::vector<std::size_t> randomCuts(FuzzedDataProvider &input, std::size_t size) {
    std::vector<std::size_t> cuts;
    std::size_t at = 0;
    const int count = input.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < count; ++i) {
        at += input.ConsumeIntegralInRange<std::size_t>(0, 300);
        if (at > size) break;
        cuts.push_back(at);
    }
    return cuts;
}

// No value means malformed text; empty text gives an empty but present result. Only tab, LF and CR
// are skipped, so a space counts as a character and makes the text malformed.
std::optional<Bytes> plainBase64(const Bytes &text) {
    std::string kept;
    for (std::uint8_t c : text)
        if (c != '\t' && c != '\n' && c != '\r') kept += static_cast<char>(c);
    if (kept.size() % 4 != 0) return std::nullopt;
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes out;
    for (std::size_t i = 0; i < kept.size(); i += 4) {
        // "QQ==" has pad 2 and "QUI=" pad 1. In "QQ=A" pad is 0, and the '=' then fails the
        // alphabet lookup. Padding is accepted in any group, not just the last.
        const int pad = kept[i + 3] != '=' ? 0 : kept[i + 2] == '=' ? 2 : 1;
        std::uint32_t bits = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const auto value = alphabet.find(kept[i + k]);
            if (value == std::string::npos) return std::nullopt;
            // The first character fills the top 6 of 24 bits. "QUI=" is 16, 20, 8, which gives
            // 0x414200 and the two octets 0x41 0x42. Bits left over under the padding are ignored,
            // so "QR==" reads like "QQ==".
            bits |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
        }
        for (int k = 0; k < 3 - pad; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (16 - 8 * k)));
    }
    return out;
}

// Each run needs a decoder of its own, because the lambdas hold it by reference and its state
// lasts from piece to piece.
void checkBase64Decoder(const Bytes &text, const std::vector<std::size_t> &cuts, bool separateFinal) {
    DecodeBase64 whole, pieces;
    const Outcome once =
        runPieces([&](GenericFile *in, bool f, GenericFile *out) { return whole.decode(in, f, out); }, text, {}, false);
    const Outcome split = runPieces([&](GenericFile *in, bool f, GenericFile *out) { return pieces.decode(in, f, out); },
                                    text, cuts, separateFinal);
    FUZZ_CHECK(once.result == 0 || once.result == MIME_BAD_ENCODING);
    FUZZ_CHECK(split.result == once.result);
    const std::optional<Bytes> plain = plainBase64(text);
    FUZZ_CHECK(plain.has_value() == (once.result == 0));
    if (plain) {
        FUZZ_CHECK(once.output == *plain);
        FUZZ_CHECK(split.output == *plain);
    }
}

void checkQuotedPrintable(const Bytes &text, const std::vector<std::size_t> &cuts, bool separateFinal) {
    DecodeQuotedPrintable whole, pieces;
    const Outcome once =
        runPieces([&](GenericFile *in, bool f, GenericFile *out) { return whole.decode(in, f, out); }, text, {}, false);
    const Outcome split = runPieces([&](GenericFile *in, bool f, GenericFile *out) { return pieces.decode(in, f, out); },
                                    text, cuts, separateFinal);
    FUZZ_CHECK(once.result == 0 || once.result == MIME_BAD_ENCODING);
    FUZZ_CHECK(split.result == once.result);
    if (once.result == 0) {
        // Outputs are compared on success only; how much was written before an error is left open.
        FUZZ_CHECK(split.output == once.output);
        FUZZ_CHECK(once.output.size() <= text.size());  // decoding never grows the text
    }
}

void checkEncoder(const Bytes &data, const std::vector<std::size_t> &cuts, bool separateFinal) {
    EncodeBase64 encoder;
    const Outcome split = runPieces([&](GenericFile *in, bool f, GenericFile *out) { return encoder.encode(in, f, out); },
                                    data, cuts, separateFinal);
    FUZZ_CHECK(split.result == 0);
    // EVP_EncodeBlock writes 4 characters for each started group of 3 octets and then a NUL, which
    // the extra octet holds and pop_back removes. 4 octets of data need 8 + 1.
    std::string plain(4 * ((data.size() + 2) / 3) + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(plain.data()), data.data(), static_cast<int>(data.size()));
    plain.pop_back();
    std::string lines;
    // The last line ends in CR LF too, even when short: 100 characters give lines of 64 and 36.
    // Empty data gives no line at all.
    for (std::size_t i = 0; i < plain.size(); i += 64) lines += plain.substr(i, 64) + "\r\n";
    FUZZ_CHECK(std::string(split.output.begin(), split.output.end()) == lines);
    DecodeBase64 decoder;
    // The cuts were made for the data but also fit the encoded text, which is never shorter.
    const Outcome back =
        runPieces([&](GenericFile *in, bool f, GenericFile *out) { return decoder.decode(in, f, out); }, split.output,
                  cuts, false);
    FUZZ_CHECK(back.result == 0 && back.output == data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int which = input.ConsumeIntegralInRange<int>(0, 2);
    const bool separateFinal = input.ConsumeBool();
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
    const std::vector<std::size_t> cuts = randomCuts(input, length);
    Bytes text = input.ConsumeBytes<std::uint8_t>(length);
    std::vector<std::size_t> kept;
    // ConsumeBytes returns less than `length` when the input runs short, so cuts past the real end
    // must go.
    for (std::size_t cut : cuts)
        if (cut <= text.size()) kept.push_back(cut);
    switch (which) {
    case 0: checkBase64Decoder(text, kept, separateFinal); break;
    case 1: checkQuotedPrintable(text, kept, separateFinal); break;
    default: checkEncoder(text, kept, separateFinal); break;
    }
    return 0;
}
