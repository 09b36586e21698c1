#include "src/engine/tslbounds.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/validation/revmgr.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/engine/tsldocument.h"
#include "src/engine/tslsignature.h"
#include "src/engine/tslxml.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

#if defined(__SANITIZE_ADDRESS__)
// The allocator hooks of the sanitizer runtime (gcc ships no header for them).
extern "C" {
std::size_t __sanitizer_get_allocated_size(const volatile void *pointer);
std::size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, std::size_t),
                                              void (*onFree)(const volatile void *));
}
#endif

using namespace tsltest;

namespace {

// Every node of the tree: elements with their attributes (and the
// attributes' children) and namespace declarations, texts, references,
// the document type with its declarations and their content.
std::int64_t treeNodes(const xmlNode *node) {
    std::int64_t count = 0;
    for (; node; node = node->next) {
        ++count;
        if (node->type == XML_ENTITY_REF_NODE) continue;  // its children are the entity's
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlAttr *attribute = node->properties; attribute; attribute = attribute->next)
                count += 1 + treeNodes(attribute->children);
            for (const xmlNs *ns = node->nsDef; ns; ns = ns->next) ++count;
        }
        count += treeNodes(node->children);
    }
    return count;
}

std::vector<std::uint8_t> utf16(const std::string &text, bool bigEndian) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        if (bigEndian) out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(c));
        if (!bigEndian) out.push_back(0);
    }
    return out;
}

std::string repeat(const std::string &unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// The bound is never below the nodes libxml2 makes, also where the markup
// is spread over entities, attribute defaults and UTF-16, and stays near
// the real count for a list of the usual shape.
TEST(TslBoundsTest, NodeBoundCoversTheTree) {
    Pki pki;
    const std::string cert = pki.signer("a").base64;
    const std::string usual =
        list("PL", {{"DE", "http://de/", {cert}}},
             {provider("P1", {service(kCaQc, kGranted, digitalIdentity({cert}, "CN=A")),
                              service(kCaQc, kWithdrawn, digitalIdentity({cert}))}),
              provider("P2", {service(kCaQc, kGranted, digitalIdentity({cert}))})});
    const std::string doctype =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"<x/>t<y a='1'/>\"><!ENTITY b \"&a;&a;&#60;z/&#62;\"><!ENTITY t 'v&#38;#38;w'>"
        "<!ATTLIST e xmlns:p CDATA 'urn:p' xmlns:q CDATA \"urn:q\" xmlns CDATA 'urn:d'>"
        "<!ATTLIST e xmlns:s CDATA 'urn:s'>]>";
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"usual list", bytes(usual)},
        {"empty elements", bytes("<r>" + repeat("<a/>", 50) + "</r>")},
        {"texts and blanks", bytes("<r>\n" + repeat(" <a>x</a>\n <b> </b>", 50) + "</r>")},
        {"attributes and namespaces",
         bytes("<r xmlns='urn:r' xmlns:t='urn:t'>" + repeat("<a t:b='1' c=\"\" xmlns:u='urn:u'/>", 50) + "</r>")},
        {"comments, CDATA, PI",
         bytes("<?xml version='1.0'?><!--c--><r><!--x--><![CDATA[<a/>]]><?p d?>t</r><!--e-->")},
        {"entities", bytes(doctype + "<r>" + repeat("&b;-&a;&amp;", 20) + "<e v='&t;x&t;'/></r>")},
        {"defaulted namespaces", bytes(doctype + "<r>" + repeat("<e/>", 50) + "</r>")},
        {"UTF-16LE", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + repeat("<a b='1'>t</a>", 20) + "</r>", false)},
        {"UTF-16BE defaults", utf16(doctype + "<r>" + repeat("<e/>", 20) + "</r>", true)},
    };
    for (const Case &c : cases) {
        xmlDoc *doc = tslReadXml(c.bytes);
        ASSERT_NE(doc, nullptr) << c.name;
        const std::int64_t actual = treeNodes(doc->children);
        xmlFreeDoc(doc);
        const std::int64_t bound = tslNodeBound(c.bytes);
        EXPECT_GE(bound, actual) << c.name;
        if (std::strcmp(c.name, "usual list") == 0) {
            EXPECT_LE(bound, actual * 3 / 2) << bound << " " << actual;
        }
    }
}

