#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "src/base/api/orvapi.h"
#include "src/base/errortable.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"

namespace {

std::string lastError() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

class ErrorTextTest : public testing::Test {
protected:
    void SetUp() override { LastErrorText::instance().set(""); }
    void TearDown() override { LastErrorText::instance().set(""); }
};

TEST(ErrorTable, EveryCodeOnceInOrderWithATextAndOnlyCode39Formats) {
    std::set<int> codes;
    int previous = -1;
    const ErrorTableEntry *row = errorTable;
    for (; row->message; ++row) {
        EXPECT_GT(row->code, previous);
        previous = row->code;
        codes.insert(row->code);
        EXPECT_GT(std::strlen(row->message), 1u) << row->code;
        EXPECT_EQ(std::strchr(row->message, '%') != nullptr, row->code == EORV_TRV) << row->code;
        const std::string name = row->name;
        EXPECT_TRUE(name.rfind("ORV_", 0) == 0 || name.rfind("WORV_", 0) == 0 || name.rfind("EORV_", 0) == 0) << name;
    }
    EXPECT_EQ(codes.size(), 214u);
    EXPECT_EQ(row->code, 0);
    EXPECT_STREQ(row->name, "");
    for (int gap : {4, 5, 9, 11, 19, 23, 26, 47, 55, 121, 142, 143, 157, 162, 166, 244, 245, 248})
        EXPECT_EQ(findErrorEntry(gap), nullptr) << gap;
}

TEST(ContextCheck, NullForeignAndLiveContexts) {
    EXPECT_EQ(orvCheckCtx(nullptr), EORV_API_INV_PAR);
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = "OrvalisContext3";  // one character short
    EXPECT_EQ(orvCheckCtx(reinterpret_cast<ORVctx *>(foreign)), EORV_API_INV_CTX);
    ORVctx ctx;
    EXPECT_EQ(orvCheckCtx(&ctx), 0);
    ctx.tag[16] = 'x';  // the terminating zero is part of the tag
    EXPECT_EQ(orvCheckCtx(&ctx), EORV_API_INV_CTX);
    ctx.tag[16] = 0;
}

TEST_F(ErrorTextTest, QuotedMessagesWithoutAContextAreTheTableTexts) {
    const struct {
        int code;
        const char *text;
    } kRows[] = {
        {0, "OK"},
        {1, "OK, klucze na karcie procesorowej"},
        {2, "OK, klucze na karcie kryptoptocesorowej"},
        {3, "OK, klucze na Vardex Tirva"},
        {10, "Wystąpiły ostrzeżenia: użyj orvGetWarnings aby je pobrać !!!"},
        {20, "Błędny parametr wywołania funkcji API !!!"},
        {21, "Błędny kontekst podany funkcji API !!!"},
        {22, "API nie zainicjowane !!!"},
        {24, "Brak poprawnej konfiguracji w rejestrze !!!"},
        {25, "Klucze lub certyfikaty użytkownika nie zainstalowane !!!"},
        {27, "Błąd inicjowania biblioteki Windows Socket !!!"},
        {39, "Urządzenie Vardex Tirva zwróciło błąd"},
        {44, "Błąd komunikacji z kartą !!!"},
        {56, "Błąd otwarcia pliku wejściowego !!!"},
        {57, "Błąd otwarcia pliku wyjściowego !!!"},
        {100, "Brak pamięci !!!"},
        {120, "Zbyt krótki bufor !!!"},
        {122, "Brak certyfikatu autora podpisu !!!"},
        {123, "Identyfikator wyróżniający jest nieobecny !!!"},
        {133, "Atrybut profilu ma wartość domyślną"},
        {134, "Atrybut profilu nie ma wartości"},
        {141, "Wewnętrzny błąd Orvalis !!!"},
        {158, "Błąd bazy danych !!!"},
        {161, "Nieznany wyjątek"},
        {165, "Użytkownik anulował akcję"},
        {186, "Błąd biblioteki PKCS#11"},
        {206, "Błąd wywołania funkcji api: koniec listy"},
        {227, "Błąd usługi podpisującej."},
    };
    LastErrorText::instance().set("kept");
    for (const auto &row : kRows) EXPECT_STREQ(orvErrorText(nullptr, row.code), row.text) << row.code;
    EXPECT_EQ(findErrorEntry(0)->message, orvErrorText(nullptr, 0));  // the constant itself
    EXPECT_EQ(lastError(), "kept");  // without a context the detail stays
    EXPECT_STREQ(findErrorEntry(37)->message, "Nieznaleziona biblioteka urządzenia Vardex Tirva !!!");
    EXPECT_STREQ(findErrorEntry(39)->message, "Urządzenie Vardex Tirva zwróciło błąd nr %X !!!");
    EXPECT_STREQ(findErrorEntry(145)->message,
                 "Błąd podczas ładowania funkcji z biblioteki urządzenia Vardex Tirva !!!");
}

TEST_F(ErrorTextTest, UnknownCodesAreFormattedInTheThreadBuffer) {
    ORVctx ctx;
    for (int code : {999, 4, 5, -7, 166}) {
        const std::string expected = "Nieznany kod błędu " + std::to_string(code) + " !!!";
        const char *text = orvErrorText(nullptr, code);
        EXPECT_EQ(text, expected);
        EXPECT_NE(text, ctx.errorText);
    }
    EXPECT_EQ(orvErrorText(&ctx, 999), ctx.errorText);
}

TEST_F(ErrorTextTest, TheDetailIsAttachedToTheFirstCallWithAContext) {
    ORVctx ctx;
    LastErrorText::instance().set("plik a.txt");
    EXPECT_STREQ(orvErrorText(&ctx, 20), "Błędny parametr wywołania funkcji API !!!: plik a.txt");
    EXPECT_EQ(lastError(), "");
    EXPECT_STREQ(orvErrorText(&ctx, 20), "Błędny parametr wywołania funkcji API !!!");
    // A pointer that fails the check still takes the detail, into the thread buffer.
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    LastErrorText::instance().set("x");
    EXPECT_STREQ(orvErrorText(reinterpret_cast<ORVctx *>(foreign), 158), "Błąd bazy danych !!!: x");
    EXPECT_EQ(lastError(), "");
}

TEST_F(ErrorTextTest, TirvaLibraryCodesGiveTheStoredTextOnce) {
    ORVctx ctx;
    EXPECT_STREQ(orvErrorText(&ctx, 37), "");
    LastErrorText::instance().set("Nie znaleziono biblioteki urządzenia Tirva: trv.dll");
    EXPECT_STREQ(orvErrorText(nullptr, 37), "Nie znaleziono biblioteki urządzenia Tirva: trv.dll");
    EXPECT_STREQ(orvErrorText(nullptr, 37), "");
    LastErrorText::instance().set("Nie znaleziono funkcji: TrvSign");
    EXPECT_STREQ(orvErrorText(&ctx, 145), "Nie znaleziono funkcji: TrvSign");
    EXPECT_STREQ(orvErrorText(&ctx, 145), "");
}

TEST_F(ErrorTextTest, TirvaErrorNumberInUpperCaseHex) {
    ORVctx ctx;
    ctx.trvErrorCode = 0x1A2B;
    EXPECT_STREQ(orvErrorText(&ctx, 39), "Urządzenie Vardex Tirva zwróciło błąd nr 1A2B !!!");
    ctx.trvErrorCode = -1;
    EXPECT_STREQ(orvErrorText(&ctx, 39), "Urządzenie Vardex Tirva zwróciło błąd nr FFFFFFFF !!!");
}

TEST_F(ErrorTextTest, CardCommunicationNamesTheReturnValueOfAPkcs11Profile) {
    ORVctx csp;
    ASSERT_EQ(csp.cfgManager.setProfile(createProfile(ORVPROFILE_CSP)), 0);
    csp.keyManager.pkcs11Device().lastRv = 0xA0;
    EXPECT_STREQ(orvErrorText(&csp, 44), "Błąd komunikacji z kartą !!!");

    ORVctx p11;
    ASSERT_EQ(p11.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS11)), 0);
    ASSERT_EQ(p11.cfgManager.getDevType(), KDEV_PKCS11);
    p11.keyManager.pkcs11Device().lastRv = 0xA0;
    EXPECT_STREQ(orvErrorText(&p11, 44),
                 "Błąd komunikacji z kartą, biblioteka PKCS#11 zwróciła błąd: Błędny PIN (CKR_PIN_INCORRECT) !!!");
}

