// The verifier's entry and form procedures over made-up signature
// properties: the analysis outcomes, the report trail, the choice of the
// time of existence and the verdicts the forms derive.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "libasn/asngent.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/api/tests/stubsignatureproperties.h"
#include "src/api/tests/verifypki.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/core/reportelement.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/crl_pki.h"
#include "src/messages/signatureverifier.h"
#include "src/stores/lcrtstore.h"

using namespace orvalis::test;
using crlpki::decodeCertificate;
using crlpki::decodeCrl;
using crlpki::Pki;

namespace {

// 2026-05-28 20:26:40 UTC.
constexpr std::int64_t kNow = 1780000000;
// Handed to orvSetClock by the fixture, so engine "now" is the same second in every run and
// reports that print it can be compared as literal text.
std::int64_t fixedClock() { return kNow; }

ASNgenTime genTime(int year, int month, int day, int hour, int minute, int second) {
    ASNgenTime time;
    time.setTime(year, month, day, hour, minute, second);
    return time;
}

// Opens a report once something has been written to it. A run that fails before its first entry
// leaves the report as "", without even this declaration, and several tests below rely on that
// difference.
const std::string kDeclaration = "<?xml version=\"1.0\"?>";

std::string timeText(const ASNgenTime &time) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d %2.2d:%2.2d:%2.2d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

// GoogleTest builds a new fixture for each test, so the context, properties and result start fresh
// there. Tests that loop over table rows share one ctx between rows and have to call
// resetCallState themselves, otherwise the report of the previous row would still be in the
// comparison.
class SignatureVerifierTest : public ::testing::Test {
protected:
    // The clock is installed for the whole process, not per context. TearDown therefore has to
    // take it out again, or the tests outside this fixture would run at kNow.
    void SetUp() override { orvSetClock(fixedClock); }
    void TearDown() override { orvSetClock(nullptr); }

    // A verifier whose signer is taken as found, its path and value as
    // checked, as after a first prepareSigner that used the cache.
    std::unique_ptr<SignatureVerifier> readyVerifier() {
        // Works on the fixture's ctx, the one report() reads, so a test can let this temporary
        // verifier go right after the call and still check what it wrote.
        auto verifier = std::make_unique<SignatureVerifier>(&ctx);
        verifier->signerReady = true;
        verifier->signerFromCache = true;
        return verifier;
    }

    // A signature timestamp already verified with `status` and `reason`.
    std::shared_ptr<TimeStampToken> verifiedToken(int status, int reason, const ASNgenTime &time) {
        auto token = std::make_shared<TimeStampToken>();
        token->info.genTime.copyValue(time);
        token->imprintAlgorithm = 3;
        token->verified = true;
        token->status = status;
        token->reason = reason;
        // The token is shared between the properties and the caller. That lets a test change it
        // before the run and read its `chosen` mark afterwards.
        properties.signatureTimeStamps.push_back(token);
        return token;
    }

    std::string report() { return reportText(ctx); }

    ORVctx ctx;
    StubSignatureProperties properties;
    SigInfo info;
};

TEST_F(SignatureVerifierTest, ConstructionNeedsAContextAndReadsTheStrictPathOption) {
    try {
        SignatureVerifier verifier(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_API_INV_PAR);
    }
    // The option is read during construction. This verifier is built before the option is set and
    // sees false, the one built after setOption sees true.
    EXPECT_FALSE(SignatureVerifier(&ctx).strictPathOption);
    ctx.cfgManager.setOption(ORVOPT_PATH_SYSTEM_CERTIFICATES, 1, true);
    SignatureVerifier verifier(&ctx);
    EXPECT_TRUE(verifier.strictPathOption);
    // The flags are joined with ||, so a single one starting as true fails the check. They have to
    // start false because readyVerifier turns on just the two it needs.
    EXPECT_FALSE(verifier.signerReady || verifier.collectValidationData || verifier.pathBuildSwitch ||
                 verifier.peerCertificateMode || verifier.signerFromCache);
}

TEST_F(SignatureVerifierTest, MissingInfoOrPropertiesIsABadParameter) {
    SignatureVerifier verifier(&ctx);
    // Each pass leaves out exactly one argument: first the info with the properties present, then
    // the properties with the info present. The two time arguments are null in both passes, which
    // other tests show to be accepted.
    for (const bool withInfo : {false, true}) {
        try {
            verifier.verifySignatureETSI(withInfo ? &info : nullptr, withInfo ? nullptr : &properties, nullptr,
                                         nullptr);
            ADD_FAILURE() << withInfo;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_API_INV_PAR);
        }
    }
    // The parameters are refused before anything is written, so the declaration is absent too.
    EXPECT_EQ(report(), "");
}

