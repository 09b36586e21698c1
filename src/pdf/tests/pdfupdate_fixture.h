/*
 * Builds small PDF files by hand and reports how qpdf reads a finished one. The builder notes each
 * object's offset while appending it, so the cross-reference data it then writes agrees with the
 * bytes. A test opens such a text as a loaded document beside an output already holding the same
 * bytes, changes the document and has the update written to that output. The shifted output file
 * stands in when the offsets themselves are under test. The saved result then goes to the qpdf
 * helpers, whose strings the tests compare with the writer's own entries.
 */
#pragma once

// Small PDF files in each cross-reference form for the update writer's
// tests, an output that stands at a chosen offset (to reach the 32-bit
// limits without writing gigabytes), and qpdf's view of a file.

#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfdocument.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace pdftest {

enum class XrefForm { Table, Stream, Hybrid };

// A document of four objects; the page, object 3, has generation 2.
inline std::string smallDocument(XrefForm form) {
    std::string bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Number to offset and generation. The offset is taken before the object's header is appended,
    // so it points at the first digit of "3 2 obj".
    std::map<int, std::pair<std::size_t, int>> objects;
    auto object = [&](int number, int generation, const std::string &body) {
        objects[number] = {bytes.size(), generation};
        bytes += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    };
    object(1, 0, "<</Type/Catalog/Pages 2 0 R>>");
    object(2, 0, "<</Type/Pages/Kids[3 2 R]/Count 1>>");
    object(3, 2, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
    object(4, 0, "<</Title(Small)>>");
    const std::string trailerKeys = "/Root 1 0 R/Info 4 0 R";
    std::size_t streamAt = 0;
    if (form != XrefForm::Table) {
        // Object 5: the cross-reference stream, unfiltered, /W [1 4 2].
        streamAt = bytes.size();
        // The cross-reference stream lists itself, so its own offset has to be recorded before the
        // rows are built.
        objects[5] = {streamAt, 0};
        std::string data;
        for (int number = 0; number <= 5; ++number) {
            const auto [offset, generation] = number == 0 ? std::pair<std::size_t, int>{0, 65535} : objects[number];
            const std::uint32_t type = number == 0 ? 0 : 1;
            // Each row is 1 + 4 + 2 bytes, high byte first, so the six rows make 42 bytes. The row
            // of the page ends in 00 02, its generation.
            const std::uint32_t field2 = static_cast<std::uint32_t>(offset);
            data += static_cast<char>(type);
            for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((field2 >> shift) & 0xFF);
            data += static_cast<char>((generation >> 8) & 0xFF);
            data += static_cast<char>(generation & 0xFF);
        }
        // Only the pure stream form puts /Root and /Info here; in the hybrid form the classic
        // trailer below carries them.
        bytes += "5 0 obj\n<</Type/XRef/Size 6/W[1 4 2]/Index[0 6]/Length " + std::to_string(data.size()) +
                 (form == XrefForm::Stream ? trailerKeys : std::string()) + ">>\nstream\n" + data +
                 "\nendstream\nendobj\n";
        if (form == XrefForm::Stream) {
            bytes += "startxref\n" + std::to_string(streamAt) + "\n%%EOF\n";
            return bytes;
        }
    }
    const std::size_t table = bytes.size();
    bytes += "xref\n0 5\n0000000000 65535 f \n";
    // The table stops at object 4 in the hybrid form too: object 5 is reached through /XRefStm,
    // while /Size 6 still counts it. Each row must be exactly 20 bytes, 10 + 1 + 5 + 1 + 1 + 1 +
    // 1.
    for (int number = 1; number <= 4; ++number) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu %05d n \n", objects[number].first, objects[number].second);
        bytes += line;
    }
    bytes += "trailer\n<<" + trailerKeys + "/Size " + std::string(form == XrefForm::Hybrid ? "6" : "5") +
             (form == XrefForm::Hybrid ? "/XRefStm " + std::to_string(streamAt) : std::string()) + ">>\n";
    bytes += "startxref\n" + std::to_string(table) + "\n%%EOF\n";
    return bytes;
}

// A MemFile seen as if it began at offset `base` of a larger file.
class OffsetFile : public GenericFile {
public:
    OffsetFile(std::int32_t base, const std::string &bytes) : base_(base) {
        file_.Write(static_cast<std::int32_t>(bytes.size()), bytes.data());
    }
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override { return file_.Read(len, buf, got); }
    std::int16_t Write(std::int32_t len, const void *buf) override { return file_.Write(len, buf); }
    // Positions are those of the larger file: with base 70000, a seek to 70010 goes to byte 10 of
    // the memory file, and a position below the base fails.
    std::int16_t Seek(std::int32_t pos) override { return pos < base_ ? -1 : file_.Seek(pos - base_); }
    std::int32_t Tell() override { return base_ + file_.Tell(); }
    // The base plus the stored size must stay within a signed 32-bit integer, so a base near the
    // limit has to leave room for the initial bytes.
    std::int32_t GetSize() override { return base_ + file_.GetSize(); }
    std::string bytes() { return std::string(reinterpret_cast<const char *>(file_.GetPointer(0)), file_.GetSize()); }

private:
    std::int32_t base_;
    MemFile file_;
};

// The document loaded from `bytes`, with an output that holds a copy.
struct Opened {
    explicit Opened(const std::string &text)
        : bytes(text), in(bytes.data(), static_cast<std::int32_t>(bytes.size()), false) {
        out.Write(static_cast<std::int32_t>(bytes.size()), bytes.data());
        document.load(in);
    }
    std::string written() { return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), out.GetSize()); }

    // Must stay declared before `in`, which is constructed from this buffer; members are
    // initialized in declaration order.
    std::string bytes;
    MemFile in;
    MemFile out;
    PdfDocument document;
};

inline std::shared_ptr<PdfIndirectObject> indirect(const std::shared_ptr<PdfIndirectReference> &reference,
                                                   PdfObjectPtr value) {
    auto object = std::make_shared<PdfIndirectObject>(reference);
    object->setValue(std::move(value));
    return object;
}

// qpdf --show-xref as number -> (generation, "u offset" or "c stream index").
inline std::map<int, std::pair<int, std::string>> qpdfXref(const std::string &path) {
    std::map<int, std::pair<int, std::string>> rows;
    std::istringstream lines(orvalis::test::runChecked({"qpdf", "--show-xref", path}));
    for (std::string line; std::getline(lines, line);) {
        int number = 0, generation = 0, a = 0, b = 0;
        // The count of converted fields tells the two line forms apart. "3/2: uncompressed; offset
        // = 120" becomes rows[3] = {2, "u 120"}; other lines are skipped.
        if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %d", &number, &generation, &a) == 3)
            rows[number] = {generation, "u " + std::to_string(a)};
        else if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %d, index = %d", &number, &generation, &a,
                             &b) == 4)
            rows[number] = {generation, "c " + std::to_string(a) + " " + std::to_string(b)};
    }
    return rows;
}

// qpdf --check passes without a warning; its output otherwise.
inline std::string qpdfCheck(const std::string &path) {
    const orvalis::test::CommandResult result = orvalis::test::runCommand({"qpdf", "--check", path});
    // The exit status alone is not enough: both output streams are searched for warnings as well.
    if (result.ok() && result.out.find("WARNING") == std::string::npos &&
        result.err.find("WARNING") == std::string::npos)
        return "clean";
    return result.out + result.err;
}

}  // namespace pdftest
