// A MIME header block from outside, read whole and in random pieces: both
// readings give the same result, fields and consumed length, within the
// limits. Where a micalg parameter is found, replacing it in place keeps
// the header readable with the new value.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "src/messages/mimecodes.h"
#include "src/messages/mimeheader.h"

namespace {

using fuzz::Bytes;

// `consumed` counts from the start of the whole text, not of the last piece, so that readings with
// different cuts can be compared.
struct Reading {
    int result = MIME_MORE_INPUT;
    std::size_t consumed = 0;
};

// The header object carries the parse state from one call to the next, so it must be a fresh one
// for each reading.
Reading readInPieces(MIMEHeader &header, const Bytes &text, const std::vector<std::size_t> &cuts) {
    Reading reading;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        MemFile in = fuzz::viewOf(text.data() + from, to - from);
        reading.result = header.read(&in);
        // Tell() is relative to the piece: stopping at 35 in a piece that starts at 200 gives 235.
        reading.consumed = from + static_cast<std::size_t>(in.Tell());
        // Success and errors both end the reading. When more input is wanted, the piece must be
        // used up, since the next one starts at `to` and unread octets would be lost.
        if (reading.result != MIME_MORE_INPUT) break;
        FUZZ_CHECK(in.Tell() == in.GetSize());
        from = to;
    }
    return reading;
}

// Wrapping one side in std::string compares the text even where the field is a plain char array.
bool sameFields(const MIMEHeader &a, const MIMEHeader &b) {
    return a.versionMajor == b.versionMajor && a.versionMinor == b.versionMinor && a.contentType == b.contentType &&
           a.contentSubtype == b.contentSubtype && a.smimeType == b.smimeType &&
           a.protocolIsSignature == b.protocolIsSignature && a.micalg == b.micalg &&
           std::string(a.boundary) == b.boundary && std::string(a.name) == b.name &&
           a.transferEncoding == b.transferEncoding && a.disposition == b.disposition &&
           std::string(a.filename) == b.filename && a.bytesRead == b.bytesRead;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> cuts;
    std::size_t at = 0;
    // The cuts are drawn before the text, which takes all that remains, so some may lie past its
    // end and are dropped below.
    for (int i = input.ConsumeIntegralInRange<int>(0, 30); i > 0; --i) {
        at += input.ConsumeIntegralInRange<std::size_t>(0, 200);
        cuts.push_back(at);
    }
    const Bytes text = input.ConsumeRemainingBytes<std::uint8_t>();
    std::vector<std::size_t> kept;
    for (std::size_t cut : cuts)
        if (cut <= text.size()) kept.push_back(cut);

    MIMEHeader whole, pieces;
    const Reading once = readInPieces(whole, text, {});
    const Reading split = readInPieces(pieces, text, kept);
    FUZZ_CHECK(once.result == split.result);
    FUZZ_CHECK(once.consumed == split.consumed);
    // The limits are checked before the result is looked at, so they hold for refused and
    // incomplete headers too.
    FUZZ_CHECK(once.consumed <= static_cast<std::size_t>(MIMEHeader::kMaxBlock));
    FUZZ_CHECK(std::string(whole.boundary).size() <= static_cast<std::size_t>(MIMEHeader::kMaxBoundary));
    FUZZ_CHECK(std::string(whole.name).size() <= static_cast<std::size_t>(MIMEHeader::kMaxName));
    // After an error or an incomplete block the fields may differ between the readings.
    if (once.result == MIME_OK) FUZZ_CHECK(sameFields(whole, pieces));
    if (once.result != MIME_OK) return 0;

    // The complete block, in a stream of its own.
    MemFile stream;
    // Only the consumed octets are written, so text after the header block cannot affect the
    // parameter search.
    FUZZ_CHECK(stream.Write(static_cast<std::int32_t>(once.consumed), text.data()) == 0);
    std::string value;
    if (!getHeaderParameter(&stream, "micalg", value)) return 0;
    // "md5" becomes "sha256,md5": the value grows by 7 characters, so the replacement has to make
    // room in the stream.
    const std::string extended = "sha256," + value;
    // A value of exactly kMaxToken characters is still tried; a longer one is not expected to be
    // settable.
    if (extended.size() > static_cast<std::size_t>(MIMEHeader::kMaxToken)) return 0;
    FUZZ_CHECK(setHeaderParameter(&stream, "micalg", extended));
    std::string again;
    FUZZ_CHECK(getHeaderParameter(&stream, "micalg", again));
    FUZZ_CHECK(again == extended);
    return 0;
}
