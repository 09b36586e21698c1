#pragma once

// The PDF of the PAdES benchmarks: one page whose content stream of random
// 1 MiB blocks holds the bulk, with a classic cross-reference table, in a
// run folder of its own.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "signing_bench.h"

namespace signbench {

inline std::string pdfObjectAt(std::vector<std::size_t> &offsets, std::size_t at, int number,
                               const std::string &body) {
    offsets.push_back(at);
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The run's folder and the PDF: catalog, page tree, page, and the content
// stream of `content` octets.
struct PdfWorkspace {
    explicit PdfWorkspace(std::int64_t content) {
        std::vector<std::size_t> offsets;
        std::string head = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        head += pdfObjectAt(offsets, head.size(), 1, "<</Type/Catalog/Pages 2 0 R>>");
        head += pdfObjectAt(offsets, head.size(), 2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        head += pdfObjectAt(offsets, head.size(), 3,
                            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>>");
        offsets.push_back(head.size());
        head += "4 0 obj\n<</Length " + std::to_string(content) + ">>\nstream\n";
        const std::size_t tableAt = head.size() + static_cast<std::size_t>(content) + 18;
        std::string tail = "\nendstream\nendobj\nxref\n0 5\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            char row[24];
            std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
            tail += row;
        }
        tail += "trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
        writeLargeFile(input, content, head, tail);
        octets = static_cast<std::int64_t>(fs::file_size(input));
    }
    BenchFolder folder{"pades"};
    fs::path input = folder.dir / "input.pdf";
    fs::path output = folder.dir / "signed.pdf";
    std::int64_t octets = 0;
    double copySeconds = 0, syncedCopySeconds = 0;  // per iteration, the fastest floor runs
};

}  // namespace signbench
