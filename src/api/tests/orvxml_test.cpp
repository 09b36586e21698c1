// The XML API's context, options, documents, references, transforms,
// data-object formats, result writing and object content.

#include "src/xml/libxmlsignature/orvxml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "libx509/dn.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Owns one API context for a test: it is created with the object and deleted at the end of the
// scope. A delete that fails is reported as a failure of the test that used the context. Pass it
// by reference, because each instance deletes the context it points to.
struct Ctx {
    Ctx() {
        // Runs once for each Ctx, so a test program calls it many times within one process.
        ovXmlInit();
        EXPECT_EQ(ovXmlCreateCtx(&ctx), ORV_OK);
    }
    // The destructor body runs before the members are destroyed, so `held` still has its strings
    // while the context and its documents are torn down. The documents point into those strings.
    ~Ctx() { EXPECT_EQ(ovXmlDeleteCtx(ctx), ORV_OK); }
    OVxmlCtx *operator->() const { return ctx; }

    // A document over a copy of `bytes` that lives as long as the context.
    OVxmlDoc *load(const std::string &bytes, int kind, const char *name = nullptr) {
        // A list never moves its elements, so the address handed to the document stays good when
        // later loads add more strings. A vector could reallocate and leave earlier documents with
        // dangling data pointers.
        const std::string &kept = held.emplace_back(bytes);
        OVxmlDoc *doc = nullptr;
        // EXPECT is used because an ASSERT returns without a value and would not compile in a
        // function that returns a pointer. A failed load is therefore reported here, yet the
        // caller still receives `doc`.
        EXPECT_EQ(ovXmlLoadDocMem(ctx, kept.data(), static_cast<int>(kept.size()), name, kind, &doc), ORV_OK);
        return doc;
    }

    OVxmlCtx *ctx = nullptr;
    std::list<std::string> held;
};

// The inner element has the Id "x", which the reference tests name as "#x".
const std::string kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dokument><a Id=\"x\">tekst</a></dokument>\n";
// The line break after \xD3 ends that hex escape; a digit placed directly behind it would be read
// as part of it. The text holds no zero byte, since a std::string built from a literal stops at
// the first one.
const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n";

// Binary mode keeps the bytes exactly as they are on disk. A file that cannot be opened yields an
// empty string, so comparing the result with non-empty text also fails when the file is missing.
std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are written out before
// the function returns and the API can open the file at once. Empty `bytes` still creates the
// file, with length zero.
void writeFile(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The size is read first, so an empty file gives an empty string without asking for a pointer. The
// length is passed on explicitly, so a zero byte in the content would not cut the text short.
std::string memText(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

}  // namespace

// Pins the starting state that other tests build on: the option test needs m_resultOwnsCtx to
// start false and m_option5 to start true for its steps to show a change.
TEST(XmlApiContext, FreshContextHoldsTheInitialValues) {
    Ctx ctx;
    EXPECT_NE(ctx->m_creator, nullptr);
    // The creator points back to the context that holds it.
    EXPECT_EQ(ctx->m_creator->m_ctx, ctx.ctx);
    EXPECT_NE(ctx->m_encryption, nullptr);
    EXPECT_EQ(ctx->m_signatureType, 1);
    EXPECT_EQ(ctx->m_keyInfoFlags, 4);
    EXPECT_EQ(ctx->m_option2, 2);
    EXPECT_EQ(ctx->m_asic, 0);
    EXPECT_FALSE(ctx->m_commitmentTypeSet);
    EXPECT_FALSE(ctx->m_resultOwnsCtx);
    EXPECT_TRUE(ctx->m_option5);
    EXPECT_EQ(ctx->m_docs.GetCount(), 0);
    EXPECT_EQ(ovXmlCreateCtx(nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlDeleteCtx(nullptr), EORV_API_INV_PAR);
}

// Each row runs against a fresh context, so an accepted value cannot leak into the next row and
// the order of the rows does not matter. The tail of the test covers the options that set flags
// and the null arguments.
TEST(XmlApiContext, OptionsAreReadByTheirSizeAndRefusedOutsideTheirValues) {
    struct Row {
        int option;
        // Wide enough for the eight-byte case. The call gets the address of these bytes and `size`
        // tells it how many to read.
        std::int64_t value;
        int size;
        int result;
        // A pointer to member lets each row name the integer its option should change. Null means
        // there is no field to compare.
        int OVxmlCtx::*field;  // checked when accepted
        int expected;
    };
    // Acceptance depends on value and size together. Option 1 refuses 16 but takes 17, option 2
    // refuses 4 but takes 6, and option 3 takes 7 in four bytes while two or eight bytes are
    // refused. A size of 3 is refused even for a value that is otherwise valid.
    const Row rows[] = {
        {0, 0, 4, ORV_OK, &OVxmlCtx::m_signatureType, 0},
        {0, 2, 1, ORV_OK, &OVxmlCtx::m_signatureType, 2},
        {0, 3, 4, EORV_API_INV_PAR, nullptr, 0},
        // Two bytes are read as one 16-bit number, not as their first byte.
        {0, 0x0100, 2, EORV_API_INV_PAR, nullptr, 0},
        // Eight bytes: the first four count.
        {0, 0x7FFFFFFF00000002LL, 8, ORV_OK, &OVxmlCtx::m_signatureType, 2},
        {0, 1, 3, EORV_API_INV_PAR, nullptr, 0},
        {1, 16, 4, EORV_API_INV_PAR, nullptr, 0},
        {1, 0, 4, ORV_OK, &OVxmlCtx::m_keyInfoFlags, 0},
        {1, 8, 2, ORV_OK, &OVxmlCtx::m_keyInfoFlags, 8},
        {1, 17, 4, ORV_OK, &OVxmlCtx::m_keyInfoFlags, 17},
        // One byte is signed.
        {1, 0xFF, 1, ORV_OK, &OVxmlCtx::m_keyInfoFlags, -1},
        {2, 4, 4, EORV_API_INV_PAR, nullptr, 0},
        {2, 6, 4, ORV_OK, &OVxmlCtx::m_option2, 6},
        {2, 0, 1, ORV_OK, &OVxmlCtx::m_option2, 0},
        {3, 5, 2, EORV_API_INV_PAR, nullptr, 0},
        {3, 5, 8, EORV_API_INV_PAR, nullptr, 0},
        {3, 7, 4, ORV_OK, &OVxmlCtx::m_commitmentType, 7},
        {6, 1, 8, ORV_OK, &OVxmlCtx::m_asic, 1},
        {6, 0, 1, ORV_OK, &OVxmlCtx::m_asic, 0},
        {7, 0, 4, EORV_API_INV_PAR, nullptr, 0},
        {-1, 0, 4, EORV_API_INV_PAR, nullptr, 0},
    };
    for (const Row &row : rows) {
        Ctx ctx;
        std::uint8_t bytes[8] = {};
        // The rows count on little-endian order. 0x0100 becomes 00 01: its first byte alone would
        // be the valid value 0, so the refusal shows that both bytes were read as 256.
        // 0x7FFFFFFF00000002 starts with 02 00 00 00, so the first four bytes give 2.
        std::memcpy(bytes, &row.value, sizeof bytes);
        // Taken before the call, so that a refused row which names a field is compared with the
        // untouched value.
        const int before = row.field ? ctx.ctx->*row.field : 0;
        EXPECT_EQ(ovXmlSetOption(ctx.ctx, row.option, bytes, row.size), row.result)
            << "option " << row.option << " value " << row.value << " size " << row.size;
        if (row.field) {
            EXPECT_EQ(ctx.ctx->*row.field, row.result == ORV_OK ? row.expected : before) << row.option;
        }
        // Option 3 also has a flag that says whether a value was given. It must stay false when
        // the size is refused.
        if (row.option == 3) {
            EXPECT_EQ(ctx->m_commitmentTypeSet, row.result == ORV_OK);
        }
    }

    Ctx ctx;
    // 32-bit variables, to match the size 4 passed with them.
    const std::int32_t zero = 0, one = 1;
    EXPECT_EQ(ovXmlSetOption(nullptr, 0, &one, 4), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 0, nullptr, 4), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 0, &one, 0), EORV_API_INV_PAR);
    // Option 4: a non-zero value sets the flag, 0 leaves it as it is.
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 4, &zero, 4), ORV_OK);
    // The flag starts false, so this shows that the zero was accepted without setting it.
    EXPECT_FALSE(ctx->m_resultOwnsCtx);
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 4, &one, 4), ORV_OK);
    // The zero is sent after the one on purpose: the flag checked next is still true, so the
    // option cannot be switched off again by value.
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 4, &zero, 4), ORV_OK);
    EXPECT_TRUE(ctx->m_resultOwnsCtx);
    // Option 5 follows the value.
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 5, &zero, 4), ORV_OK);
    EXPECT_FALSE(ctx->m_option5);
    EXPECT_EQ(ovXmlSetOption(ctx.ctx, 5, &one, 4), ORV_OK);
    EXPECT_TRUE(ctx->m_option5);
}

