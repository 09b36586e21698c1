#pragma once

// Feeding encodings to the incremental decoder piece by piece.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "libasn/asnbase.h"
#include "testsupport/hex.h"

namespace asntest {

using orvalis::test::Bytes;

struct Streamed {
    int result = EASN_INCOMPLETE;  // the last answer
    std::size_t taken = 0;         // octets of the input the element consumed
    std::vector<int> answers;      // one per call
};

// Feeds `data` cut at `points` (sorted, from 0 to data.size()) until an
// answer other than "need more input". While incomplete, every call takes
// its whole piece.
inline Streamed feed(ASNobject &object, const Bytes &data, const std::vector<std::size_t> &points,
                     GenericFile *sink = nullptr) {
    Streamed s;
    for (std::size_t i = 0; i + 1 < points.size() && s.result == EASN_INCOMPLETE; ++i) {
        const auto length = static_cast<std::int32_t>(points[i + 1] - points[i]);
        MemFile piece(const_cast<std::uint8_t *>(data.data()) + points[i], length, false);
        s.result = object.streamRead(piece, 0, sink);
        s.answers.push_back(s.result);
        s.taken += static_cast<std::size_t>(piece.Tell());
        if (s.result == EASN_INCOMPLETE) {
            EXPECT_EQ(piece.Tell(), length) << "piece " << i;
        }
    }
    return s;
}

// Cut points for one octet per call.
inline std::vector<std::size_t> octetByOctet(std::size_t n) {
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i <= n; ++i) points.push_back(i);
    return points;
}

// Cut points for the whole input in one call.
inline std::vector<std::size_t> inOnePiece(std::size_t n) { return {0, n}; }

// What `write` produces.
inline Bytes encoded(ASNobject &object) {
    MemFile out;
    const int r = object.write(out);
    EXPECT_GT(r, 0);
    if (r <= 0 || out.GetSize() == 0) return {};
    return Bytes(out.GetPointer(0), out.GetPointer(0) + out.GetSize());
}

// The value octets a whole read gives, or what a sink received.
inline Bytes contents(MemFile &file) {
    if (file.GetSize() <= 0) return {};
    return Bytes(file.GetPointer(0), file.GetPointer(0) + file.GetSize());
}

}  // namespace asntest