TEST_F(ErrorTextTest, LongTextsAreCutAt511Bytes) {
    ORVctx ctx;
    LastErrorText::instance().set(std::string(600, 'd').c_str());
    const std::string text = orvErrorText(&ctx, 20);
    ASSERT_EQ(text.size(), 511u);
    EXPECT_EQ(text.rfind("Błędny parametr wywołania funkcji API !!!: ddd", 0), 0u);
    EXPECT_EQ(ctx.errorText[511], 0);

    LastErrorText::instance().set(std::string(700, 'e').c_str());
    EXPECT_EQ(std::strlen(orvErrorText(nullptr, 37)), 511u);
}

TEST_F(ErrorTextTest, ThreadsWithoutAContextKeepTheirOwnTexts) {
    const char *mine = orvErrorText(nullptr, 1001);
    std::string theirs;
    const char *theirBuffer = nullptr;
    std::thread other([&] {
        theirBuffer = orvErrorText(nullptr, 1002);
        theirs = theirBuffer;
    });
    other.join();
    EXPECT_NE(mine, theirBuffer);
    EXPECT_STREQ(mine, "Nieznany kod błędu 1001 !!!");
    EXPECT_EQ(theirs, "Nieznany kod błędu 1002 !!!");
}

TEST(ReasonText, TableRowsAndGaps) {
    EXPECT_STREQ(orvReasonText(24), "Podpis matematycznie poprawny ale brak możliwości zbudowania ścieżki certyfikacji");
    EXPECT_STREQ(orvReasonText(1), "Brak certyfikatu podpisującego");
    EXPECT_STREQ(orvReasonText(15), "Ścieżka zawiera zawieszony certyfikat");
    for (int reason : {0, 16, 25, -1}) EXPECT_EQ(orvReasonText(reason), nullptr) << reason;
}

