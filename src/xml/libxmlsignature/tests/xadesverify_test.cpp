// The XAdES property reader of signature verification: signatures made by
// our creator (both signing-certificate versions, policy, commitment type,
// data-object format, a signature timestamp from a loopback authority) read
// back into the records they were written from, and hand-edited properties
// with validation data from openssl (certificates, `openssl ca -gencrl`,
// `openssl ocsp`, `openssl ts -reply` tokens) for the checks, codes and
// report texts.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libcms/ocspresp.h"
#include "libx509/certificate.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/timestamptokenlist.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/hex.h"

namespace orvalis::test {
namespace {

// Command output ends in a line break, while the values compared with it have none, so only
// trailing line breaks are cut. Breaks inside the text and trailing blanks stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string base64(const Bytes &bytes) { return xmlBase64Encode(bytes.data(), bytes.size()); }

// Replaces each occurrence from left to right. A text without the searched string comes back
// unchanged and without complaint, so an edit in a case has an effect only while its search string
// still matches what Fragment writes.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // string is not replaced again. The searched string must not be empty: an empty one is found
    // at every position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One signature document read the way the parser reads it before the
// qualifying properties: the signature, its Id and value, the XAdES
// version of the properties.
class Reading {
public:
    explicit Reading(const std::string &text) {
        bindKeyFileContext(engine);
        EXPECT_EQ(parseXmlMemory(parsed, text.data(), text.size()), 0) << text;
    }
    // The tree belongs to this object and the parser only points into it. Nodes and attributes
    // taken from a Reading may be used only while it lives.
    ~Reading() { xmlFreeDoc(parsed.doc); }
    // A copy would free the same tree a second time.
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    // 0 or the code checkQualifyingProperties throws.
    int run() {
        xmlNodePtr signature = findElement(parsed.root, xel::Signature, xns::Ds, -1);
        EXPECT_NE(signature, nullptr);
        // The expectation above has already failed the test by now; -1 only lets the caller go on
        // to its next case instead of following a null node.
        if (!signature) return -1;
        // From here to the signature value the parser is filled by hand with what the reader
        // relies on. The Id is what Target is held against, and the value node is what a signature
        // timestamp covers, so leaving either out would change the results of those cases.
        parser = std::make_unique<XmlSigParser>(&ctx, parsed.root, &ctx.m_docs, false, false);
        parser->m_signatureNode = signature;
        parser->m_signatureId = attributeText(signature, "Id");
        parser->m_signedInfoNode = findChildElement(signature, xel::SignedInfo, xns::Ds);
        parser->m_signatureValueNode = findChildElement(signature, xel::SignatureValue, xns::Ds);
        // No namespace is given to the search, because the properties may stand in either XAdES
        // namespace; the test of the href below tells which one it is.
        xmlNodePtr qualifying = findElement(signature->children, xel::QualifyingProperties, nullptr, 1);
        EXPECT_NE(qualifying, nullptr);
        // Only the 1.1.1 namespace changes the parser's settings. For the other one the parser
        // keeps the values it was constructed with.
        if (qualifying->ns && xmlStrEqual(qualifying->ns->href, BAD_CAST xns::Xades111)) {
            parser->m_xades111 = true;
            parser->m_xadesNs = xns::Xades111;
        }
        // Only the engine's own exception becomes a return value. Another type passes through and
        // is reported by the test framework as a failure. The text of the exception is kept apart
        // from the report, because the two differ and one case compares it.
        try {
            parser->checkQualifyingProperties(&engine, qualifying);
        } catch (const OrvApiException &e) {
            message = e.what();
            return e.code;
        }
        return 0;
    }
    std::string report() { return reportText(engine); }
    // Looks for the fixed opening of a verification entry followed by the given text, so cases
    // write only the part behind the colon. The text need not be the whole entry: one ending in
    // SigningCertificate also matches an entry that goes on with V2.
    bool reported(const std::string &text) {
        return report().find("Błąd podczas weryfikacji podpisu: " + text) != std::string::npos;
    }
    // The cast is not checked at run time, so the class must be the one the reader stores under
    // that type. A type that was not read gives null, and where only presence matters the tests
    // ask for the base class SignedAttributeXml.
    template <class T>
    T *attribute(int type) {
        return static_cast<T *>(parser->m_signedAttrs.find(type));
    }

