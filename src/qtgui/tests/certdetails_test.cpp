// The certificate card: its summary, details branch, icon and row size,
// over certificates made by openssl, with the remote-token search replaced.

#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QRegularExpression>
#include <QTreeWidget>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/certificatecardtexts.h"
#include "src/qtgui/certificatedetailswidget.h"
#include "src/qtgui/certificatelistwidget.h"
#include "src/qtgui/customtreewidget.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// The expected filler between the parts of a subject name and after its last line break; the
// comparison is exact, so the width counts.
const QString kIndent(16, QLatin1Char(' '));
// An extension line for make() that lists the seal type alone. The icon test expects the seal
// picture for it, but the ordinary card picture for the two-type statement below.
constexpr char kSealStatement[] = "1.3.6.1.5.5.7.1.3 = DER:30153013060604008E4601063009060704008E46010602";
// QcType listing the seal and the signature type.
constexpr char kTwoTypesStatement[] =
    "1.3.6.1.5.5.7.1.3 = DER:301E301C060604008E4601063012060704008E46010602060704008E46010601";

// Owns one certificate decoded from openssl's DER and releases it at the end of the scope. Copying
// is deleted because two owners would release the same object twice.
struct Decoded {
    explicit Decoded(const OpensslCert &cert)
    {
        // EXPECT is used because GoogleTest's ASSERT macros return from the function and cannot
        // stand in a constructor. A failed decoding is reported, but the test goes on.
        EXPECT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &certificate), 0);
    }
    ~Decoded() { orvDeleteObject(certificate); }
    Decoded(const Decoded &) = delete;
    SignedCertificate *certificate = nullptr;
};

// What the replaced search answers, and the tokens it was asked for.
struct Search {
    std::vector<CertificateDesc> found;
    bool fail = false;
    std::vector<std::string> asked;
};
// searchStub is a free function without access to the fixture, so it reaches the running test's
// Search through this pointer. It is set only between SetUp and TearDown.
Search *search = nullptr;

// Returns the same list whichever token is asked for, so the card must itself check which slot a
// hit came from.
std::list<CertificateDesc> searchStub(ORVctx *, std::string &token, bool onlySigning, bool onlyValid)
{
    // The call is recorded before a possible throw. A search made without both filters gets a
    // suffix, which makes the comparison with the plain token names fail.
    search->asked.push_back(token + (onlySigning && onlyValid ? "" : " (unfiltered)"));
    if (search->fail)
        throw OrvGuiException("Błąd zapisywania certyfikatu do bufora: 01");
    return {search->found.begin(), search->found.end()};
}

CertificateDesc onSlot(const char *slot, SignedCertificate *cert)
{
    CertificateDesc desc;
    // The description has a fixed width padded with blanks, as PKCS #11 delivers it. The text of
    // `slot` must fit into it, since the copy takes its length from the text alone.
    desc.slotDescription.fill(' ');
    std::copy(slot, slot + std::strlen(slot), desc.slotDescription.begin());
    desc.certificate = *cert;
    return desc;
}

// The coloured form expected for the parts of a subject's name. The fallback that lists attributes
// and the issuer line show plain text instead.
QString value(const char *text)
{
    return QStringLiteral("<font color=\"#333463\">%1</font>").arg(QString::fromUtf8(text));
}

class CertificateCard : public testing::Test {
protected:
    // The application object has to exist before a test makes a widget or a pixmap. The search
    // pointer is set before the hook, so the stub never runs without a Search behind it.
    void SetUp() override
    {
        EnsureTestApplication();
        search = &replaced;
        SelectUserCertificateDialog::certificateSearch = searchStub;
    }
    void TearDown() override
    {
        // The hook is a static member shared by the whole program, so the real search is put back
        // for tests outside this fixture.
        SelectUserCertificateDialog::certificateSearch = &SelectUserCertificateDialog::findCertificates;
        search = nullptr;
    }
    // An empty subject makes `name` the common name. With no issuer given the certificate is
    // self-signed. Loops pass numbered names such as "s0" and "s1" because all certificates of one
    // test go into the same directory.
    OpensslCert make(const std::string &name, const std::string &extensions, const std::string &subject = "",
                     int serial = 143)
    {
        return opensslIssueEc(dir.path(), name, extensions, serial, nullptr, subject);
    }
    TempDir dir;
    Search replaced;
};

