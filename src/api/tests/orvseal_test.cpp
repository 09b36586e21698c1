/*
 * Runs the three seal operations (signing, fetching the certificate, testing the connection), in
 * all tests but one against a fake client that logs its calls and answers from a script. The
 * fixture installs the fake through a factory, and an operation creates its client from the stored
 * account and password and destroys it before returning. The global script carries data both ways:
 * a test sets the code, output bytes or exception beforehand and reads the calls afterwards. The
 * fixture's remember time of 0 makes a password serve one operation unless keepPin is passed, so
 * tests store it again between calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/remote/orvsealclient.h"
#include "testsupport/peer_process.h"

namespace {

// What the fake client was made with and asked.
struct SealCall {
    std::string operation;
    std::string address, alias, user, password;
    // Filled by sign alone; the other operations leave the paths, options and graphic record at
    // their defaults.
    std::string inFile, outFile;
    SealSignOptions options;
    // Tells whether sign got a graphic record at all. Without it, a missing record would look like
    // one holding default values.
    bool graphic = false;
    SealGraphicSignature record;
    // The address of the caller's object, kept for comparison and not owned.
    SignedCertificate *certificate = nullptr;
};

// The script of the fake client: its answer, the bytes `sign` writes to the
// output first, what it throws, and the calls it saw.
struct SealScript {
    int code = 0;
    std::string written;
    // Run before the code is returned; left empty, the client does not throw.
    std::function<void()> raise;
    std::vector<SealCall> calls;
    // Constructions minus destructions. A value of 0 after an operation shows that its client was
    // released, also when an exception passed through.
    int alive = 0;
};

// Global because the factory receives nothing but the four account strings and the client is gone
// when the operation returns, so a test has no other way to reach it. SetUp replaces it for each
// test.
SealScript script;

class FakeSealClient : public OrvSealClient {
public:
    FakeSealClient(const std::string &address, const std::string &alias, const std::string &user,
                   const std::string &password)
        : OrvSealClient(address, alias, user, password) {
        ++script.alive;
    }
    ~FakeSealClient() override { --script.alive; }

    int testConnection() override { return answer(record("testConnection")); }
    SealResult getCertificate(SignedCertificate &certificate) override {
        // The reference points into script.calls and is valid until the next push_back. An
        // operation records once, so it can go on filling the entry.
        SealCall &call = record("getCertificate");
        call.certificate = &certificate;
        return {answer(call), 0, {}};
    }
    SealResult sign(const char *inFile, const char *outFile, const SealSignOptions &options,
                    const SealGraphicSignature *graphic) override {
        SealCall &call = record("sign");
        call.inFile = inFile;
        call.outFile = outFile;
        call.options = options;
        call.graphic = graphic != nullptr;
        // Copied, so the test can look at the record after the operation has returned and its own
        // record is gone.
        if (graphic) call.record = *graphic;
        // Written before answer is called, so the output file exists even when the scripted call
        // fails or throws. Opening the stream creates the file, or empties an existing one, even
        // if written is empty; the temporary stream closes it at the end of this statement.
        std::ofstream(outFile, std::ios::binary) << script.written;
        return {answer(call), 0, {}};
    }

private:
    // Reads the account back through the base class, so an entry shows what the client was really
    // constructed with.
    SealCall &record(const char *operation) {
        SealCall call;
        call.operation = operation;
        call.address = address();
        call.alias = alias();
        call.user = user();
        call.password = password();
        script.calls.push_back(call);
        return script.calls.back();
    }
    // The parameter is not read. Taking the recorded call as an argument makes sure it is logged
    // before raise can throw.
    static int answer(const SealCall &) {
        if (script.raise) script.raise();
        return script.code;
    }
};

std::unique_ptr<OrvSealClient> makeFake(const std::string &address, const std::string &alias,
                                        const std::string &user, const std::string &password) {
    return std::make_unique<FakeSealClient>(address, alias, user, password);
}

// Stream buffer iterators keep white space and line ends, so the comparison is byte for byte. A
// file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SealTest : public testing::Test {
protected:
    void SetUp() override {
        // Drops codes, exceptions and calls left by an earlier test in the same process.
        script = SealScript();
        setOrvSealClientFactory(makeFake);
        ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_JPELT)), 0);
        // A PIN is used once unless the context keeps it.
        ctx.cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, 0, true);
        // Named after the running test, so tests do not share files. What an aborted run left
        // behind is removed before the folder is created.
        dir = std::filesystem::temp_directory_path() /
              ("orvseal_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        in = (dir / "umowa.pdf").string();
        out = (dir / "umowa.sealed.pdf").string();
        std::ofstream(in, std::ios::binary) << "%PDF-1.7 test";
    }
    void TearDown() override {
        // The factory outlives the fixture. Null brings the product's own client back, which
        // TheProductsClientReachesTheAccountsAddress also relies on.
        setOrvSealClientFactory(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Stores the service's address, the alias and the user in the context's profile. A failed
    // ASSERT in this helper returns from the helper alone; the test body carries on.
    void account() {
        ASSERT_EQ(orvSetJPeltConfiguration(orvGetProfileFromCtx(&ctx), "https://seal.test:8443/api", "pieczec-01",
                                           "operator"),
                  0);
    }
    // The default text has a letter outside ASCII, so the comparison in the fake's log also shows
    // that the UTF-8 bytes arrive unchanged.
    void password(const char *text = "tajne-hasło") { ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_JPELT, text), 0); }
    int sign(PdfSigAppCtx *graphic = nullptr) {
        return orvSignSeal(&ctx, in.c_str(), out.c_str(), "PAdES", "ENVELOPED", "BES", graphic);
    }
    // The cache is indexed by the slot that orvPinSlot gives for the PIN's id, not by the id
    // itself.
    bool passwordCached() const { return ctx.pinPresent[orvPinSlot(ORV_PIN_JPELT)] != 0; }

    ORVctx ctx;
    std::filesystem::path dir;
    std::string in, out;
    SignedCertificate certificate;
};

// Which of the account settings and the password each operation wants first,
// and that nothing reaches the service without both.
TEST_F(SealTest, MissingSettingsOrPasswordEndTheCallBeforeTheService) {
    const struct {
        const char *operation;
        bool settings, password;
        int expected;
    } kRows[] = {
        {"sign", false, false, EORV_JPELT_PIN_NOT_PRES},  // the password first
        {"sign", true, false, EORV_JPELT_PIN_NOT_PRES},
        {"sign", false, true, EORV_NO_JPELT_CONFIG},
        {"certificate", false, false, EORV_NO_JPELT_CONFIG},  // the settings first
        {"certificate", true, false, EORV_SGN_PIN_NOT_PRES},
        {"certificate", false, true, EORV_NO_JPELT_CONFIG},
        {"test", false, false, EORV_NO_JPELT_CONFIG},
        {"test", true, false, EORV_SGN_PIN_NOT_PRES},
        {"test", false, true, EORV_NO_JPELT_CONFIG},
    };
    for (const auto &row : kRows) {
        const std::string operation = row.operation;
        // The rows share one context, so both are removed first; otherwise a password left by one
        // row could satisfy the next.
        orvDeleteJPeltConfiguration(orvGetProfileFromCtx(&ctx));
        orvCleanPIN(&ctx, ORV_PIN_JPELT);
        if (row.settings) account();
        if (row.password) password();
        // Stays -1 if a row's operation name matches none of the three below.
        int result = -1;
        if (operation == "sign") result = sign();
        if (operation == "certificate") result = orvGetSealCertificate(&ctx, 0, &certificate);
        if (operation == "test") result = orvTestJPeltConnection(&ctx, 0);
        EXPECT_EQ(result, row.expected) << operation << row.settings << row.password;
        EXPECT_TRUE(script.calls.empty()) << operation;
        // The fake's sign would have created this file, so its absence is a second sign that the
        // client was not called.
        EXPECT_FALSE(std::filesystem::exists(out)) << operation;
    }
    // A context without a profile has no account.
    ORVctx bare;
    ASSERT_EQ(orvStorePINUtf8(&bare, ORV_PIN_JPELT, "x"), 0);
    // The account is kept in the profile. Without a profile the call reports a bad argument, not
    // missing settings as it does for a profile without an account.
    EXPECT_EQ(orvTestJPeltConnection(&bare, 0), EORV_API_INV_PAR);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(SealTest, ContextAndArgumentsAreChecked) {
    account();
    password();
    // Zeroed bytes do not pass as a context. A null context and a wrong one have different codes:
    // EORV_API_INV_PAR and EORV_API_INV_CTX.
    char garbage[sizeof(ORVctx)] = {};
    auto *wrong = reinterpret_cast<ORVctx *>(garbage);
    EXPECT_EQ(orvSignSeal(nullptr, in.c_str(), out.c_str(), "PAdES", "ENVELOPED", "BES", nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvSignSeal(wrong, in.c_str(), out.c_str(), "PAdES", "ENVELOPED", "BES", nullptr), EORV_API_INV_CTX);
    EXPECT_EQ(orvGetSealCertificate(nullptr, 0, &certificate), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetSealCertificate(wrong, 0, &certificate), EORV_API_INV_CTX);
    EXPECT_EQ(orvTestJPeltConnection(nullptr, 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvTestJPeltConnection(wrong, 1), EORV_API_INV_CTX);
    const char *kIn = in.c_str();
    const char *kOut = out.c_str();
    // Each row sets another one of the five text arguments to null, in the order input, output,
    // format, type, form.
    const char *kArgs[][5] = {{nullptr, kOut, "PAdES", "ENVELOPED", "BES"}, {kIn, nullptr, "PAdES", "ENVELOPED", "BES"},
                              {kIn, kOut, nullptr, "ENVELOPED", "BES"},     {kIn, kOut, "PAdES", nullptr, "BES"},
                              {kIn, kOut, "PAdES", "ENVELOPED", nullptr}};
    for (const auto &a : kArgs) EXPECT_EQ(orvSignSeal(&ctx, a[0], a[1], a[2], a[3], a[4], nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetSealCertificate(&ctx, 0, nullptr), EORV_API_INV_PAR);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(passwordCached());  // no failed check used the password up
}

// The client is made from the account and the password, gets the caller's
// texts, paths, certificate object and the hash in force, and is gone when
// the call returns.
TEST_F(SealTest, TheClientGetsTheAccountThePasswordAndTheRequest) {
    account();
    // This takes a digest id, and the client gets the same 5 in digestAlgorithm below. The number
    // is not converted to the API's hash values.
    ctx.cfgManager.setHashAlgo(5, true, false);
    password();
    ASSERT_EQ(orvSignSeal(&ctx, in.c_str(), out.c_str(), "XAdES", "DETACHED", "T", nullptr), 0);
    // The sign call above used the password up; without storing it again the next operation would
    // end before the client.
    password();
    ASSERT_EQ(orvGetSealCertificate(&ctx, 0, &certificate), 0);
    password();
    ASSERT_EQ(orvTestJPeltConnection(&ctx, 0), 0);
    ASSERT_EQ(script.calls.size(), 3u);
    EXPECT_EQ(script.alive, 0);
    for (const SealCall &call : script.calls) {
        EXPECT_EQ(call.address, "https://seal.test:8443/api") << call.operation;
        EXPECT_EQ(call.alias, "pieczec-01") << call.operation;
        EXPECT_EQ(call.user, "operator") << call.operation;
        EXPECT_EQ(call.password, "tajne-hasło") << call.operation;
    }
    const SealCall &seal = script.calls[0];
    EXPECT_EQ(seal.operation, "sign");
    EXPECT_EQ(seal.inFile, in);
    EXPECT_EQ(seal.outFile, out);
    EXPECT_EQ(seal.options.signatureFormat, "XAdES");
    EXPECT_EQ(seal.options.signatureType, "DETACHED");
    EXPECT_EQ(seal.options.signatureForm, "T");
    EXPECT_EQ(seal.options.digestAlgorithm, 5);
    EXPECT_FALSE(seal.graphic);
    EXPECT_EQ(script.calls[1].operation, "getCertificate");
    // The same address: the client fills the caller's object directly, with no copy in between.
    EXPECT_EQ(script.calls[1].certificate, &certificate);
    EXPECT_EQ(script.calls[2].operation, "testConnection");
    // Used once: the cache is empty again.
    EXPECT_FALSE(passwordCached());
}

// Codes from the client pass through all three operations unchanged. The password is stored before
// each call because a failed operation uses it up as well.
TEST_F(SealTest, TheClientsResultIsReturned) {
    account();
    for (int code : {ORV_OK, EORV_AUTH_ERROR, EORV_JPELT_CANNOT_SIGN_DOCUMENT, EORV_USERCRT, EORV_TCP_TIMEOUT}) {
        script.code = code;
        password();
        EXPECT_EQ(sign(), code);
        password();
        EXPECT_EQ(orvGetSealCertificate(&ctx, 0, &certificate), code);
        password();
        EXPECT_EQ(orvTestJPeltConnection(&ctx, 0), code);
    }
    EXPECT_EQ(script.alive, 0);
}

// The product's client goes to the account's address: nobody listening
// there is a failed connection, never success.
TEST_F(SealTest, TheProductsClientReachesTheAccountsAddress) {
    setOrvSealClientFactory(nullptr);
    // A port that was free a moment ago, so the connection is expected to be refused. The address
    // is numeric, yet the code is EORV_COULDNT_RESOLVE_HOST: it covers a failed connection and not
    // just a failed name lookup.
    const std::string address = "https://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/api";
    ASSERT_EQ(orvSetJPeltConfiguration(orvGetProfileFromCtx(&ctx), address.c_str(), "pieczec-01", "operator"), 0);
    password();
    EXPECT_EQ(sign(), EORV_COULDNT_RESOLVE_HOST);
    password();
    EXPECT_EQ(orvGetSealCertificate(&ctx, 1, &certificate), EORV_COULDNT_RESOLVE_HOST);
    // No password is stored in between. keepPin in the call above keeps it even though that call
    // failed; a dropped password would give EORV_SGN_PIN_NOT_PRES here.
    EXPECT_EQ(orvTestJPeltConnection(&ctx, 1), EORV_COULDNT_RESOLVE_HOST);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// With keepPin the password outlives the remember time for the later seals;
// without it, it is used once.
TEST_F(SealTest, KeepPinLeavesThePasswordForLaterSeals) {
    account();
    // orvSignSeal has no keepPin argument, so keeping is requested through one of these two and
    // then observed through sign.
    const std::function<int(int)> kOperations[] = {
        [&](int keep) { return orvTestJPeltConnection(&ctx, keep); },
        [&](int keep) { return orvGetSealCertificate(&ctx, keep, &certificate); },
    };
    for (const auto &operation : kOperations) {
        // Clears the keeping that the previous operation in the list asked for, which could
        // otherwise leave the password cached after operation(0).
        ctx.pinKeepUntilQuery = 0;
        password();
        ASSERT_EQ(operation(0), 0);
        EXPECT_FALSE(passwordCached());
        EXPECT_EQ(sign(), EORV_JPELT_PIN_NOT_PRES);

        // A different text from the first one, so the check on the recorded password proves that
        // the new one is in use.
        password("drugie");
        ASSERT_EQ(operation(1), 0);
        EXPECT_TRUE(passwordCached());
        script.calls.clear();
        ASSERT_EQ(sign(), 0);
        // The second seal shows that the first did not use the kept password up.
        ASSERT_EQ(sign(), 0);
        ASSERT_EQ(script.calls.size(), 2u);
        EXPECT_EQ(script.calls[1].password, "drugie");
    }
}

// The record of a visible seal comes from the placement when its width on
// the page is not 0; each value lands in its own field.
TEST_F(SealTest, GraphicRecordFromThePlacement) {
    account();
    PdfSigAppCtx placement;
    placement.pageNumber = 3;
    // The values all differ, so two swapped fields would be noticed. The fractions are powers of
    // two, which a double holds exactly, so EXPECT_EQ needs no tolerance.
    placement.x = 0.125;
    placement.y = 0.25;
    placement.width = 0.5;
    placement.height = 0.0625;
    placement.imageWidth = 640;
    placement.imageHeight = 80;
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    ASSERT_EQ(placement.image.Write(sizeof jpeg, jpeg), 0);
    password();
    ASSERT_EQ(sign(&placement), 0);
    ASSERT_EQ(script.calls.size(), 1u);
    const SealCall &call = script.calls[0];
    ASSERT_TRUE(call.graphic);
    EXPECT_EQ(call.record.pageNum, 3);
    EXPECT_EQ(call.record.x, 0.125);
    EXPECT_EQ(call.record.y, 0.25);
    EXPECT_EQ(call.record.onPdfWidth, 0.5);
    EXPECT_EQ(call.record.onPdfHeight, 0.0625);
    EXPECT_EQ(call.record.imageWidth, 640);
    EXPECT_EQ(call.record.imageHeight, 80);
    // The image travels as Base64. FF D8 FF gives "/9j/", and the remaining E0 00 gives "4AA" with
    // one '=' as padding.
    EXPECT_EQ(call.record.image, "/9j/4AA=");

    // A width of 0 seals without a visible part, whatever else is set.
    placement.width = 0;
    password();
    ASSERT_EQ(sign(&placement), 0);
    EXPECT_FALSE(script.calls.back().graphic);
    PdfSigAppCtx empty;
    // The width alone decides: a placement without an image still yields a record, with an empty
    // image text.
    empty.width = 1;
    password();
    ASSERT_EQ(sign(&empty), 0);
    ASSERT_TRUE(script.calls.back().graphic);
    EXPECT_EQ(script.calls.back().record.image, "");
}

// The operation leaves the output file as the service's client left it: a
// failed seal removes nothing, and a call that ends before the client
// touches no file.
TEST_F(SealTest, OutputFileOnFailure) {
    account();
    script.code = EORV_JPELT_CANNOT_SIGN_DOCUMENT;
    // The fake still creates the file, with no bytes in it, so an empty output has to survive the
    // failed seal.
    script.written = "";
    password();
    EXPECT_EQ(sign(), EORV_JPELT_CANNOT_SIGN_DOCUMENT);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(std::filesystem::file_size(out), 0u);

    std::ofstream(out, std::ios::binary) << "poprzedni wynik";
    // The failed seal above used the password up, so this call ends before the client. Had the
    // client been reached, it would have emptied the file.
    EXPECT_EQ(sign(), EORV_JPELT_PIN_NOT_PRES);
    EXPECT_EQ(readFile(out), "poprzedni wynik");
    EXPECT_EQ(readFile(in), "%PDF-1.7 test");
}

// The type thrown decides the result: an OrvApiException keeps its own code and text, another
// standard exception becomes EORV_INTERNAL_ERROR with its what() text, and anything else, here an
// int, becomes EORV_UNKNOWN_EXCEPTION without a text.
TEST_F(SealTest, ExceptionsOfTheClientBecomeCodes) {
    account();
    const struct {
        std::function<void()> raise;
        int expected;
        const char *text;
    } kRows[] = {
        {[] { throw OrvApiException(EORV_JPELT_SESSION_NOT_FOUND, "brak sesji"); }, EORV_JPELT_SESSION_NOT_FOUND,
         "brak sesji"},
        {[] { throw std::runtime_error("zepsute"); }, EORV_INTERNAL_ERROR, "zepsute"},
        {[] { throw 7; }, EORV_UNKNOWN_EXCEPTION, nullptr},
    };
    for (const auto &row : kRows) {
        // A marker no operation writes. In the row without a text, an empty result then shows that
        // the old text was cleared and not just absent from the start.
        LastErrorText::instance().set("-");
        script.raise = row.raise;
        password();
        EXPECT_EQ(orvTestJPeltConnection(&ctx, 0), row.expected);
        password();
        EXPECT_EQ(orvGetSealCertificate(&ctx, 0, &certificate), row.expected);
        password();
        EXPECT_EQ(sign(), row.expected);
        std::string text;
        // Read once, after sign, so the text compared is the one left by the last of the three
        // calls.
        LastErrorText::instance().get(text);
        // A call starts without an earlier text; one without a text of its own leaves none.
        EXPECT_EQ(text, row.text ? row.text : "");
        // The client is destroyed on the way out of the exception too.
        EXPECT_EQ(script.alive, 0);
    }
}

}  // namespace