    // The parser gets pointers to ctx and its document list, and reports into engine. Members are
    // destroyed in reverse order, so both must stay declared before the parser for it to go first.
    ORVctx engine;
    OVxmlCtx ctx;
    XmlParsed parsed;
    std::unique_ptr<XmlSigParser> parser;
    std::string message;
};

// ---------------------------------------------------------------- creator

using XadesReadBack = CheckedTsaSuite;

// Signs once for each signing-certificate version, writes the signature out as text and reads that
// text back. The expected certificate values come from openssl, not from the creator, so a mistake
// shared by writer and reader would still show.
TEST_F(XadesReadBack, OurSignaturesGiveTheRecordsTheyWereWrittenFrom) {
    const XmlSigningKey &key = XmlSigners::get().rsa();
    // The binary digest goes through base64 -A, which writes a single line, the same form as the
    // content of DigestValue.
    const std::string certDigest = trimmed(runChecked(
        {"/bin/sh", "-c", "openssl dgst -sha256 -binary | openssl base64 -A"},
        std::string(key.cert.der.begin(), key.cert.der.end())));
    const std::string issuer = trimmed(runChecked(
        {"openssl", "x509", "-in", key.cert.certPem.string(), "-noout", "-issuer", "-nameopt", "RFC2253"}));
    // openssl prints the serial number in hexadecimal while X509SerialNumber is decimal: 1068
    // becomes 4200. Python does the conversion because a serial number may be longer than a
    // machine integer.
    const std::string serial = trimmed(runChecked(
        {"/bin/sh", "-c", "openssl x509 -noout -serial -in " + key.cert.certPem.string() +
                              " | cut -d= -f2 | python3 -c 'import sys; print(int(sys.stdin.read(), 16))'"}));

    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        XmlSigner signer(key, tsaServers());
        // 3 is the engine's code for SHA-256: the certificate digest below equals the sha256 one
        // from openssl and comes back with algorithm 3, and so does the imprint of the timestamp.
        signer.useHash(3);
        signer.engine->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        // Option 45 selects the version of the signing-certificate property. setOption answers 1
        // on success, unlike the ovXml functions below, which answer 0.
        ASSERT_EQ(signer.engine->cfgManager.setOption(45, version, true), 1);
        XmlContext xml;
        XmlRef *ref = nullptr;
        ASSERT_EQ(ovXmlAddObjectRef(xml.load("<dane>tre\xc5\x9b\xc4\x87</dane>", "dane.xml", XDOC_XML), nullptr, &ref),
                  0);
        DataObjectFormatInfo *format = nullptr;
        ASSERT_EQ(ovXmlRefGetDataObjectFormat(ref, &format), 0);
        ASSERT_EQ(ovXmlSetDataObjectFormat(format, 2, "text/xml"), 0);
        ASSERT_EQ(ovXmlSetSignaturePolicy(xml.ctx, "1.2.616.1.113527.2.4.1.1", 3, "q83vEjRWeJA=",
                                          "http://example.com/polityka"),
                  0);
        // The number comes back as a URI: the reader's identifier is compared with
        // commitmentTypeUri(4) below, so both places must change together.
        int commitment = 4;
        ASSERT_EQ(ovXmlSetOption(xml.ctx, 3, &commitment, sizeof commitment), 0);
        ASSERT_EQ(xml.ctx->createSignature(signer.engine.get(), true), 0) << signer.report();
        // Taken from the creator before reading, since the second tree is parsed from text and
        // shares no nodes with the first; the two can be compared only by value.
        const std::string signedPropertiesId = xml.creator().m_signedPropertiesId;

        Reading reading(documentText(xml.ctx->m_rootNode));
        ASSERT_EQ(reading.run(), 0) << reading.report();
        XmlSigParser &parser = *reading.parser;
        EXPECT_EQ(parser.m_signedPropertiesId, signedPropertiesId);
        XPathQuery xpath(reading.parsed.doc);

        auto *certificate = reading.attribute<SignedAttributeXmlSigningCertificate>(XATTR_SIGNING_CERTIFICATE);
        ASSERT_NE(certificate, nullptr);
        EXPECT_EQ(certificate->digestAlgorithm, 3);
        EXPECT_EQ(base64(Bytes(certificate->digest.begin(), certificate->digest.end())), certDigest);
        EXPECT_TRUE(certificate->issuerSerialPresent);
        // openssl puts "issuer=" before the name, so the same prefix is added here instead of
        // being cut from the expected text.
        EXPECT_EQ("issuer=" + certificate->issuerName, issuer);
        EXPECT_EQ(certificate->serialNumber, serial);

        auto *time = reading.attribute<SignedAttributeXmlSigningTime>(XATTR_SIGNING_TIME);
        ASSERT_NE(time, nullptr);
        std::string written = xpath.text("//xades:SigningTime");
        // Turns the written time into the form of description: 2025-06-30T20:15:07Z becomes
        // 2025.06.30 20:15:07. Dropping the Z without shifting the hour is right only because the
        // creator writes the time in UTC.
        written = replaced(replaced(replaced(written, "-", "."), "T", " "), "Z", "");
        EXPECT_EQ(time->description(0), written);

        auto *policy = reading.attribute<SignedAttributeXmlText>(XATTR_SIGNATURE_POLICY);
        ASSERT_NE(policy, nullptr);
        // The policy was given to the creator as a bare dotted identifier; in the properties it
        // stands as a URI with the urn:oid: prefix, and that is what the reader shows.
        EXPECT_NE(policy->text.find("urn:oid:1.2.616.1.113527.2.4.1.1"), std::string::npos) << policy->text;
        EXPECT_NE(policy->text.find("http://example.com/polityka"), std::string::npos);
        auto *commitmentType = reading.attribute<SignedAttributeXmlCommitmentType>(XATTR_COMMITMENT_TYPE);
        ASSERT_NE(commitmentType, nullptr);
        EXPECT_EQ(commitmentType->identifier, commitmentTypeUri(4));
        EXPECT_TRUE(commitmentType->allSignedDataObjects);
        auto *objectFormat = reading.attribute<SignedAttributeXmlText>(XATTR_DATA_OBJECT_FORMAT);
        ASSERT_NE(objectFormat, nullptr);
        EXPECT_NE(objectFormat->text.find("text/xml"), std::string::npos) << objectFormat->text;
        // Certificate, time, policy, commitment type and data-object format. The count proves that
        // nothing was stored beyond the five records looked at above.
        EXPECT_EQ(parser.m_signedAttrs.getCount(), 5);

        // The signature timestamp: its token, element, canonicalisation and what it covers.
        ASSERT_EQ(parser.m_timestamps.size(), 1u);
        // The list holds tokens through a base pointer. The dynamic cast makes the test fail if
        // the reader built a token of another class for this element.
        auto *token = dynamic_cast<XmlSignatureTimeStampToken *>(parser.m_timestamps.front().get());
        ASSERT_NE(token, nullptr);
        EXPECT_TRUE(xmlStrEqual(token->element->name, BAD_CAST xel::SignatureTimeStamp));
        // The creator uses the canonicalisation of SignedInfo for the timestamp too, so the
        // expected URI is read from the document instead of being written here.
        EXPECT_EQ(token->c14nUri, xpath.text("/ds:Signature/ds:SignedInfo/ds:CanonicalizationMethod/@Algorithm"));
        EXPECT_EQ(token->info.policy, "1.2.3.4.1");
        EXPECT_EQ(token->imprintAlgorithm, 3);
        // The set holds node pointers, so this compares identity: the token covers this very
        // SignatureValue node and nothing else.
        EXPECT_EQ(parser.m_timestampedNodes, (std::set<xmlNodePtr>{parser.m_signatureValueNode}));
        EXPECT_TRUE(xmlStrEqual(parser.m_unsignedSignaturePropertiesNode->name,
                                BAD_CAST xel::UnsignedSignatureProperties));
        EXPECT_TRUE(parser.m_archiveTimestamps.empty());
        // Only archive timestamps add to this list, so it stays empty although a signature
        // timestamp with its own imprint algorithm was read.
        EXPECT_TRUE(parser.m_dataDigestAlgs.empty());
        EXPECT_EQ(reading.report().find("Błąd"), std::string::npos) << reading.report();
    }
}

// ---------------------------------------------------------------- fragments

// Validation data made by openssl once per program: the signer's
// certificate, a CRL of its CA, OCSP responses whole and basic, and
// timestamp tokens.
struct Material {
    // Built at the first call and kept to the end of the program, because the openssl runs are
    // slow. The constructor must not use Fragment: its default members call get(), which would
    // enter the initialisation of this static a second time. The result is not const, since
    // token() writes files.
    static Material &get() {
        static Material material;
        return material;
    }

    std::string file(const std::string &name) const { return dir.file(name).string(); }

    // `openssl ts -reply` token (DER) over some data with `digest`.
    Bytes token(const std::string &digest) {
        // The name of the digest is part of the data, so tokens made with different digests also
        // cover different data. Every call overwrites the same files, and only the returned bytes
        // outlast the next one.
        writeFile(dir.file("data.txt"), std::string("dane ") + digest);
        // The query names no policy, so the authority answers with its default one. The digest
        // must be among those listed under digests in the configuration, or openssl refuses the
        // request.
        runChecked({"openssl", "ts", "-query", "-data", file("data.txt"), "-" + digest, "-no_nonce", "-out",
                    file("q.tsq")});
        // With -token_out openssl writes the bare token instead of the whole response with its
        // status, and the bare token is what EncapsulatedTimeStamp holds.
        runChecked({"openssl", "ts", "-reply", "-config", tsaConfig, "-queryfile", file("q.tsq"), "-token_out", "-out",
                    file("token.der")});
        return readFileBytes(file("token.der"));
    }

