#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include <fstream>
#include <string>

#include "src/xml/libxmlsignature/orvxml.h"
#include "testsupport/tempdir.h"

namespace {

// The document as libxml2 writes it after parsing `text` with `options`;
// a negative value parses with the option-less call that takes the defaults.
std::string parsedText(const std::string &text, int options) {
    xmlDocPtr doc = options < 0 ? xmlParseMemory(text.data(), static_cast<int>(text.size()))
                                : xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
    if (!doc) return "(refused)";
    xmlChar *out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    std::string dumped(reinterpret_cast<const char *>(out), size);
    xmlFree(out);
    xmlFreeDoc(doc);
    return dumped;
}

// After the set-up no parse of the process loads an external entity or
// subset, whatever options it asks for.
TEST(XmlInit, ExternalLoadsAreRefusedProcessWide) {
    orvalis::test::TempDir dir;
    const std::string marker = "MARKER-51c0";
    const std::string file = dir.file("e.txt").string();
    std::ofstream(file) << marker;
    const std::string dtd = dir.file("d.dtd").string();
    std::ofstream(dtd) << "<!ENTITY m '" << marker << "'>";
    const std::string entity = "<!DOCTYPE r [<!ENTITY x SYSTEM '" + file + "'>]><r>&x;</r>";
    const std::string subset = "<!DOCTYPE r SYSTEM '" + dtd + "'><r>&m;</r>";
    // The control: without the set-up libxml2 reads both.
    ASSERT_NE(parsedText(entity, XML_PARSE_NOENT).find(marker), std::string::npos);
    ASSERT_NE(parsedText(subset, XML_PARSE_NOENT | XML_PARSE_DTDLOAD).find(marker), std::string::npos);

    ovXmlInit();
    ovXmlInit();  // once only; a second call changes nothing
    EXPECT_EQ(xmlLoadExtDtdDefaultValue, XML_DETECT_IDS | XML_COMPLETE_ATTRS);
    EXPECT_EQ(xmlSubstituteEntitiesDefaultValue, 1);
    for (const int options : {-1, 0, int{XML_PARSE_NOENT}, XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID}) {
        EXPECT_EQ(parsedText(entity, options).find(marker), std::string::npos) << options;
        EXPECT_EQ(parsedText(subset, options).find(marker), std::string::npos) << options;
    }
    // Entities of the document itself are substituted by default.
    EXPECT_NE(parsedText("<!DOCTYPE r [<!ENTITY e 'inner'>]><r>&e;</r>", -1).find("<r>inner</r>"), std::string::npos);
}

}  // namespace