TEST(LastServerError, InvalidContextAndNoModule) {
    EXPECT_EQ(orvGetLastServerError(nullptr), -1);
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    EXPECT_EQ(orvGetLastServerError(reinterpret_cast<ORVctx *>(foreign)), -1);
    ORVctx ctx;
    EXPECT_EQ(orvGetLastServerError(&ctx), 0);
}

TEST(ReportText, EmptyUntilWrittenThenStableAndZeroTerminatedOnce) {
    EXPECT_STREQ(orvReportText(nullptr), "");
    ORVctx ctx;
    EXPECT_STREQ(orvReportText(&ctx), "");
    orvAddTextToReport(&ctx, "<X>1</X>tail", 8);
    const std::string expected = "<?xml version=\"1.0\"?><RaportPrzetwarzaniaWiadomosci></RaportPrzetwarzaniaWiadomosci><X>1</X>";
    EXPECT_EQ(orvReportText(&ctx), expected);
    const std::int32_t size = ctx.reportBuffer.GetSize();
    EXPECT_EQ(orvReportText(&ctx), expected);
    EXPECT_EQ(ctx.reportBuffer.GetSize(), size);
    EXPECT_EQ(size, static_cast<std::int32_t>(expected.size()) + 1);

    ctx.resetCallState();
    EXPECT_STREQ(orvReportText(&ctx), "");
    orvAddTextToReport(&ctx, nullptr, 5);  // the empty root is still written
    EXPECT_EQ(std::string(orvReportText(&ctx)),
              "<?xml version=\"1.0\"?><RaportPrzetwarzaniaWiadomosci></RaportPrzetwarzaniaWiadomosci>");
    orvAddTextToReport(nullptr, "x", 1);
}

TEST_F(ErrorTextTest, ErrorEntryHoldsTheTextUnwrapped) {
    ORVctx ctx;
    reportErrorText(&ctx, EORV_RECCRT);
    EXPECT_EQ(std::string(orvReportText(&ctx)), std::string("<?xml version=\"1.0\"?><E>") +
                                                    findErrorEntry(EORV_RECCRT)->message + "</E>");
}

}  // namespace

// The detail of a failure nobody read (a background download's) does not
// follow the next operation's unrelated failure.
TEST_F(ErrorTextTest, AnOperationStartsWithoutTheDetailOfAnEarlierFailure) {
    ORVctx ctx;
    LastErrorText::instance().set("Błąd nawiązywania połączenia");
    MsgInfo *list = nullptr;
    const int code = orvUnprotectMessageFile(&ctx, "/nonexistent/umowa.pdf.p7m", nullptr, &list);
    ASSERT_EQ(code, EORV_OP_INFILE);
    EXPECT_STREQ(orvErrorText(&ctx, code), findErrorEntry(code)->message);
}

namespace {

// A failure in another thread (the start-up download of the trusted lists)
// is no detail of this thread's result, and stays that thread's own.
TEST_F(ErrorTextTest, AnotherThreadsFailureIsNotThisThreadsDetail) {
    std::promise<void> failed, checked;
    std::string theirs;
    std::thread download([&] {
        ORVctx own;
        const int code = orvNetGetTSL("zz");
        failed.set_value();
        checked.get_future().wait();
        theirs = orvErrorText(&own, code);
    });
    failed.get_future().wait();
    ORVctx ctx;
    EXPECT_STREQ(orvErrorText(&ctx, EORV_RD_INFILE), "Błąd odczytu pliku wejściowego !!!");
    checked.set_value();
    download.join();
    EXPECT_EQ(theirs, "Błędny parametr wywołania funkcji API !!!: Niepoprawny kod kraju: zz");
}

}  // namespace