// Markup that need not show in the bytes is refused before libxml2 reads it.
TEST(TslBoundsTest, EncodingsThatHideMarkupAreRefused) {
    const std::string utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-r+AD4-" + repeat("+ADw-a/+AD4-", 10) +
                             "+ADw-/r+AD4-";
    xmlDoc *doc = tslReadXml(bytes(utf7));
    ASSERT_NE(doc, nullptr);  // libxml2 reads it, with elements the bytes do not show
    xmlFreeDoc(doc);
    const std::vector<std::vector<std::uint8_t>> hiding = {
        bytes(utf7), bytes("<?xml version='1.0' encoding='IBM037'?><r/>"), {0x4C, 0x6F, 0xA7, 0x94, 0x93, 0x40},
        utf16("<?xml version=\"1.0\" encoding=\"UTF-7\"?><r/>", false),
        bytes("<?xml version=\"1.0\"          encoding = \"utf-7\"?><r/>")};
    for (const auto &b : hiding) {
        EXPECT_EQ(tslNodeBound(b), -1);
        TslDocument document;
        try {
            document.parse(b);
            ADD_FAILURE();
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_TSL_FORMAT);
            EXPECT_STREQ(e.what(), "Nieobsługiwane kodowanie znaków listy TSL");
        }
    }
    for (const char *name : {"UTF-8", "utf-8", "ISO-8859-2", "windows-1250", "US-ASCII", "UTF-16"})
        EXPECT_GT(tslNodeBound(bytes(std::string("<?xml version='1.0' encoding='") + name + "'?><r/>")), 0) << name;
}

// The number of nodes and of certificates a list may carry: one more is
// refused by the parser and by the signature's shape check.
TEST(TslBoundsTest, ListsBeyondTheBoundsAreRefused) {
    Pki pki;
    const std::string cert = pki.signer("a").base64;
    const std::string one = "<tsl:X509Certificate>" + cert + "</tsl:X509Certificate>";
    const auto withCertificates = [&](std::size_t count) {
        return bytes(list("PL", {}, {provider("P", {service(kCaQc, kGranted,
                                                          "<tsl:ServiceDigitalIdentity><tsl:DigitalId>" +
                                                              repeat(one, count) +
                                                              "</tsl:DigitalId></tsl:ServiceDigitalIdentity>")})}));
    };
    TslDocument atBound;
    atBound.parse(withCertificates(kTslMaxCertificates));
    ASSERT_EQ(atBound.providers.size(), 1u);
    EXPECT_EQ(atBound.providers[0]->services[0]->identities.size(), 1u);  // the same certificate throughout

    std::string nodes = list("PL", {}, {});
    const std::string base = nodes;
    nodes.insert(nodes.find("<tsl:ListIssueDateTime>"),
                 repeat("<a/>", static_cast<std::size_t>(kTslMaxNodes - tslNodeBound(bytes(base)))));
    ASSERT_EQ(tslNodeBound(bytes(nodes)), kTslMaxNodes);
    TslDocument nodesAtBound;
    nodesAtBound.parse(bytes(nodes));
    EXPECT_EQ(nodesAtBound.schemeTerritory, "PL");
    nodes.insert(nodes.find("<tsl:ListIssueDateTime>"), "<a/>");

    struct Case {
        std::vector<std::uint8_t> bytes;
        const char *text;
    };
    const Case cases[] = {{withCertificates(kTslMaxCertificates + 1), "Zbyt wiele certyfikatów w liście TSL"},
                          {bytes(nodes), "Zbyt wiele węzłów XML w liście TSL"}};
    for (const Case &c : cases) {
        TslDocument document;
        try {
            document.parse(c.bytes);
            ADD_FAILURE() << c.text;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_TSL_FORMAT);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    try {
        checkListSignatureShape(bytes(nodes));
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_STREQ(e.what(), "Zbyt wiele węzłów XML w liście TSL");
    }

    // A list over the size bound is not XML to the parser, nor a file to read.
    std::string large = list("PL", {}, {});
    large.insert(large.find("<tsl:ListIssueDateTime>"),
                 "<!--" + std::string(static_cast<std::size_t>(kTslMaxBytes) - large.size() + 1, 'x') + "-->");
    TslDocument tooLarge;
    try {
        tooLarge.parse(bytes(large));
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_STREQ(e.what(), "Plik wejściowy nie jest dokumentem XML");
    }
    const auto path = pki.dir() / "large.xml";
    orvalis::test::writeFile(path, large);
    std::vector<std::uint8_t> read;
    try {
        readFile(path.string(), read);
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_RD_INFILE);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the resident size holds shadow memory and the
// quarantine: the growth of the live heap is counted instead.
std::int64_t liveBytes = 0, peakBytes = 0, startBytes = 0;
void onMalloc(const volatile void *, std::size_t size) {
    liveBytes += static_cast<std::int64_t>(size);
    if (liveBytes > peakBytes) peakBytes = liveBytes;
}
void onFree(const volatile void *pointer) {
    liveBytes -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer));
}
void startPeak() {
    startBytes = liveBytes = peakBytes = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}
