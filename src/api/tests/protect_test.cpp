// Message-format detection, the file-operation frame and the protection of
// files and memory, checked against messages made and read by openssl.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "src/messages/orvapi_messages.h"
#include "src/api/messageformat.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/siginfo.h"
#include "src/messages/keysession.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A signing certificate and messages that openssl made with it.
class OpensslMessages {
public:
    // The certificate is self-signed and serves twice: to sign messages and, in the detection
    // table, as the recipient of an enveloped one. The content has to exist before the first call
    // of cms, which reads it.
    OpensslMessages() {
        const fs::path d = dir.path();
        key = orvalis::test::opensslGenKey(d, "signer", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        cert = orvalis::test::opensslSelfSigned(d, "signer", key, {}).certPem;
        writeFile(content, std::string(300, 'x'));
    }

    // `openssl cms` with `arguments` over the content; its output.
    Bytes cms(const std::vector<std::string> &arguments) {
        std::vector<std::string> argv = {"openssl", "cms"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Counting the outputs gives each call a file of its own, so an earlier result is not
        // overwritten while someone looks into it.
        const fs::path out = dir.file("out" + std::to_string(++count_));
        argv.insert(argv.end(), {"-in", content.string(), "-out", out.string()});
        runChecked(argv);
        return readFileBytes(out);
    }
    Bytes signedDer(bool stream = false) {
        std::vector<std::string> a = {"-sign", "-binary", "-nodetach", "-signer", cert.string(), "-inkey",
                                      key.string(), "-outform", "DER"};
        // With streaming, openssl writes indefinite lengths, which gives the BER variant of the
        // same message.
        if (stream) a.push_back("-stream");
        return cms(a);
    }

    TempDir dir;
    fs::path key;
    fs::path cert;
    // Initialised through dir, so dir has to stay declared before it.
    fs::path content = dir.file("content.txt");

private:
    int count_ = 0;
};

// Made on first use and deliberately not destroyed, so the key generation is paid for once and the
// files stay there for later tests.
OpensslMessages &messages() {
    static OpensslMessages *shared = new OpensslMessages;
    return *shared;
}

// The bytes go through standard input with an explicit length, as DER may contain zeros. openssl
// breaks the text into lines of 64 characters ending in LF.
std::string base64Lines(const Bytes &der) {
    return runChecked({"openssl", "base64", "-e"}, std::string_view(reinterpret_cast<const char *>(der.data()), der.size()));
}

// A stream whose reads fail.
class UnreadableFile : public MemFile {
public:
    // Reports zero bytes read as well as the error, so a caller that looked just at the count
    // would take this for the end of the file.
    std::int16_t Read(std::int32_t, void *, std::int32_t *got) override {
        if (got) *got = 0;
        return -1;
    }
};

// The start values -1 match no expected kind, so a field that the detection did not fill shows up
// in a comparison.
struct Detected {
    int result = -1;
    int kind = -1;
    bool base64 = false;
};

Detected detect(const Bytes &bytes) {
    MemFile in;
    if (!bytes.empty()) in.Write(static_cast<std::int32_t>(bytes.size()), bytes.data());
    // Writing leaves the position behind the data, and detection starts where the stream stands;
    // without the rewind it would see an empty rest.
    in.Seek(0);
    Detected d;
    d.result = detectMessageFormat(in, d.kind, d.base64);
    // The table thus checks for failing rows too that the stream is put back.
    EXPECT_EQ(in.Tell(), 0);
    return d;
}

TEST(MessageFormat, DetectionTable) {
    OpensslMessages &m = messages();
    const Bytes signedDer = m.signedDer();
    const Bytes dataDer = m.cms({"-data_create", "-outform", "DER"});
    const Bytes smime = m.cms({"-sign", "-crlfeol", "-signer", m.cert.string(), "-inkey", m.key.string()});
    // The low seven bits of 0xFF announce 127 length octets, but just 100 bytes follow. The total
    // of 102 is exactly enough to be considered as a DER header, so this row is turned down for
    // its length field and not for being short.
    Bytes longForm = {0x30, 0xFF};
    longForm.resize(102, 0x06);
    Bytes zip = bytesOf("PK\x03\x04 not really a zip archive");
    const Bytes xml = bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dokument><a>tre\xC5\x9B\xC4\x87</a></dokument>\n");
    const struct {
        const char *name;
        Bytes bytes;
        int result;
        int kind;
        bool base64;
    } rows[] = {
        {"DER signed data", signedDer, ORV_OK, SIG_PKCS7_SIGNED_DATA, false},
        {"BER signed data of indefinite length", m.signedDer(true), ORV_OK, SIG_PKCS7_SIGNED_DATA, false},
        {"DER enveloped data", m.cms({"-encrypt", "-aes256", "-binary", "-outform", "DER", "-recip", m.cert.string()}), ORV_OK,
         SIG_PKCS7_ENVELOPED_DATA, false},
        {"Base64 signed data", bytesOf(base64Lines(signedDer)), ORV_OK, SIG_PKCS7_SIGNED_DATA, true},
        // The MIME header block takes CR LF line ends only.
        {"S/MIME signed", smime, ORV_OK, SIG_SMIME, false},
        {"S/MIME signed, Base64 of it", bytesOf(base64Lines(smime)), ORV_OK, SIG_SMIME, true},
        {"ZIP signature without an archive behind", zip, ORV_OK, SIG_ZIP, false},
        {"XML document", xml, ORV_OK, SIG_XML, false},
        {"XML document, Base64 of it", bytesOf(base64Lines(xml)), ORV_OK, SIG_XML, true},
        // Markup that is not well-formed is no XML.
        {"broken markup", bytesOf("<a><b></a>" + std::string(200, ' ')), EORV_INV_ORV_MSG, -1, false},
        // The identifier decodes and names another type: no other probe runs.
        {"DER ContentInfo of id-data", dataDer, EORV_INV_ORV_MSG, -1, false},
        // Fewer than 102 bytes are no DER header.
        {"DER signed data cut to 60 bytes", Bytes(signedDer.begin(), signedDer.begin() + 60), EORV_INV_ORV_MSG, -1,
         false},
        {"length octets past the window", longForm, EORV_INV_ORV_MSG, -1, false},
        {"plain text", bytesOf(std::string(200, 'a') + "!"), EORV_INV_ORV_MSG, -1, false},
        {"empty", {}, EORV_INV_ORV_MSG, -1, false},
    };
    for (const auto &row : rows) {
        const Detected d = detect(row.bytes);
        EXPECT_EQ(d.result, row.result) << row.name;
        // On failure the kind and the Base64 flag are not compared, so the -1 in those rows is a
        // filler and no promise about the outputs.
        if (row.result != ORV_OK) continue;
        EXPECT_EQ(d.kind, row.kind) << row.name;
        EXPECT_EQ(d.base64, row.base64) << row.name;
    }
}

TEST(MessageFormat, StreamPositionAndReadErrors) {
    // A message behind other bytes is found from where the stream stands,
    // which is where it is left.
    const Bytes der = messages().signedDer();
    MemFile in;
    const std::string prefix(37, '#');
    in.Write(static_cast<std::int32_t>(prefix.size()), prefix.data());
    in.Write(static_cast<std::int32_t>(der.size()), der.data());
    in.Seek(37);
    int kind = -1;
    // Starts as true, so the false expected below has to be written by the call.
    bool base64 = true;
    EXPECT_EQ(detectMessageFormat(in, kind, base64), ORV_OK);
    EXPECT_EQ(kind, SIG_PKCS7_SIGNED_DATA);
    EXPECT_FALSE(base64);
    EXPECT_EQ(in.Tell(), 37);

    UnreadableFile unreadable;
    EXPECT_EQ(detectMessageFormat(unreadable, kind, base64), EORV_RD_INFILE);
}

// The letter outside ASCII makes the password travel through openssl as well as orvStorePINUtf8,
// so a key file opens only if both sides encode it the same way.
constexpr const char *kPin = "Hasło-1234";

// A key of `algorithm` with a certificate issued for signing and key
// encipherment by a test CA, exported into a PKCS#12 key file.
struct KeyFile {
    fs::path key;
    orvalis::test::OpensslCert cert;
    fs::path p12;
};

class Keys {
public:
    Keys() {
        const fs::path d = dir.path();
        // One CA signs for all key files; its own key is P-256 whatever the algorithm of the
        // issued key.
        ca = orvalis::test::opensslSelfSigned(
            d, "ca", orvalis::test::opensslGenKey(d, "cak", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {});
    }
    // The key file `name`, made once.
    const KeyFile &get(const std::string &name, const std::vector<std::string> &algorithm,
                       const std::string &usage = "keyUsage = digitalSignature, nonRepudiation, keyEncipherment") {
        // Just the name is looked up. A second call with the same name but another algorithm or
        // usage returns the first key file, so each combination needs a name of its own.
        auto found = files_.find(name);
        if (found != files_.end()) return found->second;
        return issue(name, orvalis::test::opensslGenKey(dir.path(), name, algorithm), usage);
    }
    // The key file `name` of the PEM key `key`.
    const KeyFile &issue(const std::string &name, const fs::path &key,
                         const std::string &usage = "keyUsage = digitalSignature, nonRepudiation, keyEncipherment") {
        auto found = files_.find(name);
        if (found != files_.end()) return found->second;
        const fs::path d = dir.path();
        KeyFile file;
        file.key = key;
        // The serial number grows with the map: 100 for the first key file, 101 for the second.
        // Since nothing is removed from the map, no two certificates of this CA share a number.
        file.cert = orvalis::test::opensslIssued(d, name, file.key, "Jan " + name, std::to_string(100 + files_.size()),
                                                 ca, usage);
        file.p12 = dir.file(name + ".p12");
        // The CA certificate is packed in as well, so the context gets the signer's whole chain
        // from one file.
        runChecked({"openssl", "pkcs12", "-export", "-inkey", file.key.string(), "-in", file.cert.certPem.string(),
                    "-certfile", ca.certPem.string(), "-passout", std::string("pass:") + kPin, "-out",
                    file.p12.string()});
        // Inserting into a std::map does not move its elements, so references returned earlier
        // stay valid while more keys are made. The tests rely on this when they hold several at
        // once.
        return files_.emplace(name, std::move(file)).first->second;
    }
    const KeyFile &rsa() { return get("rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}); }

    TempDir dir;
    orvalis::test::OpensslCert ca;

private:
    std::map<std::string, KeyFile> files_;
};

// Shared by the tests of this program and made on first use, as generating RSA and DSA keys is
// slow. It is not destroyed, so references to key files hold to the end.
Keys &keys() {
    static Keys *shared = new Keys;
    return *shared;
}

// An authenticated engine context over a key file (or a memory profile
// without keys), deinitialised with the object.
class Context {
public:
    // `hashOption` (option 15) is set before the keys are read, for keys that
    // do not take the default SHA-256.
    explicit Context(const KeyFile *file, const std::string &dbName = "protect", int hashOption = 0,
                     bool open = true) {
        // With `open` false the context stays null and the rest is skipped: TokenContext and
        // TirvaContext fill ctx themselves and use this class for its helpers and its destructor.
        if (!open) return;
        std::unique_ptr<OrvProfile> profile = createProfile(file ? ORVPROFILE_PKCS12 : ORVPROFILE_MEMORY);
        profile->name = "Testowy";
        // The database is kept in memory, so nothing learned by one run is stored for the next.
        // Tests holding two contexts at once give them different names.
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", dbName);
        if (file) {
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, file->p12.string()), 0);
        }
        // The unique_ptr gives the profile up here, so it is not deleted a second time when this
        // constructor ends.
        EXPECT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
        // PIN and hash option both have to be in place before orvAuthenticateEx, which opens the
        // key file and reads the keys.
        if (file) {
            EXPECT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, kPin), ORV_OK);
        }
        if (hashOption) {
            EXPECT_EQ(orvSetOption(ctx, 15, hashOption), ORV_OK);
        }
        EXPECT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
        // Failures in here are reported with EXPECT, because the ASSERT macros return from the
        // function and cannot be used in a constructor.
        EXPECT_EQ(orvSetOption(ctx, ORVOPT_SIGN_TS_REQUEST, 0), ORV_OK);
    }
    ~Context() {
        // ctx is null when the context was not opened or its initialisation did not set it.
        if (ctx) {
            EXPECT_EQ(orvDeinit(ctx), ORV_OK);
        }
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // orvReportText may return null, for instance to be turned into an empty text here;
    // constructing a string from null would be undefined.
    std::string report() const {
        const char *text = orvReportText(ctx);
        return text ? text : "";
    }
    void option(int type, int value) { EXPECT_EQ(orvSetOption(ctx, type, value), ORV_OK) << type; }

    ORVctx *ctx = nullptr;
};

// Process environment of the engine: the registry and lock folders.
class Protection : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
        // The text has letters of two bytes and a CR LF line end, so both a change of encoding and
        // a translation of line ends would show in the comparisons.
        writeFile(input, std::string("Treść do podpisu.\r\n"));
    }