// Two accepted policies come first, then the refused calls, so that the second policy can serve as
// the witness that a refusal changes nothing.
TEST(XmlApiContext, SignaturePolicyMapsTheDigestNumber) {
    Ctx ctx;
    EXPECT_EQ(ovXmlSetSignaturePolicy(ctx.ctx, "1.2.3.4", 3, "c2hhMjU2", "http://polityka.example/p.pdf"), ORV_OK);
    EXPECT_TRUE(ctx->m_policySet);
    EXPECT_EQ(ctx->m_policyOid, "1.2.3.4");
    // The number 3 is stored unchanged, whereas 12 further down is stored as 13: the mapping
    // shifts only the upper range.
    EXPECT_EQ(ctx->m_policyHashAlg, 3);
    EXPECT_EQ(ctx->m_policyHash, "c2hhMjU2");
    EXPECT_EQ(ctx->m_policyUri, "http://polityka.example/p.pdf");
    // 9-12 are the SHA-3 digests 10-13; no SPURI gives an empty one.
    EXPECT_EQ(ovXmlSetSignaturePolicy(ctx.ctx, "1.2.3.5", 12, "AA==", nullptr), ORV_OK);
    EXPECT_EQ(ctx->m_policyHashAlg, 13);
    EXPECT_EQ(ctx->m_policyUri, "");
    for (const int digest : {0, 13, -1})
        EXPECT_EQ(ovXmlSetSignaturePolicy(ctx.ctx, "1.2.3.6", digest, "AA==", nullptr), EORV_API_INV_PAR) << digest;
    EXPECT_EQ(ctx->m_policyOid, "1.2.3.5");
    EXPECT_EQ(ovXmlSetSignaturePolicy(ctx.ctx, nullptr, 3, "AA==", nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlSetSignaturePolicy(ctx.ctx, "1.2", 3, nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlSetSignaturePolicy(nullptr, "1.2", 3, "AA==", nullptr), EORV_API_INV_PAR);
}

// Detection looks at the content. An explicit kind is taken at its word, which is why PDF bytes
// can be loaded as XML here without an error.
TEST(XmlApiDocuments, KindDetectionAndDisplayNames) {
    Ctx ctx;
    EXPECT_EQ(ctx.load(kPdf, XDOC_DETECT)->kind, XDOC_BINARY);
    EXPECT_EQ(ctx.load(kXml, XDOC_DETECT)->kind, XDOC_XML);
    // Given kinds are kept.
    EXPECT_EQ(ctx.load(kPdf, XDOC_XML)->kind, XDOC_XML);

    // `display` is the name the document should end up with; it stays null in rows that are
    // refused.
    struct Row {
        const char *name;
        int result;
        const char *display;
    };
    // The name is cut after the last slash or backslash, whichever comes later, on every platform.
    // "mieszane/ścieżki\\zażółć.xml" thus leaves "zażółć.xml". A path that ends in a separator
    // leaves nothing and is refused. The byte 0xFF never occurs in UTF-8, so that row fails in the
    // text conversion instead.
    const Row rows[] = {
        {"/home/jan/dokumenty/umowa.xml", ORV_OK, "umowa.xml"},
        {"C:\\Dane\\raport roczny.xml", ORV_OK, "raport roczny.xml"},
        {"mieszane/ścieżki\\zażółć.xml", ORV_OK, "zażółć.xml"},
        {"plik.xml", ORV_OK, "plik.xml"},
        {"katalog/", EORV_API_INV_PAR, nullptr},
        {"C:\\katalog\\", EORV_API_INV_PAR, nullptr},
        {"", EORV_API_INV_PAR, nullptr},
        {"dir/z\xFFle.xml", EORV_TEXT_CONVERT, nullptr},
    };
    for (const Row &row : rows) {
        // Read again for each row, because the accepted rows add documents to the same context.
        const int before = ctx->m_docs.GetCount();
        OVxmlDoc *doc = nullptr;
        // kXml can be passed without the copy that load() makes, since it lives longer than the
        // context.
        EXPECT_EQ(ovXmlLoadDocMem(ctx.ctx, kXml.data(), static_cast<int>(kXml.size()), row.name, XDOC_XML, &doc),
                  row.result)
            << row.name;
        if (row.result == ORV_OK) {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->name, row.display);
            // New documents go to the end of the context's list.
            EXPECT_EQ(ctx->m_docs.GetTail(), doc);
        } else {
            // A failed addition leaves the context as it was.
            EXPECT_EQ(ctx->m_docs.GetCount(), before) << row.name;
        }
    }
    // A null name is allowed and gives an empty display name, while the empty string in the table
    // above is refused.
    EXPECT_EQ(ctx.load(kXml, XDOC_XML)->name, "");
}

// Follows both ways into a context, by path and by memory, and checks who owns the bytes, when
// parsing happens and what is refused.
TEST(XmlApiDocuments, FilesAndMemoryBecomeDocumentsOfTheContext) {
    orvalis::test::TempDir dir;
    writeFile(dir.file("dane.xml"), kXml);
    writeFile(dir.file("pusty.xml"), "");
    // Declared outside the inner block so that it outlives the context and can be compared after
    // the deletion.
    std::string bytes = kPdf;
    {
        Ctx ctx;
        OVxmlDoc *doc = nullptr;
        // A missing file and an empty one are told apart: the first fails on opening, the second
        // on reading.
        EXPECT_EQ(ovXmlAddDocFile(ctx.ctx, dir.file("brak.xml").c_str(), XDOC_DETECT, &doc), EORV_OP_INFILE);
        EXPECT_EQ(ovXmlAddDocFile(ctx.ctx, dir.file("pusty.xml").c_str(), XDOC_DETECT, &doc), EORV_RD_INFILE);
        // Neither failed call may leave a half-built document in the list.
        EXPECT_EQ(ctx->m_docs.GetCount(), 0);
        ASSERT_EQ(ovXmlAddDocFile(ctx.ctx, dir.file("dane.xml").c_str(), XDOC_DETECT, &doc), ORV_OK);
        EXPECT_EQ(doc->kind, XDOC_XML);
        EXPECT_EQ(doc->name, "dane.xml");
        EXPECT_TRUE(doc->ownsFile);
        EXPECT_FALSE(doc->inMemory);
        EXPECT_EQ(doc->ctx, ctx.ctx);
        // Loading a file does not parse it; the tree appears with the first ensureParsed call.
        EXPECT_EQ(doc->parsed.doc, nullptr);
        // Parsed on demand, once.
        ASSERT_EQ(doc->ensureParsed(nullptr), ORV_OK);
        ASSERT_NE(doc->parsed.root, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char *>(doc->parsed.root->name), "dokument");
        // Kept to compare addresses. A second parse would build a new tree, and node pointers
        // taken from the first one would no longer belong to the document.
        const xmlDocPtr first = doc->parsed.doc;
        EXPECT_EQ(doc->ensureParsed(nullptr), ORV_OK);
        EXPECT_EQ(doc->parsed.doc, first);

        // Memory is wrapped, not copied.
        OVxmlDoc *memDoc = nullptr;
        ASSERT_EQ(ovXmlLoadDocMem(ctx.ctx, bytes.data(), static_cast<int>(bytes.size()), "a.pdf", XDOC_DETECT, &memDoc),
                  ORV_OK);
        EXPECT_EQ(memDoc->kind, XDOC_BINARY);
        EXPECT_TRUE(memDoc->inMemory);
        // The cast is valid because inMemory was checked just above. Equal addresses prove the
        // wrapping, which equal content would not, and mean that the caller must keep the buffer
        // alive as long as the document.
        EXPECT_EQ(static_cast<MemFile *>(memDoc->file)->GetPointer(0), reinterpret_cast<std::uint8_t *>(bytes.data()));
        // A binary document refuses to be parsed, so callers get an error and no tree.
        EXPECT_EQ(memDoc->ensureParsed(nullptr), EORV_API_INV_PAR);

        // Each call breaks one condition: zero length, null data, no place for the result, a kind
        // number outside the accepted ones, and a null path.
        EXPECT_EQ(ovXmlLoadDocMem(ctx.ctx, bytes.data(), 0, nullptr, XDOC_XML, &doc), EORV_API_INV_PAR);
        EXPECT_EQ(ovXmlLoadDocMem(ctx.ctx, nullptr, 4, nullptr, XDOC_XML, &doc), EORV_API_INV_PAR);
        EXPECT_EQ(ovXmlLoadDocMem(ctx.ctx, bytes.data(), 4, nullptr, XDOC_XML, nullptr), EORV_API_INV_PAR);
        EXPECT_EQ(ovXmlLoadDocMem(ctx.ctx, bytes.data(), 4, nullptr, 3, &doc), EORV_API_INV_PAR);
        EXPECT_EQ(ovXmlAddDocFile(ctx.ctx, nullptr, XDOC_XML, &doc), EORV_API_INV_PAR);
    }
    // Deleting the context leaves the caller's bytes as they were.
    EXPECT_EQ(bytes, kPdf);
}

// One XML and one binary document serve all rows, since the same URI can be accepted for one kind
// and refused for the other.
TEST(XmlApiReferences, UrisByDocumentKind) {
    Ctx ctx;
    OVxmlDoc *xml = ctx.load(kXml, XDOC_XML);
    OVxmlDoc *binary = ctx.load(kPdf, XDOC_BINARY);
    struct Row {
        bool onXml;
        const char *uri;
        int result;
        const char *stored;
    };
    const Row rows[] = {
        {true, "", EORV_NOT_IMPL, nullptr},
        {false, "", EORV_API_INV_PAR, nullptr},
        {false, "#x", EORV_API_INV_PAR, nullptr},
        {true, "#", EORV_API_INV_PAR, nullptr},
        {true, "#x", ORV_OK, "#x"},
        {false, "/home/jan/Moje dokumenty/umowa z klientem.pdf", ORV_OK, "umowa%20z%20klientem.pdf"},
        {true, "C:\\Dane\\raport.xml", ORV_OK, "raport.xml"},
        {false, "d/zażółć&(1)~*'!@_-.txt", ORV_OK, "za%C5%BC%C3%B3%C5%82%C4%87%26(1)~*'!@_-.txt"},
        {false, "http://serwer/a:b?c=d#e", ORV_OK, "a%3Ab%3Fc%3Dd%23e"},
        {false, "katalog/", EORV_API_INV_PAR, nullptr},
        {false, "k/\xC3(", EORV_TEXT_CONVERT, nullptr},
    };
    for (const Row &row : rows) {
        OVxmlDoc *doc = row.onXml ? xml : binary;
        // Both lists are counted, because a new reference is entered in the document and in the
        // creator, and a refusal must leave neither entry behind.
        const int refs = doc->refs.GetCount();
        const int listed = ctx->m_creator->m_refs.GetCount();
        XmlRef *ref = nullptr;
        EXPECT_EQ(ovXmlAddRef(doc, row.uri, &ref), row.result) << row.uri;
        if (row.result != ORV_OK) {
            EXPECT_EQ(doc->refs.GetCount(), refs) << row.uri;
            EXPECT_EQ(ctx->m_creator->m_refs.GetCount(), listed) << row.uri;
            continue;
        }
        // ASSERT stops here, since the checks below follow the pointer.
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->uri, row.stored);
        EXPECT_EQ(ref->uriType, XREF_URI_DOCUMENT);
        EXPECT_EQ(ref->type, 0);
        EXPECT_EQ(ref->document, doc);
        // Owned by the document, listed by the creator.
        EXPECT_EQ(doc->refs.GetTail(), ref);
        EXPECT_EQ(ctx->m_creator->m_refs.GetTail(), ref);
    }
    XmlRef *ref = nullptr;
    // A null URI is refused by this call; ovXmlAddDocRef in the next test accepts null and stores
    // an empty URI.
    EXPECT_EQ(ovXmlAddRef(xml, nullptr, &ref), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlAddRef(nullptr, "#x", &ref), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlAddRef(xml, "#x", nullptr), EORV_API_INV_PAR);
}

