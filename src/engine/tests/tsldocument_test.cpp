/*
 * Feeds trusted lists, built as XML text and then altered at a chosen spot, to TslDocument and
 * compares the resulting model or the exception's code and text. Two routes are used: parse reads
 * a list without looking at its signature, and parseFromMemory with a context also has the current
 * verifier judge the signature before the document names a signer. The verifier is a process-wide
 * setting, which the signature fixtures clear when they end, so a test must set up the one it
 * needs.
 */
#include "src/engine/tsldocument.h"

#include <gtest/gtest.h>

#include "libutils/src/strutil.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/validation/revmgr.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/engine/tslsignature.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"
#include "testsupport/cert_oracle.h"

using namespace tsltest;

namespace {

// The critical Qualifications extension comes after two that the parser has to pass over, one of
// another kind and one that is empty. FormatErrors edits this text by exact string match, so
// rewording a tag or attribute here can leave one of its cases without a match.
const char *kQualifiers = R"(<tsl:ServiceInformationExtensions>
<tsl:Extension Critical="false"><tsl:AdditionalServiceInformation><tsl:URI>x</tsl:URI></tsl:AdditionalServiceInformation></tsl:Extension>
<tsl:Extension/>
<tsl:Extension Critical="true"><tsl:Qualifications><tsl:QualificationElement>
<tsl:Qualifiers><tsl:Qualifier uri="http://uri.etsi.org/TrstSvc/TrustedList/SvcInfoExt/QCWithQSCD"/>
<tsl:Qualifier uri="http://uri.etsi.org/TrstSvc/TrustedList/SvcInfoExt/QCForESig"/>
<tsl:Qualifier uri="http://example.org/other"/></tsl:Qualifiers>
<tsl:CriteriaList assert="atLeastOne">
<tsl:KeyUsage><tsl:KeyUsageBit name="nonRepudiation">true</tsl:KeyUsageBit><tsl:KeyUsageBit name="crlSign">false</tsl:KeyUsageBit></tsl:KeyUsage>
<tsl:KeyUsage/>
<tsl:PolicySet><tsl:PolicyIdentifier><tsl:Identifier>1.2.3</tsl:Identifier></tsl:PolicyIdentifier></tsl:PolicySet>
<tsl:PolicySet/>
<tsl:OtherCriteria><tsl:ExtendedKeyUsage><tsl:KeyPurposeId><tsl:Identifier>1.3.6.1.5.5.7.3.4</tsl:Identifier></tsl:KeyPurposeId></tsl:ExtendedKeyUsage>
<tsl:CertSubjectDNAttribute><tsl:AttributeOID><tsl:Identifier>2.5.4.97</tsl:Identifier></tsl:AttributeOID></tsl:CertSubjectDNAttribute></tsl:OtherCriteria>
<tsl:CriteriaList assert="none"><tsl:PolicySet><tsl:PolicyIdentifier><tsl:Identifier>9.9</tsl:Identifier></tsl:PolicyIdentifier></tsl:PolicySet></tsl:CriteriaList>
</tsl:CriteriaList></tsl:QualificationElement></tsl:Qualifications></tsl:Extension>
</tsl:ServiceInformationExtensions>)";

class TslDocumentTest : public ::testing::Test {
protected:
    // A national list: a granted CA/QC service (two equal identities, a
    // Base64 text broken into lines without its '='), a withdrawn one, one
    // without certificate, and a granted OCSP service with a supply point.
    std::string nationalList() {
        const std::string a = pki.signer("ca-a").base64, b = pki.signer("ca-b").base64;
        std::string broken;
        // Cuts the text into 40-character lines, each followed by a line break and two spaces; the
        // loop after it strips spaces, breaks and '=' until a Base64 digit is last. The decoder
        // has to accept both the inner whitespace and the missing padding to see the same
        // certificate.
        for (std::size_t i = 0; i < a.size(); i += 40) broken += a.substr(i, 40) + "\n  ";
        while (!broken.empty() && (broken.back() == ' ' || broken.back() == '\n' || broken.back() == '=')) broken.pop_back();
        return list("PL", {},
                    {provider("P1", {service(kCaQc, kGranted, digitalIdentity({a, broken}, "CN=A"), kQualifiers),
                                     service(kCaQc, kWithdrawn, digitalIdentity({b})),
                                     service(kCaQc, kGranted, digitalIdentity({}, "CN=none"))}),
                     provider("P2", {service("http://uri.etsi.org/TrstSvc/Svctype/Certstatus/OCSP", kGranted,
                                             digitalIdentity({b}),
                                             "<tsl:ServiceSupplyPoints><tsl:ServiceSupplyPoint>http://ocsp/"
                                             "</tsl:ServiceSupplyPoint><tsl:ServiceSupplyPoint/>"
                                             "</tsl:ServiceSupplyPoints>")})});
    }
    static void parse(TslDocument &doc, const std::string &xml) { doc.parse(bytes(xml)); }