    TempDir root;
    const fs::path input = root.file("in.txt");
    const fs::path output = root.file("out.p7m");
    // Lies in a directory that is not created, so opening it for writing fails.
    const fs::path badOutput = root.file("missing") / "out.p7m";
};

TEST_F(Protection, ArgumentChecksComeFirst) {
    Context context(nullptr);
    // Zeroed storage that was not set up as a context: its tag cannot match, which must give
    // EORV_API_INV_CTX and not the code for a null pointer.
    alignas(ORVctx) static char foreign[sizeof(ORVctx)] = {};
    auto *foreignCtx = reinterpret_cast<ORVctx *>(foreign);
    const char *in = input.c_str();
    const char *out = output.c_str();
    const struct {
        const char *name;
        ORVctx *ctx;
        const char *recipients;
        const char *in;
        const char *out;
        int mode;
        int result;
    } rows[] = {
        {"no context", nullptr, "a@b.pl", in, out, MSG_SIGN, EORV_API_INV_PAR},
        {"foreign context", foreignCtx, "a@b.pl", in, out, MSG_SIGN, EORV_API_INV_CTX},
        {"encryption without recipients", context.ctx, nullptr, in, out, MSG_ENCRYPT, EORV_API_INV_PAR},
        {"neither signing nor encryption", context.ctx, "a@b.pl", in, out, MSG_ENCAPS, EORV_API_INV_PAR},
        {"timestamp request without signing", context.ctx, "a@b.pl", in, out, MSG_ENCRYPT | MSG_TIME_STAMP_REQ,
         EORV_API_INV_PAR},
        {"signature timestamp without signing", context.ctx, "a@b.pl", in, out, MSG_ENCRYPT | MSG_ADD_TIME_STAMP,
         EORV_API_INV_PAR},
        {"no input", context.ctx, nullptr, nullptr, out, MSG_SIGN, EORV_API_INV_PAR},
        {"no output", context.ctx, nullptr, in, nullptr, MSG_SIGN, EORV_API_INV_PAR},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(orvProtectMessageFile(row.ctx, row.recipients, row.in, row.out, row.mode), row.result) << row.name;
        EXPECT_FALSE(fs::exists(output)) << row.name;
        // The memory form has no paths, so the rows about a null input or output path are run
        // through the file form alone.
        if (row.in && row.out) {
            std::uint8_t *bytes = reinterpret_cast<std::uint8_t *>(1);
            int length = 7;
            EXPECT_EQ(orvProtectMessageMem(row.ctx, row.recipients, reinterpret_cast<const std::uint8_t *>("x"), 1,
                                           &bytes, &length, row.mode),
                      row.result)
                << row.name;
            // The value 7 has to survive: a call refused for its arguments does not write to its
            // outputs.
            EXPECT_EQ(length, 7) << row.name;
        }
    }
    // Argument errors leave the report of the previous call.
    EXPECT_EQ(context.report().find("RaportZabezpieczania"), std::string::npos);

    std::uint8_t *bytes = nullptr;
    int length = 0;
    const auto *data = reinterpret_cast<const std::uint8_t *>("x");
    // Here the data pointer, the length and the two outputs are spoiled one at a time, with the
    // rest valid, so each check is seen by itself.
    EXPECT_EQ(orvProtectMessageMem(context.ctx, nullptr, nullptr, 1, &bytes, &length, MSG_SIGN), EORV_API_INV_PAR);
    EXPECT_EQ(orvProtectMessageMem(context.ctx, nullptr, data, -1, &bytes, &length, MSG_SIGN), EORV_API_INV_PAR);
    EXPECT_EQ(orvProtectMessageMem(context.ctx, nullptr, data, 1, nullptr, &length, MSG_SIGN), EORV_API_INV_PAR);
    EXPECT_EQ(orvProtectMessageMem(context.ctx, nullptr, data, 1, &bytes, nullptr, MSG_SIGN), EORV_API_INV_PAR);

    // A PDF is only signed.
    for (const std::uint32_t mode : {MSG_ENCRYPT | MSG_SIGN, MSG_ENCRYPT, 0u, MSG_ADD_TIME_STAMP})
        EXPECT_EQ(orvProtectPdfFile(context.ctx, "a@b.pl", in, out, static_cast<int>(mode), nullptr), EORV_API_INV_PAR)
            << mode;
    EXPECT_EQ(orvProtectPdfFile(context.ctx, nullptr, nullptr, out, MSG_SIGN, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvProtectPdfFile(context.ctx, nullptr, in, nullptr, MSG_SIGN, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvDetachedSignMessageFile(context.ctx, nullptr, out, 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvDetachedSignMessageFile(context.ctx, in, nullptr, 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvDetachedSignMessageFile(foreignCtx, in, out, 0), EORV_API_INV_CTX);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(Protection, FailuresRemoveTheOutputAndEndTheReportWithTheResult) {
    Context noSigningKey(nullptr);
    Context noKeys(nullptr, "protect-nokeys");
    // Clearing the usage bits makes this context fail with code 25, before the search for a
    // signing key that gives code 30 in the other one.
    noKeys.ctx->keyUsage = 0;
    const fs::path missing = root.file("none.txt");
    // The rows hold references to the contexts and paths, so all of these have to be declared
    // before the table and outlive it. The last two rows use the context without a signing key and
    // still expect the open errors, which fixes the order: files are opened first, then the key is
    // looked for.
    const struct {
        const char *name;
        Context &context;
        const fs::path &in;
        const fs::path &out;
        int result;
        const char *entry;
    } rows[] = {
        {"no permission bits", noKeys, input, output, EORV_KEYS_NOT_PRES, "<Wynik>25</Wynik><Blad>"},
        {"no signing key", noSigningKey, input, output, EORV_SKEYS_NOT_PRES, "<Wynik>30</Wynik><Blad>"},
        {"input not opened", noSigningKey, missing, output, EORV_OP_INFILE,
         "Nie można otworzyć pliku do odczytu: "},
        {"output not opened", noSigningKey, input, badOutput, EORV_OP_OUTFILE,
         "Nie można otworzyć pliku do zapisu; "},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(orvProtectMessageFile(row.context.ctx, nullptr, row.in.c_str(), row.out.c_str(), MSG_SIGN),
                  row.result)
            << row.name;
        EXPECT_FALSE(fs::exists(row.out)) << row.name;
        const std::string report = row.context.report();
        EXPECT_EQ(report.rfind("<RaportZabezpieczaniaWiadomosci><UzytyProfil>Testowy</UzytyProfil>", 0) !=
                      std::string::npos ||
                      report.find("<RaportZabezpieczaniaWiadomosci><UzytyProfil>Testowy</UzytyProfil>") !=
                          std::string::npos,
                  true)
            << row.name << ": " << report;
        // The expected entry includes the result number and the start of the error element, or the
        // text about the file, so the report has to agree with the returned code.
        EXPECT_NE(report.find(row.entry), std::string::npos) << row.name << ": " << report;
        EXPECT_NE(report.find("</RaportZabezpieczaniaWiadomosci>"), std::string::npos) << row.name;
    }
    // The memory form hands out nothing.
    std::uint8_t *bytes = nullptr;
    int length = 5;
    // Unlike the argument errors, this call gets as far as the key search, and the outputs must
    // still be as they were.
    EXPECT_EQ(orvProtectMessageMem(noSigningKey.ctx, nullptr, reinterpret_cast<const std::uint8_t *>("x"), 1, &bytes,
                                   &length, MSG_SIGN),
              EORV_SKEYS_NOT_PRES);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 5);
}

// The content of an `openssl cms -verify` of `message` (DER or S/MIME);
// empty when openssl refuses it.
std::string opensslVerified(const fs::path &message, bool der, const fs::path &detachedContent = {}) {
    // With -noverify openssl checks the digest and the signature but not the certificate chain, so
    // the test CA need not be known. With -binary it leaves line ends alone.
    std::vector<std::string> argv = {"openssl", "cms", "-verify", "-binary", "-noverify", "-in", message.string()};
    if (der) argv.insert(argv.end(), {"-inform", "DER"});
    // A detached signature does not carry its content, so openssl needs the original file to
    // compute the digest.
    if (!detachedContent.empty()) argv.insert(argv.end(), {"-content", detachedContent.string()});
    const auto result = orvalis::test::runCommand(argv);
    // A refusal is recorded as a test failure without stopping, and the caller's comparison then
    // fails on the empty output too.
    EXPECT_TRUE(result.ok()) << result.err;
    return result.out;
}

TEST_F(Protection, SignsAFileThatOpensslVerifies) {
    Context context(&keys().rsa());
    // Without the raw form the output would have a MIME header in front, which openssl cannot read
    // as DER.
    context.option(ORVOPT_RAW_CMS, 1);
    ASSERT_EQ(orvProtectMessageFile(context.ctx, nullptr, input.c_str(), output.c_str(), MSG_SIGN | MSG_ENCAPS),
              ORV_OK)
        << context.report();
    EXPECT_EQ(opensslVerified(output, true), std::string("Treść do podpisu.\r\n"));
    const std::string report = context.report();
    EXPECT_NE(report.find("<AlgorytmSkrotu>SHA-256</AlgorytmSkrotu>"), std::string::npos) << report;
    EXPECT_NE(report.find("<Wynik>0</Wynik>"), std::string::npos) << report;
    EXPECT_EQ(report.find("<Blad>"), std::string::npos) << report;
}

// How a signing row writes its message and how openssl reads it back.
// openssl reads S/MIME in Base64 only: the binary form's body is read as DER.
enum class Form {
    der,            // option 7: plain DER, content encapsulated
    smimeBinary,    // S/MIME signed-data, binary, inner MIME entity named after the input
    smimeBase64,    // option 8: Base64 transfer encoding outside and inside
    textEntity,     // options 8, 9 off: the inner entity is text/plain
    noInnerHeader,  // options 8, 24, 9 off: the content signed as it is
    clearSigned,    // options 8, 10: multipart/signed
    detachedFile,   // orvDetachedSignMessageFile: a DER ContentInfo without the content
};

struct SignRow {
    const char *name;
    // A function and not a key, so a key is generated when its row is reached and not while the
    // table is built.
    std::function<const KeyFile &()> key;
    int hashOption;    // option 15 (API hash value), 0: the profile's SHA-256
    int schemeOption;  // option 25, 0: the key's own scheme
    Form form;
    const char *digestOid;
    const char *signatureOid;  // checked when given
};

// Sets all five options for whatever form, so nothing is left over from a form used before in the
// same context. For example, textEntity and noInnerHeader both give raw 0, Base64 1, inner header
// 0 and multipart 0, and differ just in option 24.
void setOutputOptions(Context &context, Form form) {
    const bool base64 = form != Form::der && form != Form::smimeBinary && form != Form::detachedFile;
    context.option(ORVOPT_RAW_CMS, form == Form::der ? 1 : 0);
    context.option(ORVOPT_BASE64_OUTPUT, base64 ? 1 : 0);
    context.option(ORVOPT_INNER_MIME_HEADER, form == Form::textEntity || form == Form::noInnerHeader ? 0 : 1);
    context.option(ORVOPT_MULTIPART_SIGNED, form == Form::clearSigned ? 1 : 0);
    context.option(24, form == Form::noInnerHeader ? 1 : 0);
}

// The body of a binary S/MIME message, behind its header block.
fs::path smimeBody(const fs::path &message) {
    const Bytes bytes = readFileBytes(message);
    const std::string text(bytes.begin(), bytes.end());
    // The first empty line ends the header block; the four characters of CR LF CR LF are skipped,
    // and what follows is binary and is copied byte for byte.
    const std::size_t end = text.find("\r\n\r\n");
    EXPECT_NE(end, std::string::npos);
    const fs::path body = message.string() + ".der";
    writeFile(body, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(end + 4), bytes.end()));
    return body;
}

// `openssl cms -cmsout -print` of a signed message.
std::string opensslPrint(const fs::path &message, bool der) {
    // The printed structure names algorithms with their object identifiers in parentheses, which
    // is what the table rows look for.
    std::vector<std::string> argv = {"openssl", "cms", "-cmsout", "-print", "-in", message.string()};
    if (der) argv.insert(argv.end(), {"-inform", "DER"});
    return runChecked(argv);
}

// `openssl smime -verify` of an S/MIME message: the signed entity.
std::string opensslSmimeVerified(const fs::path &message, bool text = false, bool binary = false) {
    std::vector<std::string> argv = {"openssl", "smime", "-verify", "-noverify", "-in", message.string()};
    // With -text openssl strips the header of a text/plain entity and fails for another type, so
    // this also proves the type of the inner entity.
    if (text) argv.push_back("-text");
    // The signed entity as it stands, no line ends translated.
    if (binary) argv.push_back("-binary");
    const auto result = orvalis::test::runCommand(argv);
    EXPECT_TRUE(result.ok()) << result.err;
    return result.out;
}

bool endsWith(const std::string &text, const std::string &tail) {
    // The size test has to come first: for a shorter text the subtraction would wrap round and
    // compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Signs the fixture's input as `row` says and checks the message with openssl.
void signAndVerify(Context &context, const SignRow &row, const fs::path &input, const fs::path &output,
                   const std::string &content) {
    // From here the order matters: options first, then the operation, then the checks by form. The
    // context may be shared between calls, as the output options are set anew each time.
    setOutputOptions(context, row.form);
    if (row.hashOption) context.option(15, row.hashOption);
    if (row.schemeOption) context.option(25, row.schemeOption);
    int previous14 = -1;
    // The detached signature switches option 14 for its own duration. Reading it before and after
    // shows that the caller's setting came back, and for the other forms that it was not touched.
    ASSERT_EQ(orvGetOption(context.ctx, ORVOPT_CONTENT_INFO_OUTPUT, &previous14), ORV_OK);
    const int result = row.form == Form::detachedFile
                           ? orvDetachedSignMessageFile(context.ctx, input.c_str(), output.c_str(), 0)
                           : orvProtectMessageFile(context.ctx, nullptr, input.c_str(), output.c_str(),
                                                   MSG_SIGN | MSG_ENCAPS);
    ASSERT_EQ(result, ORV_OK) << row.name << ": " << context.report();
    int now14 = -1;
    EXPECT_EQ(orvGetOption(context.ctx, ORVOPT_CONTENT_INFO_OUTPUT, &now14), ORV_OK);
    EXPECT_EQ(now14, previous14) << row.name;
    // The inner entity names the file after the input path, so this helper expects the fixture's
    // in.txt and would fail for another input.
    const auto expectEntity = [&](const std::string &entity, const char *encoding) {
        EXPECT_NE(entity.find("Content-Type: application/octet-stream"), std::string::npos) << entity;
        EXPECT_NE(entity.find("filename=\"in.txt\""), std::string::npos) << entity;
        EXPECT_NE(entity.find(std::string("Content-Transfer-Encoding: ") + encoding), std::string::npos) << entity;
    };
    // What opensslPrint gets at the end: normally the output itself, read as DER. The S/MIME
    // branches change the format, and the binary one replaces the path by the extracted body.
    fs::path printable = output;
    bool der = true;
    switch (row.form) {
    case Form::der: EXPECT_EQ(opensslVerified(output, true), content); break;
    case Form::detachedFile: EXPECT_EQ(opensslVerified(output, true, input), content); break;
    case Form::smimeBinary: {
        printable = smimeBody(output);
        const std::string entity = opensslVerified(printable, true);
        expectEntity(entity, "binary");
        // The entity begins with its own MIME header, so the content can be compared just at the
        // end.
        EXPECT_TRUE(endsWith(entity, content)) << entity;
        break;
    }
    case Form::smimeBase64:
    case Form::clearSigned: {
        der = false;
        const std::string entity = opensslSmimeVerified(output);
        expectEntity(entity, "base64");
        const std::string encoded = base64Lines(Bytes(content.begin(), content.end()));
        // The first 16 characters stand for the first 12 bytes of the content. So short a piece
        // lies within one line, however the two encoders break theirs.
        EXPECT_NE(entity.find(encoded.substr(0, 16)), std::string::npos) << entity;
        break;
    }
    case Form::textEntity:
        der = false;
        EXPECT_EQ(opensslSmimeVerified(output, true), content);
        break;
    case Form::noInnerHeader:
        der = false;
        EXPECT_EQ(opensslSmimeVerified(output), content);
        break;
    }
    // Rows in this form therefore have their digest identifier unchecked; the verification above
    // is their proof.
    if (row.form == Form::clearSigned) return;  // openssl prints no detached S/MIME signature
    const std::string printed = opensslPrint(printable, der);
    EXPECT_NE(printed.find(row.digestOid), std::string::npos) << printed;
    if (row.signatureOid) {
        EXPECT_NE(printed.find(row.signatureOid), std::string::npos) << printed;
    }
}

constexpr const char *kSha1Oid = "(1.3.14.3.2.26)";
constexpr const char *kSha256Oid = "(2.16.840.1.101.3.4.2.1)";
constexpr const char *kSha384Oid = "(2.16.840.1.101.3.4.2.2)";
constexpr const char *kSha512Oid = "(2.16.840.1.101.3.4.2.3)";
constexpr const char *kSha3_256Oid = "(2.16.840.1.101.3.4.2.8)";
constexpr const char *kPssOid = "(1.2.840.113549.1.1.10)";

// A key of type RSA-PSS without parameters leaves digest and salt open, so the profile's own
// SHA-256 is used.
const KeyFile &pssKey() { return keys().get("pss", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048"}); }
// These parameters bind the key to SHA-384 for both the digest and the mask, with a salt of 48
// bytes, the length of a SHA-384 digest. The engine has to follow them although the row asks for
// no hash.
const KeyFile &pssKeyWithParameters() {
    return keys().get("pss384", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt",
                                 "rsa_pss_keygen_md:sha384", "-pkeyopt", "rsa_pss_keygen_mgf1_md:sha384", "-pkeyopt",
                                 "rsa_pss_keygen_saltlen:48"});
}
const KeyFile &ecKey(const std::string &curve) {
    return keys().get("ec" + curve, {"EC", "-pkeyopt", "ec_paramgen_curve:" + curve});
}
const KeyFile &dsaKey() {
    Keys &k = keys();
    const fs::path params = k.dir.file("dsa.param");
    const fs::path key = k.dir.file("dsa-key.pem");
    // DSA keys are made from a parameter set generated beforehand, which takes time. The key file
    // on disk serves as the mark that both steps are done; issue then returns the cached
    // certificate.
    if (!fs::exists(key)) {
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-out", params.string()});
        runChecked({"openssl", "genpkey", "-paramfile", params.string(), "-out", key.string()});
    }
    return k.issue("dsa", key);
}

TEST_F(Protection, SigningTableCheckedByOpenssl) {
    // The return type has to be spelled out. Without it the lambda would return a copy, and the
    // reference handed out through SignRow::key would refer to an object already gone.
    const auto rsa = []() -> const KeyFile & { return keys().rsa(); };
    const auto ec256 = []() -> const KeyFile & { return ecKey("P-256"); };
    const auto ec384 = []() -> const KeyFile & { return ecKey("P-384"); };
    const auto ec521 = []() -> const KeyFile & { return ecKey("P-521"); };
    // The numbers in the third column choose the hash through option 15: 1 is SHA-1, 5 SHA-384, 6
    // SHA-512 and 10 SHA3-256, as the expected identifiers show. In the row with SHA-384
    // parameters the column is 0 and the key alone decides.
    const SignRow rows[] = {
        {"RSA, SHA-256, DER", rsa, 0, 0, Form::der, kSha256Oid, nullptr},
        {"RSA, SHA-1, DER", rsa, 1, 0, Form::der, kSha1Oid, nullptr},
        {"RSA, SHA3-256, DER", rsa, 10, 0, Form::der, kSha3_256Oid, nullptr},
        {"RSA, SHA-512, S/MIME", rsa, 6, 0, Form::smimeBinary, kSha512Oid, nullptr},
        {"RSA, text entity", rsa, 0, 0, Form::textEntity, kSha256Oid, nullptr},
        {"RSA, no inner header", rsa, 0, 0, Form::noInnerHeader, kSha256Oid, nullptr},
        {"RSA, Base64", rsa, 0, 0, Form::smimeBase64, kSha256Oid, nullptr},
        {"RSA, clear-signed", rsa, 0, 0, Form::clearSigned, kSha256Oid, nullptr},
        {"RSA key, PSS scheme", rsa, 0, 0x404, Form::der, kSha256Oid, kPssOid},
        {"PSS certificate without parameters", pssKey, 0, 0, Form::der, kSha256Oid, kPssOid},
        {"PSS certificate with SHA-384 parameters", pssKeyWithParameters, 0, 0, Form::der, kSha384Oid, kPssOid},
        {"ECDSA P-256", ec256, 0, 0, Form::der, kSha256Oid, "(1.2.840.10045.4.3.2)"},
        {"ECDSA P-384, clear-signed", ec384, 5, 0, Form::clearSigned, kSha384Oid, nullptr},
        {"ECDSA P-521, SHA-512", ec521, 6, 0, Form::der, kSha512Oid, "(1.2.840.10045.4.3.4)"},
        {"DSA, SHA-1", dsaKey, 1, 0, Form::der, kSha1Oid, "(1.2.840.10040.4.3)"},
        {"RSA, detached signature file", rsa, 0, 0, Form::detachedFile, kSha256Oid, nullptr},
        {"ECDSA P-384, detached signature file", ec384, 5, 0, Form::detachedFile, kSha384Oid, nullptr},
    };
    const std::string content = "Treść do podpisu.\r\n";
    for (const SignRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new context, because the hash and scheme options stay set once given.
        // The hash is passed here so that it is in force before the keys are read, and
        // signAndVerify sets it again.
        Context context(&row.key(), "protect", row.hashOption);
        signAndVerify(context, row, input, output, content);
        // Otherwise a later row that wrote nothing could be checked against the message of this
        // one.
        fs::remove(output);
    }
}

// Recipients' certificates as an address list (orvInitAdrList, orvAddCertToAdrListMem).
std::vector<std::uint8_t> addressList(const std::vector<const KeyFile *> &recipients) {
    // The list is built inside this buffer, and its full size goes along with each call as the
    // limit. Callers pass the data where a string of names is also accepted, so the vector has to
    // live as long as the call that reads it.
    std::vector<std::uint8_t> list(65536);
    EXPECT_EQ(orvInitAdrList(list.data(), static_cast<std::int32_t>(list.size())), ORV_OK);
    for (const KeyFile *recipient : recipients)
        EXPECT_EQ(orvAddCertToAdrListMem(list.data(), static_cast<std::int32_t>(list.size()), recipient->cert.der.data(),
                                         static_cast<std::int32_t>(recipient->cert.der.size())),
                  ORV_OK);
    return list;
}

// `openssl cms -decrypt` of `message` for `recipient`; empty when refused.
std::string opensslDecrypted(const fs::path &message, bool der, const KeyFile &recipient) {
    // The certificate selects the recipient's entry in the message and the key opens it, so
    // success shows that this very recipient was served.
    std::vector<std::string> argv = {"openssl", "cms",    "-decrypt", "-binary", "-in", message.string(), "-inkey",
                                     recipient.key.string(), "-recip", recipient.cert.certPem.string()};
    if (der) argv.insert(argv.end(), {"-inform", "DER"});
    const auto result = orvalis::test::runCommand(argv);
    EXPECT_TRUE(result.ok()) << result.err;
    return result.out;
}

const KeyFile &rsaRecipient() {
    return keys().get("rsa-recipient", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "keyUsage = keyEncipherment");
}
// The key usage is part of the test: an EC certificate receives through key agreement, an RSA one
// through key encipherment. The name carries the curve, which keeps the cached files apart.
const KeyFile &ecRecipient(const std::string &curve) {
    return keys().get("ec-recipient-" + curve, {"EC", "-pkeyopt", "ec_paramgen_curve:" + curve},
                      "keyUsage = keyAgreement");
}
// The key manager agrees an ephemeral key on the curve of the sender's own
// EC decryption key: an ECDH sender holds one (a certificate without key
// usage signs and decrypts).
const KeyFile &ecSender(const std::string &curve) {
    return keys().get("ec-sender-" + curve, {"EC", "-pkeyopt", "ec_paramgen_curve:" + curve},
                      "subjectKeyIdentifier = hash");
}

TEST_F(Protection, EncryptionRecoveredByOpenssl) {
    const KeyFile &rsa = rsaRecipient();
    const KeyFile &p256 = ecRecipient("P-256");
    const KeyFile &p384 = ecRecipient("P-384");
    // Option 21: 2 triple DES, 4 AES-128, 5 AES-192, 6 AES-256.
    const KeyFile &rsaSender = keys().rsa();
    const KeyFile &sender256 = ecSender("P-256");
    const KeyFile &sender384 = ecSender("P-384");
    // Sender and recipient share a curve in the ECDH rows, for the reason given at ecSender. The
    // mixed row uses an EC sender because the RSA recipient makes no demand on the sender's key.
    const struct {
        const char *name;
        const KeyFile &sender;
        std::vector<const KeyFile *> recipients;
        int cipher;
        const char *cipherOid;
        bool der;
    } rows[] = {
        {"RSA, AES-256, DER", rsaSender, {&rsa}, 6, "(2.16.840.1.101.3.4.1.42)", true},
        {"RSA, triple DES, DER", rsaSender, {&rsa}, 2, "(1.2.840.113549.3.7)", true},
        {"ECDH P-256, AES-128, DER", sender256, {&p256}, 4, "(2.16.840.1.101.3.4.1.2)", true},
        {"ECDH P-384, AES-256, S/MIME", sender384, {&p384}, 6, "(2.16.840.1.101.3.4.1.42)", false},
        // Version 0 beside the key agreement, as written for a fresh message state.
        {"RSA and ECDH P-256, AES-192", sender256, {&rsa, &p256}, 5, "(2.16.840.1.101.3.4.1.22)", true},
    };
    const std::string content = "Treść do podpisu.\r\n";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Context context(&row.sender);
        context.option(21, row.cipher);
        context.option(ORVOPT_RAW_CMS, row.der ? 1 : 0);
        context.option(ORVOPT_BASE64_OUTPUT, row.der ? 0 : 1);
        context.option(ORVOPT_MULTIPART_SIGNED, 0);
        context.option(ORVOPT_INNER_MIME_HEADER, 1);
        // Kept in a variable: the pointer passed to the next call reads from this buffer.
        const std::vector<std::uint8_t> list = addressList(row.recipients);
        const int result = orvProtectMessageFile(context.ctx, reinterpret_cast<const char *>(list.data()),
                                                 input.c_str(), output.c_str(), MSG_ENCRYPT);
        // Results up to the generic warning count as success, since the recipients' certificates
        // come without revocation data.
        ASSERT_LE(result, WORV_GENERIC_WARNING) << context.report();
        // With two recipients, each has to recover the content with its own key; an entry wrong
        // for one of them would not be noticed through the other.
        for (const KeyFile *recipient : row.recipients) {
            const std::string plain = opensslDecrypted(output, row.der, *recipient);
            if (row.der) {
                EXPECT_EQ(plain, content);
            } else {
                const std::string encoded = base64Lines(Bytes(content.begin(), content.end()));
                // In S/MIME form the decrypted text is an entity with a header and a Base64 body,
                // so it is searched for parts and not compared as a whole.
                EXPECT_NE(plain.find(encoded.substr(0, 16)), std::string::npos) << plain;
                EXPECT_NE(plain.find("filename=\"in.txt\""), std::string::npos) << plain;
            }
        }
        std::vector<std::string> print = {"openssl", "cms", "-cmsout", "-print", "-in", output.string()};
        if (row.der) print.insert(print.end(), {"-inform", "DER"});
        const std::string printed = runChecked(print);
        EXPECT_NE(printed.find(row.cipherOid), std::string::npos) << printed;
        // A fresh message state writes version 0, key agreement or not.
        EXPECT_NE(printed.find("d.envelopedData: \n    version: 0"), std::string::npos) << printed;
        // One row is enough for the report's name of the cipher; the others are judged by the
        // identifier openssl prints.
        if (row.cipher == 5) {
            const std::string report = context.report();
            EXPECT_NE(report.find("<AlgorytmSzyfrowania>AES-192</AlgorytmSzyfrowania>"), std::string::npos) << report;
        }
    }
}

TEST_F(Protection, SignThenEncryptRecoveredAndVerifiedByOpenssl) {
    const KeyFile &rsa = rsaRecipient();
    const KeyFile &p256 = ecRecipient("P-256");
    const std::string content = "Treść do podpisu.\r\n";
    // An EC sender is needed as one of the two recipients is served by ECDH; the same key signs.
    Context context(&ecSender("P-256"));
    for (const bool der : {true, false}) {
        SCOPED_TRACE(der ? "DER" : "S/MIME");
        // The context is used for both rounds, so raw and Base64 output are both set in each of
        // them and not left from the round before.
        context.option(ORVOPT_RAW_CMS, der ? 1 : 0);
        context.option(ORVOPT_BASE64_OUTPUT, der ? 0 : 1);
        context.option(ORVOPT_INNER_MIME_HEADER, 1);
        const std::vector<std::uint8_t> list = addressList({&rsa, &p256});
        ASSERT_LE(orvProtectMessageFile(context.ctx, reinterpret_cast<const char *>(list.data()), input.c_str(),
                                        output.c_str(), MSG_SIGN | MSG_ENCRYPT),
                  WORV_GENERIC_WARNING)
            << context.report();
        for (const KeyFile *recipient : {&rsa, &p256}) {
            // The layers are taken off in the reverse order of their making: decrypt first, then
            // verify what came out. A signature added outside the envelope would fail here.
            const fs::path inner = root.file("inner");
            const std::string decrypted = opensslDecrypted(output, der, *recipient);
            writeFile(inner, decrypted);
            if (der) {
                EXPECT_EQ(opensslVerified(inner, true), content);
            } else {
                const std::string entity = opensslSmimeVerified(inner);
                EXPECT_NE(entity.find("filename=\"in.txt\""), std::string::npos) << entity;
            }
        }
    }
}

TEST_F(Protection, RefusedRecipientsLeaveNoOutput) {
    // A DSA key can sign but cannot receive a content key by transport or agreement, so the
    // certificate is found and still refused.
    const KeyFile &dsa = dsaKey();
    Context context(&keys().rsa());
    context.option(ORVOPT_RAW_CMS, 1);
    const std::vector<std::uint8_t> list = addressList({&dsa});
    EXPECT_EQ(orvProtectMessageFile(context.ctx, reinterpret_cast<const char *>(list.data()), input.c_str(),
                                    output.c_str(), MSG_ENCRYPT),
              EORV_CANT_FIND_DN);
    EXPECT_FALSE(fs::exists(output));
    const std::string report = context.report();
    EXPECT_NE(report.find("klucza innego niż RSA"), std::string::npos) << report;
    EXPECT_NE(report.find("<Wynik>91</Wynik>"), std::string::npos) << report;

    // A name the local stores do not know, network searches off.
    context.option(6, 0);
    EXPECT_EQ(orvProtectMessageFile(context.ctx, "nikt@example.invalid", input.c_str(), output.c_str(), MSG_ENCRYPT),
              EORV_CANT_FIND_DN);
    EXPECT_FALSE(fs::exists(output));
    // The report names the recipient, so a caller with a long list can tell which one stopped the
    // operation.
    EXPECT_NE(context.report().find("nikt@example.invalid"), std::string::npos);
}

// Recipients whose paths carry no revocation data are warned about: the
// call succeeds with 10 while the report's result is 0.
TEST_F(Protection, WarningsGiveTenWhileTheResultEntryIsZero) {
    Context context(&keys().rsa());
    context.option(ORVOPT_RAW_CMS, 1);
    const std::vector<std::uint8_t> list = addressList({&rsaRecipient()});
    const char *recipients = reinterpret_cast<const char *>(list.data());
    EXPECT_EQ(orvProtectMessageFile(context.ctx, recipients, input.c_str(), output.c_str(), MSG_ENCRYPT),
              WORV_GENERIC_WARNING);
    const std::string report = context.report();
    // The warning appears in the return value alone; code that reads success from the report sees
    // 0, and code that compares the return value with ORV_OK would take this for a failure.
    EXPECT_NE(report.find("<Wynik>0</Wynik>"), std::string::npos) << report;
    EXPECT_EQ(report.find("<Blad>"), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(output));

    std::uint8_t *bytes = nullptr;
    int length = 0;
    const std::string text = "w pamięci";
    EXPECT_EQ(orvProtectMessageMem(context.ctx, recipients, reinterpret_cast<const std::uint8_t *>(text.data()),
                                   static_cast<int>(text.size()), &bytes, &length, MSG_ENCRYPT),
              WORV_GENERIC_WARNING);
    ASSERT_NE(bytes, nullptr);
    // The bytes are copied to a file before the buffer is released, and the release takes the same
    // length that the call returned.
    writeFile(output, Bytes(bytes, bytes + length));
    EXPECT_EQ(orvDeleteBuffer(bytes, length), ORV_OK);
    EXPECT_EQ(opensslDecrypted(output, true, rsaRecipient()), text);
}

TEST_F(Protection, MemoryProtectionOfAnEmptyInput) {
    Context context(&keys().rsa());
    context.option(ORVOPT_RAW_CMS, 1);
    std::uint8_t *bytes = nullptr;
    // Starts negative, so the positive length checked below has to come from the call.
    int length = -5;
    // The pointer has to be valid even for a length of 0, as a null pointer counts as an argument
    // error. The byte itself is not part of the content: openssl returns an empty text.
    const std::uint8_t nothing = 0;
    ASSERT_EQ(orvProtectMessageMem(context.ctx, nullptr, &nothing, 0, &bytes, &length, MSG_SIGN | MSG_ENCAPS), ORV_OK)
        << context.report();
    ASSERT_NE(bytes, nullptr);
    ASSERT_GT(length, 0);
    writeFile(output, Bytes(bytes, bytes + length));
    EXPECT_EQ(orvDeleteBuffer(bytes, length), ORV_OK);
    EXPECT_EQ(opensslVerified(output, true), "");
    EXPECT_NE(context.report().find("<RaportZabezpieczaniaWiadomosci><UzytyProfil>Testowy</UzytyProfil>"),
              std::string::npos);
}

// Option 14 is the detached signature's for the length of the call only.
TEST_F(Protection, DetachedSignatureRestoresOption14AfterAFailure) {
    Context context(&keys().rsa());
    // Both start values are needed: with one alone, an option left switched or reset to a fixed
    // value could pass by coincidence.
    for (const int before : {0, 1}) {
        context.option(ORVOPT_CONTENT_INFO_OUTPUT, before);
        // No timestamp server is configured: the signature timestamp fails
        // after the option was switched.
        EXPECT_EQ(orvDetachedSignMessageFile(context.ctx, input.c_str(), output.c_str(), 1), EORV_TS_NO_SERVER_DEF);
        // Fetched before the next calls on the context. The detached operation writes another
        // report, with a different root element and no profile entry.
        const std::string report = context.report();
        int after = -1;
        EXPECT_EQ(orvGetOption(context.ctx, ORVOPT_CONTENT_INFO_OUTPUT, &after), ORV_OK);
        EXPECT_EQ(after, before);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_NE(report.find("<RaportPrzetwarzaniaWiadomosci>"), std::string::npos) << report;
        EXPECT_EQ(report.find("UzytyProfil"), std::string::npos) << report;
    }
}

// A PDF is signed as an incremental update: the CMS in /Contents verifies
// over the two signed ranges; the timestamp API on a PDF reaches the PDF
// signer's document timestamp (no server here, so it fails as a request).
TEST_F(Protection, PdfIsSignedThroughTheSignerAndTimestampedThroughIt) {
    Context context(&keys().rsa());
    const std::string document = pdftest::pagesDocument(1);
    const fs::path pdf = root.file("in.pdf");
    const fs::path signedPdf = root.file("out.pdf");
    writeFile(pdf, document);
    ASSERT_EQ(orvProtectPdfFile(context.ctx, nullptr, pdf.c_str(), signedPdf.c_str(), MSG_SIGN, nullptr), ORV_OK)
        << context.report();
    const auto bytes = orvalis::test::readFileBytes(signedPdf);
    const std::string text(bytes.begin(), bytes.end());
    // An incremental update appends to the file, so the original document must still be there as
    // an unchanged beginning.
    ASSERT_EQ(text.compare(0, document.size(), document), 0);
    int range[4] = {};
    // Searching from the end takes the last signature in the file. The four numbers are the offset
    // and length of the part before the signature value and of the part behind it.
    ASSERT_EQ(std::sscanf(text.c_str() + text.rfind("/ByteRange ["), "/ByteRange [%d %d %d %d]", &range[0],
                          &range[1], &range[2], &range[3]),
              4);
    // The first part is taken from the start of the file with the length range[1]; together the
    // two parts are what the signature covers.
    writeFile(root.file("ranges.bin"), text.substr(0, range[1]) + text.substr(range[2], range[3]));
    // The gap between the parts holds the hex digits in angle brackets, and this leaves the
    // brackets out. With ranges 0 100 300 50 the gap is bytes 100 to 299, and the digits are the
    // 198 characters from 101 on.
    std::string hex = text.substr(range[1] + 1, range[2] - range[1] - 2);
    writeFile(root.file("hole.hex"), hex);
    // xxd turns the digits into the binary message that openssl reads as DER.
    runChecked({"sh", "-c", "xxd -r -p " + root.file("hole.hex").string() + " > " + root.file("hole.der").string()});
    // Unlike the checks with -noverify, this one follows the chain to the test CA. Any purpose is
    // accepted, since the certificate was not issued for mail.
    const orvalis::test::CommandResult verified = orvalis::test::runCommand(
        {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", root.file("hole.der").string(), "-content",
         root.file("ranges.bin").string(), "-CAfile", keys().ca.certPem.string(), "-purpose", "any"});
    EXPECT_TRUE(verified.ok()) << verified.err;

    const int stamped = orvTimeStampMessageFile(context.ctx, nullptr, pdf.c_str(), root.file("ts.pdf").c_str());
    // Failing is expected, but not as a function that does not exist: the call has to get as far
    // as asking for a timestamp.
    EXPECT_NE(stamped, EORV_NOT_IMPL);
    EXPECT_NE(stamped, ORV_OK);
}

TEST_F(Protection, PdfWithoutTheMarkerIsRefusedAndLeavesNoOutput) {
    Context context(&keys().rsa());
    // The input is the fixture's plain text, so it lacks the header that marks a PDF. The refusal
    // comes after the report was started, which is why the report is checked as well.
    EXPECT_EQ(orvProtectPdfFile(context.ctx, nullptr, input.c_str(), output.c_str(), MSG_SIGN, nullptr),
              EORV_INV_ORV_MSG);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_NE(context.report().find("<RaportZabezpieczaniaWiadomosci><UzytyProfil>"), std::string::npos);
}

// Option 20: the input of an encryption is a signed S/MIME message.
TEST_F(Protection, EncryptingASignedSmimeMessage) {
    Context context(&keys().rsa());
    context.option(ORVOPT_RAW_CMS, 0);
    context.option(ORVOPT_BASE64_OUTPUT, 1);
    context.option(ORVOPT_INNER_MIME_HEADER, 1);
    context.option(ORVOPT_MULTIPART_SIGNED, 1);
    const fs::path signedMessage = root.file("signed.eml");
    // The clear-signed message made here is the input of the encryption further down; multipart
    // output has to be on for this step.
    ASSERT_EQ(orvProtectMessageFile(context.ctx, nullptr, input.c_str(), signedMessage.c_str(), MSG_SIGN), ORV_OK)
        << context.report();
    const std::vector<std::uint8_t> list = addressList({&rsaRecipient()});
    const char *recipients = reinterpret_cast<const char *>(list.data());
    context.option(ORVOPT_ENCRYPT_SIGNED_SMIME, 1);
    // With option 20 on, plain text is no longer a valid input: the content must itself be a
    // signed S/MIME message.
    EXPECT_EQ(orvProtectMessageFile(context.ctx, recipients, input.c_str(), output.c_str(), MSG_ENCRYPT),
              EORV_INV_ORV_MSG);
    EXPECT_FALSE(fs::exists(output));
    ASSERT_EQ(orvProtectMessageFile(context.ctx, recipients, signedMessage.c_str(), output.c_str(), MSG_ENCRYPT),
              WORV_GENERIC_WARNING)
        << context.report();
    // The signed message is encrypted as it is, without an inner header.
    const std::string decrypted = opensslDecrypted(output, false, rsaRecipient());
    const Bytes original = readFileBytes(signedMessage);
    // Compared byte for byte, because a changed line end or an added header would break the
    // signature inside.
    EXPECT_EQ(decrypted, std::string(original.begin(), original.end()));
    // Raw output and option 20 exclude each other, which is reported as an argument error even
    // though the input is a proper signed message.
    context.option(ORVOPT_RAW_CMS, 1);
    EXPECT_EQ(orvProtectMessageFile(context.ctx, recipients, signedMessage.c_str(), output.c_str(), MSG_ENCRYPT),
              EORV_API_INV_PAR);
}

// softhsm2 tokens, one per key, each with the key's certificate (id 01).
class Tokens {
public:
    static constexpr const char *kTokenPin = "1234";
    Tokens() {
        // A reason in `why` means softhsm2 cannot be used here and no token was made; tests have
        // to look at it first and skip themselves.
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path());
        add("orv-rsa", keys().rsa());
        add("orv-ec", ecKey("P-384"));
    }
    std::string why;

private:
    void add(const std::string &label, const KeyFile &file) {
        hsm->initToken(label, kTokenPin);
        // Key and certificate are stored under the same id and label, the usual way in PKCS#11 to
        // mark that they belong together.
        hsm->importKey(label, kTokenPin, file.key, "01", label);
        const fs::path der = dir.file(label + ".der");
        writeFile(der, file.cert.der);
        hsm->writeCertificate(label, kTokenPin, der, "01", label);
    }
    TempDir dir;
    // Declared after dir, so it is destroyed before the directory in which its tokens live.
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
};

Tokens &tokens() {
    static Tokens *shared = new Tokens;
    return *shared;
}

// An authenticated context over the softhsm2 token `label`.
class TokenContext {
public:
    explicit TokenContext(const std::string &label, bool keepSession = false) {
        // The steps follow a fixed order: library and token label go into the profile, the context
        // is initialised, the PIN is stored, and then the authentication uses all of them.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS11);
        profile->name = "Testowy";
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "protect-token");
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB, std::string(orvalis::test::kSoftHsmModule)), 0);
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_SKEY_TOK, label), 0);
        if (keepSession) {
            const std::int32_t on = 1;
            // The attribute is passed as raw memory, and 4 is the size of the 32-bit value.
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_KEEP_SESSION_OPEN, &on, 4), 0);
        }
        // Here success has a code of its own that says a card is needed, so comparing with ORV_OK
        // would be wrong.
        EXPECT_EQ(orvInitEx(&context.ctx, profile.release()), ORV_OK_NEED_CRYPTO_CARD);
        EXPECT_EQ(orvStorePINUtf8(context.ctx, ORV_PIN_SIGN, Tokens::kTokenPin), ORV_OK);
        EXPECT_EQ(orvAuthenticateEx(context.ctx, 0), ORV_OK);
        context.option(ORVOPT_SIGN_TS_REQUEST, 0);
    }
    // Opened with `open` false, which leaves ctx null until the constructor above fills it; its
    // destructor ends the engine context.
    Context context{nullptr, std::string(), 0, false};
};