// An analysis that finds the signature unusable ends the verification with
// its error texts only: no times, no form, no verdict.
TEST_F(SignatureVerifierTest, AnalysisOutcomesWithoutVerdictEntries) {
    // `token` selects the wording: the same EORV_MSGSIGN is introduced as a signature error when
    // false and as a timestamp error when true, while status and reason stay SGN_INV and 3. The
    // other two codes both end as SGN_NOT_VER with reason 21 and differ in their second text.
    const struct {
        int code;
        bool token;
        int status;
        int reason;
        const char *text;
    } kCases[] = {
        {EORV_MSGSIGN, false, SGN_INV, 3,
         "<I>Błąd podczas weryfikacji podpisu: </I><I>Niepoprawna wartość podpisu RSA/DSA/... (matematycznie)</I>"},
        {EORV_MSGSIGN, true, SGN_INV, 3,
         "<I>Błąd weryfikacji znacznika czasu</I><I>Niepoprawna wartość podpisu RSA/DSA/... (matematycznie)</I>"},
        {EORV_INV_ORV_MSG, false, SGN_NOT_VER, 21,
         "<I>Błąd podczas weryfikacji podpisu: </I><I>Niepoprawna struktura podpisu PKCS#7/XAdES/...</I>"},
        {EORV_DIGALG, true, SGN_NOT_VER, 21,
         "<I>Błąd weryfikacji znacznika czasu</I><I>Nieobsługiwany algorytm skrótu !!!</I>"},
    };
    for (const auto &row : kCases) {
        ctx.resetCallState();
        StubSignatureProperties analysed;
        analysed.analyzeResult = row.code;
        analysed.requireSigningCertificate = row.token;
        SigInfo result;
        // Values left over from an imagined earlier use of the result. Starting pathFlags at 3
        // makes the later check for 0 prove that the verifier clears it, which a zeroed result
        // could not show.
        result.status = 0;
        result.reason = 7;
        result.pathFlags = 3;
        // No prepared signer is needed here, since a failed analysis ends the run before the
        // signer matters.
        SignatureVerifier(&ctx).verifySignatureETSI(&result, &analysed, nullptr, nullptr);
        EXPECT_EQ(result.status, row.status) << row.code;
        EXPECT_EQ(result.reason, row.reason) << row.code;
        EXPECT_EQ(result.pathFlags, 0) << row.code;
        EXPECT_EQ(report(), kDeclaration + row.text) << row.code;
    }
}

TEST_F(SignatureVerifierTest, OtherAnalysisResultsAndFailuresAreThrown) {
    // The first two rows return a code from the analysis, and it must come out unchanged as the
    // exception's code. In the third the analysis itself throws, and the caller sees
    // EORV_INTERNAL_ERROR instead.
    const struct {
        int code;
        bool throws;
        int expected;
    } kCases[] = {
        {EORV_MEM, false, EORV_MEM},
        {EORV_API_INV_PAR, false, EORV_API_INV_PAR},
        {ORV_OK, true, EORV_INTERNAL_ERROR},
    };
    for (const auto &row : kCases) {
        ctx.resetCallState();
        // The fixture's properties serve all rows, so both settings are written each time and
        // nothing carries over from the row before.
        properties.analyzeResult = row.code;
        properties.analyzeThrows = row.throws;
        try {
            SignatureVerifier(&ctx).verifySignatureETSI(&info, &properties, nullptr, nullptr);
            ADD_FAILURE() << row.code;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, row.expected);
        }
        EXPECT_EQ(report(), "") << row.code;
    }
}

