/*
 * Builds the window's widgets in code, runs the engine's analysis of one signature file and shows
 * the outcome. setFileName must come before loadSignedFile, which stores the result in taskParam,
 * documentNames, analysisCode and documentInSignatureFile; showAnalysis then derives the labels
 * and buttons from those members alone, so it can run again after a language change. Presenting
 * reads the document's path back from the labels, while saving works on the stored record. Result
 * codes 0 to 10 count as success throughout.
 */
#include "src/qtgui/documentviewdialog.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"

namespace {

// The two protection values are compared with existingProtectionType of the task record, the next
// two with its signatureType. Together they decide whether the document lies in the signature file
// itself.
constexpr int kProtectionXml = 4;
constexpr int kProtectionPdf = 6;
constexpr int kEnveloping = 1;
constexpr int kEnveloped = 3;
// Lies outside 0 to 10, so it takes the failure path, but with a status text of its own.
constexpr int kNoSignedMessage = 89;

// Captions in the left column align right and values align left, so both meet at the gap between
// the columns.
QLabel *gridLabel(QWidget *parent, const char *name, const QString &text, bool leftColumn)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumHeight(23);
    label->setAlignment((leftColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return label;
}

QFrame *sunkenLine(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Hands the layout back through the reference, because the caller creates its labels with the
// returned widget as parent and adds them afterwards.
QWidget *column(QWidget *parent, const char *name, const char *layoutName, QVBoxLayout *&layout)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    layout = new QVBoxLayout(widget);
    layout->setObjectName(QString::fromLatin1(layoutName));
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// A row with a spacer before `button`.
QWidget *buttonRow(QWidget *parent, const char *name, const char *layoutName, QPushButton *button)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    auto *layout = new QHBoxLayout(widget);
    layout->setObjectName(QString::fromLatin1(layoutName));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The button arrives without a parent; from here on the row owns it.
    button->setParent(widget);
    layout->addWidget(button);
    return widget;
}

}  // namespace

// buildForm has to run first: it creates the buttons connected here and sets the size used for
// centring. With a size of 419 x 369, rect().center() is (209, 184), so an area centred on (500,
// 400) puts the window's corner at (291, 216).
DocumentViewDialog::DocumentViewDialog(QWidget *parent) : QDialog(parent), form(new Form)
{
    buildForm();
    retranslateForm();
    connect(form->buttonPresentDocument, &QPushButton::clicked, this, &DocumentViewDialog::presentDocument);
    connect(form->buttonExtractDocument, &QPushButton::clicked, this, &DocumentViewDialog::extractDocument);
    connect(form->buttonCloseDialog, &QPushButton::clicked, this, &DocumentViewDialog::onCloseButtonClicked);
    const QRect area = parent ? parent->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect());
    // Without a parent and a screen the rectangle is null, and the placement is left to the window
    // system.
    if (area.isValid())
        move(area.center() - rect().center());
}

DocumentViewDialog::~DocumentViewDialog()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents and go with the
    // dialog.
    delete form;
}

