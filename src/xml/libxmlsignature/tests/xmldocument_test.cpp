#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

// The parse pair, freed at the end of the test.
struct Parsed : XmlParsed {
    Parsed() = default;
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ~Parsed() {
        if (doc) xmlFreeDoc(doc);
    }
};

std::string reportOf(ORVctx &engine) {
    const std::int32_t size = engine.reportBuffer.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(engine.reportBuffer.GetPointer(0)), size) : "";
}

int readText(Parsed &parsed, const std::string &text, ORVctx *engine = nullptr) {
    MemFile file(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    return readXmlDocument(parsed, &file, engine);
}

std::string documentText(xmlDocPtr doc) {
    xmlChar *out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    std::string text(reinterpret_cast<const char *>(out), size);
    xmlFree(out);
    return text;
}

// Serves `head`, then `count` bytes of Base64 text, then `tail`, without
// holding the middle; fails every read after `failAfter` bytes when set.
class GeneratedFile : public GenericFile {
public:
    GeneratedFile(std::string head, std::int64_t count, std::string tail, std::int64_t failAfter = -1)
        : head_(std::move(head)), count_(count), tail_(std::move(tail)), failAfter_(failAfter) {}

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        if (failAfter_ >= 0 && pos_ >= failAfter_) return -1;
        auto out = static_cast<char *>(buf);
        std::int32_t n = 0;
        const std::int64_t total = static_cast<std::int64_t>(head_.size()) + count_ + tail_.size();
        while (n < len && pos_ < total) {
            const std::int64_t p = pos_++;
            if (p < static_cast<std::int64_t>(head_.size()))
                out[n++] = head_[p];
            else if (p < static_cast<std::int64_t>(head_.size()) + count_)
                out[n++] = "QUJD"[(p - head_.size()) % 4];
            else
                out[n++] = tail_[p - head_.size() - count_];
        }
        if (got) *got = n;
        return 0;
    }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t pos) override {
        pos_ = pos;
        return 0;
    }
    std::int32_t Tell() override { return static_cast<std::int32_t>(pos_); }
    std::int32_t GetSize() override { return -1; }

private:
    std::string head_;
    std::int64_t count_;
    std::string tail_;
    std::int64_t failAfter_;
    std::int64_t pos_ = 0;
};

class RefusingFile : public GenericFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t) override { return 0; }
    std::int32_t Tell() override { return 0; }
    std::int32_t GetSize() override { return 0; }
};

TEST(XmlDocuments, ReadsAStreamIntoDocumentAndRoot) {
    Parsed parsed;
    const std::string text = "<?xml version=\"1.0\"?><r><a>x</a>" + std::string(9000, ' ') + "<b/></r>";
    ASSERT_EQ(readText(parsed, text), 0);
    ASSERT_NE(parsed.doc, nullptr);
    EXPECT_EQ(parsed.root, xmlDocGetRootElement(parsed.doc));
    EXPECT_STREQ(reinterpret_cast<const char *>(parsed.root->name), "r");
}

TEST(XmlDocuments, ShortBrokenAndFailingStreams) {
    {
        ORVctx engine;
        Parsed parsed;
        EXPECT_EQ(readText(parsed, "<a>", &engine), EORV_RD_INFILE);
        EXPECT_EQ(parsed.doc, nullptr);
        EXPECT_EQ(reportOf(engine), "");
    }
    {
        ORVctx engine;
        Parsed parsed;
        EXPECT_EQ(readText(parsed, "<a><b>text", &engine), EORV_INV_ORV_MSG);
        EXPECT_EQ(parsed.doc, nullptr);
        const std::string report = reportOf(engine);
        const std::string entry = "<E>xmlParseChunk zwrócił błąd ";
        const std::size_t at = report.find(entry);
        ASSERT_NE(at, std::string::npos) << report;
        const std::size_t digits = report.find_first_not_of("0123456789", at + entry.size());
        EXPECT_GT(digits, at + entry.size()) << report;
        EXPECT_EQ(report.compare(digits, 7, "</E><I>"), 0) << report;
        EXPECT_GT(report.size(), digits + 12) << report;
        EXPECT_EQ(report.substr(report.size() - 4), "</I>") << report;
    }
    {
        // The reader's first 4 bytes pass, the next read fails.
        ORVctx engine;
        Parsed parsed;
        GeneratedFile file("<r>", 100, "</r>", 4);
        EXPECT_EQ(readXmlDocument(parsed, &file, &engine), EORV_RD_INFILE);
        EXPECT_NE(reportOf(engine).find("<E>Błąd czytania z pliku XML</E>"), std::string::npos) << reportOf(engine);
    }
    Parsed parsed;
    EXPECT_EQ(readText(parsed, "<?xml version=\"1.0\"?>"), EORV_INV_ORV_MSG);  // no root
    EXPECT_EQ(readText(parsed, "  <a/>  trailing"), EORV_INV_ORV_MSG);
    EXPECT_EQ(parsed.doc, nullptr);
}