// The times and the form are reported before the form is dispatched, also
// for the forms that are refused afterwards.
TEST_F(SignatureVerifierTest, TimesAndFormNameAreReportedBeforeDispatch) {
    const ASNgenTime timemark = genTime(2024, 3, 7, 9, 5, 1);
    const ASNgenTime given = genTime(2025, 11, 30, 23, 59, 0);
    // The name depends on the form and on `xml`, except for unknown forms, which share one text
    // either way. Having a name does not mean being supported: SIGF_X_TYPE_1 is reported as
    // CAdES-C and SIGF_X_TYPE_2 as XAdES-C, yet both are refused.
    const struct {
        int form;
        bool xml;
        const char *name;
        bool refused;
    } kCases[] = {
        {SIGF_SIMPLE, false, "CMS", false},
        {SIGF_SIMPLE, true, "XML Signature", false},
        {SIGF_BES, false, "CAdES-BES", false},
        {SIGF_BES, true, "XAdES-BES", false},
        {SIGF_T, false, "CAdES-T", false},
        {SIGF_T, true, "XAdES-T", false},
        {SIGF_C, false, "CAdES-C", false},
        {SIGF_X_TYPE_1, false, "CAdES-C", true},
        {SIGF_X_TYPE_2, true, "XAdES-C", true},
        {SIGF_X_LONG, false, "CAdES-X", false},
        {SIGF_X_LONG_TYPE_1, true, "XAdES-X", false},
        {SIGF_X_LONG_TYPE_2, false, "CAdES-X", false},
        {SIGF_A, false, "CAdES-A", false},
        {SIGF_A, true, "XAdES-A", false},
        {SIGF_INVALID, false, "Nieznany format podpisu", true},
        {SIGF_RAW, true, "Nieznany format podpisu", true},
        {SIGF_PKCS1, false, "Nieznany format podpisu", true},
        {13, false, "Nieznany format podpisu", true},
        {-1, false, "Nieznany format podpisu", true},
    };
    for (const auto &row : kCases) {
        for (const bool withTimes : {false, true}) {
            ctx.resetCallState();
            StubSignatureProperties analysed;
            analysed.analyzedForm = row.form;
            analysed.xml = row.xml;
            SigInfo result;
            // 0 stands for no exception and -1 for one of another type. The value is checked for
            // refused forms only; for the others this test looks at how the report begins,
            // whatever happens later in the run.
            int thrown = 0;
            try {
                readyVerifier()->verifySignatureETSI(&result, &analysed, withTimes ? &timemark : nullptr,
                                                     withTimes ? &given : nullptr);
            } catch (const OrvApiException &e) {
                thrown = e.code;
            } catch (...) {
                thrown = -1;
            }
            if (row.refused) {
                EXPECT_EQ(thrown, EORV_INV_ORV_MSG) << row.form;
                // The result must not keep the form that was analysed: refusal sets it to
                // SIGF_INVALID, although the report has already named the form.
                EXPECT_EQ(result.form, SIGF_INVALID) << row.form;
            }
            const std::string expected =
                kDeclaration + "<TimemarkUTC>" + (withTimes ? "2024.03.07 09:05:01" : "brak") +
                "</TimemarkUTC><PodanyCzasWeryfikacjiUTC>" + (withTimes ? "2025.11.30 23:59:00" : "brak") +
                "</PodanyCzasWeryfikacjiUTC><FormaPodpisu>" + row.name + "</FormaPodpisu>";
            // A refused form adds nothing after its name, so the whole text must match. An
            // accepted form goes on to write its own entries, so only the leading part is
            // compared.
            const std::string text = report();
            if (row.refused)
                EXPECT_EQ(text, expected) << row.form;
            else
                EXPECT_EQ(text.substr(0, expected.size()), expected) << row.form;
        }
    }
}