TEST_F(Protection, SigningWithSofthsmKeysCheckedByOpenssl) {
    // This also creates the tokens on first use, so it has to stand before a TokenContext is made.
    if (!tokens().why.empty()) GTEST_SKIP() << tokens().why;
    const auto rsa = []() -> const KeyFile & { return keys().rsa(); };
    const auto ec384 = []() -> const KeyFile & { return ecKey("P-384"); };
    const struct {
        const char *label;
        SignRow row;
    } rows[] = {
        {"orv-rsa", {"token RSA, DER", rsa, 0, 0, Form::der, kSha256Oid, nullptr}},
        {"orv-rsa", {"token RSA, detached signature file", rsa, 0, 0, Form::detachedFile, kSha256Oid, nullptr}},
        {"orv-ec", {"token ECDSA P-384, S/MIME", ec384, 5, 0, Form::smimeBase64, kSha384Oid, nullptr}},
    };
    const std::string content = "Treść do podpisu.\r\n";
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row.name);
        // The hash option reaches the context through signAndVerify, after authentication, where
        // the key file contexts get it before.
        TokenContext token(r.label);
        signAndVerify(token.context, r.row, input, output, content);
        fs::remove(output);
    }
}

// Unless the profile keeps the device session, every signing operation
// ends it and forgets the PIN: the next one asks for it again.
TEST_F(Protection, DeviceSessionEndsUnlessTheProfileKeepsIt) {
    if (!tokens().why.empty()) GTEST_SKIP() << tokens().why;
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "session kept" : "session ended");
        TokenContext token("orv-rsa", keep);
        Context &context = token.context;
        context.option(ORVOPT_RAW_CMS, 1);
        ASSERT_EQ(orvProtectMessageFile(context.ctx, nullptr, input.c_str(), output.c_str(), MSG_SIGN), ORV_OK)
            << context.report();
        if (!keep) {
            // Looks straight at the key manager's copy, which has to be empty once the session has
            // ended.
            EXPECT_TRUE(context.ctx->keyManager.sgnPIN.empty());
        }
        // Only the key manager's own copy of the PIN can serve now.
        context.ctx->clearPinCache();
        fs::remove(output);
        // The first output is removed beforehand, so the existence check below speaks of this
        // second call: a new file if the session was kept, none if the PIN was asked for.
        EXPECT_EQ(orvProtectMessageFile(context.ctx, nullptr, input.c_str(), output.c_str(), MSG_SIGN),
                  keep ? ORV_OK : EORV_SGN_PIN_NOT_PRES);
        EXPECT_EQ(fs::exists(output), keep);
        fs::remove(output);
    }
}