std::int64_t peak() { return peakBytes - startBytes; }
#else
// The growth of the resident size over what the child had at its start
// (the inputs the test made before it).
std::int64_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}
std::int64_t startBytes = 0;
void startPeak() { startBytes = residentBytes(); }
std::int64_t peak() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024 - startBytes;
}
#endif

struct Outcome {
    std::int64_t peakBytes = -1;
    int code = 0;  // 0 parsed
    char text[128] = {};
};

// Runs `work` in a child process; the peak growth of its memory (resident
// size, or live heap under AddressSanitizer) and the result it ended with.
Outcome inChild(const std::function<void()> &work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Outcome outcome;
        startPeak();
        try {
            work();
        } catch (const OrvApiException &e) {
            outcome.code = e.code;
            std::strncpy(outcome.text, e.what(), sizeof outcome.text - 1);
        } catch (...) {
            outcome.code = -1;
        }
        outcome.peakBytes = peak();
        const ssize_t written = write(fds[1], &outcome, sizeof outcome);
        _exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
    }
    close(fds[1]);
    Outcome outcome;
    if (read(fds[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome)) outcome.peakBytes = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return outcome;
}

// Lists verified by the XML library's verifier, installed as the programs do.
class TslMemoryTest : public ::testing::Test {
protected:
    TslMemoryTest() {
        installXmlListVerifier();
        ctx.cfgManager.setContext(&ctx);
        ctx.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY));
        ctx.keyManager.setContext(&ctx);
        ctx.certManager.attachContext(&ctx);
        ctx.revManager.setContext(&ctx);
    }
    ~TslMemoryTest() override { installTslSignatureVerifier(nullptr); }
    Pki pki;
    ORVctx ctx;
};