    // The directory and the key are set up before the constructor body runs, which needs both from
    // its first lines on.
    TempDir dir;
    const XmlSigningKey &key = XmlSigners::get().rsa();
    std::string certDigest, issuer, serial;
    Bytes crl, ocspWhole, ocspBasic;
    std::string tsaConfig;

private:
    Material() {
        const std::string der(key.cert.der.begin(), key.cert.der.end());
        certDigest = trimmed(runChecked({"/bin/sh", "-c", "openssl dgst -sha256 -binary | openssl base64 -A"}, der));
        issuer = trimmed(runChecked(
            {"openssl", "x509", "-in", key.cert.certPem.string(), "-noout", "-issuer", "-nameopt", "RFC2253"}));
        // The name goes into X509IssuerName as it stands, so the label openssl prints before it
        // has to go.
        issuer = issuer.substr(std::strlen("issuer="));
        serial = trimmed(runChecked({"/bin/sh", "-c",
                                     "openssl x509 -noout -serial -in " + key.cert.certPem.string() +
                                         " | cut -d= -f2 | python3 -c 'import sys; print(int(sys.stdin.read(), 16))'"}));

        const OpensslCert &ca = XmlSigners::get().ca;
        OpensslCrlIssuer issuerOfCrls(dir.path() / "crl", ca);
        crl = issuerOfCrls.issue();

        // One line of an openssl CA database with fields parted by tabs: V for valid, the expiry
        // time, an empty revocation time, the serial in hexadecimal, the file name and the
        // subject. The two tabs in a row are the empty field. The serial has to be that of the
        // signer's certificate, or the responder would answer "unknown".
        writeFile(dir.file("index.txt"), std::string("V\t351231235959Z\t\t1068\tunknown\t/CN=Podpis rsa\n"));
        // The request is written to a file and the second command answers it from the index, so no
        // server takes part. The CA signs the response itself, which spares a separate responder
        // certificate.
        runChecked({"openssl", "ocsp", "-issuer", ca.certPem.string(), "-cert", key.cert.certPem.string(), "-reqout",
                    file("req.der")});
        runChecked({"openssl", "ocsp", "-index", file("index.txt"), "-rsigner", ca.certPem.string(), "-rkey",
                    ca.keyPem.string(), "-CA", ca.certPem.string(), "-reqin", file("req.der"), "-respout",
                    file("resp.der"), "-ndays", "1"});
        ocspWhole = readFileBytes(file("resp.der"));
        // The basic response: the OCTET STRING of responseBytes, as openssl asn1parse finds it.
        const std::string parsed = runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", file("resp.der")});
        // In an OCSP response the first OCTET STRING is the one that wraps the basic response;
        // before it come only the status, the sequences and the type identifier. The loop can
        // therefore stop at the first match.
        std::size_t offset = 0;
        for (std::size_t line = 0, next; line < parsed.size(); line = next + 1) {
            next = parsed.find('\n', line);
            // The last line may have no line break; its end is then the end of the text, and next
            // + 1 passes the size and ends the loop.
            if (next == std::string::npos) next = parsed.size();
            const std::string text = parsed.substr(line, next - line);
            if (text.find("OCTET STRING") != std::string::npos) {
                // A line begins with the offset, as in "   27:d=3 ...". The part before the first
                // colon is "   27", and stoul skips the blanks and gives 27.
                offset = std::stoul(text.substr(0, text.find(':')));
                break;
            }
        }
        // With -strparse openssl starts at the content of the element at that offset, so the file
        // gets the basic response without the OCTET STRING header around it.
        runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", file("resp.der"), "-strparse",
                    std::to_string(offset), "-noout", "-out", file("basic.der")});
        ocspBasic = readFileBytes(file("basic.der"));

        // An authority of its own, reached without HTTP.
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("tsa.key"), "-out",
                    file("tsa.pem"), "-subj", "/CN=Znacznik", "-days", "30", "-addext",
                    "extendedKeyUsage=critical,timeStamping"});
        // openssl takes the serial number of each token from this file and writes the next one
        // back, so two tokens never carry the same number.
        writeFile(dir.file("tsaserial"), std::string("01\n"));
        // The certificate above has timeStamping as a critical and sole extended key usage,
        // without which openssl does not accept it as the signer of a token.
        tsaConfig = file("tsa.cnf");
        writeFile(dir.file("tsa.cnf"), "[ tsa ]\ndefault_tsa = t\n[ t ]\nserial = " + file("tsaserial") +
                                           "\nsigner_cert = " + file("tsa.pem") + "\nsigner_key = " + file("tsa.key") +
                                           "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                                           "digests = sha1, sha256, sha384\ness_cert_id_alg = sha1\n");
    }
};

// The parts of a signature a case changes; @NS@ is the XAdES namespace.
struct Fragment {
    // The default values together make a signature that reads with code 0 and no error entry. A
    // case edits as few members as possible, so that a failure can come only from its own change.
    std::string ns = xns::Xades;
    // The value "none" leaves the attribute out, while an empty string writes Target="", and the
    // reader has a separate text for each of the two.
    std::string target = "#S1";
    // Holds the leading blank and the whole attribute, so clearing it gives a SignatureValue
    // without Id and no stray characters.
    std::string valueId = " Id=\"SV\"";
    // The offset of two hours is there to be converted: the reader has to give 20:15:07, not
    // 22:15:07.
    std::string signingTime = "<xades:SigningTime>2025-06-30T22:15:07+02:00</xades:SigningTime>";
    std::string signingCertificate = standardSigningCertificate();
    // Written behind the signing certificate inside the signed signature properties. A second copy
    // of a property placed here makes a duplicate.
    std::string signedExtra;
    std::string dataObjects;
    std::string unsignedProperties;

    // The algorithm named here has to match the digest that Material computes, SHA-256. The prefix
    // applies to the inner pair only; CertDigest itself stays in the XAdES namespace.
    static std::string certDigest(const std::string &digestNs = "ds") {
        return "<xades:CertDigest><" + digestNs + ":DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><" +
               digestNs + ":DigestValue>" + Material::get().certDigest + "</" + digestNs + ":DigestValue></xades:CertDigest>";
    }
    // The issuer is a parameter so that a case can give a name that does not read, while the
    // serial number stays the real one.
    static std::string issuerSerial(const std::string &issuer) {
        return "<xades:IssuerSerial><ds:X509IssuerName>" + issuer + "</ds:X509IssuerName><ds:X509SerialNumber>" +
               Material::get().serial + "</ds:X509SerialNumber></xades:IssuerSerial>";
    }
    static std::string standardSigningCertificate() {
        return "<xades:SigningCertificate><xades:Cert>" + certDigest() + issuerSerial(Material::get().issuer) +
               "</xades:Cert></xades:SigningCertificate>";
    }

    // Puts the members together in schema order. The enclosing elements for data objects and
    // unsigned properties are written only when there is something in them, because an empty
    // element and a missing one are different inputs to the reader.
    std::string text() const {
        std::string dataObjectProperties =
            dataObjects.empty() ? "" : "<xades:SignedDataObjectProperties>" + dataObjects + "</xades:SignedDataObjectProperties>";
        std::string unsignedPart = unsignedProperties.empty()
                                       ? ""
                                       : "<xades:UnsignedProperties><xades:UnsignedSignatureProperties>" +
                                             unsignedProperties +
                                             "</xades:UnsignedSignatureProperties></xades:UnsignedProperties>";
        // The digest of the reference and the signature value are fillers: run() reads the
        // properties and does not verify the signature. Of the two objects at the end the
        // reference names only "obj", and the archive timestamp case needs one of each kind.
        return replaced(
            "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><ds:SignedInfo>"
            "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<ds:Reference URI=\"#obj\"><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
            "<ds:DigestValue>AAAA</ds:DigestValue></ds:Reference></ds:SignedInfo>"
            "<ds:SignatureValue" + valueId + ">c2lnbmF0dXJl</ds:SignatureValue>"
            "<ds:Object><xades:QualifyingProperties xmlns:xades=\"@NS@\"" +
                (target == "none" ? std::string() : " Target=\"" + target + "\"") +
                "><xades:SignedProperties Id=\"SP\"><xades:SignedSignatureProperties>" + signingTime +
                signingCertificate + signedExtra + "</xades:SignedSignatureProperties>" + dataObjectProperties +
                "</xades:SignedProperties>" + unsignedPart +
                "</xades:QualifyingProperties></ds:Object><ds:Object Id=\"obj\">dane</ds:Object>"
                "<ds:Object Id=\"extra\">inne</ds:Object></ds:Signature>",
            "@NS@", ns);
    }
};

// One row of a table for runCases. A null edit leaves the default fragment as it is, and a null
// check adds nothing to the comparison of code and report.
struct FragmentCase {
    const char *name;
    std::function<void(Fragment &)> edit;
    int code;
    // A report text that must be written; empty: none containing "Błąd".
    std::string report;
    std::function<void(Reading &)> check;
};