TEST_F(SignatureVerifierTest, BasicFormWithAReadySignerIsVerifiedAtTheGivenTimes) {
    const ASNgenTime timemark = genTime(2024, 3, 7, 9, 5, 1);
    const ASNgenTime given = genTime(2025, 11, 30, 23, 59, 0);
    readyVerifier()->verifySignatureETSI(&info, &properties, &timemark, &given);
    EXPECT_EQ(info.status, SGN_OK);
    EXPECT_EQ(info.reason, 0);
    EXPECT_EQ(info.form, SIGF_BES);
    // With both times present the result holds the timemark of 2024, not the given time of 2025.
    // The given time still appears in the report. Note that the entries inside the basic form come
    // in the opposite order to the opening ones: given time first, then timemark.
    EXPECT_TRUE(info.verificationTime.equals(timemark));
    EXPECT_EQ(report(), kDeclaration +
                            "<TimemarkUTC>2024.03.07 09:05:01</TimemarkUTC>"
                            "<PodanyCzasWeryfikacjiUTC>2025.11.30 23:59:00</PodanyCzasWeryfikacjiUTC>"
                            "<FormaPodpisu>CAdES-BES</FormaPodpisu>"
                            "<WeryfikacjaPodstawowejFormyPodpisu>"
                            "<PodanyCzasWeryfikacjiUTC>2025.11.30 23:59:00</PodanyCzasWeryfikacjiUTC>"
                            "<TimemarkUTC>2024.03.07 09:05:01</TimemarkUTC>"
                            "</WeryfikacjaPodstawowejFormyPodpisu>"
                            "<I>Podpis poprawnie zweryfikowany</I>");
}

// Without a given time the engine clock's "now" is the verification time;
// without a timemark it is also the time the verdict holds for.
TEST_F(SignatureVerifierTest, NowComesFromTheEngineClock) {
    // The opening entry prints "brak" for the missing given time, while the entry inside the basic
    // form prints the clock's time. The searched text starts at the basic form's element so that
    // it cannot match the opening entry.
    readyVerifier()->verifySignatureETSI(&info, &properties, nullptr, nullptr);
    const ASNgenTime now = genTime(2026, 5, 28, 20, 26, 40);
    EXPECT_TRUE(info.verificationTime.equals(now)) << timeText(info.verificationTime);
    EXPECT_NE(report().find("<WeryfikacjaPodstawowejFormyPodpisu><PodanyCzasWeryfikacjiUTC>2026.05.28 20:26:40"
                            "</PodanyCzasWeryfikacjiUTC><TimemarkUTC>brak</TimemarkUTC>"),
              std::string::npos)
        << report();
}

TEST_F(SignatureVerifierTest, TimestampTokenTakesTheTimestampWording) {
    // This setting marks the analysed object as a timestamp token, which changes the closing
    // sentence and drops the time entries from the basic form. The element itself is still
    // written, but empty.
    properties.requireSigningCertificate = true;
    const ASNgenTime tokenTime = genTime(2024, 3, 7, 9, 5, 1);
    readyVerifier()->verifySignatureETSI(&info, &properties, &tokenTime, nullptr);
    EXPECT_EQ(info.status, SGN_OK);
    // No time entries of the basic form for a token.
    EXPECT_EQ(report(), kDeclaration +
                            "<TimemarkUTC>2024.03.07 09:05:01</TimemarkUTC>"
                            "<PodanyCzasWeryfikacjiUTC>brak</PodanyCzasWeryfikacjiUTC>"
                            "<FormaPodpisu>CAdES-BES</FormaPodpisu>"
                            "<WeryfikacjaPodstawowejFormyPodpisu></WeryfikacjaPodstawowejFormyPodpisu>"
                            "<I>Znacznik czasu poprawnie zweryfikowany</I>");
}