    Pki pki;
};

// Follows one list into the model, from the scheme fields down to the nested criteria. ASSERT_EQ
// guards the size of each container before it is indexed, so a wrong size ends the test instead of
// reading past the end.
TEST_F(TslDocumentTest, NationalListModel) {
    TslDocument doc;
    parse(doc, nationalList());
    EXPECT_EQ(doc.schemeTerritory, "PL");
    EXPECT_EQ(doc.nextUpdate, "2030-01-01T00:00:00Z");
    EXPECT_EQ(doc.listIssueDateTime, "2026-01-01T00:00:00Z");
    ASSERT_EQ(doc.providers.size(), 2u);
    EXPECT_EQ(doc.providers[0]->names.at("en"), "P1");
    // The service without certificate is gone; the withdrawn one stays, in no group.
    ASSERT_EQ(doc.providers[0]->services.size(), 2u);
    const TslService &granted = *doc.providers[0]->services[0];
    // The certificate was given twice, whole and broken into lines. Both decode to the same bytes,
    // so one identity is left.
    EXPECT_EQ(granted.identities.size(), 1u);
    EXPECT_EQ(granted.subjectName, "CN=A");
    EXPECT_EQ(granted.provider, doc.providers[0].get());
    // The withdrawn status gives class 2. Its type is CA/QC like that of the granted service, yet
    // caQcServices below counts one entry, so grouping depends on the status as well as on the
    // type.
    EXPECT_EQ(doc.providers[0]->services[1]->statusClass, 2);
    ASSERT_EQ(doc.caQcServices.size(), 1u);
    // The groups hold pointers to the services kept by the providers, not copies, so they are
    // valid only while doc lives.
    EXPECT_EQ(doc.caQcServices[0], &granted);
    ASSERT_EQ(doc.ocspServices.size(), 1u);
    EXPECT_EQ(doc.ocspServices[0]->supplyPoints, std::vector<std::string>{"http://ocsp/"});
    EXPECT_TRUE(doc.caPkcServices.empty() && doc.qtstServices.empty() && doc.ocspQcServices.empty());

    ASSERT_EQ(granted.qualifications.size(), 1u);
    const TslQualification &q = granted.qualifications[0];
    EXPECT_EQ(q.qualifierUris.size(), 3u);
    // Each known qualifier URI sets one bit: QCWithQSCD and QCForESig together give bits 0 and 5,
    // 1 + 32 = 33. The example.org URI has no bit and shows only in qualifierUris, which therefore
    // counts three.
    EXPECT_EQ(q.qualifiers, (1u << 0) | (1u << 5));
    const TslCriteriaList &c = q.criteria;
    EXPECT_EQ(c.assert, 1);
    ASSERT_EQ(c.keyUsages.size(), 1u);
    // One slot for each key usage bit, with three states: -1 when the list does not mention the
    // bit, 0 for false and 1 for true. nonRepudiation=true lands in slot 1, crlSign=false in slot
    // 6, and the other seven stay -1. The empty KeyUsage adds no entry, whereas the empty
    // PolicySet below is kept as an empty set.
    EXPECT_EQ(c.keyUsages[0], (std::array<std::int32_t, 9>{-1, 1, -1, -1, -1, -1, 0, -1, -1}));
    ASSERT_EQ(c.policySets.size(), 2u);
    EXPECT_EQ(c.policySets[0], std::set<std::string>{"1.2.3"});
    EXPECT_TRUE(c.policySets[1].empty());
    EXPECT_EQ(c.extKeyUsages, std::set<std::string>{"1.3.6.1.5.5.7.3.4"});
    EXPECT_EQ(c.subjectAttributes, std::set<std::string>{"2.5.4.97"});
    ASSERT_EQ(c.nested.size(), 1u);
    EXPECT_EQ(c.nested[0]->assert, 2);
}

