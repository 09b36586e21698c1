// The renewal manager's decisions that need no peer: the kind of a renewal
// code, the version order, the language numbers and the PIN wipe.

#include <gtest/gtest.h>

#include <QString>

#include "src/recert/manager/managersupport.h"

namespace {

using namespace recertsupport;

TEST(RecertSupport, NonQualifiedCodes) {
    const struct {
        const char *code;
        bool nonQualified;
    } rows[] = {
        {"UNQUAL123456", true}, {"unqual123456", false}, {"12345678", true}, {"unqual12", true},
        {"123456789", false},  {"XUNQUAL1234", false},  {"", false},
    };
    for (const auto &row : rows) EXPECT_EQ(isNonQualifiedCode(QString::fromLatin1(row.code)), row.nonQualified) << row.code;
}

TEST(RecertSupport, VersionComparedAsText) {
    const struct {
        const char *minimum;
        bool accepted;
    } rows[] = {{"3.9.26.71", false}, {"3.9.26.70", true}, {"3.9.26.72", false}, {"", true},
                {"3.9.3.0", false},   {"3.9.100.1", true}};
    for (const auto &row : rows) EXPECT_EQ(versionAccepted(row.minimum), row.accepted) << row.minimum;
}

TEST(RecertSupport, LanguageNumbers) {
    const struct {
        const char *code;
        int number;
    } rows[] = {{"pl", 0}, {"PL", 0}, {"en", 1}, {"de", 1}, {"", 1}, {"uk", 2}, {"RU", 3}};
    for (const auto &row : rows) EXPECT_EQ(languageNumber(QString::fromLatin1(row.code)), row.number) << row.code;
}

TEST(RecertSupport, WipedPinReadsZerosInEveryCopy) {
    QString pin = QString::fromLatin1("1234");
    const QString copy = pin;
    overwritePin(pin);
    EXPECT_EQ(pin.size(), 4);
    EXPECT_EQ(copy, QString(4, QChar(0)));
    QString empty;
    overwritePin(empty);
    EXPECT_TRUE(empty.isEmpty());
    QString other = QStringLiteral("9876");  // a literal: its own copy is wiped
    forgetPin(other);
    EXPECT_TRUE(other.isEmpty());
}

}  // namespace
