// The update check: the answer's evaluation on its own, then the about page
// against a python3 stub of the update service.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextCodec>

#include <string>
#include <vector>

#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/updatetest.h"
#include "src/qtgui/updatereply.h"
#include "src/qtgui/updatewidget.h"

namespace {

// Turns server answers into verdicts and message boxes and compares them with the expected Polish
// texts. The first half calls evaluateUpdateAnswer directly on data built by reply(), so no
// network is involved. The second half clicks the button of a real UpdateWidget: answer() sets
// what the stub returns, check() collects the boxes shown, and the stub's request list tells what
// was sent. Both halves share these message constants, several of which are only the start of the
// full text.
const QString kCannotFetch = QStringLiteral("Nie można pobrać informacji o dostępnej aktualizacji oprogramowania.\n");
// Built from kCannotFetch, which must stay above it: constants in one source file are initialised
// from top to bottom.
const QString kTryLater = kCannotFetch + QStringLiteral("Proszę spróbować później.");
const QString kNoStatus =
    kCannotFetch + QStringLiteral("Odpowiedź otrzymana z serwera nie jest prawidłowa. Brak statusu w odpowiedzi.");
const QString kNewer = QStringLiteral("Istnieje już nowsza wersja oprogramowania Orvalis Signer");

// Fills in just the headers, body and address; tests add an error or a redirect afterwards. The
// address matters for redirects, since relative targets are resolved against its /dir/check path.
UpdateReplyData reply(QList<QPair<QByteArray, QByteArray>> headers, const QByteArray &body)
{
    UpdateReplyData data;
    data.headers = std::move(headers);
    data.body = body;
    data.url = QUrl(QStringLiteral("http://updates.example/dir/check"));
    return data;
}

TEST(UpdateRequestForm, NamesProgramVersionBuildAndSystem)
{
    // The one place where the form's content is spelled out. The about page tests compare what was
    // sent with updateRequestForm() itself, so they would not notice a changed field.
    EXPECT_EQ(updateRequestForm().toStdString(),
              "progname=ORVALIS&progvers=3.9.28.09&progcomp=K.2026061901&progos=windows&progosversion=windows_x86");
}

// Status header and body decide together: the body's up-to-date text wins,
// then the status value, and without the header nothing counts.
TEST(UpdateAnswer, StatusHeaderAndBody)
{
    struct Case {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool upToDate;
        QString message;  // the start of it
    };
    // The body comparison ignores case but takes the whole text: capitals still count as up to
    // date, while one added "!" does not, and the status "false" then gives kTryLater. An unknown
    // status such as "maybe" ends the same way.
    const std::vector<Case> cases{
        {"up to date in capitals, status false", {{"DalmoroResponseStatus", "false"}}, "OPROGRAMOWANIE AKTUALNE", true,
         QStringLiteral("Oprogramowanie aktualne.")},
        {"header name in lower case, value in capitals",
         {{"dalmororesponsestatus", "TRUE"}},
         "3.9.29.01",
         false,
         kNewer},
        {"newer with an empty body", {{"DalmoroResponseStatus", "true"}}, "", false, kNewer},
        {"no status header, up-to-date body", {{"X-Other", "true"}}, "Oprogramowanie aktualne", false, kNoStatus},
        {"unexpected status", {{"DalmoroResponseStatus", "maybe"}}, "later", false, kTryLater},
        {"up-to-date text with more after it", {{"DalmoroResponseStatus", "false"}}, "Oprogramowanie aktualne!",
         false, kTryLater},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateVerdict verdict = evaluateUpdateAnswer(reply(c.headers, c.body));
        // A result can also be unset, which toBool() alone would not tell from a plain "not up to
        // date".
        ASSERT_TRUE(verdict.result.isValid());
        EXPECT_FALSE(verdict.next.isValid());
        EXPECT_EQ(verdict.result.toBool(), c.upToDate);
        EXPECT_TRUE(verdict.message.startsWith(c.message)) << verdict.message.toStdString();
    }
    // kNewer covers only the opening of this message, so the clickable download link and the
    // closing words are checked separately here.
    const QString newer =
        evaluateUpdateAnswer(reply({{"DalmoroResponseStatus", "true"}}, "x")).message;
    EXPECT_TRUE(newer.contains(QStringLiteral("<a href=\"https://www.kalvex.pl/pobierz\">https://www.kalvex.pl/pobierz</a>.<br>")));
    EXPECT_TRUE(newer.endsWith(QStringLiteral("najlepsze dostępne rozwiązania funkcjonalne.")));
}

TEST(UpdateAnswer, BodyCharsetFromContentType)
{
    // These bytes are not valid UTF-8, so the expected letters appear only if the charset from the
    // header was really applied.
    const QByteArray latin2("\xb1\xb6\xbc", 3);  // "ąśź" in ISO-8859-2
    struct Case {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QString text;
    };
    // The other bodies are UTF-8, so getting them back unchanged shows the fallback: an unknown,
    // missing or empty charset is read as UTF-8. The content-type row names ISO-8859-2 and still
    // expects UTF-8, because this header's name is matched with exact case, unlike the status
    // header's.
    const std::vector<Case> cases{
        {"lower-case charset, spaces around the separator",
         {{"Content-Type", "text/plain ; charset = iso-8859-2"}},
         latin2,
         QStringLiteral("ąśź")},
        {"unknown charset", {{"Content-Type", "text/plain; charset=no-such-set"}}, "zażółć", QStringLiteral("zażółć")},
        {"no charset", {{"Content-Type", "text/plain"}}, "zażółć", QStringLiteral("zażółć")},
        {"header name not exactly Content-Type", {{"content-type", "text/plain; charset=ISO-8859-2"}}, "zażółć",
         QStringLiteral("zażółć")},
        {"empty charset", {{"Content-Type", "text/plain; charset="}}, "zażółć", QStringLiteral("zażółć")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updateReplyBody(reply(c.headers, c.body)), c.text);
    }
    // The codec decides the up-to-date test too.
    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");
    // The codec can put a byte-order mark in front of the text; it is removed so that the body
    // holds the 23 letters and spaces alone, 46 bytes.
    QByteArray wide = utf16->fromUnicode(QStringLiteral("Oprogramowanie aktualne"));
    if (wide.startsWith("\xff\xfe"))
        wide.remove(0, 2);
    // The status is "false", so only the decoded body can make this up to date. Read as UTF-8, the
    // same bytes would have a zero after each letter and would not match.
    const auto verdict = evaluateUpdateAnswer(
        reply({{"DalmoroResponseStatus", "false"}, {"Content-Type", "text/plain; charset=utf-16le"}}, wide));
    EXPECT_TRUE(verdict.result.toBool());
}

TEST(UpdateAnswer, TransportErrors)
{
    // The header and body would pass as up to date on their own; the error code set next has to
    // outrank both.
    UpdateReplyData data = reply({{"DalmoroResponseStatus", "true"}}, "Oprogramowanie aktualne");
    data.error = 3;
    data.errorString = QStringLiteral("Host nosuch.invalid not found");
    UpdateVerdict verdict = evaluateUpdateAnswer(data);
    EXPECT_FALSE(verdict.result.toBool());
    EXPECT_EQ(verdict.message, kCannotFetch + QStringLiteral("Błąd połączenia z serwerem.\n"
                                                             "Host nie został znaleziony.\n\n"
                                                             "Oryginalna treść błędu zwrócona przez bibliotekę Qt :\n"
                                                             "- Host nosuch.invalid not found"));
    // A code without a detail text adds no detail line.
    data.error = 99;
    // Only the code has changed, so the Qt error text is still quoted, now straight after the
    // general connection line.
    verdict = evaluateUpdateAnswer(data);
    EXPECT_EQ(verdict.message, kCannotFetch + QStringLiteral("Błąd połączenia z serwerem.\n\n"
                                                             "Oryginalna treść błędu zwrócona przez bibliotekę Qt :\n"
                                                             "- Host nosuch.invalid not found"));
}

// A redirect is followed to web addresses only and at most five times.
TEST(UpdateAnswer, Redirects)
{
    struct Case {
        const char *name;
        const char *target;
        int redirects;
        const char *next;  // null: the check ends
    };
    // The redirects field counts hops already followed: with 4 a fifth is still allowed, with 5
    // the check ends. A target starting with a slash replaces the whole path, while "again"
    // replaces just the last part, turning /dir/check into /dir/again.
    const std::vector<Case> cases{
        {"relative path", "/other/check?x=1", 0, "http://updates.example/other/check?x=1"},
        {"relative name", "again", 2, "http://updates.example/dir/again"},
        {"absolute https", "https://mirror.example/u", 4, "https://mirror.example/u"},
        {"sixth hop", "/other/check", 5, nullptr},
        {"file scheme", "file:///etc/passwd", 0, nullptr},
        {"ftp scheme", "ftp://updates.example/u", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No status header is given, yet a refused redirect ends in kTryLater and not kNoStatus,
        // so the redirect is judged before the header is looked for.
        UpdateReplyData data = reply({}, "");
        data.redirectTarget = QUrl(QString::fromLatin1(c.target));
        data.redirects = c.redirects;
        const UpdateVerdict verdict = evaluateUpdateAnswer(data);
        // A verdict either names the next address, with result and message left empty, or ends the
        // check with a result and a message.
        if (c.next) {
            EXPECT_EQ(verdict.next.toString().toStdString(), c.next);
            EXPECT_FALSE(verdict.result.isValid());
            EXPECT_TRUE(verdict.message.isEmpty());
        } else {
            EXPECT_FALSE(verdict.next.isValid());
            ASSERT_TRUE(verdict.result.isValid());
            EXPECT_FALSE(verdict.result.toBool());
            EXPECT_EQ(verdict.message, kTryLater);
        }
    }
}

// ---- the about page against the stub

class AboutPage : public UpdateService {
protected:
    // Clicks "Sprawdź aktualizacje" and waits for the first box, then a little
    // longer for any box after it.
    std::vector<ShownBox> check()
    {
        // Created before the click so that it is there when a modal box opens. Should no box come
        // within 8 seconds, the list returned is empty, and callers assert its size before reading
        // boxes[0].
        ModalAnswerer answerer;
        UpdateWidget page;
        page.form()->checkUpdateButton->click();
        waitFor([&] { return !answerer.boxes.empty(); }, 8000);
        settle(300);
        return answerer.boxes;
    }
};

TEST_F(AboutPage, ShowsProgramDataAndTheSavedChoice)
{
    // Set before the page is built, and opposite to the fixture's false, so a ticked box proves
    // that the page read the setting.
    guiCtx().guiConfig->GuiCheckUpdate = true;
    UpdateWidget page;
    const UpdateWidget::Form &f = *page.form();
    EXPECT_EQ(f.labelProductName->text(), QStringLiteral("Orvalis Signature"));
    EXPECT_EQ(f.labeVersionNumber->text(), QStringLiteral("3.9.28.09"));
    EXPECT_EQ(f.labelCompilationNumber->text(), QStringLiteral("K.2026061901"));
    EXPECT_TRUE(f.checkAtStartCheckBox->isChecked());
    f.checkAtStartCheckBox->setChecked(false);
    EXPECT_TRUE(guiCtx().guiConfig->GuiCheckUpdate) << "only save() stores the box";
    EXPECT_TRUE(page.save());
    EXPECT_FALSE(guiCtx().guiConfig->GuiCheckUpdate);
}

TEST_F(AboutPage, PostsTheFormAndShowsTheAnswer)
{
    struct Case {
        const char *name;
        std::string body;
        std::map<std::string, std::string> headers;
        QString message;
    };
    const std::vector<Case> cases{
        {"up to date in capitals", "OPROGRAMOWANIE AKTUALNE", {{"DalmoroResponseStatus", "false"}},
         QStringLiteral("Oprogramowanie aktualne.")},
        {"status header in lower case", "3.9.29", {{"dalmororesponsestatus", "TRUE"}}, kNewer},
        {"no status header", "Oprogramowanie aktualne", {}, kNoStatus},
        {"ISO-8859-2 body",
         "Oprogramowanie aktualne",
         {{"DalmoroResponseStatus", "false"}, {"Content-Type", "text/plain ; charset = iso-8859-2"}},
         QStringLiteral("Oprogramowanie aktualne.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(200, c.body, c.headers);
        // The stub lives through all the cases and its request list keeps growing, so each case
        // checks for exactly one more than before.
        const size_t before = stub->requests().size();
        const auto boxes = check();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Orvalis Signature"));
        EXPECT_TRUE(boxes[0].text.startsWith(c.message)) << boxes[0].text.toStdString();
        const auto requests = stub->requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto &sent = requests.back();
        EXPECT_EQ(sent["method"], "POST");
        EXPECT_EQ(sent["path"], kUpdateDoc);
        EXPECT_EQ(sent["headers"]["content-type"], "application/x-www-form-urlencoded");
        EXPECT_EQ(sent["form"], updateRequestForm().toStdString());
    }
}

TEST_F(AboutPage, RelativeRedirectGivesOneBoxForTheFinalAnswer)
{
    // Many clients turn a POST into a GET after a 302; the second request must still be a POST
    // carrying the same form.
    answer(302, "", {{"Location", "/update/final"}});
    stub->route("/update/final", 200, "Oprogramowanie aktualne", {{"DalmoroResponseStatus", "false"}});
    const auto boxes = check();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Oprogramowanie aktualne."));
    const auto requests = stub->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"], "/update/final");
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["form"], updateRequestForm().toStdString());
}

TEST_F(AboutPage, RedirectLoopStopsAfterFiveHops)
{
    // Each hop redirects to the next; twenty would be needed to reach the end.
    guiCtx().guiConfig->GuiUpdateDoc = QStringLiteral("/hop/20/update/check");
    // This good answer waits at the end of the chain, so following too many hops would show up as
    // an "up to date" box.
    answer(200, "Oprogramowanie aktualne", {{"DalmoroResponseStatus", "false"}});
    const auto boxes = check();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kTryLater);
    EXPECT_EQ(stub->requests().size(), 6u) << "the first request and five redirects";
}

// A reply far over the answer's size is cut off (aborted while it arrives, or
// read only in part) and judged as a failed check, never as up to date.
TEST_F(AboutPage, OverlongReplyIsCutOffAsAFailedRequest)
{
    answer(200, "Oprogramowanie aktualne" + std::string(8 << 20, ' '), {{"DalmoroResponseStatus", "false"}});
    const auto boxes = check();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the shared opening is compared, because the rest of the text may depend on how the
    // reply was cut off.
    EXPECT_TRUE(boxes[0].text.startsWith(kCannotFetch)) << boxes[0].text.toStdString();
}

TEST_F(AboutPage, HostNotFound)
{
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails on any
    // network.
    guiCtx().guiConfig->GuiUpdateHost = QStringLiteral("nosuch-update-host.invalid");
    const auto boxes = check();
    ASSERT_EQ(boxes.size(), 1u);
    const QString text = boxes[0].text;
    const QString head = kCannotFetch + QStringLiteral("Błąd połączenia z serwerem.\nHost nie został znaleziony.\n\n"
                                                       "Oryginalna treść błędu zwrócona przez bibliotekę Qt :\n- ");
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
    EXPECT_GT(text.size(), head.size()) << "Qt's own error text follows";
}

TEST_F(AboutPage, WarnsWhenTheServiceIsNotConfigured)
{
    for (const bool hostEmpty : {true, false}) {
        SCOPED_TRACE(hostEmpty ? "host empty" : "document empty");
        if (hostEmpty)
            guiCtx().guiConfig->GuiUpdateHost.clear();
        else
            guiCtx().guiConfig->GuiUpdateDoc.clear();
        const auto boxes = check();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Aktualizacja nie została sprawdzona, ponieważ nie skonfigurowano "
                                                "adresu serwera"));
        // Both settings are restored after each round. Otherwise the host would still be empty in
        // the second round, and the empty document would not be tested by itself.
        guiCtx().guiConfig->GuiUpdateHost = QStringLiteral("127.0.0.1:%1").arg(stub->port());
        guiCtx().guiConfig->GuiUpdateDoc = QString::fromLatin1(kUpdateDoc);
    }
    EXPECT_TRUE(stub->requests().empty());
}

TEST_F(AboutPage, AnswerAfterThePageIsGoneIsNotJudged)
{
    answer(200, "Oprogramowanie aktualne", {{"DalmoroResponseStatus", "false"}});
    // Declared outside the page's scope, so it still catches a box that opens after the page is
    // destroyed.
    ModalAnswerer answerer;
    {
        UpdateWidget page;
        page.form()->checkUpdateButton->click();
    }
    // Runs the event loop long enough for the stub's answer to come in; a box in that time would
    // mean that it was still judged.
    settle(800);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

}  // namespace