// The reader writes the etsi: prefix in its texts whatever prefix the document uses; the fragments
// here use xades:.
constexpr char kElement[] = "błąd przetwarzania elementu: etsi:";

// Each case gets a new fragment and a new Reading with its own engine, so neither properties nor
// report entries pass from one case to the next.
void runCases(const std::vector<FragmentCase> &cases) {
    for (const FragmentCase &c : cases) {
        SCOPED_TRACE(c.name);
        Fragment fragment;
        if (c.edit) c.edit(fragment);
        Reading reading(fragment.text());
        // A wrong code does not stop the case, so the report and the check still run. A check that
        // follows a pointer or an index therefore has to guard it with an ASSERT of its own, which
        // leaves only that check.
        EXPECT_EQ(reading.run(), c.code) << reading.report() << reading.message;
        if (c.report.empty())
            EXPECT_EQ(reading.report().find("Błąd"), std::string::npos) << reading.report();
        else
            EXPECT_TRUE(reading.reported(c.report)) << reading.report();
        if (c.check) c.check(reading);
    }
}

// The attributes are put straight behind the element name, so a caller has to begin them with a
// blank.
std::string encapsulated(const Bytes &token, const std::string &attributes = "", const std::string &prefix = "xades") {
    return "<" + prefix + ":EncapsulatedTimeStamp" + attributes + ">" + base64(token) + "</" + prefix +
           ":EncapsulatedTimeStamp>";
}

