#pragma once

// Hand-written PDF documents for the signer's tests: numbered object bodies
// with a classic cross-reference table, and the catalogs and page trees the
// analysis tables vary.

#include <cstdio>
#include <map>
#include <string>

namespace pdftest {

// Object number -> body; generation 0; /Root 1 0 R.
inline std::string buildDocument(const std::map<int, std::string> &objects, const std::string &trailerExtra = "") {
    std::string bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, std::size_t> offsets;
    for (const auto &[number, body] : objects) {
        offsets[number] = bytes.size();
        bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = objects.rbegin()->first + 1;
    const std::size_t table = bytes.size();
    bytes += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int number = 1; number < size; ++number) {
        char line[32];
        if (offsets.count(number))
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[number]);
        else
            std::snprintf(line, sizeof line, "0000000000 00001 f \n");
        bytes += line;
    }
    bytes += "trailer\n<</Root 1 0 R/Size " + std::to_string(size) + trailerExtra + ">>\nstartxref\n" +
             std::to_string(table) + "\n%%EOF\n";
    return bytes;
}

// A catalog (object 1) with `catalogExtra`, pages 3, 4, 5 ... under node 2
// (`pages` of them, 612 by 792 from the node), and `extra` objects.
inline std::string pagesDocument(int pages, const std::string &catalogExtra = "",
                                 const std::map<int, std::string> &extra = {}, const std::string &pageExtra = "") {
    std::map<int, std::string> objects = extra;
    objects[1] = "<</Type/Catalog/Pages 2 0 R" + catalogExtra + ">>";
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects[3 + i] = "<</Type/Page/Parent 2 0 R" + pageExtra + ">>";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + "/MediaBox[0 0 612 792]>>";
    return buildDocument(objects);
}

}  // namespace pdftest
