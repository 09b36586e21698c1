#pragma once

// Runs the MIME filters over input cut into pieces, and streams that fail.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"

namespace mimetest {

struct FilterRun {
    std::vector<int> results;  // one per call
    std::string output;
};

inline std::string contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), static_cast<std::size_t>(size))
                    : std::string();
}

// Calls `filter` (input, final, output) once per piece of `input` cut at
// `cuts` (ascending offsets), then, when `separateFinal`, once more on empty
// input; the last call has the final flag. Stops at the first result above 4.
inline FilterRun runPieces(const std::function<int(GenericFile *, bool, GenericFile *)> &filter, const std::string &input,
                     const std::vector<std::size_t> &cuts, bool separateFinal) {
    FilterRun run;
    MemFile out;
    std::vector<std::size_t> bounds{0};
    for (std::size_t cut : cuts)
        if (cut > bounds.back() && cut < input.size()) bounds.push_back(cut);
    bounds.push_back(input.size());
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::string piece = input.substr(bounds[i], bounds[i + 1] - bounds[i]);
        MemFile in(piece.data(), static_cast<std::int32_t>(piece.size()), false);
        const bool last = !separateFinal && i + 2 == bounds.size();
        run.results.push_back(filter(&in, last, &out));
        if (run.results.back() > 4) {
            run.output = contents(out);
            return run;
        }
    }
    if (separateFinal) {
        MemFile in;
        run.results.push_back(filter(&in, true, &out));
    }
    run.output = contents(out);
    return run;
}

// Offsets every `step` bytes.
inline std::vector<std::size_t> everyN(std::size_t length, std::size_t step) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = step; at < length; at += step) cuts.push_back(at);
    return cuts;
}

// Reading fails; writing succeeds.
class UnreadableFile : public GenericFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
    std::int16_t Write(std::int32_t, const void *) override { return 0; }
    std::int16_t Seek(std::int32_t) override { return 0; }
    std::int32_t Tell() override { return 0; }
    std::int32_t GetSize() override { return size; }
    std::int32_t size = 5;
};

// Writing fails.
class UnwritableFile : public GenericFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *got) override {
        if (got) *got = 0;
        return 0;
    }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t) override { return 0; }
    std::int32_t Tell() override { return 0; }
    std::int32_t GetSize() override { return 0; }
};

}  // namespace mimetest