// Contrasts the two calls: both can produce an empty URI, but only the document reference is
// marked as a content reference, and only the object reference gets a type URI.
TEST(XmlApiReferences, DocumentAndObjectReferences) {
    Ctx ctx;
    OVxmlDoc *xml = ctx.load(kXml, XDOC_XML);
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddDocRef(xml, nullptr, &ref), ORV_OK);
    EXPECT_EQ(ref->uri, "");
    EXPECT_TRUE(ref->contentReference);
    EXPECT_TRUE(ref->typeUri.empty());
    ASSERT_EQ(ovXmlAddDocRef(xml, "#x", &ref), ORV_OK);
    EXPECT_EQ(ref->uri, "#x");

    // The second argument of ovXmlAddObjectRef must be null; any real address is refused.
    int reserved = 0;
    EXPECT_EQ(ovXmlAddObjectRef(xml, &reserved, &ref), EORV_API_INV_PAR);
    ASSERT_EQ(ovXmlAddObjectRef(xml, nullptr, &ref), ORV_OK);
    EXPECT_EQ(ref->uri, "");
    EXPECT_EQ(ref->typeUri, xuri::TypeObject);
    EXPECT_FALSE(ref->contentReference);
    // Two document references and one object reference. The refused call with `reserved` is not
    // counted.
    EXPECT_EQ(xml->refs.GetCount(), 3);
    EXPECT_EQ(ctx->m_creator->m_refs.GetCount(), 3);
    EXPECT_EQ(ctx->m_creator->addReference(nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlAddDocRef(nullptr, nullptr, &ref), EORV_API_INV_PAR);
}

