#pragma once

// The encapsulated content info of a signed message followed through the
// blocks in which the message streams by: located once, then every octet
// from its SEQUENCE up to the end of its content handed to a digest sink.
// Headers of content pieces may be split between blocks.

#include <cstdint>
#include <functional>

#include "libutils/src/memfile.h"

// One BER length from `input`, at most `budget` octets (0 or less: none).
// Result: the octets read (the length is stored in `budget`, -1 for the
// indefinite form), 0 when nothing or too little was there or the length
// needs more than 4 octets, -1 on a read error.
int readDerLength(GenericFile &input, int &budget);

class EContentTrace {
public:
    using Sink = std::function<void(const std::uint8_t *data, int length)>;

    void reset();
    // Locates the content info in `data`, the first bytes of the message
    // (call again with more bytes while it answers false); on success the
    // octets from its start on are traced.
    bool begin(const std::uint8_t *data, int length, const Sink &sink);
    // The next bytes of the message after those already given.
    void feed(const std::uint8_t *data, int length, const Sink &sink);
    // The input has ended: end-of-contents octets still owed are traced as
    // zero bytes; a content cut inside a piece fails.
    void endOfInput(const Sink &sink);

    // Gives up: the content info is not there or not whole.
    void fail() { state_ = State::Failed; }

    bool located() const { return located_; }
    // Traced to the end of the content.
    bool ended() const { return state_ == State::Ended; }
    bool failed() const { return state_ == State::Failed; }

    // Written bytes a caller holds back until the content info is located.
    MemFile held;

private:
    enum class State { Searching, Piece, Header, Ended, Failed };

    // One octet at a piece boundary; false when it does not belong to the content.
    bool headerOctet(std::uint8_t octet);

    State state_ = State::Searching;
    bool located_ = false;
    std::int64_t remaining_ = 0;
    int eocNeeded_ = 0;
    int eocSeen_ = 0;
    std::uint8_t header_[6] = {};
    int headerLength_ = 0;
};