// Cases for Target and the signed signature properties. Apart from the first they change one thing
// each and tell apart three outcomes: an exception with a code, an error entry with code 0, and a
// defect that is passed over in silence.
TEST(XadesSignedPropertiesReader, TargetAndSignedSignatureProperties) {
    // IssuerSerial { GeneralNames { [1] "a@b.pl" }, 5 }
    const Bytes rfc822 = fromHex("300d30088106614062" "2e706c020105");
    runCases({
        {"everything read", nullptr, 0, "",
         [](Reading &r) {
             auto *time = r.attribute<SignedAttributeXmlSigningTime>(XATTR_SIGNING_TIME);
             ASSERT_NE(time, nullptr);
             EXPECT_EQ(time->description(0), "2025.06.30 20:15:07");
             EXPECT_EQ(r.parser->m_signedPropertiesId, "SP");
             // The default fragment has no unsigned properties, and the node pointer then stays
             // null.
             EXPECT_EQ(r.parser->m_unsignedSignaturePropertiesNode, nullptr);
         }},
        {"Target without #", [](Fragment &f) { f.target = "S1"; }, 0,
         "błędny format podpisu XML (błędna wartość atrybutu Target elementu etsi:QualifyingProperties)",
         [](Reading &r) {
             // A Target without # gives only the entry about its form; the entry about another
             // signature does not follow, although "S1" is not the expected "#S1" either. Reading
             // goes on and the certificate is stored. A missing or empty Target, in contrast,
             // throws.
             EXPECT_EQ(r.report().find("nie wskazuje"), std::string::npos);
             EXPECT_NE(r.attribute<SignedAttributeXml>(XATTR_SIGNING_CERTIFICATE), nullptr);
         }},
        {"Target of another signature", [](Fragment &f) { f.target = "#S2"; }, 0,
         "błędny format podpisu XML (atrybut Target elementu etsi:QualifyingProperties nie wskazuje na weryfikowany "
         "podpis)",
         nullptr},
        {"no Target", [](Fragment &f) { f.target = "none"; }, EORV_INV_ORV_MSG,
         "błędny format podpisu XML (element etsi:QualifyingProperties atrybut Target)", nullptr},
        {"empty Target", [](Fragment &f) { f.target = ""; }, EORV_INV_ORV_MSG,
         "błędny format podpisu XML (brak atrybutu Id elementu ds:Signature lub Target elementu "
         "etsi:QualifyingProperties)",
         nullptr},
        {"two SigningTime", [](Fragment &f) { f.signedExtra = f.signingTime; }, EORV_INV_ORV_MSG,
         std::string(kElement) + "SigningTime", nullptr},
        {"SigningTime not a time", [](Fragment &f) { f.signingTime = "<xades:SigningTime>2025-13-01T00:00:00Z</xades:SigningTime>"; },
         EORV_INV_ORV_MSG, std::string(kElement) + "SigningTime", nullptr},
        {"SigningCertificate and SigningCertificateV2",
         [](Fragment &f) {
             // The two versions count as one property: the V2 element after the default V1 is
             // refused like a repeated one, and the entry names SigningCertificate.
             f.signedExtra = "<xades:SigningCertificateV2><xades:Cert>" + Fragment::certDigest() +
                             "</xades:Cert></xades:SigningCertificateV2>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SigningCertificate", nullptr},
        {"IssuerSerialV2 with an rfc822Name",
         [&](Fragment &f) {
             // The structure is well formed, but its only name is an e-mail address, so there is
             // no directory name to take as the issuer. This fails with the certificate format
             // code, not with the message code used by most neighbours.
             f.signingCertificate = "<xades:SigningCertificateV2><xades:Cert>" + Fragment::certDigest() +
                                    "<xades:IssuerSerialV2>" + base64(rfc822) +
                                    "</xades:IssuerSerialV2></xades:Cert></xades:SigningCertificateV2>";
         },
         EORV_INV_CRT_FMT, std::string(kElement) + "SigningCertificate", nullptr},
        {"unreadable X509IssuerName",
         [](Fragment &f) {
             // An issuer name that does not read is no error: the record is kept with its digest
             // and only issuerSerialPresent stays false, so the certificate can still be found by
             // digest.
             f.signingCertificate = "<xades:SigningCertificate><xades:Cert>" + Fragment::certDigest() +
                                    Fragment::issuerSerial("CN=") + "</xades:Cert></xades:SigningCertificate>";
         },
         0, "",
         [](Reading &r) {
             auto *certificate = r.attribute<SignedAttributeXmlSigningCertificate>(XATTR_SIGNING_CERTIFICATE);
             ASSERT_NE(certificate, nullptr);
             EXPECT_FALSE(certificate->issuerSerialPresent);
             EXPECT_EQ(base64(Bytes(certificate->digest.begin(), certificate->digest.end())), Material::get().certDigest);
         }},
        {"digest of the wrong length",
         [](Fragment &f) {
             // Only the algorithm changes, the value stays: the reader expects the 48 bytes of
             // SHA-384 and finds the 32 of SHA-256.
             f.signingCertificate = replaced(f.signingCertificate, "xmlenc#sha256", "xmldsig-more#sha384");
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SigningCertificate", nullptr},
        {"digest that is no Base64",
         [](Fragment &f) { f.signingCertificate = replaced(f.signingCertificate, Material::get().certDigest, "!!"); },
         EORV_XML_TRANSFORM_FAILED, std::string(kElement) + "SigningCertificate", nullptr},
        {"something else after CertDigest",
         [](Fragment &f) {
             // After CertDigest the reader accepts only the issuer and serial element. The
             // exception text names that place, while the report names the whole property.
             f.signingCertificate = "<xades:SigningCertificate><xades:Cert>" + Fragment::certDigest() +
                                    "<xades:Inne/></xades:Cert></xades:SigningCertificate>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SigningCertificate",
         [](Reading &r) { EXPECT_EQ(r.message, "processCert, Wrong value at IssuerSerial"); }},
        {"no signing certificate", [](Fragment &f) { f.signingCertificate.clear(); }, EORV_INV_ORV_MSG,
         "błędny format podpisu XML (brak elementu etsi:SigningCertificate)", nullptr},
        {"element outside the schema", [](Fragment &f) { f.signedExtra = "<xades:Inne/>"; }, EORV_INV_ORV_MSG,
         "błędny format podpisu XML (element spoza schematu XAdES)", nullptr},
        {"implied policy, place and role",
         [](Fragment &f) {
             // The three optional properties in one fragment. An implied policy has no identifier,
             // so the reader shows a fixed text for it; place and role are shown with the content
             // of their elements.
             f.signedExtra = "<xades:SignaturePolicyIdentifier><xades:SignaturePolicyImplied/>"
                             "</xades:SignaturePolicyIdentifier><xades:SignatureProductionPlace><xades:City>Gda"
                             "\xc5\x84sk</xades:City></xades:SignatureProductionPlace><xades:SignerRole>"
                             "<xades:ClaimedRoles><xades:ClaimedRole>prezes</xades:ClaimedRole></xades:ClaimedRoles>"
                             "</xades:SignerRole>";
         },
         0, "",
         [](Reading &r) {
             EXPECT_EQ(r.attribute<SignedAttributeXmlText>(XATTR_SIGNATURE_POLICY)->text, "nieokreślona wprost (implied)");
             EXPECT_NE(r.attribute<SignedAttributeXmlText>(XATTR_PRODUCTION_PLACE)->text.find("Gda\xc5\x84sk"),
                       std::string::npos);
             // The expected text includes the tag, so the role is kept as XML and not reduced to
             // its words.
             EXPECT_NE(r.attribute<SignedAttributeXmlText>(XATTR_SIGNER_ROLE)->text.find("<xades:ClaimedRole>prezes"),
                       std::string::npos);
         }},
    });
}

// The schema fixes the order inside the property: identifier, object references, the mark for all
// objects, qualifiers. The first case keeps to it, the others each break one rule.
TEST(XadesSignedPropertiesReader, CommitmentTypeIndication) {
    const std::string id = "<xades:CommitmentTypeId><xades:Identifier>" + std::string(commitmentTypeUri(2)) +
                           "</xades:Identifier></xades:CommitmentTypeId>";
    // The identifier always comes first, so a case that uses this varies only what follows it.
    const auto indication = [&](const std::string &rest) {
        return "<xades:CommitmentTypeIndication>" + id + rest + "</xades:CommitmentTypeIndication>";
    };
    // A refused indication must leave no record behind, not even one with the identifier that had
    // already been read.
    const auto noCommitment = [](Reading &r) { EXPECT_EQ(r.attribute<SignedAttributeXml>(XATTR_COMMITMENT_TYPE), nullptr); };
    runCases({
        {"ObjectReference then AllSignedDataObjects",
         [&](Fragment &f) {
             // The object reference and the mark for all objects are accepted together as long as
             // they stand in this order. The unknown element at the end is passed over here, while
             // among the signed signature properties the same element is refused.
             f.dataObjects = indication(
                 "<xades:ObjectReference>#r1</xades:ObjectReference><xades:AllSignedDataObjects/>"
                 "<xades:CommitmentTypeQualifiers/>") +
                 "<xades:DataObjectFormat ObjectReference=\"#r1\"><xades:MimeType>text/plain</xades:MimeType>"
                 "</xades:DataObjectFormat><xades:Inne/>";
         },
         0, "",
         [](Reading &r) {
             auto *commitment = r.attribute<SignedAttributeXmlCommitmentType>(XATTR_COMMITMENT_TYPE);
             ASSERT_NE(commitment, nullptr);
             EXPECT_EQ(commitment->identifier, commitmentTypeUri(2));
             EXPECT_TRUE(commitment->allSignedDataObjects);
             EXPECT_EQ(commitment->objectReferences, std::vector<std::string>{"#r1"});
             EXPECT_NE(r.attribute<SignedAttributeXmlText>(XATTR_DATA_OBJECT_FORMAT)->text.find("text/plain"),
                       std::string::npos);
         }},
        {"AllSignedDataObjects then ObjectReference",
         [&](Fragment &f) {
             // The same two elements as in the first case in reverse order, which alone makes the
             // reader refuse them.
             f.dataObjects =
                 indication("<xades:AllSignedDataObjects/><xades:ObjectReference>#r1</xades:ObjectReference>");
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "CommitmentTypeIndication", noCommitment},
        {"two qualifier lists",
         [&](Fragment &f) {
             // A single list of qualifiers passes in the first case; the second one is what fails
             // here.
             f.dataObjects = indication("<xades:CommitmentTypeQualifiers/><xades:CommitmentTypeQualifiers/>");
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "CommitmentTypeIndication", noCommitment},
        {"no Identifier",
         [&](Fragment &f) {
             f.dataObjects = "<xades:CommitmentTypeIndication><xades:CommitmentTypeId/></xades:CommitmentTypeIndication>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "CommitmentTypeIndication", noCommitment},
    });
}

// The unsigned properties: timestamps, references, values, countersignatures.
TEST(XadesUnsignedPropertiesReader, TimeStampsOfBothForms) {
    Material &m = Material::get();
    // Two digests are needed so that the list of archive imprint algorithms below shows which
    // token gave which entry.
    const Bytes sha256Token = m.token("sha256");
    const Bytes sha1Token = m.token("sha1");
    const std::string c14n = "<ds:CanonicalizationMethod Algorithm=\"" + std::string(xuri::ExcC14n) + "\"/>";
    // The digest pair of the signing certificate stays in the XML Signature namespace.
    const auto to111 = [](Fragment &f) { f.ns = xns::Xades111; };
    runCases({
        {"signature and archive timestamps",
         [&](Fragment &f) {
             // Four stamps in one fragment: a signature timestamp with everything optional, a
             // stamp over signature and references with unknown content, and the two forms of
             // archive timestamp. The second is passed over, so only one token lands in
             // m_timestamps.
             f.unsignedProperties =
                 "<xades:SignatureTimeStamp><xades:Include URI=\"#SV\" referencedData=\"true\"/>" + c14n +
                 encapsulated(sha256Token, " Encoding=\"" + std::string(xuri::EncodingBer) + "\"") +
                 "</xades:SignatureTimeStamp><xades:SigAndRefsTimeStamp><xades:Inne/></xades:SigAndRefsTimeStamp>"
                 "<xades:ArchiveTimeStamp>" + encapsulated(sha1Token) + "</xades:ArchiveTimeStamp>"
                 "<v141:ArchiveTimeStamp xmlns:v141=\"http://uri.etsi.org/01903/v1.4.1#\">" + encapsulated(sha256Token) +
                 "</v141:ArchiveTimeStamp>";
         },
         0, "",
         [](Reading &r) {
             XmlSigParser &p = *r.parser;
             ASSERT_EQ(p.m_timestamps.size(), 1u);
             auto *stamp = static_cast<XmlTimeStampToken *>(p.m_timestamps.front().get());
             EXPECT_EQ(stamp->c14nUri, xuri::ExcC14n);
             EXPECT_EQ(stamp->imprintAlgorithm, 3);
             EXPECT_EQ(p.m_timestampedNodes, (std::set<xmlNodePtr>{p.m_signatureValueNode}));
             ASSERT_EQ(p.m_archiveTimestamps.size(), 2u);
             auto *first = static_cast<XmlArchiveTimeStampToken *>(p.m_archiveTimestamps.front().get());
             // Tokens are stored in document order, so front and back are the 1.3.2 and the 1.4.1
             // element. The namespace of the element sets version141.
             auto *second = static_cast<XmlArchiveTimeStampToken *>(p.m_archiveTimestamps.back().get());
             EXPECT_FALSE(first->version141);
             EXPECT_TRUE(second->version141);
             EXPECT_TRUE(first->c14nUri.empty());
             // The codes of the imprint algorithms of the archive tokens in document order: 1 for
             // SHA-1, then 3 for SHA-256. The signature timestamp adds nothing.
             EXPECT_EQ(p.m_dataDigestAlgs, (std::list<int>{1, 3}));
             // Built in verification mode: a 1.4.1 token covers the referenced object too.
             const auto objects = [](const XmlArchiveTimeStampToken &token) {
                 // Collects the Ids of the covered ds:Object elements in the order of coverage.
                 // The lists are compared whole, so the object that holds the qualifying
                 // properties would show up as an extra entry.
                 std::vector<std::string> ids;
                 for (const CoveredEntry &entry : token.entries)
                     if (xmlStrEqual(entry.element->name, BAD_CAST xel::Object))
                         ids.push_back(attributeText(entry.element, "Id"));
                 return ids;
             };
             // The older form lists only the object no reference names, the newer one lists both.
             // What "obj" contributes to the older form comes in through its reference, as the
             // first entry marked as referenced data.
             EXPECT_EQ(objects(*first), std::vector<std::string>{"extra"});
             EXPECT_EQ(objects(*second), (std::vector<std::string>{"obj", "extra"}));
             EXPECT_EQ(first->entries.front().referencedData, true);
         }},
        {"unknown canonicalisation",
         [&](Fragment &f) {
             // A readable element with an algorithm the engine does not know is told apart from a
             // malformed one by its own code.
             f.unsignedProperties = "<xades:SignatureTimeStamp><ds:CanonicalizationMethod Algorithm=\"urn:inna\"/>" +
                                    encapsulated(sha256Token) + "</xades:SignatureTimeStamp>";
         },
         EORV_NOT_IMPL, std::string(kElement) + "SignatureTimeStamp", nullptr},
        {"Include without a fragment",
         [&](Fragment &f) {
             // A URI of "#" alone names no element, so there is nothing the token could be said to
             // cover.
             f.unsignedProperties = "<xades:ArchiveTimeStamp><xades:Include URI=\"#\"/>" + encapsulated(sha256Token) +
                                    "</xades:ArchiveTimeStamp>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "ArchiveTimeStamp", nullptr},
        {"a certificate for a token",
         [&](Fragment &f) {
             // The certificate is valid Base64 and valid DER, so the refusal has to come from
             // reading it as a token and not from an earlier step.
             f.unsignedProperties =
                 "<xades:SignatureTimeStamp>" + encapsulated(m.key.cert.der) + "</xades:SignatureTimeStamp>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SignatureTimeStamp", nullptr},
        {"1.1.1 form",
         [&](Fragment &f) {
             // In 1.1.1 the covered element is named by HashDataInfo, and the canonicalisation
             // stands among its transforms. The signing certificate is still read, although its
             // digest pair lies in another namespace than the elements around it.
             to111(f);
             f.unsignedProperties =
                 "<xades:SignatureTimeStamp><xades:HashDataInfo URI=\"#SV\"><ds:Transforms><ds:Transform "
                 "Algorithm=\"" + std::string(xuri::C14n) + "\"/></ds:Transforms></xades:HashDataInfo>" +
                 encapsulated(sha256Token, " Encoding=\"" + std::string(xuri::EncodingDer) + "\"") +
                 "</xades:SignatureTimeStamp>";
         },
         0, "",
         [](Reading &r) {
             EXPECT_TRUE(r.parser->m_xades111);
             EXPECT_EQ(r.parser->m_timestamps.size(), 1u);
             EXPECT_NE(r.attribute<SignedAttributeXml>(XATTR_SIGNING_CERTIFICATE), nullptr);
         }},
        {"1.1.1 form with BER",
         [&](Fragment &f) {
             // Differs from the accepted case in the encoding attribute: BER passes in the newer
             // namespace, as the first case shows, but not in 1.1.1.
             to111(f);
             f.unsignedProperties = "<xades:SignatureTimeStamp><xades:HashDataInfo URI=\"#SV\"/>" +
                                    encapsulated(sha256Token, " Encoding=\"" + std::string(xuri::EncodingBer) + "\"") +
                                    "</xades:SignatureTimeStamp>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SignatureTimeStamp", nullptr},
        {"1.1.1 form naming another element",
         [&](Fragment &f) {
             // The element exists in the document, so the URI resolves; it is refused because a
             // signature timestamp must name the signature value.
             to111(f);
             f.unsignedProperties = "<xades:SignatureTimeStamp><xades:HashDataInfo URI=\"#obj\"/>" +
                                    encapsulated(sha256Token) + "</xades:SignatureTimeStamp>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SignatureTimeStamp", nullptr},
        {"1.1.1 form over a value without Id",
         [&](Fragment &f) {
             to111(f);
             // Without the Id nothing in the document answers to "#SV", and the reader does not
             // fall back on the value it already knows.
             f.valueId.clear();
             f.unsignedProperties = "<xades:SignatureTimeStamp><xades:HashDataInfo URI=\"#SV\"/>" +
                                    encapsulated(sha256Token) + "</xades:SignatureTimeStamp>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "SignatureTimeStamp", nullptr},
        {"1.1.1 with CertificateValues",
         [&](Fragment &f) {
             // The same element with the same certificate reads without error in the newer
             // namespace, so the version alone decides here.
             to111(f);
             f.unsignedProperties = "<xades:CertificateValues><xades:EncapsulatedX509Certificate>" +
                                    base64(m.key.cert.der) + "</xades:EncapsulatedX509Certificate></xades:CertificateValues>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "CertificateValues", nullptr},
    });
}

TEST(XadesUnsignedPropertiesReader, ReferencesValuesAndCounterSignatures) {
    Material &m = Material::get();
    const std::string crlDigest = trimmed(runChecked(
        {"/bin/sh", "-c", "openssl dgst -sha256 -binary | openssl base64 -A"}, std::string(m.crl.begin(), m.crl.end())));
    // The pair serves both kinds of reference. For the OCSP one it is not the digest of a
    // response, which does no harm because the reader stores the digest without looking for the
    // response.
    const std::string digestPair = "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
                                   "<ds:DigestValue>" + crlDigest + "</ds:DigestValue>";
    // The lambda is called on the spot, so crlRef is a finished string with the issuer CN=ca. The
    // case with a bad identifier changes it afterwards by text replacement.
    const std::string crlRef = [&](const std::string &issuer) {
        return "<xades:CRLRef><xades:DigestAlgAndValue>" + digestPair +
               "</xades:DigestAlgAndValue><xades:CRLIdentifier><xades:Issuer>" + issuer +
               "</xades:Issuer><xades:IssueTime>2025-01-02T03:04:05Z</xades:IssueTime><xades:Number>1000"
               "</xades:Number></xades:CRLIdentifier></xades:CRLRef>";
    }("CN=ca");
    // Here the identifier comes before the digest, in a CRL reference after it; the schema orders
    // the two differently.
    const std::string ocspRef = "<xades:OCSPRef><xades:OCSPIdentifier><xades:ResponderID><xades:ByName>CN=ocsp"
                                "</xades:ByName></xades:ResponderID><xades:ProducedAt>2025-01-02T03:04:05Z"
                                "</xades:ProducedAt></xades:OCSPIdentifier><xades:DigestAlgAndValue>" +
                                digestPair + "</xades:DigestAlgAndValue></xades:OCSPRef>";
    const auto values = [](const std::string &inner) {
        return "<xades:RevocationValues>" + inner + "</xades:RevocationValues>";
    };
    const auto crlValue = [&] { return "<xades:EncapsulatedCRLValue>" + base64(m.crl) + "</xades:EncapsulatedCRLValue>"; };
    const auto ocspValue = [&](const Bytes &der) {
        return "<xades:EncapsulatedOCSPValue>" + base64(der) + "</xades:EncapsulatedOCSPValue>";
    };
    const auto certificateValues = [&] {
        return "<xades:CertificateValues><xades:EncapsulatedX509Certificate>" + base64(m.key.cert.der) +
               "</xades:EncapsulatedX509Certificate></xades:CertificateValues>";
    };
    // Encodes a parsed object again, so it can be compared with the bytes openssl made. Equal
    // bytes show that the whole object was kept and that decoding lost nothing.
    const auto encodingOf = [](ASNobject &object) {
        Bytes out;
        EXPECT_GT(object.encode(out), 0);
        return out;
    };
    runCases({
        {"complete references",
         [&](Fragment &f) {
             f.unsignedProperties = "<xades:CompleteCertificateRefs><xades:CertRefs><xades:Cert>" + Fragment::certDigest() +
                                    Fragment::issuerSerial(m.issuer) +
                                    "</xades:Cert></xades:CertRefs></xades:CompleteCertificateRefs>"
                                    "<xades:CompleteRevocationRefs><xades:CRLRefs>" + crlRef + "</xades:CRLRefs><xades:OCSPRefs>" +
                                    ocspRef + "</xades:OCSPRefs></xades:CompleteRevocationRefs>";
         },
         0, "",
         [&](Reading &r) {
             XmlSigParser &p = *r.parser;
             ASSERT_EQ(p.m_certificateRefs.items.size(), 1u);
             CertRef &cert = *p.m_certificateRefs.items.front();
             EXPECT_EQ(base64(Bytes(cert.digest.begin(), cert.digest.end())), m.certDigest);
             EXPECT_TRUE(cert.issuerSerialPresent);
             SignedCertificate signer;
             // The record made from the XML is tried on the certificate it describes, which shows
             // that its digest, issuer and serial are stored in a form that can be compared, and
             // not only read.
             ASSERT_GT(signer.readFrom(m.key.cert.der, 0), 0);
             EXPECT_TRUE(cert.matchesCertificate(signer));
             // CRL and OCSP references share one list in document order. Each item has one of its
             // two pointers set and the other null, so the pointer has to be tested before use.
             ASSERT_EQ(p.m_revocationRefs.items.size(), 2u);
             CrlRef *crl = p.m_revocationRefs.items[0]->crl.get();
             ASSERT_NE(crl, nullptr);
             EXPECT_EQ(p.m_revocationRefs.items[0]->ocsp, nullptr);
             EXPECT_EQ(crl->digestAlgorithm, 3);
             EXPECT_EQ(base64(Bytes(crl->digest.begin(), crl->digest.end())), crlDigest);
             EXPECT_TRUE(crl->crlIdPresent);
             EXPECT_TRUE(crl->numberPresent);
             // Different fields are checked on the two times, which are both 2025-01-02T03:04:05Z:
             // year and second here, the hour on the OCSP reference.
             EXPECT_EQ(crl->issueTime.year, 2025);
             EXPECT_EQ(crl->issueTime.second, 5);
             OcspRef *ocsp = p.m_revocationRefs.items[1]->ocsp.get();
             ASSERT_NE(ocsp, nullptr);
             EXPECT_TRUE(ocsp->digestPresent);
             EXPECT_TRUE(ocsp->responderNamePresent);
             EXPECT_FALSE(ocsp->responderKeyHashPresent);
             EXPECT_EQ(ocsp->producedAt.hour, 3);
         }},
        {"CRL identifier that does not read",
         [&](Fragment &f) {
             // As with the issuer of a certificate reference, a name that does not read only
             // clears the flag. The reference stays in the list and can still be matched by
             // digest.
             f.unsignedProperties = "<xades:CompleteRevocationRefs><xades:CRLRefs>" +
                                    replaced(crlRef, "CN=ca", "CN=") + "</xades:CRLRefs></xades:CompleteRevocationRefs>";
         },
         0, "",
         [](Reading &r) {
             ASSERT_EQ(r.parser->m_revocationRefs.items.size(), 1u);
             EXPECT_FALSE(r.parser->m_revocationRefs.items[0]->crl->crlIdPresent);
         }},
        {"OCSP responder by key",
         [&](Fragment &f) {
             // The responder may be named by the hash of its key instead of by name. The reader
             // decodes the Base64 and sets the flag of that form.
             f.unsignedProperties =
                 "<xades:CompleteRevocationRefs><xades:OCSPRefs>" +
                 replaced(ocspRef, "<xades:ByName>CN=ocsp</xades:ByName>", "<xades:ByKey>AQID</xades:ByKey>") +
                 "</xades:OCSPRefs></xades:CompleteRevocationRefs>";
         },
         0, "",
         [](Reading &r) {
             // The bounds-checked at() turns an empty list into an exception, which the test
             // framework reports, instead of an invalid access.
             OcspRef &ocsp = *r.parser->m_revocationRefs.items.at(0)->ocsp;
             EXPECT_TRUE(ocsp.responderKeyHashPresent);
             EXPECT_EQ(ocsp.responderKeyHash, (std::vector<std::uint8_t>{1, 2, 3}));
         }},
        {"revocation references without any",
         [](Fragment &f) { f.unsignedProperties = "<xades:CompleteRevocationRefs><xades:Inne/></xades:CompleteRevocationRefs>"; },
         EORV_INV_ORV_MSG, std::string(kElement) + "CompleteRevocationRefs", nullptr},
        {"OCSPRefs before CRLRefs",
         [&](Fragment &f) {
             // Both lists are correct by themselves and are accepted in the other order in the
             // first case; CRLRefs has to come first.
             f.unsignedProperties = "<xades:CompleteRevocationRefs><xades:OCSPRefs>" + ocspRef +
                                    "</xades:OCSPRefs><xades:CRLRefs>" + crlRef +
                                    "</xades:CRLRefs></xades:CompleteRevocationRefs>";
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "CompleteRevocationRefs", nullptr},
        {"two CompleteCertificateRefs",
         [&](Fragment &f) {
             // Each copy is valid without the optional issuer and serial. What is refused is the
             // second element of the same name.
             const std::string refs = "<xades:CompleteCertificateRefs><xades:CertRefs><xades:Cert>" +
                                      Fragment::certDigest() + "</xades:Cert></xades:CertRefs></xades:CompleteCertificateRefs>";
             f.unsignedProperties = refs + refs;
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "CompleteCertificateRefs", nullptr},
        {"values: certificate, CRL, whole and basic OCSP responses",
         [&](Fragment &f) {
             // The OCSP value is given once as the whole response and once as the basic one inside
             // it, since the reader takes both forms.
             f.unsignedProperties = certificateValues() +
                                    values("<xades:CRLValues>" + crlValue() + "</xades:CRLValues><xades:OCSPValues>" +
                                           ocspValue(m.ocspWhole) + ocspValue(m.ocspBasic) + "</xades:OCSPValues>");
         },
         0, "",
         [&](Reading &r) {
             XmlSigParser &p = *r.parser;
             ASSERT_EQ(p.m_values.items.size(), 1u);
             EXPECT_EQ(encodingOf(*p.m_values.items[0]), m.key.cert.der);
             ASSERT_EQ(p.m_revocationValues.size(), 3u);
             EXPECT_EQ(encodingOf(*p.m_revocationValues[0]->m_crl), m.crl);
             EXPECT_EQ(p.m_revocationValues[0]->m_ocsp, nullptr);
             ASSERT_NE(p.m_revocationValues[1]->m_ocsp, nullptr);
             EXPECT_EQ(encodingOf(*p.m_revocationValues[1]->m_ocsp), m.ocspBasic);
             // Both inputs end as the same object: the whole response is unwrapped on reading, so
             // later code finds the basic response in either case.
             EXPECT_EQ(encodingOf(*p.m_revocationValues[2]->m_ocsp), m.ocspBasic);
         }},
        {"CRLValues with another element second",
         [&](Fragment &f) {
             // Reading of the list stops at the first foreign element without an error. The value
             // behind it is no CRL and would fail if it were reached, so code 0 and one stored
             // value show that it was not.
             f.unsignedProperties = values("<xades:CRLValues>" + crlValue() + "<xades:Inne/>" +
                                           "<xades:EncapsulatedCRLValue>AQID</xades:EncapsulatedCRLValue></xades:CRLValues>");
         },
         0, "", [](Reading &r) { EXPECT_EQ(r.parser->m_revocationValues.size(), 1u); }},
        {"an unsuccessful OCSP response",
         [&](Fragment &f) { f.unsignedProperties = values("<xades:OCSPValues>" + ocspValue(fromHex("30030a0101")) + "</xades:OCSPValues>"); },
         EORV_INV_ORV_MSG, std::string(kElement) + "RevocationValues", nullptr},
        {"something after OCSPValues",
         [&](Fragment &f) { f.unsignedProperties = values("<xades:OCSPValues/><xades:Inne/>"); }, EORV_INV_ORV_MSG,
         std::string(kElement) + "RevocationValues", nullptr},
        {"a CRL that is no CRL",
         [&](Fragment &f) {
             // A certificate is sound DER of another type, so this checks that the content is read
             // as a CRL and not merely decoded.
             f.unsignedProperties = values("<xades:CRLValues><xades:EncapsulatedCRLValue>" + base64(m.key.cert.der) +
                                           "</xades:EncapsulatedCRLValue></xades:CRLValues>");
         },
         EORV_INV_ORV_MSG, std::string(kElement) + "RevocationValues", nullptr},
        {"timestamp validation data",
         [&](Fragment &f) {
             // The same certificate and CRL elements as before, but inside the container for
             // timestamps. The unknown element after them is passed over.
             f.unsignedProperties = "<v141:TimeStampValidationData xmlns:v141=\"http://uri.etsi.org/01903/v1.4.1#\">" +
                                    certificateValues() + values("<xades:CRLValues>" + crlValue() + "</xades:CRLValues>") +
                                    "<xades:Inne/></v141:TimeStampValidationData>";
         },
         0, "",
         [](Reading &r) {
             // The values go into lists of their own. The signature's lists must stay empty, or
             // data meant for a timestamp would count as given for the signature.
             EXPECT_EQ(r.parser->m_tsValidationValues.items.size(), 1u);
             EXPECT_EQ(r.parser->m_tsRevocationValues.size(), 1u);
             EXPECT_TRUE(r.parser->m_values.items.empty());
             EXPECT_TRUE(r.parser->m_revocationValues.empty());
         }},
        {"timestamp validation data that does not read",
         [&](Fragment &f) {
             // An empty CertificateValues makes the reading fail with a code but without an error
             // entry; the empty report text in this row asserts just that.
             f.unsignedProperties = "<v141:TimeStampValidationData xmlns:v141=\"http://uri.etsi.org/01903/v1.4.1#\">"
                                    "<xades:CertificateValues/></v141:TimeStampValidationData>";
         },
         EORV_INV_ORV_MSG, "", nullptr},
        {"countersignatures",
         [](Fragment &f) {
             // The signatures have an Id and no content, which is enough because a
             // countersignature is only recorded at this point and not yet read.
             f.unsignedProperties =
                 "<xades:CounterSignature><ds:Signature Id=\"C1\"/></xades:CounterSignature>"
                 "<xades:CounterSignature><ds:Signature Id=\"C2\"/></xades:CounterSignature>";
         },
         0, "",
         [](Reading &r) {
             ASSERT_EQ(r.parser->m_counterSigs.size(), 2u);
             auto *properties = dynamic_cast<SignaturePropertiesXml *>(r.parser->m_counterSigs.back()->properties.get());
             ASSERT_NE(properties, nullptr);
             EXPECT_EQ(attributeText(properties->signature, "Id"), "C2");
             ASSERT_NE(properties->parser, nullptr);
             // Each countersignature gets a parser of its own on the same root as the outer one.
             // Its signature node is still null: the parser is prepared, but the signature has not
             // been parsed.
             EXPECT_EQ(properties->parser->m_root, r.parser->m_root);
             EXPECT_EQ(properties->parser->m_signatureNode, nullptr);
         }},
        {"an empty countersignature",
         [](Fragment &f) { f.unsignedProperties = "<xades:CounterSignature/>"; }, EORV_INV_ORV_MSG,
         std::string(kElement) + "CounterSignature", nullptr},
    });
}

// Qualifying properties without signed properties, and an element of
// another name where the unsigned ones belong.
TEST(XadesQualifyingPropertiesReader, WhatMayFollowTheSignedProperties) {
    // Ends without closing SignedProperties, so that a case can close it at once or put another
    // element before the end. Every user of this string has to add the closing tag.
    const std::string signedProperties =
        "<xades:SignedProperties Id=\"SP\"><xades:SignedSignatureProperties><xades:SigningCertificate><xades:Inne/>"
        "</xades:SigningCertificate></xades:SignedSignatureProperties>";
    const struct {
        const char *name;
        std::string properties;
        int code;
        const char *report;  // null: no entry
    } cases[] = {
        {"nothing", "", 0, nullptr},
        {"only unsigned", "<xades:UnsignedProperties/>", 0, nullptr},
        {"another element after the signed properties", signedProperties + "</xades:SignedProperties><xades:Inne/>",
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element spoza schematu XAdES)"},
        {"SignedProperties without Id", "<xades:SignedProperties/>", EORV_INV_ORV_MSG,
         "błędny format podpisu XML (element etsi:SignedProperties brak atrybutu Id)"},
        {"another element after the signature properties", signedProperties + "<xades:Inne/></xades:SignedProperties>",
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element etsi:SignedDataObjectProperties)"},
        {"no signature properties", "<xades:SignedProperties Id=\"SP\"><xades:Inne/></xades:SignedProperties>",
         EORV_INV_ORV_MSG, "błędny format podpisu XML (element etsi:SignedSignatureProperties)"},
        {"unsigned properties of another kind first",
         "<xades:UnsignedProperties><xades:UnsignedDataObjectProperties/><xades:UnsignedSignatureProperties>"
         "<xades:CounterSignature/></xades:UnsignedSignatureProperties></xades:UnsignedProperties>",
         0, nullptr},
        {"empty SignedSignatureProperties",
         "<xades:SignedProperties Id=\"SP\"><xades:SignedSignatureProperties/></xades:SignedProperties>",
         EORV_INV_ORV_MSG, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The document is written out here instead of through Fragment, because Fragment always
        // writes SignedProperties and half of the cases need it missing or malformed.
        Reading reading("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><ds:SignedInfo/>"
                        "<ds:SignatureValue>AA==</ds:SignatureValue><ds:Object><xades:QualifyingProperties "
                        "xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Target=\"#S1\">" +
                        c.properties + "</xades:QualifyingProperties></ds:Object></ds:Signature>");
        EXPECT_EQ(reading.run(), c.code) << reading.report();
        if (c.report)
            EXPECT_TRUE(reading.reported(c.report)) << reading.report();
        else
            EXPECT_EQ(reading.report().find("Błąd"), std::string::npos) << reading.report();
        // Holds in every case, also where unsigned properties are present: an empty
        // UnsignedProperties sets no node, and neither does one that begins with the properties of
        // data objects. In that last case the empty countersignature behind them, an error in the
        // test above, is not reached.
        EXPECT_EQ(reading.parser->m_unsignedSignaturePropertiesNode, nullptr);
    }
}

}  // namespace
}  // namespace orvalis::test