// All rows add to the same two references, so the lists of transforms grow and each row is judged
// by the difference it makes.
TEST(XmlApiReferences, TransformNumbers) {
    Ctx ctx;
    XmlRef *onXml = nullptr;
    XmlRef *onBinary = nullptr;
    ASSERT_EQ(ovXmlAddRef(ctx.load(kXml, XDOC_XML), "#x", &onXml), ORV_OK);
    ASSERT_EQ(ovXmlAddRef(ctx.load(kPdf, XDOC_BINARY), "plik.pdf", &onBinary), ORV_OK);
    struct Row {
        bool xml;
        int number;
        const char *parameter;  // its strlen is the length unless `length` is set
        // Zero or more is passed on as it is, and -1 asks for the strlen of the parameter.
        int length;
        int result;
        const char *text;
        std::vector<std::string> prefixes;
    };
    // Numbers 1, 2 and 6 need an XML document, while 4 and 9 also work on a binary one. Number 6
    // must have a file name and keeps only its last part. Numbers 8 and 9 split the parameter at
    // white space into prefixes, and blanks alone give an empty list. Number 11 takes no parameter
    // and stores a fixed text. The rest are refused as not implemented.
    const Row rows[] = {
        {true, 1, nullptr, 0, ORV_OK, "", {}},
        {true, 2, nullptr, 0, ORV_OK, "", {}},
        {false, 4, "//a", -1, ORV_OK, "//a", {}},
        {false, 4, nullptr, 0, ORV_OK, "", {}},
        {false, 1, nullptr, 0, EORV_API_INV_PAR, nullptr, {}},
        {false, 2, nullptr, 0, EORV_API_INV_PAR, nullptr, {}},
        {true, 6, "C:\\style\\a.xsl", -1, ORV_OK, "a.xsl", {}},
        {true, 6, "/usr/share/xsl/b.xsl", -1, ORV_OK, "b.xsl", {}},
        {true, 6, "C:\\style\\", -1, EORV_API_INV_PAR, nullptr, {}},
        {true, 6, nullptr, 0, EORV_API_INV_PAR, nullptr, {}},
        {false, 6, "a.xsl", -1, EORV_API_INV_PAR, nullptr, {}},
        {true, 8, "  ds \t xades\n ", -1, ORV_OK, "", {"ds", "xades"}},
        {true, 8, "   ", -1, ORV_OK, "", {}},
        // Exactly `length` bytes are read.
        {true, 9, "ds xades", 2, ORV_OK, "", {"ds"}},
        {false, 9, nullptr, 0, ORV_OK, "", {}},
        {true, 11, nullptr, 0, ORV_OK, XML_ENVELOPED_XPATH, {}},
        {true, 0, nullptr, 0, EORV_NOT_IMPL, nullptr, {}},
        {true, 3, nullptr, 0, EORV_NOT_IMPL, nullptr, {}},
        {true, 5, nullptr, 0, EORV_NOT_IMPL, nullptr, {}},
        {true, 7, "#x", -1, EORV_NOT_IMPL, nullptr, {}},
        {true, 10, nullptr, 0, EORV_NOT_IMPL, nullptr, {}},
        {true, 12, nullptr, 0, EORV_NOT_IMPL, nullptr, {}},
    };
    for (const Row &row : rows) {
        XmlRef *ref = row.xml ? onXml : onBinary;
        const std::size_t before = ref->transforms.size();
        // A null parameter never reaches strlen. For "ds xades" with length 2 the call sees only
        // "ds", so one prefix results; with -1 it would get all eight characters.
        const int length = row.length >= 0 || !row.parameter ? row.length : static_cast<int>(std::strlen(row.parameter));
        EXPECT_EQ(ovXmlRefAddTransform(ref, row.number, row.parameter, length), row.result) << row.number;
        if (row.result != ORV_OK) {
            // Earlier transforms stay, nothing is appended.
            EXPECT_EQ(ref->transforms.size(), before) << row.number;
            continue;
        }
        // Must hold before back() is used, as back() on an empty vector is undefined.
        ASSERT_EQ(ref->transforms.size(), before + 1) << row.number;
        const TransformDesc &added = ref->transforms.back();
        EXPECT_EQ(added.kind, row.number);
        EXPECT_EQ(added.text, row.text) << row.number;
        EXPECT_EQ(added.prefixes, row.prefixes) << row.number;
    }
    // The accepted XML rows are 1, 2, 6 twice, 8 twice, 9 and 11, which makes eight. Adjust the
    // number when a row is added.
    EXPECT_EQ(onXml->transforms.size(), 8u);
    EXPECT_EQ(ovXmlRefAddTransform(nullptr, 1, nullptr, 0), EORV_API_INV_PAR);
}

