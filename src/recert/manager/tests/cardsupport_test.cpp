// The renewal's carriers: the card model check against the server's list,
// the token selection's failure, the transport-code failures of the new
// card's activation, a certificate that cannot be removed.

#include <gtest/gtest.h>

#include <QString>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/manager/tests/recertstubrun.h"

namespace {

using recerttest::RecertStubRun;

// Converts to UTF-8 so that Qt texts compare directly with the Polish literals of these tests.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Returns the text of a RecertificationException, or an empty string when the call finishes
// normally. Exceptions of other types are not caught and fail the test.
template <class Call>
std::string thrown(Call call) {
    try {
        call();
    } catch (const RecertificationException &e) {
        return e.what();
    }
    return "";
}

// Each test gets a fresh manager and a cleared stub run. The fixture owns the card descriptions
// because the manager's list holds plain pointers to them.
class CardSupport : public testing::Test {
protected:
    void SetUp() override {
        // A non-empty text from `start()` is the reason the stub cannot run; the test is then
        // skipped instead of failed.
        if (const std::string &skip = RecertStubRun::start(); !skip.empty()) GTEST_SKIP() << skip;
        RecertStubRun::get().clear();
        RecertStubRun::get().hosts();
    }
    // One model of the server's list, with the latest end it allows (0: none).
    void supported(const char *model, time_t latestEnd) {
        auto card = std::make_unique<RecertService::ns1__supportedCardModel>();
        card->model = model;
        if (latestEnd) {
            // The service type refers to its date through a pointer, so each date gets its own
            // allocation. Its address stays valid when `ends_` grows.
            ends_.push_back(std::make_unique<time_t>(latestEnd));
            card->maxCertificateValidityDate = ends_.back().get();
        }
        // The manager receives the raw pointer before ownership moves into `cards_`; after the
        // move `card` is null.
        manager.m_supportedCards.push_back(card.get());
        cards_.push_back(std::move(card));
    }

    RecertificationManager manager;
    std::vector<std::unique_ptr<RecertService::ns1__supportedCardModel>> cards_;
    std::vector<std::unique_ptr<time_t>> ends_;
};

TEST_F(CardSupport, ModelAndLatestEndAgainstTheServersList) {
    const time_t limit = 1893456000;  // 2030-01-01 00:00 UTC
    // Two entries carry a latest end and one has none, so the rows below can tell the date test
    // from the model test.
    supported("KALVEX 2", limit);
    supported("IDPrime 940", 0);
    supported("ID Prime MD", limit);
    const std::string notSupported = "Ten model karty nie jest obsługiwany.";
    const std::string tooLong = "Recertyfikacja na taki okres nie jest możliwa, ponieważ data końca ważności nowego "
                                "certyfikatu jest późniejsza niż data ważności karty.";
    // The latest end is inclusive: `limit` passes and `limit + 1` gets the date message. The model
    // must match in whole and in case, so "KALVEX" and "kalvex 2" are refused although "KALVEX 2"
    // is listed. The remote model passes without being on the list.
    const struct {
        bool qualified;
        const char *model;
        const char *slot;
        time_t end;
        std::string message;  // empty: supported
    } rows[] = {
        {true, "KALVEX 2", "", limit, ""},
        {true, "KALVEX 2", "", limit + 1, tooLong},
        {true, "KALVEX 2", "", 0, ""},  // no end given: no date test
        {true, "kalvex 2", "", limit, notSupported},
        {true, "KALVEX", "", limit, notSupported},
        {true, "IDPrime 940", "", limit * 2, ""},  // no latest end on the list
        {true, "zVera remote", "", limit * 2, ""},
        {false, "Unknown", "", limit * 2, ""},  // non-qualified renewals are not checked
        // No card behind the reader: the model is looked up as it is.
        {true, "ID Prime MD", "Missing reader 00 00", limit, ""},
        {true, "ID Prime MD", "", limit + 1, tooLong},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + std::to_string(row.end));
        manager.m_isQualified = row.qualified;
        // The starting text proves that an accepted card leaves the caller's message alone.
        QString message = QStringLiteral("untouched");
        const bool accepted = manager.cardIsSupported(&message, QString::fromUtf8(row.model),
                                                      QString::fromUtf8(row.slot), row.end);
        EXPECT_EQ(accepted, row.message.empty());
        EXPECT_EQ(utf8(message), row.message.empty() ? "untouched" : row.message);
    }
}

TEST_F(CardSupport, ALibraryThatDoesNotLoadEndsTheSelection) {
    // The path points into the stub's folder at a library that cannot be loaded, so the selection
    // ends before any token is listed.
    manager.m_newToken.libraryPath = QString::fromStdString(RecertStubRun::get().folder().file("none.so").string());
    EXPECT_EQ(thrown([&] { manager.selectToken(true); }), "Nie udało sie zainicjować biblioteki PKCS#11");
}

TEST_F(CardSupport, TransportCodeMissingOrMalformed) {
    // An empty code has its own message, while the two malformed ones share another. Only the code
    // split by semicolons also brings up the reader's box about the number of tokens.
    const struct {
        const char *answer;  // content of the transport-code answer
        const char *message;
        const char *box;  // the reader's box, "" for none
    } rows[] = {
        {"<transportCodeResponse><transportCode></transportCode></transportCodeResponse>",
         "Błąd pobrania kodu transpotowego. Nie można aktywować nowej karty.", ""},
        {"<transportCodeResponse><transportCode>;V1;123;AAAA</transportCode></transportCodeResponse>",
         "Błędny kod transportowy. Nie można aktywować nowej karty.",
         "Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)"},
        {"<transportCodeResponse><transportCode>no code</transportCode></transportCodeResponse>",
         "Błędny kod transportowy. Nie można aktywować nowej karty.", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.answer);
        RecertStubRun::get().answer("getTransportCode", row.answer);
        manager.m_serviceConnector.init(true);
        manager.m_sessionId = "S-1";
        // The answerer has to exist before the activation starts, since a modal box would
        // otherwise wait for a user.
        ModalAnswerer answerer;
        EXPECT_EQ(thrown([&] { manager.activateNewCard(); }), row.message);
        if (*row.box) {
            // The count is asserted first because the next line reads the first box.
            ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
            EXPECT_EQ(utf8(answerer.boxes[0].text), row.box);
        } else {
            EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        }
        // The session id went out; the code itself never reaches the log.
        EXPECT_NE(RecertStubRun::get().sent("getTransportCode").find("S-1"), std::string::npos);
    }
}

TEST_F(CardSupport, AServerFaultOfTheTransportCodePassesThrough) {
    // Switches the stub to the address that answers with faults before the connector is
    // initialised.
    RecertStubRun::get().hosts("/ws/fault-errors");
    manager.m_serviceConnector.init(true);
    manager.m_sessionId = "S-1";
    const std::string text = thrown([&] { manager.activateNewCard(); });
    // Some text must arrive, but not the manager's own message about a failed download, which
    // would hide the server's fault.
    EXPECT_NE(text, "");
    EXPECT_EQ(text.find("Błąd pobrania"), std::string::npos);
}

TEST_F(CardSupport, ACertificateNotOnTheTokenIsNotRemoved) {
    // A certificate that was never read matches nothing on a token, so the removal has to end in
    // the exception.
    SignedCertificate certificate;
    EXPECT_EQ(thrown([&] { manager.deleteOldCertificate(certificate); }),
              "Nie udało się skasować starego certyfikatu z karty.");
}

}  // namespace