// Eight pointers go in and two come out. A pointer with another MIME type, a lower-case or dotted
// territory, no territory or no leading identities is passed over without an exception, so one odd
// entry does not cost the whole list.
TEST_F(TslDocumentTest, ListOfListsPointers) {
    const std::string de1 = pki.signer("de1").base64, de2 = pki.signer("de2").base64;
    std::string xml = list("EU",
                           {{"DE", "http://first/de.xml", {de1}},
                            {"DE", "http://second/de.xml", {de2, de1}},
                            {"CZ", "http://cz/cz.pdf", {de1}, "application/pdf"},
                            {"pl", "http://lower/pl.xml", {de1}},
                            {"../", "http://dots/x.xml", {de1}},
                            {"AT", "http://at/at.xml", {de1}}},
                           {});
    // A pointer without territory, and one that does not start with its identities.
    const std::string extra = "<tsl:OtherTSLPointer><tsl:ServiceDigitalIdentities>" + digitalIdentity({de1}) +
                              "</tsl:ServiceDigitalIdentities><tsl:TSLLocation>http://none/</tsl:TSLLocation>"
                              "<tsl:AdditionalInformation><tsl:OtherInformation><tsl:MimeType>" +
                              kTslMime + "</tsl:MimeType></tsl:OtherInformation></tsl:AdditionalInformation>"
                              "</tsl:OtherTSLPointer><tsl:OtherTSLPointer><tsl:TSLLocation>x</tsl:TSLLocation>"
                              "</tsl:OtherTSLPointer>";
    xml.insert(xml.find("</tsl:PointersToOtherTSL>"), extra);
    TslDocument doc;
    parse(doc, xml);
    EXPECT_TRUE(doc.providers.empty());
    ASSERT_EQ(doc.pointers.size(), 2u);
    EXPECT_EQ(doc.pointers.begin()->first, "AT");
    // For a repeated territory the later pointer wins: the location is the second one, and the two
    // certificates match the pair given there.
    const TslPointer &de = *doc.pointers.at("DE");
    EXPECT_EQ(de.tslLocation, "http://second/de.xml");
    EXPECT_EQ(de.certificates.size(), 2u);
}