// The record is made on the first request and then reused, so a caller may fetch it again without
// losing what was set.
TEST(XmlApiReferences, DataObjectFormatRecord) {
    Ctx ctx;
    XmlRef *ref = nullptr;
    ASSERT_EQ(ovXmlAddRef(ctx.load(kPdf, XDOC_BINARY), "a.pdf", &ref), ORV_OK);
    EXPECT_EQ(ref->dataObjectFormat, nullptr);
    DataObjectFormatInfo *format = nullptr;
    ASSERT_EQ(ovXmlRefGetDataObjectFormat(ref, &format), ORV_OK);
    ASSERT_NE(format, nullptr);
    EXPECT_FALSE(format->hasDescription || format->hasMimeType || format->hasEncoding);
    DataObjectFormatInfo *again = nullptr;
    ASSERT_EQ(ovXmlRefGetDataObjectFormat(ref, &again), ORV_OK);
    // The same address shows that the second request did not replace the record; otherwise
    // `format` would no longer be the one attached to the reference.
    EXPECT_EQ(again, format);

    // The field numbers are 0, 2 and 3. The gap at 1 is refused just like numbers outside the
    // range.
    EXPECT_EQ(ovXmlSetDataObjectFormat(format, 0, "Umowa najmu"), ORV_OK);
    EXPECT_EQ(ovXmlSetDataObjectFormat(format, 2, "application/pdf"), ORV_OK);
    EXPECT_EQ(ovXmlSetDataObjectFormat(format, 3, xuri::Base64), ORV_OK);
    for (const int field : {1, 4, -1}) EXPECT_EQ(ovXmlSetDataObjectFormat(format, field, "x"), EORV_API_INV_PAR);
    EXPECT_TRUE(format->hasDescription && format->hasMimeType && format->hasEncoding);
    EXPECT_EQ(format->description, "Umowa najmu");
    EXPECT_EQ(format->mimeType, "application/pdf");
    EXPECT_EQ(format->encoding, xuri::Base64);
    // None of the accepted field numbers writes the reference id, so it is still empty.
    EXPECT_EQ(format->referenceId, "");
    EXPECT_EQ(ovXmlSetDataObjectFormat(nullptr, 0, "x"), EORV_API_INV_PAR);

    // The out pointer is cleared before the reference is checked.
    EXPECT_EQ(ovXmlRefGetDataObjectFormat(nullptr, &again), EORV_API_INV_PAR);
    // `again` held the record's address until the failed call, so the null can only come from that
    // call.
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(ovXmlRefGetDataObjectFormat(ref, nullptr), EORV_API_INV_PAR);
}