// The Tirva simulator's controls, from the copy the key manager binds.
class TirvaSimulator {
public:
    // Opening a library that is already loaded returns the same instance with the same variables.
    // Values set through this handle are therefore seen by the engine when it loads the library
    // from the same path.
    TirvaSimulator() : handle_(dlopen(TRVSIM_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        setData_ = reinterpret_cast<void (*)(const char *, const std::uint8_t *, std::int32_t)>(
            dlsym(handle_, "trvsimSetData"));
        set_ = reinterpret_cast<void (*)(const char *, std::int32_t)>(dlsym(handle_, "trvsimSet"));
        count_ = reinterpret_cast<std::int32_t (*)(const char *)>(dlsym(handle_, "trvsimCount"));
        reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "trvsimReset"));
        // The settings and counters live in the library and may outlast a test, so they are
        // cleared at the start as well as at the end.
        reset_();
    }
    ~TirvaSimulator() {
        reset_();
        dlclose(handle_);
    }
    // A copy would reset the simulator and close the handle a second time.
    TirvaSimulator(const TirvaSimulator &) = delete;
    TirvaSimulator &operator=(const TirvaSimulator &) = delete;
    void setData(const char *name, const Bytes &data) {
        setData_(name, data.data(), static_cast<std::int32_t>(data.size()));
    }
    void set(const char *name, std::int32_t value) { set_(name, value); }
    std::int32_t count(const char *name) const { return count_(name); }

