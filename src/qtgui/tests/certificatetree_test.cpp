// The certificate tree and its plain-text summary over certificates made by
// openssl.

#include <gtest/gtest.h>

#include <QFont>
#include <QLinkedList>
#include <QString>
#include <QTreeWidgetItem>

#include <string>

#include "src/base/api/orvapi.h"
#include "src/qtgui/certificatepointer.h"
#include "src/qtgui/certificatetreewidget.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Owns a decoded certificate for one scope. Tests declare it before the tree widget, so the widget
// is destroyed first and does not outlive the certificate it was given. It must not be copied, as
// both copies would delete the same object.
struct Decoded {
    explicit Decoded(const OpensslCert &cert)
    {
        EXPECT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &certificate), 0);
    }
    ~Decoded() { orvDeleteObject(certificate); }
    // Initialised before the constructor body runs, so it is null if decoding stores nothing.
    SignedCertificate *certificate = nullptr;
};

// Each child's text is built by the same function and then moved two spaces right by rewriting its
// line breaks. That turns "O\n" into "O\n  ", and trimmed() removes the tail before a single
// newline is added. Deeper levels are shifted once per level on the way up.
QString texts(QTreeWidgetItem *item)
{
    QString out = item->text(0) + QLatin1Char('\n');
    for (int i = 0; i < item->childCount(); ++i)
        out += QStringLiteral("  ") + texts(item->child(i)).replace(QLatin1Char('\n'), QStringLiteral("\n  ")).trimmed() +
               QLatin1Char('\n');
    return out;
}

class CertificateTree : public testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }
    TempDir dir;
};