// Creates the widgets once and fills form. Labels that later change are kept there, whereas
// containers and lines are reachable only through their parents.
void DocumentViewDialog::buildForm()
{
    setObjectName(QStringLiteral("DocumentViewDialog"));
    resize(419, 369);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setSizeGripEnabled(true);
    setModal(true);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 6);
    // Keeps the window from being made smaller than its contents need, which matters as rows
    // appear and disappear.
    verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);

    auto *header = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"));
    auto *horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(9, 0, 9, 0);
    auto *labelIcon = new QLabel(header);
    labelIcon->setObjectName(QStringLiteral("labelIcon"));
    labelIcon->setFixedSize(32, 32);
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/document-48.png")));
    labelIcon->setScaledContents(true);
    horizontalLayout->addWidget(labelIcon);
    auto *labelTitle = new QLabel(header);
    form->labelTitle = labelTitle;
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont = labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    titleFont.setWeight(75);
    labelTitle->setFont(titleFont);
    horizontalLayout->addWidget(labelTitle, 1);
    verticalLayout->addWidget(header);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget_2"));
    auto *grid = new QGridLayout(body);
    grid->setObjectName(QStringLiteral("gridLayout"));
    // Only the side margins are fixed; the top and bottom ones stay as the style gives them.
    const QMargins margins = grid->contentsMargins();
    grid->setContentsMargins(18, margins.top(), 18, margins.bottom());
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(9);

    // Placeholder shown in the value labels until showAnalysis writes to them.
    const QString dots = QStringLiteral("...");
    form->labelFileNameStatic = gridLabel(body, "labelFileNameStatic", QString(), true);
    grid->addWidget(form->labelFileNameStatic, 0, 0);
    // File name and status share one grid cell, so hiding the status closes its gap without
    // touching the caption beside it.
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *fileColumn = column(body, "widget_4", "verticalLayout_2", verticalLayout_2);
    form->labelFileName = gridLabel(fileColumn, "labelFileName", dots, false);
    form->labelSignatureFileStatus = gridLabel(fileColumn, "labelSignatureFileStatus", dots, false);
    verticalLayout_2->addWidget(form->labelFileName);
    verticalLayout_2->addWidget(form->labelSignatureFileStatus);
    grid->addWidget(fileColumn, 0, 1);

    form->labelSignatureFormatStatic = gridLabel(body, "labelSignatureFormatStatic", tr("Format podpisu:"), true);
    grid->addWidget(form->labelSignatureFormatStatic, 1, 0);
    form->labelSignatureFormat = gridLabel(body, "labelSignatureFormat", dots, false);
    grid->addWidget(form->labelSignatureFormat, 1, 1);

    form->labelSignatureTypeStatic = gridLabel(body, "labelSignatureTypeStatic", tr("Typ podpisu :"), true);
    grid->addWidget(form->labelSignatureTypeStatic, 2, 0);
    QVBoxLayout *verticalLayout_3 = nullptr;
    QWidget *typeColumn = column(body, "widget_3", "verticalLayout_3", verticalLayout_3);
    form->labelSignatureType = gridLabel(typeColumn, "labelSignatureType", dots, false);
    form->labelSignatureType->setFixedHeight(23);
    verticalLayout_3->addWidget(form->labelSignatureType);
    form->buttonExtractDocument = new QPushButton(QIcon(QStringLiteral(":/images/images/filesave.png")),
                                                  tr("Zapisz dokument"));
    form->buttonExtractDocument->setObjectName(QStringLiteral("buttonExtractDocument"));
    form->buttonExtractDocument->setMinimumSize(130, 23);
    QFont buttonFont = form->buttonExtractDocument->font();
    buttonFont.setFamily(QStringLiteral("Segoe UI"));
    form->buttonExtractDocument->setFont(buttonFont);
    // The whole row is kept, not just the button, so that showAnalysis can hide the button
    // together with its spacer.
    form->widgetSaveDocument =
        buttonRow(typeColumn, "widgetSaveDocument", "horizontalLayout_2", form->buttonExtractDocument);
    verticalLayout_3->addWidget(form->widgetSaveDocument);
    grid->addWidget(typeColumn, 2, 1);

    grid->addWidget(sunkenLine(body, "line_2"), 3, 0);
    grid->addWidget(sunkenLine(body, "line_3"), 3, 1);

    form->labelDocumentNameStatic = gridLabel(body, "labelDocumentNameStatic", tr("Plik z dokumentem:"), true);
    grid->addWidget(form->labelDocumentNameStatic, 4, 0);
    QVBoxLayout *verticalLayout_4 = nullptr;
    QWidget *documentColumn = column(body, "widget_5", "verticalLayout_4", verticalLayout_4);
    form->labelDocumentName = gridLabel(documentColumn, "labelDocumentName", dots, false);
    verticalLayout_4->addWidget(form->labelDocumentName);
    form->buttonPresentDocument = new QPushButton(QIcon(QStringLiteral(":/images/images/show_doc.png")),
                                                  tr("Prezentuj dokument"));
    form->buttonPresentDocument->setObjectName(QStringLiteral("buttonPresentDocument"));
    form->buttonPresentDocument->setMinimumWidth(130);
    verticalLayout_4->addWidget(
        buttonRow(documentColumn, "widgetPresentDocument", "horizontalLayout_3", form->buttonPresentDocument));
    grid->addWidget(documentColumn, 4, 1);
    // Row 5 holds nothing but this spacer, which absorbs spare height and keeps the rows above
    // together at the top.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);
    verticalLayout->addWidget(body);

    verticalLayout->addWidget(sunkenLine(this, "line"));

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget_6"));
    buttons->setMinimumHeight(36);
    auto *horizontalLayout_4 = new QHBoxLayout(buttons);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    // The right margin of 18 matches the grid's, so the close button lines up with the contents
    // above it.
    const QMargins rowMargins = horizontalLayout_4->contentsMargins();
    horizontalLayout_4->setContentsMargins(rowMargins.left(), rowMargins.top(), 18, rowMargins.bottom());
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form->buttonCloseDialog = new QPushButton(tr("Zamknij"), buttons);
    form->buttonCloseDialog->setObjectName(QStringLiteral("buttonCloseDialog"));
    horizontalLayout_4->addWidget(form->buttonCloseDialog);
    verticalLayout->addWidget(buttons);
}