// The only timestamp verified incompletely and a later timemark: the token's
// time is the time of existence and its state lowers the verdict.
TEST_F(SignatureVerifierTest, IncompleteTokenBeforeTheTimemarkLowersTheVerdict) {
    properties.analyzedForm = SIGF_T;
    const ASNgenTime tokenTime = genTime(2024, 1, 10, 8, 0, 0);
    auto token = verifiedToken(SGN_PART_OK, 9, tokenTime);
    // Makes the token's time 08:00:00.25. The local tokenTime was copied into the token and stays
    // at 08:00:00, so the later equality check holds only if the fraction is dropped.
    token->info.genTime.fraction = 25;
    token->info.genTime.fractionDigits = 2;
    token->info.genTime.fractionPresent = true;
    // Three weeks after the token's 10 January, so the token gives the earlier time and wins. In
    // the next test the timemark is 1 January and the outcome turns round.
    const ASNgenTime timemark = genTime(2024, 2, 1, 0, 0, 0);
    readyVerifier()->verifySignatureETSI(&info, &properties, &timemark, nullptr);

    EXPECT_EQ(info.status, SGN_PART_OK);
    EXPECT_EQ(info.reason, 9);
    EXPECT_EQ(info.form, SIGF_T);
    // Being chosen is what ties the token's state to the verdict: its SGN_PART_OK and reason 9
    // become those of the signature.
    EXPECT_TRUE(token->chosen);
    ASSERT_EQ(info.timestamps.size(), 1u);
    EXPECT_EQ(info.timestamps.front(), token);
    // The token's time without its fraction.
    EXPECT_TRUE(info.verificationTime.equals(tokenTime)) << timeText(info.verificationTime);
    const std::string text = report();
    // The TimemarkUTC entry inside the basic form shows the time of existence that was settled on,
    // here the token's 10 January, and not the timemark of 1 February passed in. The last text is
    // the wording for reason 9.
    EXPECT_NE(text.find("<TimemarkUTC>2024.01.10 08:00:00</TimemarkUTC></WeryfikacjaPodstawowejFormyPodpisu>"
                        "<W>Podpis uznany za niekompletnie zweryfikowany ponieważ znacznik czasu jest niekompletnie "
                        "zweryfikowany</W><I>Podpis niekompletnie zweryfikowany</I>"
                        "<E>Powód: <I>Brak listy CRL lub odpowiedzi OCSP</I></E>"),
              std::string::npos)
        << text;
}

TEST_F(SignatureVerifierTest, EarlierTimemarkReplacesTheTokenTime) {
    properties.analyzedForm = SIGF_T;
    auto token = verifiedToken(SGN_PART_OK, 9, genTime(2024, 1, 10, 8, 0, 0));
    // Nine days before the token, which is otherwise the same as in the previous test. The token
    // is not chosen, so its incomplete state neither lowers the verdict nor causes a warning.
    const ASNgenTime timemark = genTime(2024, 1, 1, 0, 0, 0);
    readyVerifier()->verifySignatureETSI(&info, &properties, &timemark, nullptr);

    EXPECT_EQ(info.status, SGN_OK);
    EXPECT_EQ(info.reason, 0);
    EXPECT_FALSE(token->chosen);
    EXPECT_TRUE(info.verificationTime.equals(timemark));
    EXPECT_EQ(report().find("<W>"), std::string::npos) << report();
}

// A verdict below 4 whose reason has no text is a broken assumption.
TEST_F(SignatureVerifierTest, VerdictWithoutReasonTextIsAnAssertion) {
    properties.analyzedForm = SIGF_T;
    // Reason 0 is the one a positive verdict carries. Paired with SGN_PART_OK it passes through
    // the chosen token into the verdict, and the closing report entry then finds no text for it.
    verifiedToken(SGN_PART_OK, 0, genTime(2024, 1, 10, 8, 0, 0));
    try {
        readyVerifier()->verifySignatureETSI(&info, &properties, nullptr, nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find(" failed in src/api/signatureproperties:"), std::string::npos)
            << e.what();
    }
    // The status was stored before the closing entry was attempted, so it survives the exception.
    EXPECT_EQ(info.status, SGN_PART_OK);
}

// A complete form whose timestamps all failed and no timemark: the warning,
// then the basic form without a time of existence.
TEST_F(SignatureVerifierTest, CompleteFormsWithoutTimeOfExistenceWarn) {
    for (const int form : {SIGF_C, SIGF_X_LONG, SIGF_X_LONG_TYPE_2}) {
        ctx.resetCallState();
        StubSignatureProperties analysed;
        analysed.analyzedForm = form;
        auto token = std::make_shared<TimeStampToken>();
        // Marked as verified with a failed status, so it is a finished result and not a token
        // still to be checked. Its time is left unset because a failed token must not supply one.
        token->verified = true;
        token->status = SGN_INV;
        token->reason = 5;
        analysed.signatureTimeStamps.push_back(token);
        SigInfo result;
        readyVerifier()->verifySignatureETSI(&result, &analysed, nullptr, nullptr);
        // The failed timestamp costs the signature its time of existence but not its verdict. The
        // run falls back to the engine clock and still ends as SGN_OK.
        EXPECT_EQ(result.status, SGN_OK) << form;
        EXPECT_FALSE(token->chosen);
        EXPECT_TRUE(result.verificationTime.equals(genTime(2026, 5, 28, 20, 26, 40))) << form;
        EXPECT_NE(report().find("<W>Brak poprawnie zweryfikowanego znacznika czasu oraz nie podano z zewnątrz czasu "
                                "weryfikacji podpisu</W><WeryfikacjaPodstawowejFormyPodpisu>"
                                "<PodanyCzasWeryfikacjiUTC>2026.05.28 20:26:40</PodanyCzasWeryfikacjiUTC>"
                                "<TimemarkUTC>brak</TimemarkUTC>"),
                  std::string::npos)
            << report();
    }
}