// Goes from nothing to write, through memory and plain file output, to the container path, always
// with the same small document.
TEST(XmlApiResults, WriteDocAndWriteFile) {
    orvalis::test::TempDir dir;
    Ctx ctx;
    OVxmlDoc *doc = ctx.load("<dokument><a>ż</a></dokument>", XDOC_XML);
    MemFile out;
    // The context has a document by now but no root node, and the writer works from the root node.
    EXPECT_EQ(ovXmlWriteDoc(ctx.ctx, &out), EORV_API_INV_PAR);
    const fs::path target = dir.file("wynik.xml");
    // Nothing to write: the opened file goes again.
    EXPECT_EQ(ovXmlWriteFile(ctx.ctx, target.c_str()), EORV_API_INV_PAR);
    EXPECT_FALSE(fs::exists(target));

    ASSERT_EQ(doc->ensureParsed(nullptr), ORV_OK);
    // Set by hand in place of a signing or searching step. The node belongs to the document's
    // tree, so the document has to stay loaded while the context writes.
    ctx->m_rootNode = doc->parsed.root;
    ASSERT_EQ(ovXmlWriteDoc(ctx.ctx, &out), ORV_OK);
    const std::string written = memText(out);
    // rfind with position 0 can match only at the start, so this checks that the output begins
    // with the declaration and that the refused call left nothing in front of it.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << written;
    // The letter "ż" has to come out as UTF-8 bytes; a numeric character reference would not
    // match.
    EXPECT_NE(written.find("<dokument><a>ż</a></dokument>"), std::string::npos) << written;

    ASSERT_EQ(ovXmlWriteFile(ctx.ctx, target.c_str()), ORV_OK);
    EXPECT_EQ(readFile(target), written);
    // The directory "brak" does not exist, so the file cannot be opened.
    EXPECT_EQ(ovXmlWriteFile(ctx.ctx, dir.file("brak/wynik.xml").c_str()), EORV_OP_OUTFILE);
    EXPECT_EQ(ovXmlWriteFile(ctx.ctx, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlWriteDoc(ctx.ctx, nullptr), EORV_API_INV_PAR);

    // ASiC: the signature document is written under ".tmp"; a document
    // without a name cannot be a data file of the container, so the call
    // fails, the ".tmp" file stays and no container is left.
    const std::int32_t on = 1;
    ASSERT_EQ(ovXmlSetOption(ctx.ctx, 6, &on, 4), ORV_OK);
    const fs::path container = dir.file("podpis.asics");
    EXPECT_EQ(ovXmlWriteFile(ctx.ctx, container.c_str()), EORV_OP_OUTFILE);
    // Equal to the plain output, so the option changes where the signature document goes and not
    // what it contains.
    EXPECT_EQ(readFile(container.string() + ".tmp"), written);
    EXPECT_FALSE(fs::exists(container));
}

namespace {

// A verified signature by hand: its properties over a parser whose
// references are set.
const char kSignedDocument[] =
    "<dokument><ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Sgn_1\">"
    "<ds:SignedInfo/>"
    "<ds:Object Id=\"Obj_b64\" Encoding=\"http://www.w3.org/2000/09/xmldsig#base64\">\n  emHFvMOzxYLEhyBnxJnFm2zEhSBqYcW6xYQ=\n</ds:Object>"
    "<ds:Object Id=\"Obj_xml\" MimeType=\"text/xml\">\n  <faktura nr=\"7\">kwota <b>100</b></faktura><!--k-->\n</ds:Object>"
    "<ds:Object Id=\"Obj_empty\"></ds:Object>"
    "<ds:Object Id=\"Obj_mixed\">uwaga: <a/></ds:Object>"
    "</ds:Signature></dokument>";

// Stands in for the outcome of a verification, so that the object calls can be tested without keys
// or real signatures. Declare it after its Ctx: it is then destroyed first, while the context its
// parser refers to still exists.
struct VerifiedSignature {
    explicit VerifiedSignature(Ctx &ctx) {
        doc = ctx.load(kSignedDocument, XDOC_XML);
        EXPECT_EQ(doc->ensureParsed(nullptr), ORV_OK);
        // These two fields are what ovXmlFindSignatures sets when it finds signatures, as the
        // search test further down shows.
        ctx->m_currentDoc = doc;
        ctx->m_rootNode = doc->parsed.root;
        auto *parser = new XmlSigParser(ctx.ctx, doc->parsed.root, &ctx->m_docs, false, false);
        // The order fixes the indices used in the tests. Detached data and signed properties take
        // no index, so #Obj_b64 is 0, #Obj_xml 1, #Obj_empty 2, #Obj_missing 3 and #Obj_mixed 4.
        add(*parser, "#Obj_b64", REF_URI_INTERNAL, XREF_OBJECT);
        add(*parser, "plik.pdf", REF_URI_DETACHED, XREF_DATA);
        add(*parser, "#SgnProp_1", REF_URI_INTERNAL, XREF_SIGNED_PROPERTIES);
        add(*parser, "#Obj_xml", REF_URI_INTERNAL, XREF_DATA);
        add(*parser, "#Obj_empty", REF_URI_INTERNAL, XREF_OBJECT);
        // No element of the document has this Id; it provides the case of a reference that cannot
        // be resolved.
        add(*parser, "#Obj_missing", REF_URI_INTERNAL, XREF_OBJECT);
        add(*parser, "#Obj_mixed", REF_URI_INTERNAL, XREF_OBJECT);
        // The first child element of the root is the ds:Signature itself, as nothing precedes it
        // in kSignedDocument.
        sigInfo.properties = std::make_unique<SignaturePropertiesXml>(
            nullptr, ctx.ctx, parser, xmlFirstElementChild(doc->parsed.root), 0);
    }
    // The kind of URI and the kind of reference are written directly, because no analysis runs
    // here that would work them out.
    static void add(XmlSigParser &parser, const char *uri, int uriKind, int refKind) {
        XmlRef &ref = parser.m_references.emplace_back(nullptr, uri, false, nullptr);
        ref.uriType = uriKind;
        ref.type = refKind;
    }

    OVxmlDoc *doc = nullptr;
    SigInfo sigInfo;
};

}  // namespace

TEST(XmlApiResults, ObjectsOfAVerifiedSignature) {
    Ctx ctx;
    VerifiedSignature signature(ctx);
    // Same-document data and object references count; the count is added to.
    int count = 3;
    ASSERT_EQ(ovXmlGetObjectCount(ctx.ctx, &signature.sigInfo, &count), ORV_OK);
    // Of seven references, the detached one and the signed properties drop out. #Obj_missing is
    // counted, so counting does not look up the element. Starting from 3 makes adding
    // distinguishable from assigning.
    EXPECT_EQ(count, 3 + 5);

    MemFile b64;
    ASSERT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 0, &b64), ORV_OK);
    // The object declares the Base64 encoding, and the line breaks and blanks around the text do
    // not disturb the decoding.
    EXPECT_EQ(memText(b64), "zażółć gęślą jaźń");
    MemFile xml;
    // The object also holds white space before its element and a comment after it; neither reaches
    // the output.
    ASSERT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 1, &xml), ORV_OK);
    // The object's first element is written, behind the declaration.
    EXPECT_EQ(memText(xml), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><faktura nr=\"7\">kwota <b>100</b></faktura>");
    MemFile empty;
    // An object without content is a success with nothing written, not an error.
    EXPECT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 2, &empty), ORV_OK);
    EXPECT_EQ(empty.GetSize(), 0);
    // A reference without its element is an internal fault.
    EXPECT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 3, &empty), EORV_INTERNAL_ERROR);
    // Text that is no Base64 leaves the element content.
    MemFile mixed;
    // The colon in "uwaga: " is outside the Base64 alphabet. The text is therefore dropped and
    // only the element is written.
    ASSERT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 4, &mixed), ORV_OK);
    EXPECT_EQ(memText(mixed), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
    // The valid indices are 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 5, &empty), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, -1, &empty), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetObjectContent(ctx.ctx, &signature.sigInfo, 0, nullptr), EORV_API_INV_PAR);

    // A signature that is not an XML one has no objects.
    SigInfo other;
    // This SigInfo has no properties set, and both calls must refuse it before they look for
    // references.
    EXPECT_EQ(ovXmlGetObjectCount(ctx.ctx, &other, &count), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetObjectContent(ctx.ctx, &other, 0, &empty), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetObjectCount(nullptr, &signature.sigInfo, &count), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetObjectCount(ctx.ctx, &signature.sigInfo, nullptr), EORV_API_INV_PAR);
}