TEST(XmlDocuments, IsXmlStreamKeepsThePosition) {
    struct Case {
        std::string text;
        bool xml;
    } cases[] = {
        {"<?x", false},  // 3 bytes
        {"<a/>", false},  // nothing after the first 4 bytes
        {"<?xml version=\"1.0\"?><r><a>", true},
        {"<root xmlns='urn:x'>" + std::string(1000, 'x'), true},
        {"%PDF-1.7\n%\xe2\xe3\xcf\xd3", false},
        {"0\x82\x01\x0a\x02\x01\x01", false},
        {"<a></b>", false},
    };
    for (const Case &c : cases) {
        MemFile file(const_cast<char *>(c.text.data()), static_cast<std::int32_t>(c.text.size()), false);
        file.Seek(0);
        EXPECT_EQ(isXmlStream(&file), c.xml) << c.text;
        EXPECT_EQ(file.Tell(), 0);
    }
    RefusingFile refusing;
    EXPECT_FALSE(isXmlStream(&refusing));
}

TEST(XmlDocuments, ParseXmlMemory) {
    Parsed parsed;
    EXPECT_EQ(parseXmlMemory(parsed, nullptr, 4), EORV_API_INV_PAR);
    EXPECT_EQ(parseXmlMemory(parsed, "<a/>", 0), EORV_API_INV_PAR);
    EXPECT_EQ(parseXmlMemory(parsed, "<a>", 3), EORV_INV_ORV_MSG);
    EXPECT_EQ(parseXmlMemory(parsed, "<?xml version=\"1.0\"?>", 21), EORV_INV_ORV_MSG);
    EXPECT_EQ(parsed.doc, nullptr);
    const std::string text = "<Signatures/>";
    ASSERT_EQ(parseXmlMemory(parsed, text.data(), text.size()), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(parsed.root->name), "Signatures");
}

// The document's own DTD: its entities are substituted, its ID attributes
// detected and its default attributes completed, by every reader.
TEST(XmlDocuments, InternalSubsetIsApplied) {
    const std::string text =
        "<!DOCTYPE r [<!ENTITY e 'hello'><!ENTITY e3 '&e;&e;&e;'><!ATTLIST r key ID #IMPLIED def CDATA 'dv'>]>"
        "<r key='k1' a='&e;'>&e3;</r>";
    for (bool memory : {false, true}) {
        Parsed parsed;
        ASSERT_EQ(memory ? parseXmlMemory(parsed, text.data(), text.size()) : readText(parsed, text), 0);
        xmlChar *content = xmlNodeGetContent(parsed.root);
        EXPECT_STREQ(reinterpret_cast<const char *>(content), "hellohellohello");
        xmlFree(content);
        EXPECT_EQ(attributeText(parsed.root, "a"), "hello");
        EXPECT_EQ(attributeText(parsed.root, "def"), "dv");
        xmlAttrPtr id = xmlGetID(parsed.doc, BAD_CAST "k1");
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->parent, parsed.root);
    }
}

// A TCP listener on loopback that must never be called.
class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    bool called() const {
        const int peer = accept(fd_, nullptr, nullptr);
        if (peer >= 0) close(peer);
        return peer >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::string billionLaughs(const char *place) {
    std::string text = "<!DOCTYPE lolz [<!ENTITY l0 'lol'>";
    for (int i = 1; i <= 9; ++i) {
        text += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) text += "&l" + std::to_string(i - 1) + ";";
        text += "'>";
    }
    text += "]>";
    return text + (std::string(place) == "attribute" ? "<lolz a='&l9;'/>" : "<lolz>&l9;</lolz>");
}

std::string quadraticBlowUp() {
    std::string text = "<!DOCTYPE q [<!ENTITY big '" + std::string(50000, 'a') + "'>]><q>";
    for (int i = 0; i < 20000; ++i) text += "&big;";
    return text + "</q>";
}

