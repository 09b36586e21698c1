#pragma once

// The text a processing report leaves in a memory sink.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "libutils/src/memfile.h"
#include "src/core/reportstream.h"

namespace reportfixture {

inline std::string contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

inline const std::string kDeclaration = "<?xml version=\"1.0\"?>";

// What one statement `write` leaves in an empty report, without the declaration.
template <class Write>
std::string statement(Write write) {
    MemFile sink;
    ReportStream report(&sink);
    write(report);
    const std::string text = contents(sink);
    EXPECT_EQ(text.substr(0, kDeclaration.size()), kDeclaration);
    return text.substr(kDeclaration.size());
}

}  // namespace reportfixture