// Covers format and type, captions included. The status label and the save row are switched
// separately by showAnalysis.
void DocumentViewDialog::setSignatureRowsVisible(bool visible)
{
    for (QLabel *row : {form->labelSignatureFormatStatic, form->labelSignatureTypeStatic, form->labelSignatureFormat,
                        form->labelSignatureType})
        row->setVisible(visible);
}

// Only stores the name; the window keeps showing the previous analysis until loadSignedFile runs.
void DocumentViewDialog::setFileName(const QString &name)
{
    fileName = name;
}

// Resets the results before asking the engine, so that a failure cannot leave the previous file's
// documents or type on display.
void DocumentViewDialog::loadSignedFile()
{
    documentNames.clear();
    // A new record is made for each load; a caller still holding the pointer from analysis() keeps
    // the old one alive.
    taskParam.reset(new OVTaskParam);
    taskParam->action = ActionDocumentView;
    taskParam->inputPath = fileName;
    // Unknown until an analysis succeeds.
    taskParam->existingProtectionType = -1;
    taskParam->signatureType = -1;
    documentInSignatureFile = false;
    // Stays in place when the profile or the engine cannot be set up, which showAnalysis reports
    // as a profile error.
    analysisCode = kNotAnalysed;

    OrvGuiCtx &ctx = guiCtx();
    // The order counts: the core is initialised only after the profile could be read.
    if (ctx.readProfile(false) && ctx.initCore()) {
        analysisCode = ctx.getReferences(taskParam->inputPath, taskParam, documentNames);
        if (analysisCode < 0 || analysisCode > 10) {
            // What the engine left in the record says nothing about the
            // file's signature; only an XML file without one is still its
            // own document.
            taskParam->signatureType = -1;
        }
        // existingProtectionType is read even after a failure, since it was not reset with
        // signatureType: for code 89 showAnalysis still needs it to recognise an XML file.
        const int protection = taskParam->existingProtectionType;
        // A successfully analysed PDF counts as its own document whatever the signature type, an
        // XML file only when the signature is enveloped. So code 0 with protection 4 gives true
        // for type 3 and false for type 1.
        documentInSignatureFile = analysisCode >= 0 && analysisCode <= 10 &&
                                  (protection == kProtectionPdf ||
                                   (protection == kProtectionXml && taskParam->signatureType == kEnveloped));
    }
    showAnalysis();
}

