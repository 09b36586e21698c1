/*
 * Presents the terms granted for a renewal and waits for confirmation. The constructor builds the
 * whole form and then fills in or hides labels according to its arguments, with the wording coming
 * from RecertificationParametersModel. Nothing is stored or handed back: the result of exec() is
 * all a caller gets. The button and the Return key both accept.
 */
#include "src/recert/windows/recertificationparametersdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/recert/windows/recertdialogstyle.h"
#include "src/recert/windows/recertparametermodels.h"

// The arguments mix int and bool, which convert to each other silently, so swapped ones still
// compile; check the order at each call.
RecertificationParametersDialog::RecertificationParametersDialog(QWidget *parent, int additionalDays,
                                                                 bool plusRemainingDays, bool hideDocumentNumber,
                                                                 bool restoreDocumentNumber, int validPeriod,
                                                                 int carriereType, bool exchangeCardProgram,
                                                                 bool isRecertForeignCA)
    : QDialog(parent) {
    buildForm();
    // The names looked up here must match those in buildForm letter for letter, "foreginCaLabel"
    // included. A mismatch yields a null pointer that is used at once.
    findChild<QLabel *>(QStringLiteral("exchangeCardProgramLabel"))->setVisible(exchangeCardProgram);
    findChild<QLabel *>(QStringLiteral("foreginCaLabel"))->setVisible(isRecertForeignCA);
    // validityText takes the period first and the additional days last, unlike this constructor,
    // where the additional days come first.
    findChild<QLabel *>(QStringLiteral("validityTimeValueLabel"))
        ->setText(RecertificationParametersModel::validityText(validPeriod, plusRemainingDays, additionalDays));
    const QString document = RecertificationParametersModel::documentNumberText(hideDocumentNumber, restoreDocumentNumber);
    auto *documentLabel = findChild<QLabel *>(QStringLiteral("documentNumber"));
    // An empty text means there is nothing to say about the document number. The value and its
    // caption are then hidden together, so no heading stands alone.
    documentLabel->setVisible(!document.isEmpty());
    findChild<QLabel *>(QStringLiteral("additionalOptionsLabel"))->setVisible(!document.isEmpty());
    if (!document.isEmpty()) documentLabel->setText(document);
    const QString holder = RecertificationParametersModel::keyHolderText(carriereType);
    if (!holder.isEmpty()) findChild<QLabel *>(QStringLiteral("keyHolderValueLabel"))->setText(holder);
    centreOverParent(*this, parent);
}

void RecertificationParametersDialog::buildForm() {
    setObjectName(QStringLiteral("RecertificationParametersDialog"));
    prepareRecertDialog(*this, RecertGradient::Horizontal);
    resize(698, 401);
    setFont(recertFont(12, false));
    setSizeGripEnabled(false);

    auto *title = new QLabel(tr("Potwierdzono uprawnienie do odnowienia certyfikatu"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(recertFont(14, true));
    title->setAlignment(Qt::AlignCenter);
    // Creates a bold label and names it, so that the constructor can find it later without a
    // member for each one.
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(recertFont(12, true));
        return l;
    };
    auto *grid = new QGridLayout;
    // The last two numbers are the row and column span: these two notices run across both columns,
    // while the rows below pair a caption with a value.
    grid->addWidget(label("exchangeCardProgramLabel", tr("Program wymiany kart")), 1, 0, 1, 2);
    grid->addWidget(label("foreginCaLabel", tr("Recertyfikacja z obcego urzędu")), 2, 0, 1, 2);
    grid->addWidget(label("validtyTimeLabel", tr("Okres ważności:")), 3, 0);
    grid->addWidget(label("validityTimeValueLabel", QString()), 3, 1);
    grid->addWidget(label("keyHolderLabel", tr("Nośnik klucza:")), 4, 0);
    grid->addWidget(label("keyHolderValueLabel", QStringLiteral("TextLabel")), 4, 1);
    grid->addWidget(label("additionalOptionsLabel", tr("Opcje dodatkowe:")), 5, 0);
    grid->addWidget(label("documentNumber", QString()), 5, 1);
    // The empty row 6 takes the spare height, which keeps the values together at the top and the
    // button in row 7 at the bottom.
    grid->setRowStretch(6, 1);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setText(tr("Dalej"));
    next->setFont(recertFont(12, true));
    next->setMinimumHeight(50);
    auto *nextRow = new QHBoxLayout;
    // Right-to-left order puts the button, added first, at the right edge.
    nextRow->setDirection(QBoxLayout::RightToLeft);
    nextRow->addWidget(next);
    nextRow->addStretch(1);
    grid->addLayout(nextRow, 7, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(grid);
    // Connects "nextButton" to on_nextButton_clicked by name, so it has to follow the creation of
    // the button.
    QMetaObject::connectSlotsByName(this);
}

void RecertificationParametersDialog::on_nextButton_clicked() { accept(); }

void RecertificationParametersDialog::keyPressEvent(QKeyEvent *event) {
    // Covers the main Return key and the keypad's Enter, with the same result as "Dalej".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) accept();
    // Every other key is swallowed: Escape does not close the dialog.
}