// Saving wraps the content call with a file, so a failure after the file was opened has to remove
// it again.
TEST(XmlApiResults, SaveObjectContentLeavesNoFileOnFailure) {
    orvalis::test::TempDir dir;
    Ctx ctx;
    VerifiedSignature signature(ctx);
    const fs::path saved = dir.file("obiekt.bin");
    ASSERT_EQ(ovXmlSaveObjectContent(ctx.ctx, &signature.sigInfo, 0, saved.c_str()), ORV_OK);
    EXPECT_EQ(readFile(saved), "zażółć gęślą jaźń");
    // Index 3 is within range but its element is missing, and index 5 is out of range. The two
    // fail for different reasons, and neither may leave a file.
    for (const int index : {3, 5}) {
        const fs::path failed = dir.file("nieudany" + std::to_string(index));
        EXPECT_NE(ovXmlSaveObjectContent(ctx.ctx, &signature.sigInfo, index, failed.c_str()), ORV_OK);
        EXPECT_FALSE(fs::exists(failed)) << index;
    }
    // Here the index is valid and the directory is missing, so the error is the one for opening
    // the output.
    EXPECT_EQ(ovXmlSaveObjectContent(ctx.ctx, &signature.sigInfo, 0, dir.file("brak/x").c_str()), EORV_OP_OUTFILE);
    EXPECT_EQ(ovXmlSaveObjectContent(ctx.ctx, &signature.sigInfo, -1, saved.c_str()), EORV_API_INV_PAR);
}