// Needs a taskParam, which both callers ensure. The window is first put into the state for a
// failed setup, and later steps replace what the analysis knows better; this way nothing remains
// from an earlier call.
void DocumentViewDialog::showAnalysis()
{
    form->labelFileName->setText(taskParam->inputPath);
    form->labelFileName->setToolTip(taskParam->inputPath);
    form->labelSignatureFormat->clear();
    form->labelSignatureFileStatus->setText(tr("Błąd podczas przygotowania profilu dla aplikacji."));
    form->labelSignatureFileStatus->setVisible(true);
    form->buttonPresentDocument->setEnabled(false);
    form->widgetSaveDocument->setVisible(false);
    setSignatureRowsVisible(true);
    form->labelDocumentNameStatic->setText(tr("Plik z dokumentem:"));
    form->labelDocumentName->clear();
    form->labelDocumentName->setToolTip(QString());
    // Leaves the profile error, set above, as the status, with presenting disabled and the save
    // row hidden.
    if (analysisCode == kNotAnalysed)
        return;

    const int code = analysisCode;
    QString formatText;
    QString typeText;
    // Negative codes fail as well as those above 10, hence the test at both ends.
    const bool analysed = code >= 0 && code <= 10;
    if (analysed) {
        form->labelSignatureFileStatus->setVisible(false);
        form->buttonPresentDocument->setEnabled(true);
        OVGuiUtils::signatureFormatName(taskParam->existingProtectionType, formatText);
        OVGuiUtils::signatureTypeName(taskParam->signatureType, typeText);
    } else {
        // The status line takes the place of the format and type rows, which would have nothing to
        // show.
        form->labelSignatureFileStatus->setText(code == kNoSignedMessage
                                                    ? tr("Plik nie zawiera poprawnego podpisu.")
                                                    : tr("Błąd podczas analizy pliku z podpisem."));
        setSignatureRowsVisible(false);
    }
    const int protection = taskParam->existingProtectionType;
    const int type = taskParam->signatureType;

    // After a failed analysis the type is -1, so the save row cannot appear for a file that was
    // not understood.
    if (type == kEnveloping) {
        if (!documentInSignatureFile)
            form->widgetSaveDocument->setVisible(true);
        form->labelDocumentName->clear();
    }
    form->labelSignatureFormat->setText(formatText);
    form->labelSignatureType->setText(typeText);

    // The signature file's own name goes first, because presentDocument opens the first line. For
    // "/d/a.xml" with one listed name "b.txt" the label reads "a.xml", then "b.txt", and the
    // caption changes to the plural.
    if (documentInSignatureFile && protection == kProtectionXml) {
        QString names = QFileInfo(form->labelFileName->text()).fileName() + QLatin1Char('\n');
        for (const QString &name : documentNames)
            names += name + QLatin1Char('\n');
        form->labelDocumentName->setText(names);
        form->labelDocumentNameStatic->setText(tr("Podpisane dokumenty:"));
    } else if (documentInSignatureFile) {
        // For a PDF the full path is shown, and presentDocument takes an absolute path as it is.
        form->labelDocumentName->setText(form->labelFileName->text());
    } else if (!documentNames.isEmpty()) {
        // The document is not the signature file here, so only the names reported by the engine
        // are listed, one to a line.
        QString names;
        for (const QString &name : documentNames)
            names += name + QLatin1Char('\n');
        form->labelDocumentName->setText(names);
    } else if (protection == kProtectionXml && code == kNoSignedMessage) {
        // An XML file without a signature is offered as its own document, so it can still be
        // presented although the analysis failed.
        form->labelDocumentName->setText(fileName);
    }
    // The label's text is the final word on the button, overriding the earlier settings: with no
    // name there is nothing to open.
    form->buttonPresentDocument->setEnabled(!form->labelDocumentName->text().isEmpty());
    adjustSize();
}

// Sets the fixed captions again. This also returns the document caption to its singular form, so
// once a file is loaded showAnalysis has to follow to choose the right one.
void DocumentViewDialog::retranslateForm()
{
    form->labelTitle->setText(tr("Informacje o podpisanym dokumencie"));
    setWindowTitle(OVGuiUtils::windowTitleOf(form->labelTitle->text()));
    form->labelFileNameStatic->setText(tr("Plik z podpisem:"));
    form->labelSignatureFormatStatic->setText(tr("Format podpisu:"));
    form->labelSignatureTypeStatic->setText(tr("Typ podpisu :"));
    form->buttonExtractDocument->setText(tr("Zapisz dokument"));
    form->labelDocumentNameStatic->setText(tr("Plik z dokumentem:"));
    form->buttonPresentDocument->setText(tr("Prezentuj dokument"));
    form->buttonCloseDialog->setText(tr("Zamknij"));
}

void DocumentViewDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateForm();
    // Before the first load there is no record to show, and the placeholders stay.
    if (taskParam)
        showAnalysis();
}

// Takes its input from the labels, not from the record, so whatever showAnalysis or
// extractDocument wrote there is what opens. Relative names are looked up in the signature file's
// folder: "/d/a.xml" with first line "b.txt" gives "/d/b.txt".
void DocumentViewDialog::presentDocument()
{
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(form->labelFileName->text()).absolutePath() + QLatin1Char('/'));
    // The names end with a line break, which would otherwise yield an empty last part; skipping
    // empty parts also makes an empty label give an empty list.
    const QStringList parts = form->labelDocumentName->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    // Only the first document of a list is presented.
    const QString path = QDir::isAbsolutePath(parts.first()) ? parts.first() : folder + parts.first();
    const int result = OVGuiUtils::openDocument(path, nullptr, false, true, true);
    QString message;
    switch (result) {
    case 1:
        message = tr("Brak aplikacji skojarzonej ze wskazanym typem pliku.\nPrezentacja nie zostanie wykonana.");
        break;
    case 2:
        message = tr("Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.");
        break;
    case 3:
        message = tr("Błąd podczas ustanawiania blokady pliku.\nPrezentacja nie zostanie wykonana.");
        break;
    case 6:
        // The refusal to start a second instance is explained by the file extension when it is
        // ".xades", in any letter case.
        message = path.endsWith(QLatin1String(".xades"), Qt::CaseInsensitive)
                      ? tr("Dokument ma rozszerzenie pliku \".xades\", dla którego oprogramowaniem domyślnym jest "
                           "Orvalis Signature. Nie można uruchomić drugiej instancji programu.\nPrezentacja nie "
                           "zostanie wykonana.")
                      : tr("Nie można uruchomić drugiej instancji programu.\nPrezentacja nie zostanie wykonana.");
        break;
    // Any other result, 0 included, ends without a message.
    default:
        return;
    }
    OrvalisMessageBox box;
    box.setText(message);
    box.exec();
}

// Saves the enclosed document through the record of the last analysis, so it needs a load first
// and does nothing when the signature file is itself the document.
void DocumentViewDialog::extractDocument()
{
    if (documentInSignatureFile || !taskParam)
        return;
    const QFileInfo signatureFile(fileName);
    // Dropping only the last suffix tends to restore the document's name: "report.pdf.sig"
    // suggests "report.pdf" in the same folder.
    const QString suggested = signatureFile.absolutePath() + QLatin1Char('/') + signatureFile.completeBaseName();
    QFileDialog::Options options;
    const OrvGuiCtx &ctx = guiCtx();
    // guiConfig may be null, in which case the native file dialog is used.
    if (ctx.guiConfig && ctx.guiConfig->DontUseNativeFileDialogs)
        options |= QFileDialog::DontUseNativeDialog;
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Zapisz plik"), suggested,
                                                        tr("Wszystkie pliki (*.*)"), nullptr, options);
    // An empty name means the dialog was cancelled; the record is still untouched at this point.
    if (chosen.isEmpty())
        return;
    taskParam->outputPath = chosen;
    taskParam->temporaryOutputPath = chosen;
    // An existing file of that name is replaced once the extraction worked.
    const int code = guiCtx().extractDocument(taskParam);
    // The program's own negative codes are failures too (-6: the finished
    // document could not be moved into place).
    if (code >= 0 && code <= 10) {
        // The saved file becomes the document on display only if it is really there. Its chosen
        // path then lets presentDocument open the copy.
        if (QFileInfo::exists(chosen)) {
            form->labelDocumentName->setText(chosen);
            form->labelDocumentName->setToolTip(chosen);
            form->buttonPresentDocument->setEnabled(true);
        }
        adjustSize();
        return;
    }
    // On failure the labels keep their content and only the engine's text for the code is shown.
    QMessageBox::critical(nullptr, tr("Błąd!"), guiCtx().errorText(code), QMessageBox::Ok);
}

void DocumentViewDialog::onCloseButtonClicked()
{
    // Result 0 equals QDialog::Rejected, so a caller of exec() cannot tell this button from
    // Escape.
    done(0);
}