// A CAdES-C verified with a timemark: the timemark is both the time of
// existence and the verification time, whatever time was given.
TEST_F(SignatureVerifierTest, CompleteFormTakesTheTimemarkAsVerificationTime) {
    properties.analyzedForm = SIGF_C;
    const ASNgenTime timemark = genTime(2024, 3, 7, 9, 5, 1);
    const ASNgenTime given = genTime(2025, 11, 30, 23, 59, 0);
    // The same two times as in the basic form test above, but here the entry for the given time
    // shows the timemark as well: 2025.11.30 is replaced by 2024.03.07.
    readyVerifier()->verifySignatureETSI(&info, &properties, &timemark, &given);
    EXPECT_EQ(info.status, SGN_OK);
    EXPECT_EQ(info.form, SIGF_C);
    EXPECT_NE(report().find("<WeryfikacjaPodstawowejFormyPodpisu>"
                            "<PodanyCzasWeryfikacjiUTC>2024.03.07 09:05:01</PodanyCzasWeryfikacjiUTC>"
                            "<TimemarkUTC>2024.03.07 09:05:01</TimemarkUTC>"),
              std::string::npos)
        << report();
}

// The message's certificates are offered for storing after a positive or
// incomplete verdict, not after a failed analysis.
TEST_F(SignatureVerifierTest, CarriedCertificatesAreOfferedUnlessTheVerdictFailed) {
    Pki pki;
    SignedCertificate certificate;
    ASSERT_TRUE(decodeCertificate(pki.user.der, certificate));
    // Declared outside the loop because each row's properties hold only a pointer to it.
    CertificateSet carried;
    carried.AddTail(new SignedCertificate(certificate));
    // Collecting is off by default, and without this option the queue would stay empty in all
    // rows.
    ctx.cfgManager.setOption(ORVOPT_COLLECT_CERTS, 1, true);

    // A tokenStatus of 0 means that the row has no timestamp at all. The second row uses an
    // incomplete token to reach SGN_PART_OK, and the third fails in the analysis although the same
    // certificates are present.
    const struct {
        int form;
        int tokenStatus;
        int analysis;
        int status;
        int offered;
    } kCases[] = {
        {SIGF_BES, 0, ORV_OK, SGN_OK, 1},
        {SIGF_T, SGN_PART_OK, ORV_OK, SGN_PART_OK, 1},
        {SIGF_BES, 0, EORV_MSGSIGN, SGN_INV, 0},
    };
    for (const auto &row : kCases) {
        // The queue owns plain pointers, so each one removed is deleted here. It must be empty
        // before each row: a certificate left from the row before would make the last row count 1
        // where 0 is expected.
        ctx.resetCallState();
        while (!ctx.fetchedCerts.IsEmpty()) delete ctx.fetchedCerts.RemoveHead();
        StubSignatureProperties analysed;
        analysed.analyzedForm = row.form;
        analysed.analyzeResult = row.analysis;
        analysed.certificates = &carried;
        if (row.tokenStatus) {
            auto token = std::make_shared<TimeStampToken>();
            token->info.genTime.copyValue(genTime(2024, 1, 10, 8, 0, 0));
            token->verified = true;
            token->status = row.tokenStatus;
            token->reason = 9;
            analysed.signatureTimeStamps.push_back(token);
        }
        SigInfo result;
        readyVerifier()->verifySignatureETSI(&result, &analysed, nullptr, nullptr);
        EXPECT_EQ(result.status, row.status) << row.form;
        EXPECT_EQ(ctx.fetchedCerts.GetCount(), row.offered) << row.form << " " << report();
    }
}