private:
    void *handle_;
    void (*set_)(const char *, std::int32_t);
    void (*setData_)(const char *, const std::uint8_t *, std::int32_t);
    std::int32_t (*count_)(const char *);
    void (*reset_)();
};

// A Tirva profile over the simulator whose card holds `user` for signing
// and decryption, issued by the test CA; `authenticate` as asked.
class TirvaContext {
public:
    TirvaContext(TirvaSimulator &sim, const KeyFile &user, bool authenticate) {
        // The simulated card must be filled before the context is initialised and authenticated
        // below. The same certificate serves in both places, for signing and for decryption.
        sim.setData("cert.1", user.cert.der);
        sim.setData("cert.2", user.cert.der);
        const Bytes &ca = keys().ca.der;
        // The answer starts with the certificate's length in two bytes, high byte first: 500 bytes
        // give 0x01 0xF4.
        Bytes answer = {static_cast<std::uint8_t>(ca.size() >> 8), static_cast<std::uint8_t>(ca.size())};
        answer.insert(answer.end(), ca.begin(), ca.end());
        sim.setData("cacert", answer);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_TIRVA23);
        profile->name = "Testowy";
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_TRV_LIB_PATH, std::string(TRVSIM_LIBRARY)), 0);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "protect-tirva");
        // As with a token, success has its own code, here the one asking for the device.
        EXPECT_EQ(orvInitEx(&context.ctx, profile.release()), ORV_OK_NEED_TIRVA);
        // The device signs SHA-1 (and MD5) digests only.
        context.option(15, 1);
        if (authenticate) {
            EXPECT_EQ(orvAuthenticateEx(context.ctx, 0), ORV_OK) << context.report();
            context.option(ORVOPT_SIGN_TS_REQUEST, 0);
        }
    }
    Context context{nullptr, std::string(), 0, false};
};

