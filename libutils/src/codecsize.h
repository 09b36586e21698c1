#pragma once

// Size helpers of the text codecs.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "labasic/lasecure.h"

namespace codecsize {

// A size as a 32-bit result; 0 (nothing) when it does not fit.
inline std::int32_t checkedSize(std::int64_t n) {
    return n > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(n);
}

// UTF-16 working text: on the stack up to 4096 units, on the heap beyond;
// wiped when released.
class UnitBuffer {
public:
    static constexpr std::size_t kStackUnits = 4096;

    explicit UnitBuffer(std::size_t units) : size_(units) {
        if (units > kStackUnits) {
            heap_.reset(new (std::nothrow) char16_t[units]);
            if (!heap_) size_ = 0;
        }
    }
    ~UnitBuffer() { laSecureZero(data(), size_ * sizeof(char16_t)); }

    // False when the heap buffer could not be allocated.
    bool ok(std::size_t units) const { return size_ == units; }
    UnitBuffer(const UnitBuffer &) = delete;
    UnitBuffer &operator=(const UnitBuffer &) = delete;

    char16_t *data() { return heap_ ? heap_.get() : stack_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    char16_t stack_[kStackUnits];
    std::unique_ptr<char16_t[]> heap_;
};

}  // namespace codecsize