// The signature's CRLs become working CRLs for the verification only; one
// new to the manager is kept as a pending copy, once.
TEST_F(SignatureVerifierTest, RevocationValuesAreOfferedForTheVerificationOnly) {
    Pki pki;
    auto crl = std::make_shared<SignedCertRevList>();
    ASSERT_TRUE(decodeCrl(pki.crl(), *crl));
    auto value = std::make_shared<CrlOrOcspValue>();
    value->m_crl = crl;
    properties.values.revocationValues.push_back(value);
    // The same value is offered twice in one run, through the signature's own values and through
    // the extra list. Keeping one pending copy therefore needs duplicates to be recognised within
    // a run as well as between the two passes.
    RevocationValueList extra{value};

    // Both passes use one context and nothing is reset in between. The temporary lists must be
    // empty after each pass, while the pending list must still hold one CRL after the second.
    for (int pass = 0; pass < 2; ++pass) {
        SigInfo result;
        auto verifier = readyVerifier();
        // The verifier gets a pointer, so the list is declared outside the loop and outlives both
        // verifiers.
        verifier->extraRevocationValues = &extra;
        verifier->verifySignatureETSI(&result, &properties, nullptr, nullptr);
        EXPECT_EQ(result.status, SGN_OK);
        EXPECT_TRUE(ctx.revManager.tmpCrls.empty());
        EXPECT_TRUE(ctx.revManager.tmpOcspResponses.empty());
        ASSERT_EQ(ctx.revManager.unverifiedCrls.GetCount(), 1) << pass;
        // A different address shows that the manager holds its own copy and does not depend on the
        // lifetime of the signature's CRL.
        EXPECT_NE(ctx.revManager.unverifiedCrls.GetHead(), crl.get());
    }
}

// Converts seconds since 1970 to a UTC time. tm_year counts from 1900 and tm_mon from 0, hence the
// corrections: for kNow they are 126 and 4, which give 2026 and 5.
ASNgenTime genTimeAt(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&t, &fields);
    return genTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                   fields.tm_sec);
}

// The clock hook is a plain function without arguments, so the time it reports has to live outside
// the test. Set it before installing engineClock, or the engine could read the old value.
std::int64_t engineNow = 0;
std::int64_t engineClock() { return engineNow; }

// A signer certificate valid until tomorrow, verified with a timemark of two
// hours ago while the engine clock stands three days ahead: on the CRL the
// signature carries, issued after the certificate's expiry, the verdict is
// incomplete (reason 22); on one issued within its validity it is positive. The system clock alone would see the
// certificate valid and the later CRL not yet issued.
TEST(SignatureVerifierPki, ExpiredSignerNeedsRevocationDataFromItsValidity) {
    using namespace verifypki;
    VerifyPki pki(PkiOptions{false, false});
    // Valid from ten days ago until one day from now, which leaves it expired for an engine clock
    // three days ahead.
    const Issued signer = pki.issue("short", "Krzysztof Krótki", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                    kSignerKeyUsage, pki.ca, -10 * kDay, kDay);
    const std::int64_t realNow = static_cast<std::int64_t>(std::time(nullptr));
    // Issue times relative to now. Along the time line come the timemark at -2 hours, the good CRL
    // at -1 hour, the certificate's expiry at +1 day, the late CRL at +2 days and the engine clock
    // at +3 days. Both CRLs are thus newer than the timemark and already issued for the engine;
    // what separates the rows is the side of the expiry they fall on.
    const struct {
        std::int64_t crlIssued;
        int status;
        int reason;
    } kCases[] = {
        {2 * kDay, SGN_PART_OK, 22},
        {-kHour, SGN_OK, 0},
    };
    for (const auto &row : kCases) {
        engineNow = realNow + 3 * kDay;
        orvSetClock(engineClock);
        // A new context for each row, so a CRL taken in by the first row cannot decide the second.
        ContextPtr ctx = pki.context(ContextOptions{true, false, true, {}});
        ASSERT_EQ(pki.installCrl(*ctx, pki.rootCrl), ORV_OK);
        ctx->resetCallState();
        {
            // The inner block ends the verifier and the result while the context they work with
            // still exists and before the clock is put back.
            SignatureVerifier verifier(ctx.get());
            SigInfo info;
            const std::shared_ptr<SignedCertificate> certificate = decoded(signer);
            int flags = 0;
            // Unlike readyVerifier, this test needs a real path, because the verdict depends on
            // the certificates in it. It is built into info.path first, and the same info is then
            // passed to the verification.
            ASSERT_TRUE(verifier.buildCertificatePath(certificate.get(), false, &info.path, flags)) << reportText(*ctx);
            // The value is not this test's concern.
            verifier.signerReady = true;
            // The intermediate's CRL comes with the signature.
            StubSignatureProperties properties;
            auto value = std::make_shared<CrlOrOcspValue>();
            value->m_crl = std::make_shared<SignedCertRevList>();
            ASSERT_TRUE(decodeCrl(pki.crl(pki.ca, row.crlIssued, 9 * kDay), *value->m_crl));
            properties.values.revocationValues.push_back(value);
            const ASNgenTime timemark = genTimeAt(realNow - 2 * kHour);
            verifier.verifySignatureETSI(&info, &properties, &timemark, nullptr);
            EXPECT_EQ(info.status, row.status) << row.crlIssued << reportText(*ctx);
            EXPECT_EQ(info.reason, row.reason) << row.crlIssued;
            // Compared as a boolean, so the check works both ways: the explanation must appear
            // with reason 22 and must be absent from the positive verdict.
            const bool lowered = reportText(*ctx).find(
                                     "<I>Podpis niekompletnie zweryfikowany</I><E>Powód: <I>Brak ważnej listy CRL "
                                     "dla przeterminowanego certyfikatu podpisującego</I></E>") != std::string::npos;
            EXPECT_EQ(lowered, row.reason == 22);
        }
        orvSetClock(nullptr);
    }
}

