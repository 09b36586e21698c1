// The choice among signature timestamps and the walk over archive
// timestamps, on made-up tokens whose own signatures a scripted check
// judges; the imprint checks are the real ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/stubsignatureproperties.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/timestamptokenlist.h"

namespace {

using Imprint = std::vector<std::uint8_t>;

const Imprint kSignatureImprint(32, 0xab);

std::string timeText(const ASNgenTime *time) {
    if (!time) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time->hour, time->minute, time->second);
    return text;
}

// Judges each token by its serial number and records every call.
class ScriptedCheck : public TimeStampSignatureCheck {
public:
    struct Verdict {
        int status;
        int reason = 0;
        int flags = 0;
    };
    struct Call {
        int serial;
        std::string tokenTime;
        std::string verificationTime;
        bool collect;
    };

    ScriptedCheck() { setTimeStampSignatureCheck(this); }
    ~ScriptedCheck() override { setTimeStampSignatureCheck(nullptr); }

    void check(ORVctx *, ContentInfo<SignedData> &token, SignatureProperties *, const ASNgenTime *tokenTime,
               const ASNgenTime *verificationTime, bool, bool collect, ItemsToArchive *,
               SigInfo &result) override {
        const int serial = serials.at(&token);
        calls.push_back({serial, timeText(tokenTime), timeText(verificationTime), collect});
        const Verdict &verdict = verdicts.at(serial);
        result.status = verdict.status;
        result.reason = verdict.reason;
        result.pathFlags = verdict.flags;
    }
    std::vector<int> serialsCalled() const {
        std::vector<int> out;
        for (const Call &call : calls) out.push_back(call.serial);
        return out;
    }

    std::map<const ContentInfo<SignedData> *, int> serials;
    std::map<int, Verdict> verdicts;
    std::vector<Call> calls;
};

// A signature whose timestamps must carry kSignatureImprint; records the
// tokens stored back.
class TimestampedSignature : public StubSignatureProperties {
public:
    void computeSignatureTimeStampInput(TimeStampToken *, int, std::vector<std::uint8_t> &out) override {
        out = kSignatureImprint;
    }
    void replaceTimeStampToken(TimeStampToken *token, int kind) override {
        replaced.emplace_back(static_cast<int>(token->info.serialNumber.toUint64()), kind);
    }
    std::vector<std::pair<int, int>> replaced;
};

ASNgenTime at(int hour, int minute = 0) {
    ASNgenTime time;
    time.setTime(2026, 12, 28, hour, minute, 0);
    return time;
}

class TimestampVerification : public ::testing::Test {
protected:
    TimestampVerification() {
        // Signer, path and value are taken as done; the basic form takes the
        // path from the cache, so only the timestamps are judged here.
        verifier.signerReady = true;
        verifier.signerFromCache = true;
        // As the verdict entry sets it.
        info.status = SGN_OK;
    }

    // A SHA-256 token of `serial` made at `hour`:`minute` over `imprint`,
    // judged `verdict` by the check.
    std::shared_ptr<TimeStampToken> token(int serial, int hour, int minute, ScriptedCheck::Verdict verdict,
                                          const Imprint &imprint = kSignatureImprint) {
        auto made = std::make_shared<TimeStampToken>();
        TimeStampTokenInfo &tst = made->tokenInfo;
        tst.messageImprint.hashAlgorithm.set(ASNobjectId("2.16.840.1.101.3.4.2.1"), nullptr);
        tst.messageImprint.hashedMessage.setValue(imprint.data(), static_cast<int>(imprint.size()));
        tst.serialNumber.setUint64(static_cast<std::uint64_t>(serial));
        tst.genTime.copyValue(at(hour, minute));
        made->info.serialNumber.setUint64(static_cast<std::uint64_t>(serial));
        made->info.genTime.copyValue(at(hour, minute));
        made->info.imprint = imprint;
        made->imprintAlgorithm = 3;
        check.serials[&made->token] = serial;
        check.verdicts[serial] = verdict;
        return made;
    }
    // An archive timestamp over `candidate` (the first of its candidates).
    std::shared_ptr<TimeStampToken> archive(int serial, int hour, ScriptedCheck::Verdict verdict) {
        const Imprint candidate(32, static_cast<std::uint8_t>(serial));
        auto made = token(serial, hour, 0, verdict, candidate);
        made->imprintCandidates = {Imprint(32, 0), candidate};
        return made;
    }
    int chosenSerial() {
        int serial = 0;
        for (const auto &t : properties.signatureTimeStamps)
            if (t->chosen) serial = static_cast<int>(t->info.serialNumber.toUint64());
        return serial;
    }
    std::string report() { return std::string(reinterpret_cast<const char *>(ctx.reportBuffer.GetPointer(0)),
                                              static_cast<std::size_t>(ctx.reportBuffer.GetSize())); }