// The device signs and encrypts in separate passes: the stream core refuses
// both at once, the file operation makes two passes through a temporary
// file beside the output, taking the first free name and leaving none.
TEST_F(Protection, TirvaDeviceProtectsInTwoPasses) {
    // Declared before the context, so the context is ended first and the simulator is reset and
    // closed after it.
    TirvaSimulator sim;
    // The device's encrypted keys are as long as the recipient's modulus.
    sim.set("seskey.length", 256);
    TirvaContext tirva(sim, keys().rsa(), true);
    Context &context = tirva.context;
    context.option(ORVOPT_RAW_CMS, 1);
    const std::vector<std::uint8_t> list = addressList({&rsaRecipient()});
    const char *recipients = reinterpret_cast<const char *>(list.data());
    {
        // The inner block ends the use of both files before the path is given to the file
        // operation.
        File in, out;
        ASSERT_EQ(in.Open(input.c_str(), "rb"), 0);
        ASSERT_EQ(out.Open(output.c_str(), "wb+"), 0);
        EXPECT_EQ(orvProtectMessageGF(context.ctx, recipients, in, out, MSG_SIGN | MSG_ENCRYPT), EORV_API_INV_PAR);
    }
    fs::remove(output);
    // The first temporary name is occupied on purpose: the operation has to move on to .1 and must
    // neither use nor remove this file.
    const fs::path taken = output.string() + ".0";
    writeFile(taken, std::string("zajęty"));
    const int result =
        orvProtectMessageFile(context.ctx, recipients, input.c_str(), output.c_str(), MSG_SIGN | MSG_ENCRYPT);
    ASSERT_LE(result, WORV_GENERIC_WARNING) << context.report();
    EXPECT_EQ(sim.count("TvSignMsg"), 1);
    // Both fields mark a pass in progress. Left set, they would make the next operation on this
    // context behave as if it were the inner one.
    EXPECT_EQ(context.ctx->innerPass, 0);
    EXPECT_EQ(context.ctx->currentFileName, nullptr);
    // The second pass encrypted the signed message of the first.
    File message;
    ASSERT_EQ(message.Open(output.c_str(), "rb"), 0);
    int kind = -1;
    bool base64 = true;
    EXPECT_EQ(detectMessageFormat(message, kind, base64), ORV_OK);
    EXPECT_EQ(kind, SIG_PKCS7_ENVELOPED_DATA);
    message.Close();
    EXPECT_EQ(readFileBytes(taken), bytesOf("zajęty"));
    for (int i = 1; i < 1000; ++i) ASSERT_FALSE(fs::exists(output.string() + "." + std::to_string(i))) << i;

    // The memory form makes its two passes through memory.
    std::uint8_t *bytes = nullptr;
    int length = 0;
    const std::string text = "w pamięci";
    ASSERT_LE(orvProtectMessageMem(context.ctx, recipients, reinterpret_cast<const std::uint8_t *>(text.data()),
                                   static_cast<int>(text.size()), &bytes, &length, MSG_SIGN | MSG_ENCRYPT),
              WORV_GENERIC_WARNING)
        << context.report();
    // The count goes on from the file operation: one signature there and one here.
    EXPECT_EQ(sim.count("TvSignMsg"), 2);
    EXPECT_EQ(detect(Bytes(bytes, bytes + length)).kind, SIG_PKCS7_ENVELOPED_DATA);
    EXPECT_EQ(orvDeleteBuffer(bytes, length), ORV_OK);
    EXPECT_EQ(context.ctx->innerPass, 0);

    // Every name taken: no temporary file, no output.
    for (int i = 1; i < 1000; ++i) writeFile(output.string() + "." + std::to_string(i), std::string());
    fs::remove(output);
    EXPECT_EQ(orvProtectMessageFile(context.ctx, recipients, input.c_str(), output.c_str(), MSG_SIGN | MSG_ENCRYPT),
              EORV_OP_OUTFILE);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(context.ctx->innerPass, 0);
}