TEST_F(CertificateCard, SubjectNameIsTheCommonNameElseThePseudonymElseGivenNameAndSurnameElseEveryLine)
{
    struct Case {
        const char *subject;
        QString shown;
    };
    // The rows step down the order of preference. The first has every name part and shows the
    // common name alone; the second shows the pseudonym although given name and surname are there
    // as well; the third joins these two and leaves out the country.
    const Case cases[] = {
        {"/C=PL/GN=Jan/SN=Kowalski/CN=Jan Kowalski/pseudonym=JK", value("Jan Kowalski") + "<br>"},
        {"/O=Firma/pseudonym=Ksywa/GN=Jan/SN=Kowalski", value("Ksywa") + "<br>"},
        {"/C=PL/GN=Zofia/SN=Żak", value("Zofia") + kIndent + value("Żak") + "<br>" + kIndent},
        // Without a name part: label, "=" and value per attribute, in encoded order.
        {"/O=Firma Sp. z o.o./C=PL", QString::fromUtf8("Organizacja=Firma Sp. z o.o.\r<br>") + kIndent +
                                         "Kraj=PL<br>" + kIndent},
    };
    int i = 0;
    for (const Case &c : cases) {
        const Decoded cert(make("s" + std::to_string(i++), "", c.subject));
        EXPECT_EQ(certificatecard::subjectName(cert.certificate->tbsCertificate.subject).toStdString(),
                  c.shown.toStdString())
            << c.subject;
    }
}