// Each case damages the valid national list and expects the one message that belongs to the
// damage. The texts are compared in full, double spaces included, so changing a message in the
// parser means changing it here.
TEST_F(TslDocumentTest, FormatErrors) {
    const std::string base = nationalList();
    struct Case {
        std::string from, to, text;
    };
    // A foreign tsl:X put before an element shows that the parser wants the element at exactly
    // that place and does not search on. The two X509Certificate cases separate decoding from
    // parsing: !!!! is not Base64, while AAAA decodes to three zero bytes and keeps the groups of
    // four aligned, so the failure moves on to the certificate format.
    const std::vector<Case> cases = {
        {"<?xml", "<<", "Plik wejściowy nie jest dokumentem XML"},
        {"tsl:TrustServiceStatusList", "tsl:Other", "Nie znaleziono  TrustServiceStatusList"},
        {"tsl:SchemeInformation", "tsl:Scheme", "Nie znaleziono SchemeInformation"},
        {"tsl:TSLType", "tsl:Type", "Nie znaleziono TSLType"},
        {"tsl:SchemeTerritory", "tsl:Territory", "Nie znaleziono SchemeTerritory"},
        {"<tsl:TSPInformation>", "<tsl:X/><tsl:TSPInformation>", "Nie znaleziono węzła: TSPInformation"},
        {"<tsl:TSPName>", "<tsl:X/><tsl:TSPName>", "Nie znaleziono węzła: TSPName"},
        {"<tsl:Name xml:lang=\"en\">P1", "<tsl:Name>P1", "Nie znaleziono atrybutu lang w Name"},
        {"</tsl:TSPInformation>", "</tsl:TSPInformation><tsl:X/>", "Nie znaleziono węzła: TSPServices"},
        {"<tsl:TSPServices>", "<tsl:TSPServices><tsl:X/>", "Nie znaleziono węzła: TSPService"},
        {"tsl:ServiceTypeIdentifier", "tsl:TypeIdentifier", "Brak elementu ServiceTypeIdentifier"},
        {"tsl:ServiceStatus>", "tsl:Status>", "Brak elementu ServiceStatus"},
        {"Svcstatus/granted", "Svcstatus/unknown",
         "Nieznany status usługi TSL: http://uri.etsi.org/TrstSvc/TrustedList/Svcstatus/unknown"},
        {"tsl:StatusStartingTime", "tsl:Starting", "Brak elementu StatusStartingTime"},
        {"<tsl:X509Certificate>", "<tsl:X509Certificate>!!!!", "Błąd dekodowania B64 certyfikatu"},
        {"<tsl:X509Certificate>", "<tsl:X509Certificate>AAAA", "Niepoprawny format certyfikatu"},
        {"<tsl:Extension Critical=\"false\">", "<tsl:X/><tsl:Extension Critical=\"false\">", "Nie znaleziono Extension"},
        {"<tsl:QualificationElement>", "<tsl:X/><tsl:QualificationElement>", "Nie znaleziono QualificationElement"},
        {"<tsl:Qualifiers>", "<tsl:X/><tsl:Qualifiers>", "Nie znaleziono Qualifiers"},
        {"<tsl:Qualifiers><tsl:Qualifier", "<tsl:Qualifiers><tsl:X/><tsl:Qualifier", "Nie znaleziono Qualifier"},
        {"<tsl:Qualifier uri=", "<tsl:Qualifier x=", "Nie znaleziono atrybutu uri w węźle Qualifier"},
        {"</tsl:Qualifiers>", "</tsl:Qualifiers><tsl:X/>", "Nie znaleziono CriteriaList"},
        {"assert=\"atLeastOne\"", "", "Nie znaleziono atrybutu assert w CriteriaList"},
        {"assert=\"atLeastOne\"", "assert=\"some\"", "Nieznana wartość atrybutu assert w CriteriaList: some"},
        {"<tsl:CriteriaList assert=\"none\"><tsl:PolicySet><tsl:PolicyIdentifier><tsl:Identifier>9.9</tsl:Identifier>"
         "</tsl:PolicyIdentifier></tsl:PolicySet></tsl:CriteriaList>",
         "<tsl:CriteriaList assert=\"none\"/>", "Pusty element CriteriaList"},
        {"<tsl:KeyUsageBit name=\"nonRepudiation\">", "<tsl:X/><tsl:KeyUsageBit name=\"nonRepudiation\">", "Nie znaleziono KeyUsageBit"},
        {"name=\"nonRepudiation\"", "", "Nie znaleziono atrybutu name w KeyUsageBit"},
        {"\"nonRepudiation\">true<", "\"nonRepudiation\"><", "Nie znaleziono wartości KeyUsageBit"},
        {"\"nonRepudiation\">true<", "\"nonRepudiation\">TRUE<", "Nieznana wartość KeyUsageBit: TRUE"},
        {"name=\"nonRepudiation\"", "name=\"signing\"", "Nieznana wartość atrybutu name w KeyUsageBit: signing"},
        {"<tsl:PolicyIdentifier><tsl:Identifier>1.2.3", "<tsl:X/><tsl:PolicyIdentifier><tsl:Identifier>1.2.3",
         "Nie znaleziono węzła: PolicyIdentifier"},
        {"<tsl:PolicyIdentifier><tsl:Identifier>1.2.3", "<tsl:PolicyIdentifier><tsl:X/><tsl:Identifier>1.2.3",
         "Nie znaleziono węzła Identifier"},
        {"<tsl:OtherCriteria>", "<tsl:OtherCriteria/><tsl:X>", "Pusty OtherCriteria"},
        {"<tsl:SchemeTerritory>PL<", "<tsl:SchemeTerritory>../<",
         "Niepoprawny kod kraju listy TSL: ../"},
    };
    for (const Case &c : cases) {
        std::string xml = base;
        // Without this check a pattern that no longer occurs would leave the list valid, and the
        // case would be reported as accepted instead of as out of step with the list.
        ASSERT_NE(xml.find(c.from), std::string::npos) << c.from;
        // Every occurrence is changed, so a name such as tsl:SchemeInformation is renamed in its
        // opening and closing tags alike and the XML stays well-formed. Where one place is meant,
        // the pattern carries enough context to be unique, such as the 1.2.3 after
        // PolicyIdentifier.
        replaceAll(xml, c.from, c.to);
        // This case closes OtherCriteria at once and puts its old content under tsl:X, so the old
        // closing tag, 20 characters long, has to be renamed too. Otherwise the text would fail as
        // XML before any criteria are read.
        if (c.to == "<tsl:OtherCriteria/><tsl:X>")
            xml.replace(xml.find("</tsl:OtherCriteria>"), 20, "</tsl:X>");
        TslDocument doc;
        try {
            // rfind with position 0 is a starts-with test. The territory case goes through
            // parseFromMemory, the others through parse; with a null context this unsigned list
            // gets as far as the territory error.
            if (c.text.rfind("Niepoprawny kod kraju", 0) == 0)
                parseFromMemory(doc, nullptr, bytes(xml));
            else
                parse(doc, xml);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_TSL_FORMAT) << c.text;
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

// A foreign element in front of a required child of a pointer is an error here, whereas
// ListOfListsPointers shows that a pointer which does not start with its identities is skipped.
TEST_F(TslDocumentTest, PointersElementErrors) {
    const std::string de = pki.signer("de1").base64;
    struct Case {
        std::string from, to, text;
    };
    const std::vector<Case> cases = {
        {"<tsl:PointersToOtherTSL>", "<tsl:PointersToOtherTSL><tsl:X/>", "Nie znaleziono OtherTSLPointer"},
        {"<tsl:ServiceDigitalIdentities><tsl:ServiceDigitalIdentity>",
         "<tsl:ServiceDigitalIdentities><tsl:X/><tsl:ServiceDigitalIdentity>", "Nie znaleziono ServiceDigitalIdentity"},
        {"<tsl:ServiceDigitalIdentity><tsl:DigitalId>", "<tsl:ServiceDigitalIdentity><tsl:X/><tsl:DigitalId>",
         "Nie znaleziono DigitalId"},
        {"<tsl:TSLLocation>", "<tsl:X/><tsl:TSLLocation>", "Nie znaleziono TSLLocation"},
        {"<tsl:AdditionalInformation>", "<tsl:X/><tsl:AdditionalInformation>", "Nie znaleziono AdditionalInformation"},
    };
    for (const Case &c : cases) {
        std::string xml = list("EU", {{"DE", "http://de/", {de}}}, {});
        // Changes the first occurrence only, which is enough with a single pointer. If the pattern
        // were not found, replace would throw std::out_of_range, which the handler below does not
        // catch, so the test would still fail.
        xml.replace(xml.find(c.from), c.from.size(), c.to);
        TslDocument doc;
        try {
            parse(doc, xml);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_TSL_FORMAT);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST_F(TslDocumentTest, HostileInputIsRefused) {
    // Entities are not expanded and external ones are not fetched.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY x SYSTEM \"file:///etc/passwd\">]><tsl:TrustServiceStatusList xmlns:tsl=\"x\"><tsl:SchemeInformation>"
        "<tsl:TSLType>&b;&x;</tsl:TSLType><tsl:SchemeTerritory>PL</tsl:SchemeTerritory></tsl:SchemeInformation>"
        "</tsl:TrustServiceStatusList>";
    TslDocument doc;
    // Expanded, entity b would be eight times ten letters, 80 in all, and x the content of a local
    // file. The list is still accepted and only its type stays empty. The tsl prefix is bound to
    // an arbitrary namespace here, and the elements are found all the same.
    parse(doc, bomb);
    EXPECT_EQ(doc.tslType, "");
    // Nesting beyond the parser's depth limit.
    std::string deep = "<a>";
    for (int i = 0; i < 5000; ++i) deep += "<b>";
    TslDocument other;
    EXPECT_THROW(parse(other, deep), OrvApiException);
}

class TslSignatureTest : public TslDocumentTest {
protected:
    TslSignatureTest() {
        ctx.cfgManager.setContext(&ctx);
        ctx.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY));
        setTslSignatureVerifier(&verifier);
    }
    // The engine holds a pointer to verifier, a member destroyed right after this body, so the
    // pointer must be cleared first.
    ~TslSignatureTest() override { setTslSignatureVerifier(nullptr); }

    XmlsecVerifier verifier;
    ORVctx ctx;
};

TEST_F(TslSignatureTest, SignedListGivesItsSigner) {
    const Signer &signer = pki.signer("pl-signer");
    // The option starts at 0. The verifier must see 1 during the call, as optionSeen records, and
    // 0 must be back afterwards, so parseFromMemory changes the option only for its own duration.
    ctx.cfgManager.setOption(37, 0, true);
    TslDocument doc;
    parseFromMemory(doc, &ctx, sign(nationalList(), signer, pki.dir()));
    ASSERT_TRUE(doc.signer);
    SignedCertificate expected;
    ASSERT_GT(expected.readFrom(signer.cert.der, 0), 0);
    EXPECT_TRUE(*doc.signer == expected);
    EXPECT_EQ(verifier.optionSeen, 1);
    EXPECT_EQ(ctx.cfgManager.getIntOption(37), 0);
    EXPECT_GT(doc.obtainedAt, 0);
}

TEST_F(TslSignatureTest, SignatureFaults) {
    const Signer &signer = pki.signer("pl-signer");
    const std::string signedXml = text(sign(nationalList(), signer, pki.dir()));
    // Cuts out the whole signature element. The closing tag is searched with its final bracket, so
    // the end of SignatureValue is not taken for it, and the 15 added is that tag's length.
    const std::string signature = signedXml.substr(signedXml.find("<ds:Signature"),
                                                   signedXml.find("</ds:Signature>") + 15 - signedXml.find("<ds:Signature"));
    const std::string unsignedXml = list("PL", {}, {}, "2030-01-01T00:00:00Z", false);
    // Inserts before the first occurrence of the marker. Before the root's closing tag this gives
    // a second signature beside the first; before the end of SchemeInformation it gives one that
    // is not a direct child of the root.
    auto withSignatureIn = [&](const std::string &xml, const std::string &before, const std::string &sig) {
        std::string out = xml;
        out.insert(out.find(before), sig);
        return out;
    };
    auto replaced = [&](std::string xml, const std::string &from, const std::string &to) {
        xml.replace(xml.find(from), from.size(), to);
        return xml;
    };
    struct Case {
        const char *name;
        std::string xml;
        int code;
        std::string text;
    };
    const std::string cover = "Podpis nie obejmuje całej listy TSL";
    // Several cases alter SignedInfo, which spoils the signature value too, yet they expect the
    // format error: the shape of the signature is judged before the verdict counts. The tampered
    // case keeps the shape and changes PL to CZ in the signed content, so it gets as far as the
    // verifier's reason. The nested case starts from the unsigned list, because a further
    // signature in a signed one would be refused as the second.
    const std::vector<Case> cases = {
        {"none", unsignedXml, EORV_INV_ORV_MSG, "ovXmlVerify()"},
        {"two", withSignatureIn(signedXml, "</tsl:TrustServiceStatusList>", signature), EORV_INV_TSL_FORMAT,
         "Znaleniono więcej niż 1 podpis"},
        {"nested", withSignatureIn(unsignedXml, "</tsl:SchemeInformation>", signature), EORV_INV_TSL_FORMAT, cover},
        {"other id", replaced(signedXml, "URI=\"\"", "URI=\"#sig\""), EORV_INV_TSL_FORMAT, cover},
        {"two references",
         replaced(signedXml, "</ds:SignedInfo>", "<ds:Reference URI=\"\"/></ds:SignedInfo>"), EORV_INV_TSL_FORMAT,
         cover},
        {"not enveloped",
         replaced(signedXml, "http://www.w3.org/2000/09/xmldsig#enveloped-signature",
                  "http://www.w3.org/2001/10/xml-exc-c14n#"),
         EORV_INV_TSL_FORMAT, cover},
        {"xpath",
         replaced(signedXml, "http://www.w3.org/2001/10/xml-exc-c14n#\"/>\n</ds:Transforms>",
                  "http://www.w3.org/TR/1999/REC-xpath-19991116\"/>\n</ds:Transforms>"),
         EORV_INV_TSL_FORMAT, cover},
        {"tampered", replaced(signedXml, "<tsl:SchemeTerritory>PL", "<tsl:SchemeTerritory>CZ"), EORV_MSGSIGN,
         "Kod przyczyny: 5"},
    };
    ctx.cfgManager.setOption(37, 0, true);
    for (const Case &c : cases) {
        TslDocument doc;
        try {
            parseFromMemory(doc, &ctx, bytes(c.xml));
            ADD_FAILURE() << c.name;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, c.code) << c.name;
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        }
        // An exception leaves parseFromMemory by another path than success does, so the restored
        // option is checked after each refusal as well.
        EXPECT_EQ(ctx.cfgManager.getIntOption(37), 0) << c.name;
    }
}

// Calls the shape check by itself: changing the URI after signing breaks the signature value,
// which this check does not look at.
TEST_F(TslSignatureTest, ReferenceToTheRootId) {
    const std::string signedXml = text(sign(nationalList(), pki.signer("pl-signer"), pki.dir()));
    std::string byId = signedXml;
    // The six characters of the attribute with its empty value become a reference by Id. The
    // root's own Id is accepted as covering the whole list, just as the empty URI is.
    byId.replace(byId.find("URI=\"\""), 6, "URI=\"#tsl\"");
    EXPECT_NO_THROW(checkListSignatureShape(bytes(byId)));
    // A second element with the root's Id could be the one the reference resolves to.
    std::string twice = byId;
    // Puts the same Id on TSLType, whose bare opening tag is 13 characters long. The check has to
    // refuse the list even though the root still matches the reference.
    twice.replace(twice.find("<tsl:TSLType>"), 13, "<tsl:TSLType Id=\"tsl\">");
    try {
        checkListSignatureShape(bytes(twice));
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_TSL_FORMAT);
    }
}