// Every reader refuses the document or reads it without the marker, fast,
// and without a call to the listener.
void expectHarmless(const std::string &text, const std::string &marker, const Listener &listener) {
    const auto start = std::chrono::steady_clock::now();
    for (int reader = 0; reader < 3; ++reader) {
        Parsed parsed;
        int result = 0;
        if (reader == 2) {
            MemFile file(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
            isXmlStream(&file);
        } else {
            result = reader == 0 ? readText(parsed, text) : parseXmlMemory(parsed, text.data(), text.size());
        }
        EXPECT_TRUE(result == 0 || result == EORV_INV_ORV_MSG) << result;
        if (parsed.doc) {
            const std::string out = documentText(parsed.doc);
            EXPECT_EQ(out.find(marker), std::string::npos) << out.substr(0, 300);
            EXPECT_LT(out.size(), 100000u);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(listener.called());
}

TEST(XmlDocuments, EntityExpansionIsBounded) {
    const Listener listener;
    for (const char *place : {"content", "attribute"}) {
        Parsed parsed;
        EXPECT_EQ(readText(parsed, billionLaughs(place)), EORV_INV_ORV_MSG) << place;
        expectHarmless(billionLaughs(place), "lollollollollollollollollollollollollollollol", listener);
    }
    Parsed parsed;
    EXPECT_EQ(readText(parsed, quadraticBlowUp()), EORV_INV_ORV_MSG);
    expectHarmless(quadraticBlowUp(), std::string(200000, 'a'), listener);
}

// The size limits lifted for large documents come back once a document
// declares an entity.
TEST(XmlDocuments, DeclaredEntityRestoresTheTextLimit) {
    const std::int64_t size = 11 * 1024 * 1024;  // beyond libxml2's 10 MB text bound
    GeneratedFile plain("<r>", size, "</r>");
    Parsed read;
    ASSERT_EQ(readXmlDocument(read, &plain, nullptr), 0);
    GeneratedFile declaring("<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;", size, "</r>");
    Parsed refused;
    EXPECT_EQ(readXmlDocument(refused, &declaring, nullptr), EORV_INV_ORV_MSG);
}

TEST(XmlDocuments, ExternalEntitiesAndSubsetsAreNeverLoaded) {
    orvalis::test::TempDir dir;
    const std::string marker = "MARKER-7f3a9c";
    const std::string file = dir.file("secret.txt").string();
    std::ofstream(file) << marker;
    const std::string dtd = dir.file("ext.dtd").string();
    std::ofstream(dtd) << "<!ENTITY m '" << marker << "'>";
    const Listener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    const std::vector<std::string> documents{
        "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + file + "'>]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM '" + file + "'>]><r a='&x;'/>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM '/etc/passwd'>]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM '" + url + "/e'>]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + dtd + "'> %p;]><r>&m;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + url + "/p.dtd'> %p;]><r/>",
        "<!DOCTYPE r SYSTEM '" + dtd + "'><r>&m;</r>",
        "<!DOCTYPE r SYSTEM '" + url + "/d.dtd'><r/>",
        "<!DOCTYPE r PUBLIC '-//X//Y' '" + url + "/d.dtd'><r/>",
    };
    for (const std::string &text : documents) {
        SCOPED_TRACE(text);
        expectHarmless(text, marker, listener);
        Parsed parsed;
        if (readText(parsed, text) == 0) {
            EXPECT_EQ(documentText(parsed.doc).find("root:"), std::string::npos);
        }
    }
}

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// The nesting bound holds although the reader lifts libxml2's other limits.
TEST(XmlDocuments, NestingIsBounded) {
    for (const auto &[depth, expected] : std::vector<std::pair<int, int>>{
             {200, 0}, {300, EORV_INV_ORV_MSG}, {200000, EORV_INV_ORV_MSG}}) {
        const std::string text = nested(depth);
        Parsed read;
        EXPECT_EQ(readText(read, text), expected) << depth;
        Parsed fromMemory;
        EXPECT_EQ(parseXmlMemory(fromMemory, text.data(), text.size()), expected) << depth;
    }
}

// A large signed object: 100 MB of Base64 in one text node still reads.
TEST(XmlDocuments, HugeTextNodeWithoutEntitiesReads) {
    const std::int64_t size = 100 * 1024 * 1024;
    GeneratedFile file("<?xml version=\"1.0\"?><ds:Object xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">", size,
                       "</ds:Object>");
    Parsed parsed;
    ASSERT_EQ(readXmlDocument(parsed, &file, nullptr), 0);
    xmlNodePtr text = parsed.root->children;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, XML_TEXT_NODE);
    EXPECT_EQ(static_cast<std::int64_t>(xmlStrlen(text->content)), size);
    EXPECT_EQ(std::memcmp(text->content, "QUJDQUJD", 8), 0);
}

TEST(XmlDocuments, WriteXmlDocumentMatchesXmllint) {
    orvalis::test::TempDir dir;
    const std::string source =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<!-- head -->\n<r xmlns=\"urn:r\" b=\"2\" a=\"1\">"
        "<x>\xb1\xea</x><?pi data?><y/>\n</r>\n";
    const std::string path = dir.file("in.xml").string();
    std::ofstream(path, std::ios::binary) << source;
    Parsed parsed;
    ASSERT_EQ(readText(parsed, source), 0);
    const std::string expected = orvalis::test::runChecked({"xmllint", "--encode", "UTF-8", path});

    xmlNodePtr inner = parsed.root->children;  // any node of the document
    MemFile withDeclaration;
    ASSERT_EQ(writeXmlDocument(&withDeclaration, inner, false), 0);
    const std::string written(reinterpret_cast<const char *>(withDeclaration.GetPointer(0)),
                              withDeclaration.GetSize());
    EXPECT_EQ(written, expected);
    EXPECT_NE(written.find("<x>ąę</x>"), std::string::npos);

    MemFile without;
    ASSERT_EQ(writeXmlDocument(&without, parsed.root, true), 0);
    const std::string bare(reinterpret_cast<const char *>(without.GetPointer(0)), without.GetSize());
    EXPECT_EQ(bare, expected.substr(expected.find('\n') + 1));

    RefusingFile refusing;
    EXPECT_EQ(writeXmlDocument(&refusing, parsed.root, false), EORV_WR_OUTFILE);
    EXPECT_EQ(writeXmlDocument(nullptr, parsed.root, false), EORV_API_INV_PAR);
    EXPECT_EQ(writeXmlDocument(&without, nullptr, false), EORV_API_INV_PAR);
}

std::uint64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + now.tv_nsec;
}

