// Following the encapsulated content info through the blocks of a message.

#include "src/messages/econtenttrace.h"

#include <algorithm>

#include "libutils/src/memfile.h"
#include "src/messages/smimectx.h"

// `budget` goes in as the octets available and comes out as the decoded length. With a budget of
// 3, the octets 82 01 00 give count 2 and length 256, and the result is 3.
int readDerLength(GenericFile &input, int &budget) {
    if (budget <= 0) return 0;
    std::uint8_t first = 0;
    std::int32_t got = 0;
    if (input.Read(1, &first, &got) != 0) return -1;
    if (got != 1) return 0;
    if (first < 0x80) {
        budget = first;
        return 1;
    }
    const int count = first & 0x7F;
    // The first octet already used one of the budget, so at most budget - 1 may follow.
    if (count > budget - 1 || count > 4) return 0;
    if (count == 0) {
        budget = -1;
        return 1;
    }
    std::uint8_t octets[4] = {};
    if (input.Read(count, octets, &got) != 0) return -1;
    if (got != count) return 0;
    std::uint32_t length = 0;
    for (int i = 0; i < count; ++i) length = (length << 8) | octets[i];
    // A length beyond the streams' 2 GiB cannot describe the input.
    if (length > 0x7FFFFFFFu) return 0;
    budget = static_cast<int>(length);
    return count + 1;
}

namespace {

// End-of-contents octets of the deepest nesting a content may have.
constexpr int kMaxEndOfContents = 2 * 100;

}  // namespace

// header_ needs no clearing, because headerLength_ of 0 marks its octets as stale.
void EContentTrace::reset() {
    held.Clear();
    state_ = State::Searching;
    located_ = false;
    remaining_ = 0;
    eocNeeded_ = 0;
    eocSeen_ = 0;
    headerLength_ = 0;
}

bool EContentTrace::begin(const std::uint8_t *data, int length, const Sink &sink) {
    // Once the content info is located, a further call answers true without tracing the data
    // again.
    if (state_ != State::Searching || length <= 0) return located();
    MemFile file(const_cast<std::uint8_t *>(data), length, false);
    std::int64_t seqStart = 0, contentStart = 0, contentLength = 0;
    int eocCount = 0;
    // The state stays Searching, so the caller can try again with a longer run from the start of
    // the message.
    if (!SMIMEctx::locateEncapsulatedContent(file, seqStart, eocCount, contentStart, contentLength)) return false;
    located_ = true;
    // These bounds keep the pointer arithmetic below inside `data`. The answer is still true,
    // since the info was located; failed() tells the rest.
    if (seqStart < 0 || contentStart < seqStart || contentStart > length || contentLength < 0) {
        state_ = State::Failed;
        return true;
    }
    sink(data + seqStart, static_cast<int>(contentStart - seqStart));
    eocNeeded_ = eocCount;
    remaining_ = contentLength;
    state_ = remaining_ > 0 ? State::Piece : State::Header;
    // With no content octets and no end-of-contents owed, nothing more belongs to the content.
    if (state_ == State::Header && eocNeeded_ == 0) state_ = State::Ended;
    feed(data + contentStart, length - static_cast<int>(contentStart), sink);
    return true;
}

// Collects tag and length octets in header_ across calls, which is how a header split between
// blocks is put together.
bool EContentTrace::headerOctet(std::uint8_t octet) {
    if (headerLength_ == 0) {
        if (octet == 0x00) {
            // Zero octets are counted singly, two for each open level: with eocNeeded_ at 4, the
            // fourth one ends the content.
            if (++eocSeen_ >= eocNeeded_) state_ = State::Ended;
            return true;
        }
        // Only OCTET STRING pieces continue the content.
        if (octet != 0x04 && octet != 0x24) {
            // The octet lies behind the content, so it is left unconsumed and feed does not trace
            // it.
            state_ = State::Ended;
            return false;
        }
        header_[headerLength_++] = octet;
        return true;
    }
    header_[headerLength_++] = octet;
    const std::uint8_t first = header_[1];
    // Tag, first length octet and the octets it announces: 0x82 gives 2 + 2 = 4, and 0x80 gives 2.
    const int wanted = first < 0x80 ? 2 : 2 + (first & 0x7F);
    // More than four length octets would not fit the six octets of header_.
    if (first > 0x84) {
        state_ = State::Failed;
        return true;
    }
    if (headerLength_ < wanted) return true;
    MemFile lengthOctets(header_ + 1, headerLength_ - 1, false);
    int pieceLength = headerLength_ - 1;
    const int read = readDerLength(lengthOctets, pieceLength);
    // Cleared before the result is judged, so the next octet starts a new header; header_[0] can
    // still be read below.
    headerLength_ = 0;
    if (read <= 0) {
        state_ = State::Failed;
    } else if (pieceLength < 0) {
        // A constructed piece of indefinite length holds pieces and ends with its own end-of-contents.
        if (header_[0] == 0x24 && eocNeeded_ < kMaxEndOfContents)
            eocNeeded_ += 2;
        else
            state_ = State::Failed;
    } else if (pieceLength > 0) {
        // A piece of length 0 does not get here: the state stays Header and the next octet is
        // taken as a tag.
        remaining_ = pieceLength;
        state_ = State::Piece;
    }
    return true;
}

void EContentTrace::feed(const std::uint8_t *data, int length, const Sink &sink) {
    int used = 0;
    while (used < length && (state_ == State::Piece || state_ == State::Header)) {
        if (state_ == State::Piece) {
            // Bounded by what is left of this block, so the value fits an int and a long piece
            // continues in the next call.
            const std::int64_t take = std::min<std::int64_t>(remaining_, length - used);
            used += static_cast<int>(take);
            remaining_ -= take;
            if (remaining_ == 0) state_ = eocNeeded_ == 0 ? State::Ended : State::Header;
        } else if (headerOctet(data[used])) {
            ++used;
        }
    }
    // One call hands over content, piece headers and end-of-contents octets together. A block in
    // which tracing fails is withheld, though earlier blocks have already reached the sink.
    if (used > 0 && state_ != State::Failed) sink(data, used);
}

void EContentTrace::endOfInput(const Sink &sink) {
    if (state_ == State::Ended || state_ == State::Failed) return;
    // Input may stop only between pieces; a half-read header, an unfinished piece or a content
    // info not yet located fails.
    if (state_ != State::Header || headerLength_ != 0) {
        state_ = State::Failed;
        return;
    }
    static const std::uint8_t zeros[kMaxEndOfContents + 6] = {};
    // With 6 octets needed and 2 seen, four zeros are traced.
    const int owed = std::max(0, eocNeeded_ - eocSeen_);
    if (owed > static_cast<int>(sizeof zeros)) {
        state_ = State::Failed;
        return;
    }
    if (owed > 0) sink(zeros, owed);
    eocSeen_ = eocNeeded_;
    state_ = State::Ended;
}