    ScriptedCheck check;
    ORVctx ctx;
    SignatureVerifier verifier{&ctx};
    TimestampedSignature properties;
    SigInfo info;
};

// Option 12 off: the first positive token ends the search; on: every token
// is verified and the first positive one stays chosen.
TEST_F(TimestampVerification, Option12VerifiesTheTokensAfterTheFirstPositive) {
    for (const int option : {0, 1}) {
        ctx.cfgManager.setOption(ORVOPT_VERIFY_ALL_TIMESTAMPS, option, true);
        properties.signatureTimeStamps = {token(1, 10, 0, {SGN_OK}), token(2, 9, 0, {SGN_OK})};
        check.calls.clear();
        const ASNgenTime t = at(12);
        ASSERT_TRUE(verifier.verifySignatureTimestamps(&info, &properties, properties.signatureTimeStamps, nullptr,
                                                       &t));
        EXPECT_EQ(check.serialsCalled(), option ? std::vector<int>({1, 2}) : std::vector<int>({1})) << option;
        EXPECT_EQ(properties.signatureTimeStamps[1]->verified, option != 0);
        EXPECT_EQ(chosenSerial(), 1) << option;
        // The token's own time is its timemark; it is verified at the given time.
        EXPECT_EQ(check.calls[0].tokenTime, "10:00:00");
        EXPECT_EQ(check.calls[0].verificationTime, "12:00:00");
    }
}

// Which token fixes the time of existence: the first positive one, else the
// earliest incomplete one; failed tokens and, for a qualified signer,
// tokens of a non-qualified authority do not count.
TEST_F(TimestampVerification, ChosenToken) {
    struct Case {
        const char *name;
        int signerFlags;
        std::vector<std::pair<int, ScriptedCheck::Verdict>> tokens;  // hour, verdict
        int chosen;                                                  // serial (1-based position), 0 none
    };
    const Case cases[] = {
        {"earliest incomplete", 0, {{10, {SGN_PART_OK, 9}}, {9, {SGN_PART_OK, 10}}}, 2},
        {"first incomplete when later", 0, {{9, {SGN_PART_OK}}, {10, {SGN_PART_OK}}}, 1},
        {"positive after incomplete", 0, {{9, {SGN_PART_OK}}, {10, {SGN_OK}}}, 2},
        {"failed tokens do not count", 0, {{8, {SGN_INV, 3}}, {9, {SGN_NOT_VER, 2}}, {10, {SGN_PART_OK}}}, 3},
        {"none counts", 0, {{8, {SGN_INV, 5}}}, 0},
        {"incomplete after the verification time", 0, {{13, {SGN_PART_OK}}}, 0},
        {"qualified signer, non-qualified token", 1, {{9, {SGN_OK, 0, 0}}}, 0},
        {"qualified signer, qualified token", 1, {{9, {SGN_OK, 0, 0}}, {10, {SGN_OK, 0, 3}}}, 2},
    };
    for (const Case &c : cases) {
        SigInfo result;
        result.pathFlags = c.signerFlags;
        TimestampedSignature signature;
        int serial = 0;
        for (const auto &[hour, verdict] : c.tokens) signature.signatureTimeStamps.push_back(token(++serial, hour, 0, verdict));
        const ASNgenTime t = at(12);
        ASSERT_TRUE(verifier.verifySignatureTimestamps(&result, &signature, signature.signatureTimeStamps, nullptr,
                                                       &t));
        int chosen = 0;
        for (const auto &t : signature.signatureTimeStamps) {
            EXPECT_TRUE(t->verified) << c.name;
            if (t->chosen) chosen = static_cast<int>(t->info.serialNumber.toUint64());
        }
        EXPECT_EQ(chosen, c.chosen) << c.name;
        // The verdicts are kept in the tokens.
        const ScriptedCheck::Verdict &first = c.tokens[0].second;
        EXPECT_EQ(signature.signatureTimeStamps[0]->status, first.status) << c.name;
        EXPECT_EQ(signature.signatureTimeStamps[0]->reason, first.reason) << c.name;
        EXPECT_EQ(signature.signatureTimeStamps[0]->qualified, first.flags & 1) << c.name;
    }
}

