/*
 * Turns the null result of a non-throwing new into a LaMemException carrying the call site that
 * the macros capture, so callers need no null test.
 */
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <utility>

#include "labasic/laexception.h"

// Allocation that reports failure as LaMemException naming the caller's site.
template <class T>
T *laNewArray(std::size_t count, const char *file, const char *line) {
    // Default-initialised: plain octets start with indeterminate values. The caller owns the block
    // and frees it with delete[].
    T *p = new (std::nothrow) T[count];
    if (p == nullptr) {
        // The exception takes a 32-bit size, so larger requests are reported as 4294967295.
        const std::size_t octets = count * sizeof(T);
        const std::size_t cap = std::numeric_limits<unsigned int>::max();
        throw LaMemException(static_cast<unsigned int>(octets > cap ? cap : octets), file, line);
    }
    return p;
}

template <class T, class... Args>
T *laNewObject(const char *file, const char *line, Args &&...args) {
    T *p = new (std::nothrow) T(std::forward<Args>(args)...);
    if (p == nullptr) throw LaMemException(0, file, line);
    return p;
}

#define LA_NEW_ARRAY(T, count) laNewArray<T>((count), __FILE__, LA_STRINGIFY(__LINE__))
#define LA_NEW_OBJECT(T, ...) laNewObject<T>(__FILE__, LA_STRINGIFY(__LINE__) __VA_OPT__(, ) __VA_ARGS__)
