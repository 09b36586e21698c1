// The scan for a signature: what it finds, that it stops at the first
// signature, that it fails as the tree reader fails, and that listing the
// references of a document without a signature builds no tree.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/reference.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/tempdir.h"

namespace {

// libxml2's allocations counted by their usable size, with the highest
// count since the last mark.
std::atomic<std::int64_t> libxmlBytes{0};
std::atomic<std::int64_t> libxmlPeak{0};

void counted(void *block) {
    if (!block) return;
    const std::int64_t now = libxmlBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    std::int64_t peak = libxmlPeak;
    while (now > peak && !libxmlPeak.compare_exchange_weak(peak, now)) {
    }
}

void countedFree(void *block) {
    if (block) libxmlBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

void *countedMalloc(std::size_t size) {
    void *block = std::malloc(size);
    counted(block);
    return block;
}

void *countedRealloc(void *block, std::size_t size) {
    if (block) libxmlBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    void *moved = std::realloc(block, size);
    counted(moved ? moved : block);
    return moved;
}

char *countedStrdup(const char *text) {
    const std::size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(countedMalloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

// Installed before the tests run, so that every allocation of the parser
// passes the counters.
const bool countingInstalled = [] {
    xmlMemSetup(countedFree, countedMalloc, countedRealloc, countedStrdup);
    xmlInitParser();
    return true;
}();

// The most libxml2 held above what it held before, while `call` ran.
template <class Call>
std::int64_t peakGrowthOf(Call &&call) {
    const std::int64_t before = libxmlBytes;
    libxmlPeak = before;
    call();
    return libxmlPeak - before;
}

constexpr char kDs[] = "http://www.w3.org/2000/09/xmldsig#";
constexpr char kXades[] = "http://uri.etsi.org/01903/v1.3.2#";

const std::string kSignature = std::string("<ds:Signature xmlns:ds=\"") + kDs + "\"/>";

struct ScanResult {
    int code = -1;
    bool holdsNone = false;
    std::int32_t position = 0;
};

ScanResult scan(const std::string &text) {
    MemFile file(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    ScanResult result;
    result.code = scanForSignature(&file, nullptr, result.holdsNone);
    result.position = file.Tell();
    return result;
}

int readCode(const std::string &text) {
    MemFile file(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    XmlParsed parsed;
    const int code = readXmlDocument(parsed, &file, nullptr);
    if (parsed.doc) xmlFreeDoc(parsed.doc);
    return code;
}

std::string nested(int depth, const std::string &inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
}

// "No signature" only where the search of the tree would find none; a
// document that declares entities is left to the tree.
TEST(SignatureScan, HoldsNoneOnlyWhereTheSearchFindsNone) {
    ASSERT_TRUE(countingInstalled);
    const std::string counter = std::string("<x:CounterSignature xmlns:x=\"") + kXades + "\">" + kSignature +
                                "</x:CounterSignature>";
    const struct {
        const char *name;
        std::string text;
        bool holdsNone;
    } cases[] = {
        {"plain document", "<d><a>tekst</a><b/></d>", true},
        {"signature under the root", "<d><a/>" + kSignature + "</d>", false},
        {"signature as the root", kSignature, false},
        {"signature deep down", nested(200, kSignature), false},
        {"countersignature alone", "<d>" + counter + "</d>", true},
        {"signature after a countersignature", "<d>" + counter + kSignature + "</d>", false},
        {"signature in a countersignature's child", std::string("<d><x:CounterSignature xmlns:x=\"") + kXades +
                                                        "\"><w>" + kSignature + "</w></x:CounterSignature></d>",
         false},
        {"Signature of another namespace", "<d><Signature xmlns=\"urn:inny\"/></d>", true},
        {"Signature without namespace", "<d><Signature/></d>", true},
        {"namespace from the DTD's defaults",
         std::string("<!DOCTYPE d [<!ATTLIST Signature xmlns CDATA #FIXED '") + kDs + "'>]><d><Signature/></d>",
         false},
        {"signature in a comment", "<d><!--" + kSignature + "--></d>", true},
        {"signature in a CDATA section", "<d><![CDATA[" + kSignature + "]]></d>", true},
        {"entity declared", "<!DOCTYPE d [<!ENTITY s 'tekst'>]><d>&s;</d>", false},
        {"external entity declared", "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><d/>", false},
    };
    for (const auto &c : cases) {
        const ScanResult result = scan(c.text);
        EXPECT_EQ(result.code, 0) << c.name;
        EXPECT_EQ(result.holdsNone, c.holdsNone) << c.name;
    }
}

TEST(SignatureScan, StopsAtTheFirstSignature) {
    std::string text = "<d>" + kSignature;
    while (text.size() < (8u << 20)) text += "<wpis>" + std::string(250, 'x') + "</wpis>\n";
    text += "</d>";
    const ScanResult found = scan(text);
    EXPECT_EQ(found.code, 0);
    EXPECT_FALSE(found.holdsNone);
    EXPECT_LT(found.position, 64 * 1024);
    // Whatever follows the signature is left unread, even when it is broken.
    const ScanResult broken = scan("<d>" + kSignature + "<a></b>");
    EXPECT_EQ(broken.code, 0);
    EXPECT_FALSE(broken.holdsNone);
}

// A damaged file is the error the tree reader gives for it, whatever the
// scan was looking for.
TEST(SignatureScan, FailsAsTheTreeReaderFails) {
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"unclosed element", "<a><b></a>"},
        {"root never closed", "<d><a/>"},
        {"text after the root", "<d/>tekst"},
        {"too short", "<a>"},
        {"no root", "<?xml version=\"1.0\"?>\n<!-- nic -->"},
        {"nested past the bound", nested(100000, "")},
        {"undeclared entity", "<d>&brak;</d>"},
        {"too many attributes", "<d " + [] {
             std::string attributes;
             for (int i = 0; i < 1200; ++i) attributes += "a" + std::to_string(i) + "=\"1\" ";
             return attributes;
         }() + "/>"},
    };
    for (const auto &c : cases) {
        const int expected = readCode(c.text);
        EXPECT_NE(expected, 0) << c.name;
        const ScanResult result = scan(c.text);
        EXPECT_EQ(result.code, expected) << c.name;
        EXPECT_FALSE(result.holdsNone) << c.name;
    }
    // With an engine, the failure is written into its report as the reader writes it.
    ORVctx engine;
    engine.resetCallState();
    const std::string broken = "<a><b></a>";
    MemFile file(const_cast<char *>(broken.data()), static_cast<std::int32_t>(broken.size()), false);
    bool holdsNone = true;
    EXPECT_EQ(scanForSignature(&file, &engine, holdsNone), EORV_INV_ORV_MSG);
    EXPECT_FALSE(holdsNone);
    const std::string report(reinterpret_cast<const char *>(engine.reportBuffer.GetPointer(0)),
                             static_cast<std::size_t>(engine.reportBuffer.GetSize()));
    EXPECT_NE(report.find("xmlParseChunk"), std::string::npos) << report;
}

// Listing the references of a large document without a signature answers
// "no signature" without its tree: libxml2 never holds more than a small
// part of the file, where reading the tree takes several times its size.
TEST(SignatureScan, ReferencesOfALargeUnsignedDocumentBuildNoTree) {
    orvalis::test::TempDir dir;
    const std::string path = dir.file("duzy.xml").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dokument>\n";
        const std::string entry = "<wpis nr=\"1\"><pole>" + std::string(40, 'x') + "</pole><pole/></wpis>\n";
        for (std::size_t written = 0; written < (24u << 20); written += entry.size()) out << entry;
        out << "</dokument>\n";
    }
    OVxmlCtx *ctx = nullptr;
    ASSERT_EQ(ovXmlCreateCtx(&ctx), ORV_OK);
    OVxmlDoc *doc = nullptr;
    ASSERT_EQ(ovXmlAddDocFile(ctx, path.c_str(), XDOC_XML, &doc), ORV_OK);
    ORVctx engine;
    ReferenceList *refs = nullptr;
    int listed = -1;
    const std::int64_t listing = peakGrowthOf([&] { listed = ovXmlGetReferences(&engine, ctx, doc, nullptr, &refs); });
    EXPECT_EQ(listed, EORV_INV_ORV_MSG);
    EXPECT_EQ(refs, nullptr);
    EXPECT_EQ(doc->parsed.doc, nullptr);
    EXPECT_LT(listing, std::int64_t(4) << 20);
    const std::string report(reinterpret_cast<const char *>(engine.reportBuffer.GetPointer(0)),
                             static_cast<std::size_t>(engine.reportBuffer.GetSize()));
    EXPECT_NE(report.find("Brak podpisów Xml Signature w podanym dokumencie"), std::string::npos) << report;

    // The tree of the same file, for scale.
    const std::int64_t tree = peakGrowthOf([&] { EXPECT_EQ(doc->ensureParsed(&engine), ORV_OK); });
    EXPECT_GT(tree, std::int64_t(24) << 20);
    ovXmlDeleteCtx(ctx);
}

}  // namespace