// A token over something else is invalid (reason 5) and its own signature
// is not looked at; a token verified once is not verified again.
TEST_F(TimestampVerification, ImprintMismatchAndTokensVerifiedOnce) {
    Imprint other = kSignatureImprint;
    other[0] ^= 1;
    properties.signatureTimeStamps = {token(1, 9, 0, {SGN_OK}, other), token(2, 10, 0, {SGN_OK})};
    ASSERT_TRUE(verifier.verifySignatureTimestamps(&info, &properties, properties.signatureTimeStamps, nullptr,
                                                   nullptr));
    EXPECT_EQ(properties.signatureTimeStamps[0]->status, SGN_INV);
    EXPECT_EQ(properties.signatureTimeStamps[0]->reason, 5);
    EXPECT_EQ(check.serialsCalled(), std::vector<int>({2}));
    EXPECT_EQ(chosenSerial(), 2);
    EXPECT_EQ(report(), "<?xml version=\"1.0\"?><WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>"
                        "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>");
    ASSERT_TRUE(verifier.verifySignatureTimestamps(&info, &properties, properties.signatureTimeStamps, nullptr,
                                                   nullptr));
    EXPECT_EQ(check.calls.size(), 1u);
}

// Three archive timestamps, newest first: each is verified at the time of
// the next newer one, the newest at the verification time, the signature
// at the oldest one's time.
TEST_F(TimestampVerification, ArchiveTimestampsEachAtTheNextOnesTime) {
    properties.analyzedForm = SIGF_A;
    properties.archiveTimeStamps = {archive(3, 12, {SGN_OK}), archive(2, 11, {SGN_OK}), archive(1, 10, {SGN_OK})};
    const ASNgenTime t = at(13);
    verifier.verifyArchiveForm(&info, &properties, nullptr, &t);
    ASSERT_EQ(check.calls.size(), 3u);
    EXPECT_EQ(check.serialsCalled(), std::vector<int>({3, 2, 1}));
    EXPECT_EQ(check.calls[0].verificationTime, "13:00:00");
    EXPECT_EQ(check.calls[1].verificationTime, "12:00:00");
    EXPECT_EQ(check.calls[2].verificationTime, "11:00:00");
    EXPECT_EQ(check.calls[2].tokenTime, "10:00:00");
    EXPECT_EQ(info.status, SGN_OK);
    EXPECT_EQ(timeText(&info.verificationTime), "10:00:00");
    const std::string text = report();
    for (const char *section : {"WeryfikacjaArchiwalnegoZnacznikaCzasuSHA-25620261228120000NaCzasUTC20261228130000",
                                "WeryfikacjaArchiwalnegoZnacznikaCzasuSHA-25620261228110000NaCzasUTC20261228120000",
                                "WeryfikacjaArchiwalnegoZnacznikaCzasuSHA-25620261228100000NaCzasUTC20261228110000"})
        EXPECT_NE(text.find(std::string("<") + section + "><WeryfikacjaZnacznikaCzasu>"), std::string::npos)
            << section << "\n" << text;
}