// The seven branches come in a fixed order: issuer, subject, validity, public key, version, serial
// number, extensions.
TEST_F(CertificateTree, OneCertificateAtTopLevel)
{
    // Serial 143 is encoded 00 8F.
    const Decoded cert(opensslIssueEc(dir.path(), "Jan", "keyUsage = digitalSignature\n", 143, nullptr));
    CertificateTreeWidget tree;
    tree.initLayout();
    tree.setCertificate(cert.certificate);
    ASSERT_EQ(tree.topLevelItemCount(), 7);
    const QString issuer = texts(tree.topLevelItem(0));
    // No issuer was passed to openssl's helper, so the issuer carries the same name as the
    // subject.
    EXPECT_EQ(issuer.toStdString(), "Wystawca\n  Organizacja: Orvalis test\n  Nazwa powszechna: Jan\n");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Podmiot"));
    // Each name entry keeps a character code under Qt::UserRole; the second entry is the common
    // name.
    EXPECT_EQ(tree.topLevelItem(1)->child(1)->data(0, Qt::UserRole).toInt(), 'n');
    // The dates depend on the day of the run, so only the century and the closing time zone are
    // checked.
    EXPECT_TRUE(texts(tree.topLevelItem(2)).contains(QString::fromUtf8("  ważny od : 20")));
    EXPECT_TRUE(texts(tree.topLevelItem(2)).endsWith(QStringLiteral(" (UTC)\n")));
    // The expected text contains the child's own text, so this proves only that the branch has
    // exactly one child; the next check covers the wording.
    EXPECT_EQ(texts(tree.topLevelItem(3)).toStdString(),
              "Klucz publiczny\n  " + tree.topLevelItem(3)->child(0)->text(0).toStdString() + "\n");
    EXPECT_EQ(tree.topLevelItem(3)->child(0)->text(0).toStdString(), "ECDSA (256 bitów, krzywa standardowa: secp256r1)");
    EXPECT_EQ(texts(tree.topLevelItem(4)).toStdString(), "Wersja certyfikatu\n  3\n");
    // The leading 00 of the encoding, there only to keep the number positive, is not shown.
    EXPECT_EQ(texts(tree.topLevelItem(5)).toStdString(), "Numer seryjny\n  8F (HEX)\n");
    EXPECT_EQ(tree.topLevelItem(6)->text(0), QStringLiteral("Rozszerzenia"));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_FALSE(tree.topLevelItem(6)->isExpanded());

    // Passing null empties the tree instead of leaving the last certificate in it.
    tree.setCertificate(nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(CertificateTree, RsaKeyAndVersionOne)
{
    const auto key = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    const Decoded cert(opensslVersion1(dir.path(), "rsa", key));
    QString summary;
    CertificateTreeWidget::certificateSummary(cert.certificate, summary);
    // One fragment spans the end of the key line and the version, so it also checks that nothing
    // stands between them.
    EXPECT_TRUE(summary.contains(QString::fromUtf8(" (2048 bitów)\nWersja certyfikatu:\n\t1\n"))) << summary.toStdString();
    QString untouched;
    CertificateTreeWidget::certificateSummary(nullptr, untouched);
    EXPECT_TRUE(untouched.isEmpty());
}

// The certificate has an extension, but the summary ends with the serial number.
TEST_F(CertificateTree, SummaryLines)
{
    const Decoded cert(opensslIssueEc(dir.path(), "Ewa", "basicConstraints = CA:false\n", 1, nullptr));
    QString summary;
    CertificateTreeWidget::certificateSummary(cert.certificate, summary);
    const QStringList lines = summary.split(QLatin1Char('\n'));
    // Stops the test before the indexed reads below, the highest of which is lines[10].
    ASSERT_GE(lines.size(), 15) << summary.toStdString();
    EXPECT_EQ(lines.mid(0, 6), (QStringList{QStringLiteral("Wystawca:"), QStringLiteral("\tOrganizacja: Orvalis test"),
                                            QStringLiteral("\tNazwa powszechna: Ewa"), QStringLiteral("Podmiot:"),
                                            QStringLiteral("\tOrganizacja: Orvalis test"),
                                            QStringLiteral("\tNazwa powszechna: Ewa")}));
    EXPECT_EQ(lines[6], QString::fromUtf8("Ważność:"));
    EXPECT_TRUE(lines[7].startsWith(QString::fromUtf8("\tważny od : ")));
    EXPECT_TRUE(lines[8].startsWith(QString::fromUtf8("\tważny do : ")));
    // lines[10], the key description, is compared with itself, so only its position counts here.
    // The seven entries from index 9 also fix the total at 16 lines, the last one empty because
    // the text ends in a newline.
    EXPECT_EQ(lines.mid(9), (QStringList{QStringLiteral("Klucz publiczny:"), lines[10], QStringLiteral("Wersja certyfikatu:"),
                                         QStringLiteral("\t3"), QStringLiteral("Numer seryjny:"),
                                         QStringLiteral("\t01 (HEX)"), QString()}));
}

// Builds a record as loadCertificates takes it, with the raw DER and the decoded certificate side
// by side. The whole manufacturer field is filled with one letter, so a record can be recognised
// later by 32 equal characters.
CertificateDesc describe(const OpensslCert &cert, char manufacturer)
{
    CertificateDesc desc;
    desc.manufacturerId.fill(manufacturer);
    desc.certificateDer = cert.der;
    EXPECT_GT(desc.certificate.readFrom(cert.der, 0), 0);
    return desc;
}

std::string subjectKeyId(SignedCertificate *cert)
{
    std::uint8_t *keyId = nullptr;
    int length = 0;
    EXPECT_EQ(orvGetSubjKeyId(cert, &keyId, &length), 0);
    // Copied by length, since the identifier is binary and may contain zero octets, and before the
    // buffer is given back.
    std::string id(reinterpret_cast<const char *>(keyId), length);
    orvDeleteBuffer(keyId, length);
    return id;
}

// The default is chosen by subject key identifier, not by position, and is marked by both the
// title and a bold font.
TEST_F(CertificateTree, LoadedRecordsWithTheDefaultMarked)
{
    const OpensslCert first = opensslIssueEc(dir.path(), "A", "keyUsage = digitalSignature\n", 1, nullptr);
    const OpensslCert second = opensslIssueEc(dir.path(), "B", "keyUsage = digitalSignature\n", 2, nullptr);
    const Decoded secondDecoded(second);
    const std::string defaultId = subjectKeyId(secondDecoded.certificate);
    CertificateTreeWidget tree;
    tree.loadCertificates({describe(first, 'A'), describe(second, 'B')}, defaultId);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Certyfikat nr 1"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QString::fromUtf8("Certyfikat nr 2 - domyślny"));
    EXPECT_FALSE(tree.topLevelItem(0)->font(0).bold());
    EXPECT_TRUE(tree.topLevelItem(1)->font(0).bold());
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 7);
    // The item carries a pointer to a certificate object of its own. Identifiers are compared
    // instead of pointers because secondDecoded was never handed to the tree.
    auto *stored = tree.topLevelItem(1)->data(0, certificatePointerRole).value<SignedCertificate *>();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(subjectKeyId(stored), defaultId);
    EXPECT_EQ(tree.tokenManufacturer(1), std::string(32, 'B'));

    // A prefix of the identifier marks nothing; loading again replaces the records.
    tree.loadCertificates({describe(second, 'C')}, defaultId.substr(0, 10));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Certyfikat nr 1"));
    EXPECT_EQ(tree.tokenManufacturer(0), std::string(32, 'C'));
    // Index 1 was valid before the second load; now it is out of range and gives an empty string.
    EXPECT_EQ(tree.tokenManufacturer(1), std::string());
}

}  // namespace