// Covers the ways a listing can end without a list, and what each leaves behind in the context and
// in the engine's report.
TEST(XmlApiResults, ReferenceListingWithoutSignatures) {
    Ctx ctx;
    ORVctx engine;
    ReferenceList *refs = nullptr;
    OVxmlDoc *plain = ctx.load(kXml, XDOC_XML);
    EXPECT_EQ(ovXmlGetReferences(nullptr, ctx.ctx, plain, nullptr, &refs), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetReferences(&engine, nullptr, plain, nullptr, &refs), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetReferences(&engine, ctx.ctx, nullptr, nullptr, &refs), EORV_API_INV_PAR);
    EXPECT_EQ(ovXmlGetReferences(&engine, ctx.ctx, plain, nullptr, nullptr), EORV_API_INV_PAR);
    // Zeroed storage with the size and alignment of an ORVctx, in which no such object was ever
    // constructed. The call must recognise that and answer with its own code, not the one for a
    // null argument.
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    EXPECT_EQ(ovXmlGetReferences(reinterpret_cast<ORVctx *>(foreign), ctx.ctx, plain, nullptr, &refs),
              EORV_API_INV_CTX);

    // `refs` is checked right after, because a failed listing must hand out no list.
    EXPECT_EQ(ovXmlGetReferences(&engine, ctx.ctx, plain, nullptr, &refs), EORV_INV_ORV_MSG);
    EXPECT_EQ(refs, nullptr);
    // The reason for the failure is also left in the engine as report text, which is where a
    // caller finds the message.
    const std::string report = orvReportText(&engine);
    EXPECT_NE(report.find("<RaportPrzetwarzaniaWiadomosci>"), std::string::npos) << report;
    EXPECT_NE(report.find("Brak podpisów Xml Signature w podanym dokumencie"), std::string::npos) << report;
    EXPECT_TRUE(ctx->m_signatureNodes.empty());
    // A document in which no signature was found does not become the current one.
    EXPECT_EQ(ctx->m_currentDoc, nullptr);

    // A counter-signature alone is no signature of the document.
    OVxmlDoc *counter = ctx.load(
        "<d xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:etsi=\"http://uri.etsi.org/01903/v1.3.2#\">"
        "<etsi:CounterSignature><ds:Signature/></etsi:CounterSignature></d>",
        XDOC_XML);
    EXPECT_EQ(ovXmlGetReferences(&engine, ctx.ctx, counter, nullptr, &refs), EORV_INV_ORV_MSG);
    // A document that is no XML is searched for nothing.
    EXPECT_EQ(ovXmlGetReferences(&engine, ctx.ctx, ctx.load(kPdf, XDOC_BINARY), nullptr, &refs),
              EORV_API_INV_PAR);
    // The analysis of a signature that holds nothing fails and hands out no list.
    OVxmlDoc *hollow = ctx.load("<d><ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/></d>", XDOC_XML);
    // Result codes above WORV_GENERIC_WARNING are errors, so this accepts any error and rules out
    // success or a mere warning.
    EXPECT_GT(ovXmlGetReferences(&engine, ctx.ctx, hollow, nullptr, &refs), WORV_GENERIC_WARNING);
    EXPECT_EQ(refs, nullptr);
    // The search did find a signature element here, so the document became current before the
    // analysis failed.
    EXPECT_EQ(ctx->m_currentDoc, hollow);
    // A broken document is no message.
    EXPECT_EQ(ovXmlGetReferences(&engine, ctx.ctx, ctx.load("<a><b></a>", XDOC_XML), nullptr, &refs),
              EORV_INV_ORV_MSG);
}

// The nested signature "c" sits inside a counter-signature and must be skipped, while its parent
// "s1" and the later "s2" are kept in document order.
TEST(XmlApiResults, SignatureSearchSelectsDocumentSignatures) {
    Ctx ctx;
    OVxmlDoc *doc = ctx.load(
        "<d xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:etsi=\"http://uri.etsi.org/01903/v1.3.2#\">"
        "<ds:Signature Id=\"s1\"><etsi:CounterSignature><ds:Signature Id=\"c\"/></etsi:CounterSignature>"
        "</ds:Signature><ds:Signature Id=\"s2\"/></d>",
        XDOC_XML);
    ASSERT_EQ(ovXmlFindSignatures(ctx.ctx, doc, nullptr, nullptr), ORV_OK);
    // ASSERT, because the two lines below index into the vector.
    ASSERT_EQ(ctx->m_signatureNodes.size(), 2u);
    EXPECT_EQ(attributeText(ctx->m_signatureNodes[0], "Id"), "s1");
    EXPECT_EQ(attributeText(ctx->m_signatureNodes[1], "Id"), "s2");
    EXPECT_EQ(ctx->m_currentDoc, doc);
    EXPECT_EQ(ctx->m_rootNode, doc->parsed.root);
    // The document itself remembers that a search has been made.
    EXPECT_TRUE(doc->searched);
}

// The expected text comes from the library's own formatter, so the test does not fix the order or
// spacing of the name parts. The search for the CN value then rules out that both texts are equal
// merely because they are empty.
TEST(XmlApiResults, DistinguishedNameText) {
    DistinguishedName name;
    stringToDistinguishedName("CN=Jan Kowalski,O=Firma,C=PL", name);
    std::string text;
    ASSERT_EQ(ovXmlDnToString(&name, text), ORV_OK);
    std::string expected;
    distinguishedNameToString(&name, expected);
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("Jan Kowalski"), std::string::npos) << text;
    EXPECT_EQ(ovXmlDnToString(nullptr, text), EORV_API_INV_PAR);
}
