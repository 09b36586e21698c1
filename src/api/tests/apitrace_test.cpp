/*
 * Calls the orv* API functions and the trace helpers and compares the text they write to a log
 * file with expected records. One TraceLog, shared by the tests that read the log, points logging
 * at a temporary directory and remembers how far the file has been read. A test first calls take()
 * to drop what earlier code left, then makes a call, then takes again to get just that call's
 * records. The tables hold one call per row with its entry record, exit record and level. The last
 * test needs no log and checks the helpers that build parameter texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/config/apitrace.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofile.h"
#include "testsupport/tempdir.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

namespace {

// The call log writes to a file of its own for the whole program.
class TraceLog {
public:
    // The environment variable is set before the first key is created, because the key has to land
    // under the temporary root and not in a registry left by another run. The final argument 1
    // replaces a value already present in the environment.
    TraceLog() {
        ::setenv("ORVALIS_REGISTRY_ROOT", root_.path().c_str(), 1);
        // The three steps are chained with ||, so the first one that returns a nonzero code skips
        // the rest and throws. A half-written configuration therefore never yields a usable
        // TraceLog.
        RegistryKey key;
        if (RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", key) != 0 ||
            key.setValue("LogOutput", orvalis::platform::registryDword(2)) != 0 ||
            key.setValue("LogFileName", orvalis::platform::registryString(file().string())) != 0)
            throw std::runtime_error("registry");
    }
    // The constructor stores this path as LogFileName and take() opens the same one, so writer and
    // reader can't drift apart.
    std::filesystem::path file() const { return root_.path() / "api.log"; }

    // The records written since the last call, each without level word and time:
    // "<level> <rest>".
    std::vector<std::string> take() {
        // The file is opened anew on each call. If nothing has been logged and it doesn't exist
        // yet, the stream is in a failed state, the loop doesn't run and the result is empty.
        // Binary mode keeps the count in consumed_ equal to real file offsets.
        std::ifstream in(file(), std::ios::binary);
        // Starts at the first byte not yet returned. When nothing new was written this is the end
        // of the file and getline fails at once.
        in.seekg(static_cast<std::streamoff>(consumed_));
        std::vector<std::string> records;
        std::string line;
        while (std::getline(in, line)) {
            // getline drops the newline, so one byte is added for it: two lines of 30 and 40
            // characters move consumed_ on by 72. This relies on each record being ended by a
            // single newline.
            consumed_ += line.size() + 1;
            // The level is what stands before the first full stop and space. A line that begins
            // "INFO. " and later holds " Funkcja: f. BEGIN. " is returned as "INFO Funkcja: f.
            // BEGIN. ", and the varying part between the two is lost, so that records can be
            // compared as fixed text.
            const std::size_t dot = line.find(". ");
            const std::string level = line.substr(0, dot);
            // The marker is searched with its leading space, which then separates level and rest
            // in the result. Each line must contain it: otherwise rest is npos and substr throws
            // std::out_of_range, which ends the test.
            const std::size_t rest = line.find(" Funkcja: ");
            records.push_back(level + line.substr(rest));
        }
        return records;
    }

private:
    // Members are built before the constructor body runs, so the directory path is ready when the
    // body asks for it. It belongs to the log and lives as long as it does.
    orvalis::test::TempDir root_;
    // Byte offset of the first record not yet handed out. Only take() moves it, and only forward,
    // so the log file must grow by appending and must not be cut or replaced during the run.
    std::size_t consumed_ = 0;
};

// Built on the first call and kept until the program ends, so the tests share one file and one
// read position. If the constructor throws, the static stays unbuilt and the next call tries
// again.
TraceLog &traceLog() {
    static TraceLog log;
    return log;
}

// The call receives the context shared by all rows. The records are the complete list in order, so
// a front that writes no exit record is described by a list with its entry alone.
struct FrontCase {
    const char *name;
    std::function<void(ORVctx *)> call;
    std::vector<std::string> records;
};

TEST(ApiTrace, RecordsOfEveryFront) {
    // This has to come before traceEnabled() is asked, since building the log is what writes the
    // settings.
    TraceLog &log = traceLog();
    // With tracing off, each row would fail on an empty list, so the test stops here with one
    // clear cause.
    ASSERT_TRUE(traceEnabled());
    log.take();
    // The rows run in table order on this one context, so whatever a row changes in it is still
    // there for the rows after it.
    ORVctx ctx;
    // The unique_ptr owns the profile while attr and the table's lambdas use the raw pointer. It
    // is declared before them and so outlives them.
    std::unique_ptr<OrvProfile> card = createProfile(ORVPROFILE_PKCS11);
    // Gives back the result code alone. The buffer and its length are set up afresh in each call,
    // so a length changed by one read can't affect the next.
    const auto attr = [&](int id) {
        char buffer[64];
        unsigned length = sizeof buffer;
        return orvGetProfileAttr(card.get(), id, buffer, &length);
    };
    // The token row below needs this attribute in its default state, so a null value of length 0
    // is passed together with the default flag. A result other than 0 ends the test, as the rows
    // would then prove nothing.
    ASSERT_EQ(orvSetProfileAttr(card.get(), ORVPROFILE_ATTR_SKEY_TOK | ORVPROFILE_ATTR_FLAG_DEFAULT, nullptr, 0), 0);
    // Both attributes answer 133, yet the table expects INFO for the key id and ERROR for the
    // token. The pair shows that the level of this front can't be worked out from the number
    // alone.
    ASSERT_EQ(attr(ORVPROFILE_ATTR_SKEY_ID), 133);
    ASSERT_EQ(attr(ORVPROFILE_ATTR_SKEY_TOK), 133);
    // The three calls above are traced too. Without this their records would be counted against
    // the first row.
    log.take();
    // Several rows are chosen as contrasts: orvReasonText ends at INFO for 3, which has a text,
    // and at ERROR for 16, which gives NULL. orvGetLastServerError ends with -1 at INFO when the
    // context is null. orvAddTextToReport has an entry record and no exit record, and orvErrorText
    // is the one row whose entry carries "kod: " without "Parametry: ".
    const FrontCase kCases[] = {
        {"orvErrorText", [](ORVctx *c) { orvErrorText(c, 56); },
         {"INFO Funkcja: orvErrorText. BEGIN. kod: 56. ", "INFO Funkcja: orvErrorText. END. Wynik: != NULL. "}},
        {"orvReasonText found", [](ORVctx *) { orvReasonText(3); },
         {"INFO Funkcja: orvReasonText. BEGIN. ", "INFO Funkcja: orvReasonText. END. Wynik: != NULL. "}},
        {"orvReasonText missing", [](ORVctx *) { orvReasonText(16); },
         {"INFO Funkcja: orvReasonText. BEGIN. ", "ERROR Funkcja: orvReasonText. END. Wynik: NULL. "}},
        {"orvReportText", [](ORVctx *c) { orvReportText(c); },
         {"INFO Funkcja: orvReportText. BEGIN. ", "INFO Funkcja: orvReportText. END. Wynik: != NULL. "}},
        {"orvAddTextToReport", [](ORVctx *c) { orvAddTextToReport(c, "<A/>", 4); },
         {"INFO Funkcja: orvAddTextToReport. BEGIN. "}},
        {"orvGetLastServerError no context", [](ORVctx *) { orvGetLastServerError(nullptr); },
         {"INFO Funkcja: orvGetLastServerError. BEGIN. ", "INFO Funkcja: orvGetLastServerError. END. Wynik: -1. "}},
        {"orvGetLastServerError", [](ORVctx *c) { orvGetLastServerError(c); },
         {"INFO Funkcja: orvGetLastServerError. BEGIN. ", "INFO Funkcja: orvGetLastServerError. END. Wynik: 0. "}},
        {"orvGetProfileAttr key id default", [&](ORVctx *) { attr(ORVPROFILE_ATTR_SKEY_ID); },
         {"INFO Funkcja: orvGetProfileAttr. BEGIN. ", "INFO Funkcja: orvGetProfileAttr. END. Wynik: 133. "}},
        {"orvGetProfileAttr token default", [&](ORVctx *) { attr(ORVPROFILE_ATTR_SKEY_TOK); },
         {"INFO Funkcja: orvGetProfileAttr. BEGIN. ", "ERROR Funkcja: orvGetProfileAttr. END. Wynik: 133. "}},
        {"orvCreateProfile none", [](ORVctx *) { orvCreateProfile(4); },
         {"INFO Funkcja: orvCreateProfile. BEGIN. ", "ERROR Funkcja: orvCreateProfile. END. Wynik: NULL. "}},
        {"orvStorePINUtf8 refused", [](ORVctx *c) { orvStorePINUtf8(c, 3, "x"); },
         {"INFO Funkcja: orvStorePINUtf8. BEGIN. ", "ERROR Funkcja: orvStorePINUtf8. END. Wynik: 20. "}},
        {"orvGetProfileCount", [](ORVctx *) { orvGetProfileCount(0); },
         {"INFO Funkcja: orvGetProfileCount. BEGIN. ", "INFO Funkcja: orvGetProfileCount. END. Wynik: 0. "}},
        {"orvHashFile null path", [](ORVctx *) { orvHashFile(nullptr, 4, nullptr, nullptr); },
         {"INFO Funkcja: orvHashFile. BEGIN. Parametry: inFile: NULL. ",
          "ERROR Funkcja: orvHashFile. END. Wynik: 20. "}},
        {"orvAllocateCertFromFile", [](ORVctx *) { orvAllocateCertFromFile("/nonexistent/a b.der", nullptr); },
         {"INFO Funkcja: orvAllocateCertFromFile. BEGIN. Parametry: crtFile: /nonexistent/a b.der. ",
          "ERROR Funkcja: orvAllocateCertFromFile. END. Wynik: 20. "}},
        {"orvHashMem", [](ORVctx *) {
             // This row expects result 0, so it passes a real output buffer, with length starting
             // at its size of 20 bytes.
             std::uint8_t out[20];
             std::uint32_t length = sizeof out;
             orvHashMem("a", 1, 1, out, &length);
         },
         {"INFO Funkcja: orvHashMem. BEGIN. ", "INFO Funkcja: orvHashMem. END. Wynik: 0. "}},
        {"orvIsCAAutoCert", [](ORVctx *) { orvIsCAAutoCert(nullptr, nullptr); },
         {"INFO Funkcja: orvIsCAAutoCert. BEGIN. ", "ERROR Funkcja: orvIsCAAutoCert. END. Wynik: 20. "}},
    };
    for (const FrontCase &c : kCases) {
        // The records are taken straight after each call, so a row that fails leaves nothing
        // behind that could upset the next one.
        c.call(&ctx);
        EXPECT_EQ(log.take(), c.records) << c.name;
    }
}

// One front: its entry parameters (none: null) and its exit result at its level.
struct FrontRow {
    // Serves twice: to build the expected records and to pick this front's records out of the log.
    // It must match the logged name exactly.
    const char *name;
    std::function<void()> call;
    // A null pointer drops the whole "Parametry: " part, whereas an empty string would still
    // produce "Parametry: . ".
    const char *parameters;
    // Kept as text because fronts that return a pointer log "NULL" and the others log a number.
    const char *result;
    // Applies to the exit record only, as frontRecords() gives the entry record INFO in any case.
    const char *level;
};

// For orvAddLongFormFile the row gives "INFO Funkcja: orvAddLongFormFile. BEGIN. Parametry:
// inFile: /nonexistent/we.p7s, outFile: NULL. " followed by "ERROR Funkcja: orvAddLongFormFile.
// END. Wynik: 20. ". The space at the end belongs to the record.
std::vector<std::string> frontRecords(const FrontRow &row) {
    std::string entry = std::string("INFO Funkcja: ") + row.name + ". BEGIN. ";
    // The closing full stop follows the text as it is, so a parameter text that ends in a space,
    // such as "type: ", gives "type: . ".
    if (row.parameters) entry += std::string("Parametry: ") + row.parameters + ". ";
    return {entry, std::string(row.level) + " Funkcja: " + row.name + ". END. Wynik: " + row.result + ". "};
}

// The fronts called with null handles: each logs under its own name.
TEST(ApiTrace, EveryFrontLogsUnderItsName) {
    TraceLog &log = traceLog();
    log.take();
    // The two paths only have to show up in the entry record. They lie in a directory that isn't
    // expected to exist, and no row needs a real file because the null handles already lead to a
    // refusal.
    const char *in = "/nonexistent/we.p7s";
    const char *out = "/nonexistent/wy.p7s";
    // Rows that return a pointer expect "NULL", the rest expect 20, and all end at ERROR. The file
    // fronts also show how parameters are printed: mode 0x43 is 0x01, 0x02 and 0x40 and lists
    // three names, while 0x0C00 has no names and leaves "type: " bare. A null path is printed as
    // NULL and not left out. A new front needs a row here with its exact name and parameter
    // labels.
    const FrontRow kRows[] = {
        {"orvGetOption", [] { orvGetOption(nullptr, 1, nullptr); }, nullptr, "20", "ERROR"},
        {"orvSetOption", [] { orvSetOption(nullptr, 1, 0); }, nullptr, "20", "ERROR"},
        {"orvGetPINInfo", [] { orvGetPINInfo(nullptr, 2, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvStorePINUtf8", [] { orvStorePINUtf8(nullptr, 1, "1"); }, nullptr, "20", "ERROR"},
        {"orvCleanPIN", [] { orvCleanPIN(nullptr, 1); }, nullptr, "20", "ERROR"},
        {"orvRbgInit", [] { orvRbgInit(nullptr, "s", 1); }, nullptr, "20", "ERROR"},
        {"orvRbgFill", [] { orvRbgFill(nullptr, nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvLibraryInfo", [] { orvLibraryInfo(nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvInitEx", [] { orvInitEx(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvAuthenticateEx", [] { orvAuthenticateEx(nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvCloneCtx", [] { orvCloneCtx(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvDeinit", [] { orvDeinit(nullptr); }, nullptr, "20", "ERROR"},
        {"orvLogoutDevice", [] { orvLogoutDevice(nullptr); }, nullptr, "20", "ERROR"},
        {"orvInitAdrList", [] { orvInitAdrList(nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvAddCertToAdrListMem", [] { orvAddCertToAdrListMem(nullptr, 0, nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvReadProfile", [] { orvReadProfile(3, nullptr, nullptr); }, nullptr, "NULL", "ERROR"},
        {"orvWriteProfile", [] { orvWriteProfile(nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetProfileIterator", [] { orvGetProfileIterator(3, nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetNextProfile", [] { orvGetNextProfile(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetProfile", [] { orvGetProfile(0, 0); }, nullptr, "NULL", "ERROR"},
        {"orvGetProfileByName", [] { orvGetProfileByName(nullptr, 0); }, nullptr, "NULL", "ERROR"},
        {"orvGetProfileFromCtx", [] { orvGetProfileFromCtx(nullptr); }, nullptr, "NULL", "ERROR"},
        {"orvSetProfileAttr", [] { orvSetProfileAttr(nullptr, 0, nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvAddServer", [] { orvAddServer(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvDelServer", [] { orvDelServer(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetServerByName", [] { orvGetServerByName(nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvAddProxy", [] { orvAddProxy(nullptr, nullptr, 0, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetProxy", [] { orvGetProxy(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvGetProxyForUrlAPI", [] { orvGetProxyForUrlAPI(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         nullptr, "20", "ERROR"},
        {"orvSetUseSystemProxySettings", [] { orvSetUseSystemProxySettings(nullptr, 1); }, nullptr, "20", "ERROR"},
        {"orvSetJPeltConfiguration", [] { orvSetJPeltConfiguration(nullptr, nullptr, nullptr, nullptr); }, nullptr,
         "20", "ERROR"},
        {"orvGetJPeltConfiguration", [] { orvGetJPeltConfiguration(nullptr, nullptr, nullptr, nullptr); }, nullptr,
         "20", "ERROR"},
        {"orvDeleteJPeltConfiguration", [] { orvDeleteJPeltConfiguration(nullptr); }, nullptr, "20", "ERROR"},
        {"orvSetConfigPkcsLib", [] { orvSetConfigPkcsLib(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvReloadDevice", [] { orvReloadDevice(nullptr); }, nullptr, "20", "ERROR"},
        {"orvAllocateCertFromMem", [] { orvAllocateCertFromMem(nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvAreCertsEqual", [] { orvAreCertsEqual(nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetCopyOfIssuerDn", [] { orvGetCopyOfIssuerDn(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetCopyOfSubjectDn", [] { orvGetCopyOfSubjectDn(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSubjKeyId", [] { orvGetSubjKeyId(nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetUserCrt", [] { orvGetUserCrt(nullptr, 1, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetUserAllCrts", [] { orvGetUserAllCrts(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetUserDN2", [] { orvGetUserDN2(nullptr, 1, nullptr); }, nullptr, "20", "ERROR"},
        {"orvInstallFileCrl", [] { orvInstallFileCrl(nullptr, nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvInstallFileCrt", [] { orvInstallFileCrt(nullptr, nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvBase64DecodeMem", [] { orvBase64DecodeMem(nullptr, 0, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvBase64EncodeMem", [] { orvBase64EncodeMem(nullptr, 0, nullptr, nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvWriteNumberToMem", [] { orvWriteNumberToMem(nullptr, 0, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvSetSigPolicy", [] { orvSetSigPolicy(nullptr, nullptr, 0, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvDeleteBuffer", [] { orvDeleteBuffer(nullptr, 0); }, nullptr, "20", "ERROR"},
        {"orvDeleteObject", [] { orvDeleteObject(nullptr); }, nullptr, "20", "ERROR"},
        {"orvCreateDB", [] { orvCreateDB(nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetMessageProtType", [] { orvGetMessageProtType(nullptr, nullptr, nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvGetMessageSignatureCount", [] { orvGetMessageSignatureCount(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetMessageSignature", [] { orvGetMessageSignature(nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvMsgStatus", [] { orvMsgStatus(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvMsgType", [] { orvMsgType(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetReferenceCount", [] { orvGetReferenceCount(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetReference", [] { orvGetReference(nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetReferenceType", [] { orvGetReferenceType(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetReferenceUriType", [] { orvGetReferenceUriType(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetReferenceUri", [] { orvGetReferenceUri(nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvSignatureStatus", [] { orvSignatureStatus(nullptr, nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSignatureForm", [] { orvGetSignatureForm(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSignaturePath", [] { orvGetSignaturePath(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSignatureTime",
         [] { orvGetSignatureTime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr,
         "20", "ERROR"},
        {"orvGetSignatureTimeStampCount", [] { orvGetSignatureTimeStampCount(nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvGetSignatureTimeStamp", [] { orvGetSignatureTimeStamp(nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSignatureArchiveTimeStampCount", [] { orvGetSignatureArchiveTimeStampCount(nullptr, nullptr); },
         nullptr, "20", "ERROR"},
        {"orvGetSignatureArchiveTimeStamp", [] { orvGetSignatureArchiveTimeStamp(nullptr, 0, nullptr); }, nullptr,
         "20", "ERROR"},
        {"orvGetSignatureSignedAttributesCount", [] { orvGetSignatureSignedAttributesCount(nullptr, nullptr); },
         nullptr, "20", "ERROR"},
        {"orvGetSignatureSignedAttribute",
         [] { orvGetSignatureSignedAttribute(nullptr, 0, nullptr, 0, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSenderCertificate", [] { orvGetSenderCertificate(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSenderDN", [] { orvGetSenderDN(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetSigHashAlgoName", [] { orvGetSigHashAlgoName(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetDocHashAlgoNames", [] { orvGetDocHashAlgoNames(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetTimeStampCertificate", [] { orvGetTimeStampCertificate(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetTimeStampSubjectDN", [] { orvGetTimeStampSubjectDN(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetCounterSignatureCount", [] { orvGetCounterSignatureCount(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetCounterSignature", [] { orvGetCounterSignature(nullptr, 0, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetCertificatePath", [] { orvGetCertificatePath(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetPathLen", [] { orvGetPathLen(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetPathItem", [] { orvGetPathItem(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvGetPathCrlLastUpdate",
         [] { orvGetPathCrlLastUpdate(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr,
         "20", "ERROR"},
        {"orvGetCrtMem", [] { orvGetCrtMem(nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetDNItemCount", [] { orvGetDNItemCount(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvGetDNItem", [] { orvGetDNItem(nullptr, nullptr, 0, nullptr, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvCounterSignAllSignaturesFile", [&] { orvCounterSignAllSignaturesFile(nullptr, nullptr, in, out, 0); },
         "inFile: /nonexistent/we.p7s, outFile: /nonexistent/wy.p7s", "20", "ERROR"},
        {"orvCounterSignAllDetachedSignaturesFile",
         [&] { orvCounterSignAllDetachedSignaturesFile(nullptr, nullptr, nullptr, out, 0); },
         "inFile: NULL, outFile: /nonexistent/wy.p7s", "20", "ERROR"},
        {"orvVerifyCounterSignature", [] { orvVerifyCounterSignature(nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvTimeStampMessageFile", [&] { orvTimeStampMessageFile(nullptr, nullptr, in, nullptr); },
         "inFile: /nonexistent/we.p7s, outFile: NULL", "20", "ERROR"},
        {"orvTimeStampStatus", [] { orvTimeStampStatus(nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr, "20",
         "ERROR"},
        {"orvTimeStampTime", [] { orvTimeStampTime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         nullptr, "20", "ERROR"},
        {"orvInstallRoot", [] { orvInstallRoot(nullptr, nullptr, 2, 0); }, nullptr, "20", "ERROR"},
        {"orvProtectMessageFile", [&] { orvProtectMessageFile(nullptr, nullptr, in, out, 0x43); },
         "inFile: /nonexistent/we.p7s, outFile: /nonexistent/wy.p7s, type: MSG_ENCRYPT MSG_SIGN MSG_ADD_TIME_STAMP ",
         "20", "ERROR"},
        {"orvProtectPdfFile", [&] { orvProtectPdfFile(nullptr, nullptr, nullptr, out, 0x0C00, nullptr); },
         "inFile: NULL, outFile: /nonexistent/wy.p7s, type: ", "20", "ERROR"},
        {"orvProtectMessageMem", [] { orvProtectMessageMem(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 2); },
         nullptr, "20", "ERROR"},
        {"orvProtectPdfMem", [] { orvProtectPdfMem(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 2, nullptr); },
         nullptr, "20", "ERROR"},
        {"orvUnprotectMessageMem", [] { orvUnprotectMessageMem(nullptr, nullptr, 0, nullptr, nullptr, nullptr); },
         nullptr, "20", "ERROR"},
        {"orvSignRawMem", [] { orvSignRawMem(nullptr, 3, 0, nullptr, 0, nullptr, nullptr); }, nullptr, "20", "ERROR"},
        {"orvClearSetUserCrtAndKeys", [] { orvClearSetUserCrtAndKeys(nullptr, 1); }, nullptr, "20", "ERROR"},
        {"orvGetCertValidityTime",
         [] { orvGetCertValidityTime(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, nullptr,
         "20", "ERROR"},
        {"orvDetachedSignMessageFile", [&] { orvDetachedSignMessageFile(nullptr, in, nullptr, 0); },
         "inFile: /nonexistent/we.p7s, detachedSignatureFile: NULL", "20", "ERROR"},
        {"orvAddDetachedSignatureFile", [&] { orvAddDetachedSignatureFile(nullptr, in, nullptr, in, 1); },
         "inFile: /nonexistent/we.p7s, inDetachedSignatureFile: NULL, outFile: /nonexistent/we.p7s", "20", "ERROR"},
        {"orvAddLongFormFile", [&] { orvAddLongFormFile(nullptr, in, nullptr); },
         "inFile: /nonexistent/we.p7s, outFile: NULL", "20", "ERROR"},
        {"orvSignSeal", [&] { orvSignSeal(nullptr, in, nullptr, "PAdES", "ENVELOPED", "BES", nullptr); },
         "inFile: /nonexistent/we.p7s, outFile: NULL", "20", "ERROR"},
        {"orvGetSealCertificate", [] { orvGetSealCertificate(nullptr, 1, nullptr); }, nullptr, "20", "ERROR"},
        {"orvTestJPeltConnection", [] { orvTestJPeltConnection(nullptr, 1); }, nullptr, "20", "ERROR"},
    };
    for (const FrontRow &row : kRows) {
        row.call();
        // Records of the implementation's own (orvGetPINInfoAPI writes one) are left out.
        std::vector<std::string> front;
        // The full stop and space after the name are part of the search, so the row for
        // orvGetProfile doesn't also pick up records of orvGetProfileAttr or orvGetProfileByName.
        // take() runs once per row, and its vector lives until the loop ends.
        for (const std::string &record : log.take())
            if (record.find(std::string(" Funkcja: ") + row.name + ". ") != std::string::npos) front.push_back(record);
        // Compares the whole list, so a missing, doubled or swapped record fails, as does one
        // written under another front's name, which the filter drops.
        EXPECT_EQ(front, frontRecords(row)) << row.name;
    }
    // The message format is read without a trace.
    EXPECT_EQ(getMessageFormat(nullptr, nullptr), 20);
    // Nothing is filtered here: any record at all, under any name, fails the check, although the
    // call itself returned 20.
    EXPECT_TRUE(log.take().empty());
}

// Fixes the border between the levels for plain integer results: 10 is still INFO and 11 is
// already ERROR. Zero and negative results are INFO, which agrees with the -1 of
// orvGetLastServerError above.
TEST(ApiTrace, IntegerResultLevels) {
    TraceLog &log = traceLog();
    log.take();
    const struct {
        int result;
        const char *record;
    } kRows[] = {
        {10, "INFO Funkcja: f. END. Wynik: 10. "},
        {11, "ERROR Funkcja: f. END. Wynik: 11. "},
        {-1, "INFO Funkcja: f. END. Wynik: -1. "},
        {0, "INFO Funkcja: f. END. Wynik: 0. "},
        {161, "ERROR Funkcja: f. END. Wynik: 161. "},
    };
    for (const auto &row : kRows) {
        // The helper hands its result back unchanged, so a front can log and return in one
        // expression. The next check wants exactly one record for it.
        EXPECT_EQ(traceResult("f", row.result), row.result);
        EXPECT_EQ(log.take(), std::vector<std::string>{row.record});
    }
    // The parameter text is passed ready-made. The helper puts "Parametry: " before it and a full
    // stop and space after it.
    traceEntry("g", "inFile: a");
    EXPECT_EQ(log.take(), std::vector<std::string>{"INFO Funkcja: g. BEGIN. Parametry: inFile: a. "});
}

TEST(ApiTrace, ParameterTexts) {
    // The path is copied as it stands: backslashes aren't doubled and the space brings no quotes.
    EXPECT_EQ(traceLabelledPath("inFile: ", "C:\\a b.txt"), "inFile: C:\\a b.txt");
    EXPECT_EQ(traceLabelledPath("inFile: ", nullptr), "inFile: NULL");
    // The separator is part of the label. The helper adds no comma, so a front joins several paths
    // by starting each later label with ", ".
    EXPECT_EQ(traceLabelledPath(", outFile: ", nullptr), ", outFile: NULL");
    // Taken together the rows cover all 32 bits: 0x0003, 0x00FC, 0x0C00 and 0xF300 add up to
    // 0xFFFF, and 0xFFFF0000 is the upper half. The two bits of 0x0C00 and the upper sixteen must
    // yield no text.
    const struct {
        std::uint32_t mode;
        // Each name is followed by a space, the last one included, and a mode with no named bits
        // gives an empty string. The names come in the order of rising bits, so 0x0003 reads
        // MSG_ENCRYPT before MSG_SIGN.
        const char *names;
    } kModes[] = {
        {0x0003, "MSG_ENCRYPT MSG_SIGN "},
        {0x0C00, ""},
        {0, ""},
        {0xFFFF0000u, ""},
        {0x00FC, "MSG_VER_SIGN MSG_DECRYPT MSG_ENCAPS MSG_IS_TIME_STAMP MSG_ADD_TIME_STAMP MSG_TIME_STAMP_REQ "},
        {0xF300, "MSG_SIGN_SIG_ONLY MSG_SIGN_RAW MSG_VER_SIG_ONLY MSG_ADD_LONG MSG_ADD_ARCHIVE MSG_COUNTER_SIGN "},
    };
    // On failure the mode is shown in decimal, so the row 0x0C00 appears as 3072.
    for (const auto &row : kModes) EXPECT_EQ(traceModeFlags(row.mode), row.names) << row.mode;
}

}  // namespace