// The timestamp client signs its requests through the stream core: plain
// DER whatever the output options say, the signer's certificate inside.
TEST_F(Protection, TimestampRequestSignedByTheStreamCore) {
    Context context(&keys().rsa());
    // These three ask for a Base64 multipart message, the opposite of what a timestamp request
    // needs, so DER in the result shows that they were overruled for this call.
    context.option(ORVOPT_RAW_CMS, 0);
    context.option(ORVOPT_MULTIPART_SIGNED, 1);
    context.option(ORVOPT_BASE64_OUTPUT, 1);
    const std::string request = "żądanie znacznika czasu";
    MemFile in;
    in.Write(static_cast<std::int32_t>(request.size()), request.data());
    MemFile out;
    ASSERT_EQ(orvProtectMessageGF(context.ctx, nullptr, in, out, MSG_SIGN | MSG_TIME_STAMP_REQ), ORV_OK)
        << context.report();
    // Copied out while the stream still exists, since the pointer refers to its own buffer.
    const Bytes der(out.GetPointer(0), out.GetPointer(0) + out.GetSize());
    EXPECT_EQ(detect(der).kind, SIG_PKCS7_SIGNED_DATA);
    writeFile(output, der);
    EXPECT_EQ(opensslVerified(output, true), request);
}

// Inputs across the 4096-byte passes (half of that with Base64) come out
// whole: any bytes in DER; canonical text (CR LF line ends) clear-signed,
// as openssl rebuilds the line ends of a multipart/signed part.
TEST_F(Protection, InputsAcrossPassBoundaries) {
    Context context(&keys().rsa());
    // 2047 lies just below half a pass, 4097 just above a whole one, 0 gives no pass with data,
    // and 200001 needs many and ends in the middle of one.
    for (const std::size_t size : {std::size_t{0}, std::size_t{2047}, std::size_t{4097}, std::size_t{200001}}) {
        for (const Form form : {Form::der, Form::clearSigned}) {
            SCOPED_TRACE(std::to_string(size) + (form == Form::der ? " DER" : " clear-signed"));
            std::string content(size, '\0');
            for (std::size_t i = 0; i < size; ++i) {
                // The i / 251 term keeps passes from looking alike: bytes 4096 apart would
                // otherwise be equal, as 4096 * 131 is a multiple of 256. The text form has lines
                // of 76 letters with CR LF. None of the sizes cuts such a pair: 2047, 4097 and
                // 200001 leave 19, 41 and 9 characters in the last line.
                if (form == Form::der)
                    content[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
                else
                    content[i] = i % 78 == 76 ? '\r' : i % 78 == 77 ? '\n' : static_cast<char>('a' + i % 26);
            }
            writeFile(input, content);
            setOutputOptions(context, form);
            // Clear-signed content is read back without its inner header.
            context.option(ORVOPT_INNER_MIME_HEADER, form == Form::der ? 1 : 0);
            ASSERT_EQ(orvProtectMessageFile(context.ctx, nullptr, input.c_str(), output.c_str(), MSG_SIGN | MSG_ENCAPS),
                      ORV_OK)
                << context.report();
            if (form == Form::der) {
                EXPECT_EQ(opensslVerified(output, true), content);
            } else {
                const std::string entity = opensslSmimeVerified(output, false, true);
                EXPECT_TRUE(endsWith(entity, content)) << entity.size();
            }
        }
    }
}

// The file operations with the input as their output, named by the same path
// or by a symbolic link to it: each gives what it gives with another output,
// and the output replaces the input only when the operation succeeds.
TEST_F(Protection, OutputOnTheInputItself) {
    const KeyFile &signer = keys().rsa();
    Context context(&signer);
    // The signer is its own recipient, so one key file is enough for signing, encrypting and
    // reading back.
    const std::vector<std::uint8_t> recipients = addressList({&signer});
    // Large enough for many passes, so an operation that wrote over its input while still reading
    // it would damage the part not read yet.
    const std::string text = std::string("Treść do podpisu.\r\n") + std::string(300000, 'x');
    const std::string pdf = pdftest::pagesDocument(2);
    ASSERT_EQ(orvProtectMessageFile(context.ctx, nullptr, input.c_str(), root.file("signed.p7m").c_str(),
                                    MSG_SIGN | MSG_ENCAPS),
              ORV_OK)
        << context.report();
    const Bytes signedMessage = readFileBytes(root.file("signed.p7m"));
    writeFile(root.file("doc.pdf"), pdf);
    ASSERT_EQ(orvProtectPdfFile(context.ctx, nullptr, root.file("doc.pdf").c_str(), root.file("signed.pdf").c_str(),
                                MSG_SIGN, nullptr),
              ORV_OK)
        << context.report();
    const Bytes signedPdf = readFileBytes(root.file("signed.pdf"));
    // The parsed message is needed by the countersigning row, which refers to its signatures. It
    // is kept through the whole table and deleted at the end.
    MsgInfo *message = nullptr;
    ASSERT_LE(orvUnprotectMessageFile(context.ctx, root.file("signed.p7m").c_str(), nullptr, &message),
              WORV_GENERIC_WARNING);

    using Operation = std::function<int(const char *, const char *)>;
    const Bytes textBytes(text.begin(), text.end());
    const struct {
        const char *name;
        // The PDF row binds this to a temporary. It lives as long as the table, because the table
        // is initialised with braces.
        const Bytes &input;
        Operation run;
    } rows[] = {
        {"CMS signing", textBytes,
         [&](const char *in, const char *out) {
             return orvProtectMessageFile(context.ctx, nullptr, in, out, MSG_SIGN | MSG_ENCAPS);
         }},
        {"S/MIME signing and encryption", textBytes,
         [&](const char *in, const char *out) {
             return orvProtectMessageFile(context.ctx, reinterpret_cast<const char *>(recipients.data()), in, out,
                                          MSG_SIGN | MSG_ENCRYPT);
         }},
        {"PDF signing", Bytes(pdf.begin(), pdf.end()),
         [&](const char *in, const char *out) {
             return orvProtectPdfFile(context.ctx, nullptr, in, out, MSG_SIGN, nullptr);
         }},
        {"detached signature", textBytes,
         [&](const char *in, const char *out) { return orvDetachedSignMessageFile(context.ctx, in, out, 0); }},
        {"unprotecting CMS", signedMessage,
         [&](const char *in, const char *out) {
             // The list is created by the call and may stay null on failure, hence the test before
             // it is deleted.
             MsgInfo *list = nullptr;
             const int result = orvUnprotectMessageFile(context.ctx, in, out, &list);
             if (list) orvDeleteObject(list);
             return result;
         }},
        {"unprotecting PDF", signedPdf,
         [&](const char *in, const char *out) {
             MsgInfo *list = nullptr;
             const int result = orvUnprotectMessageFile(context.ctx, in, out, &list);
             if (list) orvDeleteObject(list);
             return result;
         }},
        {"adding a signature", signedMessage,
         [&](const char *in, const char *out) { return orvAddMessageSignatureFile(context.ctx, in, out, 0); }},
        {"countersigning", signedMessage,
         [&](const char *in, const char *out) {
             return orvCounterSignAllSignaturesFile(context.ctx, message, in, out, 0);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path in = root.file("op.in");
        const fs::path separate = root.file("op.out");
        writeFile(in, row.input);
        // The run with a separate output gives the yardstick for both the result code and the
        // size.
        const int expected = row.run(in.c_str(), separate.c_str());
        ASSERT_LE(expected, WORV_GENERIC_WARNING) << context.report();
        const std::uintmax_t expectedSize = fs::file_size(separate);
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(throughLink ? "through a link" : "same path");
            // The input has to be written again each time, because the round before replaced it by
            // its output.
            writeFile(in, row.input);
            const fs::path link = root.file("op.link");
            fs::remove(link);
            if (throughLink) fs::create_symlink(in, link);
            const fs::path out = throughLink ? link : in;
            EXPECT_EQ(row.run(in.c_str(), out.c_str()), expected) << context.report();
            // Sizes are compared and not bytes, since encryption uses a new key for each message.
            // This works with an RSA signer, whose signatures have a fixed length; those of ECDSA
            // vary in DER.
            EXPECT_EQ(fs::file_size(in), expectedSize);
            // Through the link, the file it points to has to be replaced and the link itself has
            // to remain. In the other round no link exists and the test gives false.
            EXPECT_EQ(fs::is_symlink(link), throughLink);
        }
    }
    // The signed text read back by openssl is the text that was signed in place.
    const fs::path inPlace = root.file("inplace.txt");
    // The comparison of sizes says nothing about the content, so one operation in place is also
    // verified by openssl.
    writeFile(inPlace, text);
    context.option(ORVOPT_RAW_CMS, 1);
    ASSERT_EQ(orvProtectMessageFile(context.ctx, nullptr, inPlace.c_str(), inPlace.c_str(), MSG_SIGN | MSG_ENCAPS),
              ORV_OK);
    EXPECT_EQ(opensslVerified(inPlace, true), text);
    EXPECT_EQ(orvDeleteObject(message), 0);
}

// A failed operation removes only the file it made: not a file that stood at
// the output path, not a device the output names.
TEST_F(Protection, FailedOutputLeavesWhatStoodAtItsPath) {
    Context context(&keys().rsa());
    Context noSigningKey(nullptr, "protect-nokeys");
    const std::string before = "Wcześniejsza zawartość pliku wynikowego.\n";
    const fs::path notPdf = root.file("not.pdf");
    writeFile(notPdf, std::string("To nie jest dokument PDF.\n"));
    const fs::path full = root.file("full");
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the error comes
    // late, after the output was opened.
    fs::create_symlink("/dev/full", full);
    const struct {
        const char *name;
        std::function<int(const char *)> run;
        const fs::path &out;
    } rows[] = {
        {"no signing key", [&](const char *out) {
             return orvProtectMessageFile(noSigningKey.ctx, nullptr, input.c_str(), out, MSG_SIGN);
         }, output},
        {"not a PDF", [&](const char *out) {
             return orvProtectPdfFile(context.ctx, nullptr, notPdf.c_str(), out, MSG_SIGN, nullptr);
         }, output},
        {"writes refused by the device", [&](const char *out) {
             return orvProtectMessageFile(context.ctx, nullptr, input.c_str(), out, MSG_SIGN | MSG_ENCAPS);
         }, full},
        {"detached signature into the device", [&](const char *out) {
             return orvDetachedSignMessageFile(context.ctx, input.c_str(), out, 0);
         }, full},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Writing through the link would go to the device and fail, so that path gets no earlier
        // content.
        if (!fs::is_symlink(row.out)) writeFile(row.out, before);
        // Counting the directory entries before and after finds a leftover temporary file without
        // knowing its name.
        const std::size_t entries = std::distance(fs::directory_iterator(root.path()), fs::directory_iterator());
        // Values above the generic warning are errors; a mere warning would mean that an output
        // was produced.
        EXPECT_GT(row.run(row.out.c_str()), WORV_GENERIC_WARNING);
        if (fs::is_symlink(row.out)) {
            // The check follows the link, so it shows that the device node is still reachable and
            // was not replaced by a regular file.
            EXPECT_TRUE(fs::is_character_file(row.out));
        } else {
            EXPECT_EQ(readFileBytes(row.out), Bytes(before.begin(), before.end()));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), entries);
    }
}

}  // namespace
