#pragma once

// Progress of an incremental read or write of one element; created on the
// first incremental call and owned by the object (ASNobject::streamCtx).

#include <cstdint>
#include <memory>
#include <vector>

#include "libutils/src/memfile.h"

class ASNoctstr;

class ASNStreamCtx {
public:
    ASNStreamCtx() = default;
    ASNStreamCtx(const ASNStreamCtx &) = delete;
    ASNStreamCtx &operator=(const ASNStreamCtx &) = delete;
    virtual ~ASNStreamCtx() = default;

    // Back to the initial state; `buffer` keeps its octets.
    virtual void reset();

    std::int32_t consumed = 0;      // content octets taken by a type that streams its components
    std::int32_t stage = 0;         // progress through the type's own components
    std::int32_t writeStage = 0;    // progress of incremental writing
    std::int32_t eocCount = 0;      // end-of-contents octets read so far
    std::int32_t written = 0;       // content octets written since the header
    bool eocDone = false;
    MemFile buffer;                 // contents collected by the default contents read
    std::int32_t contentLength = 0; // from the header; -1 indefinite
    std::int32_t lengthOctets = 0;  // long-form length octets announced
    bool contentsDone = false;
    bool headerWritten = false;
    bool headerDone = false;
    std::int32_t headerState = 0;   // 0 nothing, 1 identifier, 2 + k: k length octets
    std::int32_t headerLength = 0;
    std::int32_t contentTotal = 0;
    std::int32_t needed = 1;        // octets still wanted for a collected element header
    std::vector<std::uint8_t> pending;
};

// Context of ASNoctstr and the string types built on it.
class ASNOctStrStreamCtx : public ASNStreamCtx {
public:
    ASNOctStrStreamCtx() = default;
    ~ASNOctStrStreamCtx() override;
    void reset() override;

    bool deliver = false;           // value octets go to the sink instead of being held
    std::int32_t delivered = 0;
    std::int32_t taken = 0;
    std::unique_ptr<ASNoctstr> segment;  // the segment being decoded
    bool segmentDone = true;
    std::int32_t eocState = 0;
};
