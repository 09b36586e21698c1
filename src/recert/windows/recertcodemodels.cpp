#include "src/recert/windows/recertcodemodels.h"

#include <QDir>
#include <QFileInfo>

bool RecertificationCodeModel::pokVisibleFor(const QString &code) {
    return !code.startsWith(QLatin1String("UNQUAL"), Qt::CaseSensitive);
}

bool RecertificationCodeModel::submit(const QString &code, const QString &pok) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return false;
    recertificationCode = trimmed;
    pokCode = pok.trimmed();
    return true;
}

QString RecertificationContractModel::fileFilters() {
    return tr("PDF (*.pdf)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)");
}

QString RecertificationContractModel::proposedPath(const QString &folder, bool saveSignedMode) {
    QString name = tr("wniosek-recertyfikacyjny");
    if (saveSignedMode) name += tr("-podpisany");
    return folder + QDir::separator() + name + QStringLiteral(".pdf");
}

ForeignCaPathCheck checkSignedApplicationPath(const QString &path) {
    if (path.isEmpty()) return ForeignCaPathCheck::Empty;
    const QFileInfo file(path);
    return file.exists() && file.isFile() ? ForeignCaPathCheck::Found : ForeignCaPathCheck::NotFound;
}
