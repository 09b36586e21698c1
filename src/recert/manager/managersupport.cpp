// Helpers of the renewal manager's steps, shared by its sources.

#include "src/recert/manager/managersupport.h"

#include <QCoreApplication>

namespace recertsupport {

namespace {
constexpr const char *kApplicationVersion = "3.9.26.71";
}  // namespace

void overwritePin(QString &pin) {
    if (pin.isEmpty()) return;
    // A literal's read-only data is no typed secret: a copy of its own.
    if (pin.data_ptr()->ref.isStatic()) {
        pin.fill(QChar(0));
        return;
    }
    // Through the shared buffer itself: every copy sharing it reads zeros.
    QChar *chars = const_cast<QChar *>(pin.constData());
    for (int i = 0; i < pin.size(); ++i) chars[i] = QChar(0);
}

void forgetPin(QString &pin) {
    overwritePin(pin);
    pin.clear();
}

QString programTitle() { return QCoreApplication::translate("RecertificationManager", "Orvalis Odnowienie certyfikatu"); }

bool isNonQualifiedCode(const QString &code) {
    return code.startsWith(QLatin1String("UNQUAL"), Qt::CaseSensitive) || code.size() == 8;
}

bool versionAccepted(const std::string &minimumVersion) {
    // Compared as text, byte by byte.
    return minimumVersion.empty() || minimumVersion < std::string(kApplicationVersion);
}

int languageNumber(const QString &code) {
    if (code.compare(QLatin1String("pl"), Qt::CaseInsensitive) == 0) return 0;
    if (code.compare(QLatin1String("uk"), Qt::CaseInsensitive) == 0) return 2;
    if (code.compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0) return 3;
    return 1;
}

}  // namespace recertsupport