// An incomplete newest archive timestamp lowers the verdict to 3 with its
// reason; any other failure makes the signature unverifiable (1, 20) and
// ends the walk.
TEST_F(TimestampVerification, ArchiveTimestampVerdicts) {
    struct Case {
        const char *name;
        ScriptedCheck::Verdict newest, older;
        int status, reason;
        std::vector<std::string> entries;  // in order, after the sections
    };
    const std::string failed = "<E>Błąd weryfikacji archiwalnego znacznika czasu: </E>";
    const Case cases[] = {
        {"newest incomplete", {SGN_PART_OK, 9}, {SGN_OK}, SGN_PART_OK, 9,
         {"Niepełna weryfikacja archiwalnego znacznika czasu: Powód: Brak listy CRL lub odpowiedzi OCSP"}},
        {"older incomplete", {SGN_OK}, {SGN_PART_OK, 9}, SGN_NOT_VER, 20,
         {failed, "<W>Znacznik czasu niekompletnie zweryfikowany</W>",
          "<I>Powód: Brak listy CRL lub odpowiedzi OCSP</I>"}},
        {"older invalid", {SGN_OK}, {SGN_INV, 5}, SGN_NOT_VER, 20,
         {failed, "<E>Znacznik czasu negatywnie zweryfikowany</E>",
          "<I>Powód: Niezgodność podpisu ze skrótem wiadomości</I>"}},
        {"newest not verifiable", {SGN_NOT_VER, 2}, {SGN_OK}, SGN_NOT_VER, 20,
         {failed, "<E>Brak możliwości przystąpienia do weryfikacji znacznika czasu</E>",
          "<I>Powód: Brak możliwości zbudowania ścieżki certyfikacji</I>"}},
    };
    for (const Case &c : cases) {
        ctx.reportBuffer.Clear();
        check.calls.clear();
        TimestampedSignature signature;
        signature.analyzedForm = SIGF_A;
        signature.archiveTimeStamps = {archive(2, 11, c.newest), archive(1, 10, c.older)};
        SigInfo result;
        result.status = SGN_OK;
        verifier.verifyArchiveForm(&result, &signature, nullptr, nullptr);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
        const std::string text = report();
        std::size_t from = 0;
        for (const std::string &entry : c.entries) {
            const std::size_t found = text.find(entry, from);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << entry << "\n" << text;
            if (found != std::string::npos) from = found + entry.size();
        }
        // A failure ends the walk before the signature is verified.
        EXPECT_EQ(text.find("WeryfikacjaPodstawowejFormyPodpisu") == std::string::npos, c.status == SGN_NOT_VER)
            << c.name;
    }
}

// A qualified signature with a non-qualified archive timestamp is only
// warned about.
TEST_F(TimestampVerification, NonQualifiedArchiveTimestampOfAQualifiedSignature) {
    properties.analyzedForm = SIGF_A;
    properties.archiveTimeStamps = {archive(1, 10, {SGN_OK, 0, 0})};
    info.pathFlags = 3;
    verifier.verifyArchiveForm(&info, &properties, nullptr, nullptr);
    EXPECT_EQ(info.status, SGN_OK);
    EXPECT_NE(report().find("<W>Uwaga: archiwalny znacznik czasu jest niekwalifikowany, a certyfikat jest "
                            "kwalifikowany </W>"),
              std::string::npos);
}

// A collecting verification completes and stores back the tokens no
// archive timestamp covers: the signature timestamps of a signature without
// archive timestamps, and the newest archive timestamp.
TEST_F(TimestampVerification, CollectionStoresBackTheTokensNoArchiveTimestampCovers) {
    verifier.collectValidationData = true;
    ctx.cfgManager.setOption(ORVOPT_VERIFY_ALL_TIMESTAMPS, 1, true);
    properties.signatureTimeStamps = {token(1, 9, 0, {SGN_OK}), token(2, 9, 30, {SGN_PART_OK})};
    ASSERT_TRUE(verifier.verifySignatureTimestamps(&info, &properties, properties.signatureTimeStamps, nullptr,
                                                   nullptr));
    EXPECT_TRUE(check.calls[0].collect);
    EXPECT_EQ(properties.replaced, (std::vector<std::pair<int, int>>{{1, SIGTS_SIGNATURE}}));

    TimestampedSignature archived;
    archived.analyzedForm = SIGF_A;
    archived.signatureTimeStamps = {token(5, 9, 0, {SGN_OK})};
    archived.archiveTimeStamps = {archive(7, 11, {SGN_OK}), archive(6, 10, {SGN_OK})};
    check.calls.clear();
    verifier.verifyArchiveForm(&info, &archived, nullptr, nullptr);
    std::vector<std::pair<int, bool>> collected;
    for (const auto &call : check.calls) collected.emplace_back(call.serial, call.collect);
    EXPECT_EQ(collected, (std::vector<std::pair<int, bool>>{{7, true}, {6, false}, {5, false}}));
    EXPECT_EQ(archived.replaced, (std::vector<std::pair<int, int>>{{7, SIGTS_ARCHIVE}}));
}

}  // namespace
