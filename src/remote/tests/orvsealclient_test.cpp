/*
 * Drives the seal client over real HTTP(S) against a local stub server and checks both ends: the
 * codes, messages, files and log lines that the client yields, and the requests that the stub
 * recorded. A test scripts the stub's answer for a path, makes the call through a new client, then
 * reads the recorded request back as JSON. The stub looks up its routes on each request, so a
 * route has to be set before the call it serves and can be replaced between two calls. Signing
 * first asks for the upload limit and only then posts, so a signing test needs an answer for both
 * paths. Recorded requests pile up for as long as the stub lives, which is why tests look at the
 * latest one or compare counts.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/remote/orvsealclient.h"
#include "src/remote/remotetext.h"
#include "src/remote/tests/rest_stub.h"
#include "testsupport/peer_process.h"

using nlohmann::json;
using orvalis::test::Bytes;
using resttest::RestStub;

namespace {

// Chosen to need encoding in a query: two non-ASCII letters, a space, a slash, and the & and =
// that would otherwise split the query into more parameters.
const char kAlias[] = "pieczęć 01/a&b=c";
// The alias percent-encoded byte by byte as UTF-8: ę is the bytes C4 99 and becomes %C4%99, the
// space becomes %20 (not +), and / & = become %2F %26 %3D.
const char kAliasQuery[] = "alias=piecz%C4%99%C4%87%2001%2Fa%26b%3Dc";
const char kUser[] = "operator";
// The colon is also the separator of Basic credentials. Only the first one separates, so a colon
// is allowed in the password but would not be in the user name. The ł makes the header depend on
// the UTF-8 bytes being kept.
const char kPassword[] = "tajne-hasło:1";

// A file that can't be opened reads as an empty string, so a comparison with the expected
// non-empty content fails instead of throwing.
std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps zero bytes, since the length comes from the iterators; the stub then sends each byte of
// the string unchanged.
std::string derText(const Bytes &der) { return std::string(der.begin(), der.end()); }

// googletest builds a new fixture for each test, so the stub, its routes, its recorded requests
// and the folder are never shared between tests.
class SealClientTest : public testing::Test {
protected:
    // The default limit of 1 MiB lets the small inputs of the signing tests through. Without this
    // route the stub would answer 404 and signing would stop before its POST.
    void SetUp() override { stub.route("/api/configuration", 200, R"({"maxFileUploadSize": 1048576})"); }

    // An empty `base` means the fixture's own stub. Each call builds a new client, so nothing kept
    // inside a client carries over from one call to the next.
    std::unique_ptr<OrvSealClient> client(const std::string &base = "") const {
        return std::make_unique<OrvSealClient>(base.empty() ? stub.url("/api") : base, kAlias, kUser, kPassword);
    }
    // A file of `size` bytes in the test's folder.
    std::string input(const std::string &name, std::size_t size) const {
        const std::string path = dir.file(name).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. An older file of the same name is overwritten.
        std::ofstream(path, std::ios::binary) << std::string(size, 'p');
        return path;
    }
    // Gives the path only and creates nothing, so a test can tell by the file's existence whether
    // signing opened it.
    std::string output() const { return dir.file("sealed.pdf").string(); }
    // Counts the uploads that reached the stub since it started. Callers that sign repeatedly have
    // to take the difference of two counts.
    std::size_t posts() const {
        std::size_t n = 0;
        // The comparison is a bool and adds 0 or 1. The stub splits off the query, so `path` is
        // compared without it.
        for (const json &request : stub.requests()) n += request["path"] == "/api/sign";
        return n;
    }

    RestStub stub;
    orvalis::test::TempDir dir;
    // The last member selects the digest. Other tests show 4 sent as SHA384 and 5 as SHA512, while
    // 1 is refused.
    const SealSignOptions pades{"PAdES", "ENVELOPED", "BES", 3};
};

TEST_F(SealClientTest, TestConnectionSendsTheCredentialsAndTheEncodedAlias) {
    // Each refusal has its own code as far as 403; 404 and 500 share the general connection
    // failure.
    const struct {
        int status, code;
    } rows[] = {{200, 0}, {400, EORV_INV_ALIAS}, {401, EORV_PASSWORD}, {403, EORV_KEY_PERM},
                {404, EORV_CONNECTION_FAILED}, {500, EORV_CONNECTION_FAILED}};
    for (const auto &row : rows) {
        stub.route("/api/login/check-login-credentials", row.status, "{}");
        // Made anew in each pass, so the lines checked below come from this call alone.
        netmgrtest::LogCapture log;
        EXPECT_EQ(client()->testConnection(), row.code) << row.status;
        const std::string lines = log.text();
        // The log shows the alias as it was given, not in its percent-encoded form.
        EXPECT_NE(lines.find(std::string("OrvSealClient::testConnection BEGIN urlAdress: ") + stub.url("/api") +
                             " certificateAlias: " + kAlias),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find("curl return code: 0 server return code: " + std::to_string(row.status)),
                  std::string::npos);
        // Neither the password in plain text nor the header that holds it in base64 may reach the
        // log.
        EXPECT_EQ(lines.find(kPassword), std::string::npos);
        EXPECT_EQ(lines.find("Basic "), std::string::npos);
    }
    // The request of the last row. The rows differ only in the stub's answer, so one request
    // stands for them all.
    const json request = stub.last();
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(request["path"], "/api/login/check-login-credentials");
    EXPECT_EQ(request["query"], kAliasQuery);
    EXPECT_EQ(request["headers"]["authorization"], resttest::basicAuthorization(kUser, kPassword));
    // The user agent is the bare version string of the libcurl in use, so the expected value is
    // asked of the library and not written out.
    EXPECT_EQ(request["headers"]["user-agent"], curl_version_info(CURLVERSION_NOW)->version);
    // Nothing listens on this port, so the connection itself fails and there is no HTTP status to
    // translate.
    const std::string closed = "https://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort());
    EXPECT_EQ(client(closed)->testConnection(), EORV_COULDNT_RESOLVE_HOST);
}

TEST_F(SealClientTest, GetCertificateDecodesTheAnswer) {
    const Bytes &der = tls_test::TestPki::get().rsaServer.der;
    stub.route("/api/certificate", 200, derText(der));
    SignedCertificate certificate;
    const SealResult result = client()->getCertificate(certificate);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(stub.last()["query"], kAliasQuery);
    MemFile encoded;
    // Stops the test when nothing was encoded, because the next line takes pointers into the
    // buffer.
    ASSERT_GT(certificate.write(encoded), 0);
    EXPECT_EQ(Bytes(encoded.GetPointer(0), encoded.GetPointer(0) + encoded.GetSize()), der);
    // An empty answer leaves the certificate as it was; one that is no
    // certificate is 72.
    stub.route("/api/certificate", 200, "");
    // The same object is passed in again on purpose: success with an empty body must leave the
    // certificate decoded above in place, as its unchanged length shows.
    EXPECT_EQ(client()->getCertificate(certificate).code, 0);
    EXPECT_EQ(certificate.encodedLength(), static_cast<int>(der.size()));
    stub.route("/api/certificate", 200, "not a certificate");
    EXPECT_EQ(client()->getCertificate(certificate).code, EORV_USERCRT);
}

TEST_F(SealClientTest, ErrorStatusesAndServiceMarkers) {
    const std::string sizeMarker = "org.apache.tomcat.util.http.fileupload.impl.FileSizeLimitExceededException";
    const std::string requestMarker = "org.apache.tomcat.util.http.fileupload.impl.SizeLimitExceededException";
    // A marker found in the body wins over the status: 401 alone is an authentication error, but
    // 401 with ErrorSignData is a signing error. When two markers occur, a fixed priority decides
    // and not their place in the text, so ErrorSignData wins though it comes second. Matching is
    // case-sensitive, and without a marker every listed status but 401 is a server error, 201 and
    // 204 included: only 200 counts as success.
    const struct {
        int status;
        std::string body;
        int code;
    } rows[] = {
        {401, "", EORV_AUTH_ERROR},
        {401, "x ErrorSignData y", EORV_JPELT_CANNOT_SIGN_DOCUMENT},
        {500, "boom", EORV_SERVER_ERROR},
        {201, "", EORV_SERVER_ERROR},
        {204, "", EORV_SERVER_ERROR},
        {500, "ErrorAddLongForm ErrorSignData", EORV_JPELT_CANNOT_SIGN_DOCUMENT},
        {500, "ErrorAddLongForm", EORV_JPELT_CANNOT_ADD_LONG_FORM},
        {400, "JPELT_SESSION_NOT_FOUND", EORV_JPELT_SESSION_NOT_FOUND},
        {400, "JPELT_SESSSION_EXPIRED", EORV_JPELT_SESSSION_EXPIRED},
        {400, "JPELT_SESSION_EXPIRED", EORV_SERVER_ERROR},
        {400, "ErrorInvalidVisualizationRectangle", EORV_JPELT_INVALID_VISUALIZATION},
        {400, "ErrorInvalidVisualizationPage", EORV_JPELT_INVALID_VISUALIZATION},
        {400, "errorsigndata", EORV_SERVER_ERROR},
        // Without the input-size flag a size marker means the picture.
        {413, sizeMarker, EORV_JPELT_GRAPH_SIZE},
        {413, requestMarker, EORV_JPELT_GRAPH_SIZE},
    };
    SignedCertificate certificate;
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + " " + row.body);
        stub.route("/api/certificate", row.status, row.body);
        netmgrtest::LogCapture log;
        const SealResult result = client()->getCertificate(certificate);
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.httpStatus, row.status);
        // The body is passed on unchanged as the message, also when a marker has decided the code.
        EXPECT_EQ(result.message, row.body);
        EXPECT_NE(log.text().find("OrvSealClient::analyzeResult ERROR : response code: " + std::to_string(row.status) +
                                  " response: " + row.body),
                  std::string::npos);
    }
    // With it (the input at least as long as the request text) the file.
    stub.route("/api/sign", 413, sizeMarker);
    // Both inputs are far below the configured limit, so the upload takes place and the service's
    // 413 decides. 5000 bytes is longer than the request text, so the file is blamed; 10 bytes is
    // shorter, so the picture is, even though none was given.
    EXPECT_EQ(client()->sign(input("big.pdf", 5000).c_str(), output().c_str(), pades, nullptr).code,
              EORV_JPELT_INFILE_SIZE);
    EXPECT_EQ(client()->sign(input("small.pdf", 10).c_str(), output().c_str(), pades, nullptr).code,
              EORV_JPELT_GRAPH_SIZE);
}

TEST_F(SealClientTest, TheUploadLimitOfTheConfiguration) {
    // The value is picked out of the text, not parsed as strict JSON: repeated colons and spaces
    // are skipped, and digits are read up to the first other character, so 12ab gives 12. A value
    // that doesn't start with a digit, an absent or unquoted key, and a number above INT_MAX
    // (2147483648 is one too many) all give 0.
    const struct {
        const char *body;
        int limit;
    } rows[] = {
        {R"({"maxFileUploadSize": 1048576})", 1048576},
        {R"({"maxFileUploadSize" : :  1048576,"x":1})", 1048576},
        {R"({"maxFileUploadSize":12ab})", 12},
        {R"({"maxFileUploadSize":2147483647})", INT_MAX},
        {R"({"maxFileUploadSize":2147483648})", 0},
        {R"({"maxFileUploadSize":"5"})", 0},
        {R"({"maxFileUploadSize":-5})", 0},
        {R"({"maxFileUploadSize":})", 0},
        {R"({"maxUploadSize":5})", 0},
        {R"({maxFileUploadSize:5})", 0},
    };
    for (const auto &row : rows) EXPECT_EQ(maxFileUploadSize(row.body), row.limit) << row.body;
    // -1 is a value the parser does not give in the rows above, so it shows whether the call wrote
    // to `limit`.
    int limit = -1;
    EXPECT_EQ(client()->getMaxFileSize(limit), 0);
    EXPECT_EQ(limit, 1048576);
    EXPECT_EQ(stub.last()["path"], "/api/configuration");
    stub.route("/api/configuration", 503, "maintenance");
    limit = -1;
    EXPECT_EQ(client()->getMaxFileSize(limit), EORV_SERVER_ERROR);
    // On failure the caller's variable stays untouched, so the return code has to be checked
    // before the limit is used.
    EXPECT_EQ(limit, -1);
}

TEST_F(SealClientTest, SignUploadsTheFileAndTheRequestText) {
    stub.route("/api/sign", 200, "SEALED-PDF");
    const std::string in = input("report.pdf", 100);
    // Page, x, y, height and width on the page, the picture's height and width.
    const SealGraphicSignature graphic{2, 10.5, 20, 30.25, 40, 1e-5, 1234567, "QUJD"};
    netmgrtest::LogCapture log;
    // DETACHED makes the request carry the file name as well, and digest 4 has to come out as
    // SHA384.
    const SealResult result = client()->sign(in.c_str(), output().c_str(), {"PAdES", "DETACHED", "T", 4}, &graphic);
    const std::string lines = log.text();
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(readFile(output()), "SEALED-PDF");
    const json request = stub.last();
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/api/sign");
    EXPECT_EQ(request["headers"]["authorization"], resttest::basicAuthorization(kUser, kPassword));
    // Must hold before the parts are indexed below. Their order is fixed: the file first, the
    // request text second.
    ASSERT_EQ(request["parts"].size(), 2u);
    const json &file = request["parts"][0];
    EXPECT_EQ(file["name"], "file");
    EXPECT_EQ(file["filename"], "report.pdf");
    EXPECT_EQ(file["content"], std::string(100, 'p'));
    const json &text = request["parts"][1];
    EXPECT_EQ(text["name"], "request");
    // Compared character by character, uneven spacing included. Numbers carry six significant
    // digits, so 1234567 is sent as 1.23457e+06. The picture's own height and width come before
    // those on the page, the reverse of their order in the struct.
    const std::string expected =
        std::string(R"({"signatureFormat": "PAdES","signatureType": "DETACHED","signatureForm": "T",)") +
        R"("certificateAlias": ")" + kAlias + R"(","systemId": "orvalis","digestAlgorithm": "SHA384",)" +
        R"("detachedSignatureFileName": "report.pdf", "graphicSignature" : {"pageNum": 2,"x": 10.5,"y": 20,)" +
        R"("imageHeight": 1e-05,"imageWidth": 1.23457e+06,"onPdfHeight": 30.25,"onPdfWidth": 40,"image": "QUJD" }})";
    EXPECT_EQ(text["content"], expected);
    // The stub reports an object as a list of name and value pairs, so this comparison covers the
    // order of the members too. The rounded width reads back as 1234570, not 1234567.
    EXPECT_EQ(text["json"],
              json::parse(R"([["signatureFormat","PAdES"],["signatureType","DETACHED"],["signatureForm","T"],)"
                          R"(["certificateAlias",")" + std::string(kAlias) +
                          R"("],["systemId","orvalis"],["digestAlgorithm","SHA384"],)"
                          R"(["detachedSignatureFileName","report.pdf"],["graphicSignature",[["pageNum",2],)"
                          R"(["x",10.5],["y",20],["imageHeight",1e-05],["imageWidth",1234570.0],)"
                          R"(["onPdfHeight",30.25],["onPdfWidth",40],["image","QUJD"]]]])"));
    EXPECT_NE(lines.find("orvSealClient sign : send request to server " + stub.url("/api/sign")), std::string::npos);
    // The full request text is logged, picture data included; the checks below keep the
    // credentials out of it.
    EXPECT_NE(lines.find("orvSealClient sign : request: " + expected), std::string::npos) << lines;
    EXPECT_NE(lines.find("OrvSealClient::analyzeResult : save response to file: " + output()), std::string::npos);
    EXPECT_EQ(lines.find(kPassword), std::string::npos);
    EXPECT_EQ(lines.find("Basic "), std::string::npos);
}

TEST_F(SealClientTest, RequestStringsAreEscapedAndTheDetachedNameIsTheLastComponent) {
    stub.route("/api/sign", 200, "S");
    // A quote, a backslash, a newline and a control character: each of them would break the JSON
    // string if it were sent unescaped.
    const std::string format = "Pa\"d\\ES\n\x01";
    // The name is cut after a backslash as well as after a slash; on a POSIX system sub\report.pdf
    // is a single file name in the test's folder. The quote shows two encodings of one name:
    // escaped in the JSON, %22 in the multipart header. The type is compared case-sensitively, so
    // "detached" adds no name.
    const struct {
        const char *file;
        const char *type;
        const char *name;  // null: no detachedSignatureFileName
        const char *partName;  // as libcurl writes it in the file part
    } rows[] = {
        {"report.pdf", "DETACHED", "report.pdf", "report.pdf"},
        {"sub\\report.pdf", "DETACHED", "report.pdf", "report.pdf"},
        {"a\"b.pdf", "DETACHED", "a\"b.pdf", "a%22b.pdf"},
        {"report.pdf", "detached", nullptr, "report.pdf"},
        {"report.pdf", "ENVELOPING", nullptr, "report.pdf"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file + std::string(" ") + row.type);
        const std::string in = input(row.file, 10);
        ASSERT_EQ(client()->sign(in.c_str(), output().c_str(), {format, row.type, "BES", 5}, nullptr).code, 0);
        const json request = stub.last();
        // The stub has already decoded this JSON, so equality with the original strings proves
        // that the escaping is reversible. Members are addressed by position: 0 format, 3 alias, 5
        // digest, 6 the detached name.
        const json &members = request["parts"][1]["json"];
        EXPECT_EQ(members[0], json::array({"signatureFormat", format}));
        EXPECT_EQ(members[3], json::array({"certificateAlias", kAlias}));
        EXPECT_EQ(members[5], json::array({"digestAlgorithm", "SHA512"}));
        if (row.name) {
            ASSERT_EQ(members.size(), 7u);
            EXPECT_EQ(members[6], json::array({"detachedSignatureFileName", row.name}));
        } else {
            EXPECT_EQ(members.size(), 6u);
        }
        EXPECT_EQ(request["parts"][0]["filename"], row.partName);
    }
}

TEST_F(SealClientTest, SignChecksInTheirOrder) {
    stub.route("/api/sign", 200, "S");
    SealGraphicSignature picture;
    // 2000 characters of picture data push the request text over the limit of 1000, while the
    // 10-byte input stays well below it.
    picture.image = std::string(2000, 'A');
    const std::string missingFolder = dir.file("none/sealed.pdf").string();
    // File and request text are each measured against the same limit, the file first. A missing
    // limit counts as 0: an empty file passes (0 is not above 0) and the request text fails, while
    // one byte already fails as the file, although the text is too long as well. The limit itself
    // is allowed: 1000 bytes pass, 1001 do not. In the failing rows nothing is posted and no
    // output file is left.
    const struct {
        const char *name;
        const char *configuration;
        std::size_t inputSize;  // npos: no input file
        int digest;
        const SealGraphicSignature *graphic;
        bool outputInMissingFolder;
        int code;
        bool outputMade, posted;
    } rows[] = {
        {"no limit, empty input", "{}", 0, 3, nullptr, false, EORV_JPELT_GRAPH_SIZE, false, false},
        {"no limit, one byte", "{}", 1, 3, nullptr, false, EORV_JPELT_INFILE_SIZE, false, false},
        {"exactly the limit", R"({"maxFileUploadSize":1000})", 1000, 3, nullptr, false, 0, true, true},
        {"a byte over the limit", R"({"maxFileUploadSize":1000})", 1001, 3, nullptr, false, EORV_JPELT_INFILE_SIZE,
         false, false},
        {"no input", R"({"maxFileUploadSize":1000})", std::string::npos, 3, nullptr, false, EORV_OP_INFILE, false,
         false},
        {"output folder missing", R"({"maxFileUploadSize":1000})", 10, 3, nullptr, true, EORV_OP_OUTFILE, false,
         false},
        {"SHA-1", R"({"maxFileUploadSize":1000})", 10, 1, nullptr, false, EORV_UNSAPORTED_HASH_ALGO, false, false},
        {"picture over the limit", R"({"maxFileUploadSize":1000})", 10, 3, &picture, false, EORV_JPELT_GRAPH_SIZE,
         false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what an earlier row left, or the existence check below would see the old file.
        std::filesystem::remove(output());
        stub.route("/api/configuration", 200, row.configuration);
        const std::string in =
            row.inputSize == std::string::npos ? dir.file("absent.pdf").string() : input("in.pdf", row.inputSize);
        // Taken before the call, because the stub keeps the uploads of the earlier rows too.
        const std::size_t before = posts();
        const std::string out = row.outputInMissingFolder ? missingFolder : output();
        const SealResult result = client()->sign(in.c_str(), out.c_str(), {"PAdES", "ENVELOPED", "BES", row.digest},
                                                 row.graphic);
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(std::filesystem::exists(output()), row.outputMade);
        EXPECT_EQ(posts() - before, row.posted ? 1u : 0u);
    }
    // The configuration's own failure comes first.
    stub.route("/api/configuration", 401, "");
    // The input would pass the size check, and the sign route still answers 200, so this code can
    // only come from the request for the limit.
    EXPECT_EQ(client()->sign(input("in.pdf", 1).c_str(), output().c_str(), pades, nullptr).code, EORV_AUTH_ERROR);
}

TEST_F(SealClientTest, AFailedWriteOfTheSealedFileIsNoSuccess) {
    stub.route("/api/sign", 200, "SEALED");
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. So the output
    // check passes and the error appears later, possibly only when buffered data is flushed; it
    // has a code of its own, apart from EORV_OP_OUTFILE.
    EXPECT_EQ(client()->sign(input("in.pdf", 10).c_str(), "/dev/full", pades, nullptr).code, EORV_WR_OUTFILE);
}

TEST_F(SealClientTest, TransportFailuresRedirectsAndLimits) {
    // Serves HTTPS with a certificate that the trusted test CA does not vouch for.
    RestStub untrusted(false, &tls_test::TestPki::get().untrustedServer);
    RestStub plain(true);
    RestStub other;
    // An empty 200 is a success that needs no certificate data, so a row's code depends on the
    // transport alone.
    for (RestStub *peer : {&stub, &untrusted, &plain, &other}) peer->route("/api/certificate", 200, "");
    stub.route("/to-http/api/certificate", 302, "", {{"Location", plain.url("/api/certificate")}});
    stub.route("/to-other/api/certificate", 302, "", {{"Location", other.url("/api/certificate")}});
    stub.route("/big/api/certificate", 200, "x", {}, 2000);
    // Sent without a Content-Length, so the excess shows only while the bytes arrive; the route
    // above announces its 2000 bytes in advance.
    stub.route("/big-unsized/api/certificate", 200, "x", {}, 2000, true);
    const struct {
        const char *name;
        std::string base;
        int code;
    } rows[] = {
        {"unreachable", "https://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort()),
         EORV_COULDNT_RESOLVE_HOST},
        {"untrusted", untrusted.url("/api"), EORV_JPELT_SSL_CERT_ERROR},
        {"misnamed", stub.url("/api", "127.0.0.1"), EORV_JPELT_SSL_CERT_ERROR},
        {"malformed", "http://[::1/api", EORV_MALFORMAT_URL},
        {"plain http", plain.url("/api"), 0},
        {"ten hops", stub.url("/hop/10/api"), 0},
        {"eleven hops", stub.url("/hop/11/api"), EORV_CURL_ERROR},
        {"https to http", stub.url("/to-http/api"), EORV_CURL_ERROR},
        {"https to another host", stub.url("/to-other/api"), 0},
        {"sized body over the limit", stub.url("/big/api"), EORV_CURL_ERROR},
        {"unsized body over the limit", stub.url("/big-unsized/api"), EORV_CURL_ERROR},
    };
    SignedCertificate certificate;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto seal = client(row.base);
        // Half the size of the 2000-byte answers, and well above the empty ones.
        seal->setMaxBodySize(1000);
        const SealResult result = seal->getCertificate(certificate);
        EXPECT_EQ(result.code, row.code) << result.message;
        if (row.code == 0) continue;
        // The status stays 0 on a transport failure, even where a server did answer, as with the
        // oversized bodies.
        EXPECT_EQ(result.httpStatus, 0);
        EXPECT_NE(result.message.find("; Error description: "), std::string::npos) << result.message;
    }
    // Credentials stay with their host: the redirect's target got none.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.last()["headers"].contains("authorization"));
    // The single request is that of the "plain http" row, which does carry the credentials. A
    // second one would mean that the redirect from https had been followed.
    EXPECT_TRUE(plain.requests().size() == 1u && plain.last()["headers"].contains("authorization"));
}

// The seal API with the product's client: the account's settings and the
// stored password reach the service.
TEST_F(SealClientTest, TheSealApiGoesThroughThisClient) {
    stub.route("/api/sign", 200, "SEALED");
    stub.route("/api/login/check-login-credentials", 200, "");
    ORVctx ctx;
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_JPELT)), 0);
    // Takes the profile from the context, so the profile has to be set first. The password is no
    // argument here; it comes from the PIN store filled in the next step.
    ASSERT_EQ(orvSetJPeltConfiguration(orvGetProfileFromCtx(&ctx), stub.url("/api").c_str(), kAlias, kUser), 0);
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_JPELT, kPassword), 0);
    EXPECT_EQ(orvTestJPeltConnection(&ctx, 1), 0);
    const std::string in = input("umowa.pdf", 20);
    ASSERT_EQ(orvSignSeal(&ctx, in.c_str(), output().c_str(), "XAdES", "ENVELOPING", "BES", nullptr), 0);
    EXPECT_EQ(readFile(output()), "SEALED");
    const json request = stub.last();
    // Shows that the stored PIN was used: the password was handed over only when it was stored,
    // not to the signing call.
    EXPECT_EQ(request["headers"]["authorization"], resttest::basicAuthorization(kUser, kPassword));
    EXPECT_EQ(request["parts"][1]["json"][0], json::array({"signatureFormat", "XAdES"}));
}

}  // namespace