// A carried certificate is queued for storing once, with option 49 only and
// not when the local database holds it.
TEST(SignatureVerifierPki, RememberedCertificatesSkipTheLocalDatabase) {
    using namespace verifypki;
    VerifyPki pki(PkiOptions{false, false});
    ContextPtr ctx = pki.context(ContextOptions{true, false, true, {}});
    // The CA certificate is one the context's local database already holds; the other is not in
    // it. That difference decides which of them can be queued below.
    const std::shared_ptr<SignedCertificate> stored = decoded(pki.ca), carried = decoded(pki.rsa);
    // A certificate that qualifies, offered while the option is still off. The count of 0 is due
    // to the option alone, as the same certificate is queued further down.
    ctx->rememberCertificate(*carried);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0);
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_COLLECT_CERTS, 1), ORV_OK);
    ctx->rememberCertificate(*stored);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0);
    ctx->rememberCertificate(*carried);
    // Offered a second time on purpose: the count must stay at one.
    ctx->rememberCertificate(*carried);
    ASSERT_EQ(ctx->fetchedCerts.GetCount(), 1);
    EXPECT_TRUE(ctx->fetchedCerts.GetHead()->tbsCertificate.serialNumber.equals(carried->tbsCertificate.serialNumber));
}

TEST(ReportElementName, PolishLettersFoldByTheirLeadByte) {
    // Shows how a caption becomes an XML element name. Polish letters turn into their base
    // letters, keeping case. Spaces, colons and brackets disappear, and the character after a gap
    // starts a new word in upper case. Digits, underscores and hyphens stay. In the last row the
    // first letter and the "a" after the space are raised, "b" and "c" are not because _ and - do
    // not start a word, and the "x" stays small because the 9 is what follows the space.
    const struct {
        const char *caption;
        const char *name;
    } kCases[] = {
        {"ŁłŃńĄąĆćÓóĘęŚśŹźŻż", "LlNnAaCcOoEeSsZzZz"},
        {"Timemark (UTC)", "TimemarkUTC"},
        {"Powód: ", "Powod"},
        {"Weryfikacja ścieżki certyfikacji:", "WeryfikacjaSciezkiCertyfikacji"},
        {"żółw a_b-c 9x", "ZolwA_b-c9x"},
    };
    for (const auto &row : kCases) {
        // Declared inside the loop so that each caption starts with an empty output string.
        std::string name;
        reportElementName(name, row.caption);
        EXPECT_EQ(name, row.name) << row.caption;
    }
}

}  // namespace