TEST(XmlIds, ClockWordsThenCounter) {
    OVxmlCtx ctx;
    const std::uint64_t before = monotonicNanoseconds();
    std::string id;
    ctx.newId("Sgn_", id);
    const std::uint64_t after = monotonicNanoseconds();
    ASSERT_EQ(id.rfind("Sgn_", 0), 0u) << id;
    ASSERT_EQ(id.substr(id.size() - 2), "_0") << id;
    const std::string digits = id.substr(4, id.size() - 6);
    ASSERT_EQ(digits.find_first_not_of("-0123456789"), std::string::npos) << id;
    const std::string high = std::to_string(static_cast<std::int32_t>(before >> 32));
    if ((before >> 32) == (after >> 32)) {
        ASSERT_EQ(digits.substr(0, high.size()), high);
        const std::uint64_t low = std::stoull(digits.substr(high.size()));
        EXPECT_GE(low, before & 0xffffffffu);
        EXPECT_LE(low, after & 0xffffffffu);
    }
    std::set<std::string> ids{id};
    for (int i = 1; i < 1000; ++i) {
        ctx.newId("Sgn_", id);
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_EQ(id.substr(id.rfind('_') + 1), std::to_string(i));
    }
    EXPECT_EQ(ctx.m_idCounter, 1000);
}

TEST(XmlIds, ResolveIdReferenceForms) {
    const std::string text =
        "<!DOCTYPE r [<!ATTLIST s key ID #IMPLIED>]>"
        "<r><s key='k' n='1'/><a Id='i' n='2'/><b id='l' n='3'/><c ID='u' n='4'/>"
        "<d Id='twice' n='5'/><e Id='twice' n='6'/><f Id='q' n='7'/></r>";
    Parsed parsed;
    ASSERT_EQ(readText(parsed, text), 0);
    const std::vector<std::pair<std::string, std::string>> found{{"k", "1"}, {"i", "2"}, {"l", "3"}, {"u", "4"}};
    for (const auto &[id, n] : found) EXPECT_EQ(attributeText(resolveIdReference(parsed.root, id), "n"), n) << id;
    for (const std::string id : {"twice", "none", "", "q' or @n='7", "q'] | //*[@n='7"}) {
        try {
            resolveIdReference(parsed.root, id);
            ADD_FAILURE() << id;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_XML_EMPTY_TRANSFORM) << id;
        }
    }
}

}  // namespace