// A context for lists checked by what the program installed: nothing, as
// in a program that did not call installXmlListVerifier, until a test
// installs the XML library's verifier; each test leaves nothing installed.
class TslEngineSignatureTest : public TslDocumentTest {
protected:
    // Connects the key, certificate and revocation managers too, where TslSignatureTest connects
    // the configuration alone. No verifier is installed here; that is left to the tests.
    TslEngineSignatureTest() {
        ctx.cfgManager.setContext(&ctx);
        ctx.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY));
        ctx.keyManager.setContext(&ctx);
        ctx.certManager.attachContext(&ctx);
        ctx.revManager.setContext(&ctx);
    }
    ~TslEngineSignatureTest() override { installTslSignatureVerifier(nullptr); }
    ORVctx ctx;
};

// The XML library's verifier, installed as the programs do: the XML API
// verifies the list xmlsec1 signed; a list changed after signing is refused
// with the verdict's reason.
TEST_F(TslEngineSignatureTest, XmlsecSignedListVerifiedByTheXmlApi) {
    installXmlListVerifier();
    // An end-entity certificate (no extensions) in the signature's KeyInfo.
    Signer signer;
    signer.cert = orvalis::test::opensslVersion1(
        pki.dir(), "lista", orvalis::test::opensslGenKey(pki.dir(), "lista", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}));
    const std::string signedXml = text(sign(nationalList(), signer, pki.dir()));
    TslDocument doc;
    parseFromMemory(doc, &ctx, bytes(signedXml));
    ASSERT_TRUE(doc.signer);
    SignedCertificate expected;
    ASSERT_GT(expected.readFrom(signer.cert.der, 0), 0);
    EXPECT_TRUE(*doc.signer == expected);

    std::string changed = signedXml;
    // The new date has the same length and is just as valid, so the list stays well-formed and
    // only the digest over the signed content can give the change away.
    changed.replace(changed.find("2030-01-01"), 10, "2031-01-01");
    TslDocument refused;
    try {
        parseFromMemory(refused, &ctx, bytes(changed));
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_MSGSIGN);
        EXPECT_EQ(std::string(e.what()).rfind("Kod przyczyny: ", 0), 0u) << e.what();
    }
    // A refused list must not leave a signer in the document, or a caller could take it for a
    // verified one.
    EXPECT_FALSE(refused.signer);
}

// Linking the XML library installs nothing: without the call every list
// is refused as not there, the option restored.
TEST_F(TslEngineSignatureTest, NoInstalledVerifierRefusesEveryList) {
    ASSERT_EQ(installTslSignatureVerifier(nullptr), nullptr);
    ctx.cfgManager.setOption(37, 0, true);
    TslDocument doc;
    try {
        parseFromMemory(doc, &ctx, sign(nationalList(), pki.signer("pl-signer"), pki.dir()));
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        // The text is the same as for the list without a signature in SignatureFaults. Only the
        // code, EORV_NOT_IMPL against EORV_INV_ORV_MSG, tells that the verifier is lacking and not
        // the signature.
        EXPECT_EQ(e.code, EORV_NOT_IMPL);
        EXPECT_STREQ(e.what(), "ovXmlVerify()");
    }
    EXPECT_FALSE(doc.signer);
    EXPECT_EQ(ctx.cfgManager.getIntOption(37), 0);
}

}  // namespace