TEST_F(CertificateCard, SummaryLinesWithBoldLabels)
{
    const Decoded named(make("Jan Kowalski", ""));
    CertificateDetailsWidget card;
    card.setCertificate(named.certificate);
    const QString summary = card.certificateInfo->accessibleName();
    // The validity dates depend on when openssl made the certificate, so only their shape is
    // matched. The anchors make sure that nothing else stands in the summary. Subject and issuer
    // are the same name here, but only the subject is coloured.
    const QRegularExpression lines(QStringLiteral(
        "^<b>Podmiot: </b><font color=\"#333463\">Jan Kowalski</font><br><b>Wystawca: </b>Jan Kowalski<br>"
        "<b>Okres ważności: </b>\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\(UTC\\) - "
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\(UTC\\)$"));
    EXPECT_TRUE(lines.match(summary).hasMatch()) << summary.toStdString();
    EXPECT_EQ(card.certificateInfo->accessibleDescription(), summary);
    // The accessible name carries the bare summary, while the visible text wraps the same string
    // in a paragraph with its line height and font size.
    EXPECT_EQ(card.certificateInfo->text(),
              "<html><head/><body><p style=\"line-height:110%; font-size:10pt;\">" + summary + "</p></body></html>");

    // A self-signed certificate without a common name: the issuer line has its label only.
    const Decoded unnamed(make("unnamed", "", "/C=PL/O=Firma"));
    // The same widget is filled a second time, so the new summary has to replace the old one.
    card.setCertificate(unnamed.certificate);
    EXPECT_TRUE(card.certificateInfo->accessibleName().contains("<b>Wystawca: </b><br><b>Okres"))
        << card.certificateInfo->accessibleName().toStdString();
}

TEST_F(CertificateCard, DetailsBranchHoldsSerialNumberAndKeyUsage)
{
    struct Case {
        const char *extensions;
        int serial;
        const char *serialText;
        const char *usage;
    };
    // The serial number is shown as hexadecimal in whole bytes without the sign byte: 143 is 8F,
    // and 65536 is 010000 with its leading zero kept. Zero is the exception and appears as a
    // single digit.
    const Case cases[] = {
        // Whole bytes: 143 is encoded 00 8F, 2 as 02.
        {"keyUsage = digitalSignature, nonRepudiation", 143, "8F", "do podpisów, niezaprzeczalność"},
        {"", 0, "0", "nie określone"},
        {"keyUsage = keyCertSign, cRLSign, encipherOnly, decipherOnly", 65536, "010000",
         "do podpisywania certyfikatów, do podpisywania CRL-i, tylko do szyfrowania, tylko do deszyfrowania"},
        {"keyUsage = keyEncipherment, dataEncipherment, keyAgreement", 2, "02",
         "do szyfrowania kluczy, do szyfrowania danych, do uzgadniania kluczy"},
        // A key-usage value that is no BIT STRING counts as none.
        {"2.5.29.15 = DER:0500", 3, "03", "nie określone"},
    };
    int i = 0;
    for (const Case &c : cases) {
        const Decoded cert(make("k" + std::to_string(i++), c.extensions, "", c.serial));
        CertificateDetailsWidget card;
        card.setCertificate(cert.certificate);
        QTreeWidget *tree = card.detailsTree;
        // An assertion, because the next line takes the first item and a missing one would be
        // null.
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *top = tree->topLevelItem(0);
        EXPECT_EQ(top->text(0), QString::fromUtf8("Szczegóły:"));
        EXPECT_FALSE(top->isExpanded());
        EXPECT_TRUE(top->font(0).bold());
        ASSERT_EQ(top->childCount(), 2);
        EXPECT_EQ(top->child(0)->text(0), "Numer seryjny: ");
        EXPECT_EQ(top->child(0)->text(1).toStdString(), c.serialText);
        EXPECT_EQ(top->child(1)->text(0), "Przeznaczenie klucza: ");
        EXPECT_EQ(top->child(1)->text(1).toStdString(), c.usage) << c.extensions;
        EXPECT_EQ(top->child(1)->font(1).pointSize(), 13);
        EXPECT_EQ(tree->columnCount(), 2);
    }
}

TEST_F(CertificateCard, IconTellsCardSealAndTheRemoteServices)
{
    const Decoded plain(make("plain", "keyUsage = nonRepudiation"));
    const Decoded seal(make("seal", kSealStatement));
    const Decoded twoTypes(make("twotypes", kTwoTypesStatement));
    // The expected pictures are made with the sizes and scaling the card has to use, 90 for the
    // card and 100 for the others, because the comparison below is pixel by pixel.
    const QImage card = QPixmap(":/images/images/karta_color_no_text_small.png")
                            .scaled(90, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .toImage();
    const QImage sealPicture = QPixmap(":/images/images/seal_color_small.png")
                                   .scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   .toImage();
    const QImage zVera = QIcon(":/images/images/zVera.svg").pixmap(100, 100).toImage();
    const QImage kLoma = QIcon(":/images/images/kLoma.svg").pixmap(100, 100).toImage();
    // A missing resource gives a null image, and two null images compare equal, so without these
    // checks the cases could pass with no icon at all.
    ASSERT_FALSE(card.isNull());
    ASSERT_FALSE(sealPicture.isNull());
    ASSERT_FALSE(zVera.isNull());
    ASSERT_FALSE(kLoma.isNull());
    struct Case {
        const char *name;
        SignedCertificate *shown;
        std::vector<CertificateDesc> found;
        // Refers to one of the images above, which outlive the table.
        const QImage &icon;
    };
    // A hit on a remote service goes before the seal type: the seal certificate found in a "zVera"
    // slot gets the zVera icon. As both searches return the same list, the "kLoma" row also shows
    // that the slot description decides, and not which search delivered the hit.
    const Case cases[] = {
        {"card", plain.certificate, {onSlot("SoftHSM slot ID 0x1", plain.certificate)}, card},
        {"seal on a card", seal.certificate, {}, sealPicture},
        // The seal picture needs the seal type alone.
        {"seal and signature types", twoTypes.certificate, {}, card},
        {"remote signature", plain.certificate, {onSlot("zVera remote signature", plain.certificate)}, zVera},
        {"remote seal", seal.certificate, {onSlot("kLoma remote seal", seal.certificate)}, kLoma},
        {"seal on the remote signature service", seal.certificate, {onSlot("zVera", seal.certificate)}, zVera},
        // Another certificate on a remote token says nothing about this one.
        {"other certificate remote", plain.certificate, {onSlot("zVera remote signature", seal.certificate)}, card},
    };
    for (const Case &c : cases) {
        replaced.found = c.found;
        // The recorded names would otherwise pile up from case to case and spoil the comparison
        // with exactly two.
        replaced.asked.clear();
        CertificateDetailsWidget widget;
        widget.setCertificate(c.shown);
        ASSERT_NE(widget.labelIcon->pixmap(), nullptr);
        EXPECT_TRUE(widget.labelIcon->pixmap()->toImage() == c.icon) << c.name;
        // One search per remote service, neither narrowed to a token label.
        EXPECT_EQ(replaced.asked, (std::vector<std::string>{"zVera", "kLoma"})) << c.name;
    }
}

TEST_F(CertificateCard, ACertificateTheSearchCannotEncodeIsReportedAndTheCardGoesOn)
{
    const Decoded cert(make("Jan", ""));
    replaced.fail = true;
    // Has to exist before setCertificate, which brings up the message boxes it records.
    ModalAnswerer answerer;
    CertificateDetailsWidget card;
    card.setCertificate(cert.certificate);
    // The stub throws for each of the two remote services, and each failure is reported on its own
    // without stopping the other search.
    ASSERT_EQ(answerer.boxes.size(), 2u) << answerer.texts();
    for (const ShownBox &box : answerer.boxes) {
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, QString::fromUtf8("Błąd!"));
        EXPECT_EQ(box.text, QString::fromUtf8("Błąd zapisywania certyfikatu do bufora: 01"));
    }
    EXPECT_TRUE(card.certificateInfo->accessibleName().contains("Jan"));
    // With no result from either search the card falls back to the ordinary card picture.
    EXPECT_TRUE(card.labelIcon->pixmap()->toImage() == QPixmap(":/images/images/karta_color_no_text_small.png")
                                                           .scaled(90, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                           .toImage());
}

TEST_F(CertificateCard, ExpandingTheDetailsGrowsTheRowAndCollapsingShrinksIt)
{
    const Decoded cert(make("Jan", "keyUsage = digitalSignature"));
    CertificateListWidget list(nullptr);
    list.resize(700, 500);
    list.setCertificates({cert.certificate});
    list.show();
    // The row's widget only contains the card, so the card is looked up among its children.
    auto *card = list.itemWidget(list.item(0))->findChild<CertificateDetailsWidget *>();
    QTreeWidgetItem *top = card->detailsTree->topLevelItem(0);
    const int before = list.item(0)->sizeHint().height();

    top->setExpanded(true);
    // Measured while the branch is open, since the rectangles of children in a collapsed branch
    // are empty.
    const int rowHeight = card->detailsTree->visualItemRect(top).height();
    const int children = card->detailsTree->visualItemRect(top->child(0)).height() +
                         card->detailsTree->visualItemRect(top->child(1)).height();
    const int expanded = list.item(0)->sizeHint().height();
    // With a summary 60 high and rows of 20, the open row is 60 + 10 + 40 + 20 + 15 = 145 and the
    // tree may grow to 40 + 20 + 35 = 95. Collapsed, the 40 for the two children drops out of
    // both, leaving 105 and 55.
    EXPECT_EQ(expanded, card->certificateInfo->height() + 10 + children + rowHeight + 15);
    EXPECT_EQ(card->detailsTree->maximumHeight(), children + rowHeight + 35);
    EXPECT_GT(expanded, before);

    top->setExpanded(false);
    EXPECT_EQ(list.item(0)->sizeHint().height(), card->certificateInfo->height() + 10 + rowHeight + 15);
    EXPECT_EQ(card->detailsTree->maximumHeight(), rowHeight + 35);
    EXPECT_LT(list.item(0)->sizeHint().height(), expanded);
}

TEST_F(CertificateCard, ACardOutsideAListOnlyBoundsItsTree)
{
    const Decoded cert(make("Jan", ""));
    CertificateDetailsWidget card;
    card.setCertificate(cert.certificate);
    card.show();
    EXPECT_EQ(card.detailsTree->maximumHeight(), 45);
    // There is no list row to resize here, as listItem is null. Expanding must manage without it
    // and still raise the tree's height limit.
    card.detailsTree->topLevelItem(0)->setExpanded(true);
    EXPECT_GT(card.detailsTree->maximumHeight(), 45);
    EXPECT_EQ(card.listItem, nullptr);
}

}  // namespace