// Crafted lists near the size bound: many certificates, many small nodes,
// long texts, and a signed list at every bound at once, read and verified
// by the engine. Each is parsed or refused within 256 MiB.
TEST_F(TslMemoryTest, LargeCraftedListsStayWithinTheirMemory) {
    const std::string cert = pki.signer("a").base64;
    const std::size_t budget = static_cast<std::size_t>(kTslMaxBytes) - 4096;
    const auto filled = [&](const std::string &before, const std::string &unit, const std::string &after) {
        return before + repeat(unit, (budget - before.size() - after.size()) / unit.size()) + after;
    };
    const auto inService = [&](const std::string &identities, const std::string &extra) {
        return list("PL", {}, {provider("P", {service(kCaQc, kGranted, identities, extra)})});
    };
    const auto split = [](const std::string &text, const std::string &at) {
        const std::size_t position = text.find(at);
        return std::make_pair(text.substr(0, position), text.substr(position + at.size()));
    };

    // A service with a certificate, over and over.
    const std::string oneService = service(kCaQc, kGranted, digitalIdentity({cert}));
    auto [head, tail] = split(list("PL", {}, {provider("P", {"@"})}), "@");
    const std::string services = filled(head, oneService, tail);
    // Empty elements beside the scheme information.
    std::tie(head, tail) = split(list("PL", {}, {}), "<tsl:ListIssueDateTime>");
    const std::string elements = filled(head, "<a/>\n", "<tsl:ListIssueDateTime>" + tail);
    // Supply points of the longest texts libxml2 takes.
    const auto supplyPoint = [](std::size_t length) {
        return "<tsl:ServiceSupplyPoint>" + std::string(length, 'x') + "</tsl:ServiceSupplyPoint>";
    };
    const std::string texts = inService(digitalIdentity({cert}), "<tsl:ServiceSupplyPoints>" + supplyPoint(9000000) +
                                                                     supplyPoint(6000000) + "</tsl:ServiceSupplyPoints>");
    // At every bound: the most certificates, a long text and qualifiers up
    // to the node bound, signed.
    const std::string one = "<tsl:X509Certificate>" + cert + "</tsl:X509Certificate>";
    std::string bounds = inService(
        "<tsl:ServiceDigitalIdentity><tsl:DigitalId>" + repeat(one, kTslMaxCertificates) +
            "</tsl:DigitalId></tsl:ServiceDigitalIdentity>",
        "<tsl:ServiceSupplyPoints>" + supplyPoint(9000000) + "</tsl:ServiceSupplyPoints><tsl:ServiceInformationExtensions>"
        "<tsl:Extension><tsl:Qualifications><tsl:QualificationElement><tsl:Qualifiers>@</tsl:Qualifiers>"
        "<tsl:CriteriaList assert=\"all\"><tsl:X/></tsl:CriteriaList></tsl:QualificationElement></tsl:Qualifications>"
        "</tsl:Extension></tsl:ServiceInformationExtensions>");
    const std::string qualifier = "<tsl:Qualifier uri=\"u\"/>";
    const std::int64_t room = kTslMaxNodes - tslNodeBound(bytes(bounds)) - 200;  // the signature's nodes
    bounds.replace(bounds.find('@'), 1, repeat(qualifier, static_cast<std::size_t>(room / tslNodeBound(bytes(qualifier)))));
    Signer signer;
    signer.cert = orvalis::test::opensslVersion1(
        pki.dir(), "lista", orvalis::test::opensslGenKey(pki.dir(), "lista", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}));
    const std::vector<std::uint8_t> signedBounds = sign(bounds, signer, pki.dir());
    bounds.clear();
    ASSERT_LE(static_cast<std::int64_t>(signedBounds.size()), kTslMaxBytes);
    ASSERT_LE(tslNodeBound(signedBounds), kTslMaxNodes);

    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        const char *refusal;  // null: parsed
    };
    const Case cases[] = {
        {"services with certificates", bytes(services), "Zbyt wiele certyfikatów w liście TSL"},
        {"empty elements", bytes(elements), "Zbyt wiele węzłów XML w liście TSL"},
        {"long texts, signed", sign(texts, signer, pki.dir()), nullptr},
        {"every bound, signed", signedBounds, nullptr},
    };
    constexpr std::int64_t kPeakBound = 256ll << 20;
    for (const Case &c : cases) {
        const Outcome outcome = inChild([&] {
            TslDocument document;
            parseFromMemory(document, &ctx, c.bytes);
            if (document.providers.empty() || !document.signer) throw std::runtime_error("incomplete");
        });
        ASSERT_GT(outcome.peakBytes, 0) << c.name;
        EXPECT_LT(outcome.peakBytes, kPeakBound) << c.name << ": " << (outcome.peakBytes >> 20) << " MiB";
        if (c.refusal) {
            EXPECT_EQ(outcome.code, EORV_INV_TSL_FORMAT) << c.name;
            EXPECT_STREQ(outcome.text, c.refusal) << c.name;
        } else {
            EXPECT_EQ(outcome.code, 0) << c.name << ": " << outcome.text;
        }
        RecordProperty(c.name, std::to_string(outcome.peakBytes >> 20) + " MiB");
    }
}

}  // namespace
