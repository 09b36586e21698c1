#pragma once

// The rules of the renewal code, application and foreign-CA dialogs,
// without widgets.

#include <QCoreApplication>
#include <QString>

// The renewal code dialog's values.
class RecertificationCodeModel {
    Q_DECLARE_TR_FUNCTIONS(RecertificationCodeModel)
public:
    // The POK code is asked for unless the code begins with "UNQUAL"
    // (case-sensitive, at position 0 only).
    static bool pokVisibleFor(const QString &code);
    // "Dalej": both texts trimmed; false, with nothing stored, when the code
    // is empty after trimming. The POK code is stored even while hidden.
    bool submit(const QString &code, const QString &pok);

    QString recertificationCode;
    QString pokCode;
};

// The application dialog's file question: "PDF (*.pdf);;Wszystkie pliki (*.*)"
// and the proposed path in `folder` (wniosek-recertyfikacyjny.pdf, or
// wniosek-recertyfikacyjny-podpisany.pdf in save-signed mode).
class RecertificationContractModel {
    Q_DECLARE_TR_FUNCTIONS(RecertificationContractModel)
public:
    static QString fileFilters();
    static QString proposedPath(const QString &folder, bool saveSignedMode);
};

// What "Dalej" of the foreign-CA dialog does with the typed path, which is
// used as typed (not trimmed).
enum class ForeignCaPathCheck { Empty, Found, NotFound };
ForeignCaPathCheck checkSignedApplicationPath(const QString &path);
