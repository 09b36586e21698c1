/*
 * Builds the import page and runs each action directly from its button's slot. A path reaches a
 * line edit from the file dialog or by typing; the install slot reads it back, checks that it
 * names a file, calls the engine, and has crlOutcome or tslOutcome turn the result code into the
 * icon and text that showOutcome displays. The buttons are tied to their slots by object name, so
 * the names given while building are part of the wiring. Apart from the widgets, the page keeps no
 * state of its own.
 */
#include "src/qtgui/settingsimportdatawidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/base/api/orvapi.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/textqlineeditfilter.h"

namespace {

QFrame *horizontalLine(QWidget *parent, const char *name)
{
    auto *line = namedWidget(new QFrame(parent), name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A group of a path label, the path edit with its browse button, and the
// install button on the right.
QGroupBox *pathGroup(QWidget *parent, const char *groupName, QLabel *&label, const char *labelName, QLineEdit *&edit,
                     const char *editName, QPushButton *&browse, const char *browseName, QPushButton *&install,
                     const char *installName)
{
    // The reference parameters hand the new widgets back to the caller's Form, while the group
    // owns them as their parent. The button names matter later, when the slots are connected by
    // name.
    auto *group = namedWidget(new QGroupBox(parent), groupName);
    group->setFlat(true);
    auto *column = new QVBoxLayout(group);
    label = namedWidget(new QLabel(group), labelName);
    edit = namedWidget(new QLineEdit(group), editName);
    browse = namedWidget(new QPushButton(group), browseName);
    install = namedWidget(new QPushButton(group), installName);
    // Created without a parent; addLayout below places it under the group's column.
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edit);
    pathRow->addWidget(browse);
    auto *installRow = new QHBoxLayout;
    installRow->addStretch();
    installRow->addWidget(install);
    column->addWidget(label);
    column->addLayout(pathRow);
    column->addLayout(installRow);
    return group;
}

void showOutcome(const SettingsImportDataWidget::Outcome &outcome)
{
    OrvalisMessageBox box;
    box.setIcon(outcome.icon);
    box.setText(outcome.text);
    // exec blocks until the user closes the box, so an install slot does not return before that.
    box.exec();
}

// The chosen file's path into `edit` and its folder remembered; a
// cancelled dialog changes nothing.
void choosePath(QWidget *page, QLineEdit *edit, const QString &caption, const QString &filter)
{
    const QString chosen = QFileDialog::getOpenFileName(page, caption, OVGuiUtils::documentsDir(), filter, nullptr,
                                                        OVGuiUtils::fileDialogOptions());
    // An empty string is how getOpenFileName reports a cancelled dialog.
    if (chosen.isEmpty())
        return;
    // Both imports start from this folder, so after a CRL is chosen the TSL dialog opens in the
    // same place.
    OVGuiUtils::setDocumentsDir(QFileInfo(chosen).absolutePath());
    // On Windows C:/lists/a.crl is shown as C:\lists\a.crl; QFileInfo accepts both forms there
    // when the path is checked.
    edit->setText(QDir::toNativeSeparators(chosen));
}

bool namesFile(const QString &path)
{
    // A folder or a missing path fails here as well as an empty one, so these get the page's own
    // message and never reach the engine.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

SettingsImportDataWidget::SettingsImportDataWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    setObjectName(QStringLiteral("SettingsImportDataWidget"));
    resize(700, 590);
    QFont pageFont = font();
    pageFont.setFamily(QStringLiteral("Segoe UI"));
    setFont(pageFont);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));

    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setWidgetResizable(true);
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    // Has no parent until setWidget below hands it, with its filled layout, to the scroll area.
    f.scrollAreaWidgetContents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(f.scrollAreaWidgetContents);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    QWidget *contents = f.scrollAreaWidgetContents;

    // The numbered names do not follow the order on screen: groupBox_2 is the CRL import,
    // groupBox_3 the TSL import and groupBox the cache.
    f.groupBox_2 = pathGroup(contents, "groupBox_2", f.label, "label", f.crlPathLineEdit, "crlPathLineEdit",
                             f.crlPathPushButton, "crlPathPushButton", f.installCrlListButton, "installCrlListButton");
    column->addWidget(f.groupBox_2);
    f.line = horizontalLine(contents, "line");
    column->addWidget(f.line);
    f.groupBox_3 = pathGroup(contents, "groupBox_3", f.label_3, "label_3", f.tslPathLineEdit, "tslPathLineEdit",
                             f.tslPathPushButton, "tslPathPushButton", f.installTslButton, "installTslButton");
    column->addWidget(f.groupBox_3);
    f.line_2 = horizontalLine(contents, "line_2");
    column->addWidget(f.line_2);
    f.groupBox = namedWidget(new QGroupBox(contents), "groupBox");
    f.groupBox->setFlat(true);
    auto *cacheRow = new QHBoxLayout(f.groupBox);
    f.clearCacheButton = namedWidget(new QPushButton(f.groupBox), "clearCacheButton");
    cacheRow->addWidget(f.clearCacheButton);
    cacheRow->addStretch();
    column->addWidget(f.groupBox);
    column->addStretch();
    f.scrollArea->setWidget(contents);
    outer->addWidget(f.scrollArea);

    // Escape in the CRL path is swallowed; nothing listens to the filter.
    f.crlPathLineEdit->installEventFilter(new TextQLineEditFilter(this));

    retranslate();
    // Searches the page's descendants by object name: clicked of clearCacheButton goes to
    // on_clearCacheButton_clicked. It must run after the contents are in the scroll area, or their
    // buttons would not be found. Renaming a button or a slot alone breaks the link at run time,
    // not at compile time.
    QMetaObject::connectSlotsByName(this);
}

SettingsImportDataWidget::~SettingsImportDataWidget()
{
    // The Form holds bare pointers; the widgets themselves are deleted through their Qt parents.
    delete form_;
    form_ = nullptr;
}

void SettingsImportDataWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("Form"));
    f.groupBox_2->setTitle(tr("Import list CRL"));
    f.label->setText(tr("Ścieżka do listy CRL"));
    f.crlPathPushButton->setText(tr("Wskaż..."));
    f.installCrlListButton->setText(tr("Dodaj listę CRL"));
    f.groupBox_3->setTitle(tr("Import list TSL"));
    f.label_3->setText(tr("Ścieżka do listy TSL"));
    f.tslPathPushButton->setText(tr("Wskaż..."));
    f.installTslButton->setText(tr("Dodaj listę TSL"));
    f.groupBox->setTitle(tr("Pamięć podręczna"));
    f.clearCacheButton->setText(tr("Wyczyść pamięć podręczną"));
}

void SettingsImportDataWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends LanguageChange when a translator is installed or removed; the fixed texts are then
    // set again, while the typed paths stay.
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
}

SettingsImportDataWidget::Outcome SettingsImportDataWidget::crlOutcome(int code)
{
    // Zero alone counts as success. Any other code, a warning included, gives the warning icon and
    // one sentence: the fixed text, a space, the context's text for the code and a full stop.
    if (code == 0)
        return {QMessageBox::Information, tr("Pomyślnie wczytano listę CRL")};
    return {QMessageBox::Warning,
            tr("Błąd podczas wczytywania listy CRL:") + QStringLiteral(" ") + guiCtx().errorText(code) +
                QStringLiteral(".")};
}

SettingsImportDataWidget::Outcome SettingsImportDataWidget::tslOutcome(int code)
{
    if (code == 0)
        return {QMessageBox::Information, tr("Pomyślnie wczytano listę TSL")};
    QString text = tr("Błąd podczas wczytywania listy TSL!");
    const char *engineText = orvErrorText(nullptr, code);
    // The engine's text is optional: if it is null or empty the message stays at its first line,
    // otherwise it is added on a second line.
    if (engineText && *engineText)
        text += QStringLiteral("\n") + QString::fromUtf8(engineText);
    return {QMessageBox::Warning, text};
}

void SettingsImportDataWidget::on_crlPathPushButton_clicked()
{
    // Two semicolons separate the filters; the first, *.crl, is preselected, and the second admits
    // files with other extensions.
    choosePath(this, form_->crlPathLineEdit, tr("Wybierz listę CRL"),
               QStringLiteral("CRL (*.crl);;") + tr("Wszystkie (*.*)"));
}

void SettingsImportDataWidget::on_tslPathPushButton_clicked()
{
    choosePath(this, form_->tslPathLineEdit, tr("Wybierz listę TSL"),
               QStringLiteral("XML (*.xml);;") + tr("Wszystkie (*.*)"));
}

void SettingsImportDataWidget::on_installCrlListButton_clicked()
{
    const QString path = form_->crlPathLineEdit->text();
    // Checked at the press and not when the path is chosen, because the edit can be typed into and
    // the file may have gone since.
    if (!namesFile(path)) {
        showOutcome({QMessageBox::Warning, tr("Niepoprawna ścieżka do pliku z listą CRL!")});
        return;
    }
    OrvGuiCtx &context = guiCtx();
    // Runs before the install, which works on this context's coreCtx; the TSL import passes no
    // context and has no such step.
    context.auth(true, true, true, true, true, false);
    // This call gets the path in the local 8-bit encoding, the TSL call in UTF-8. The byte array
    // owns the memory behind constData and must live until the engine returns.
    const QByteArray localPath = path.toLocal8Bit();
    showOutcome(crlOutcome(orvInstallFileCrl(context.coreCtx, localPath.constData(), 1)));
}

void SettingsImportDataWidget::on_installTslButton_clicked()
{
    const QString path = form_->tslPathLineEdit->text();
    if (!namesFile(path)) {
        showOutcome({QMessageBox::Warning, tr("Niepoprawna ścieżka do pliku z listą TSL!")});
        return;
    }
    const QByteArray utf8Path = path.toUtf8();
    // Read from the inside out: install the list, turn the code into an Outcome, show it.
    showOutcome(tslOutcome(orvInstallTSL(utf8Path.constData())));
}

void SettingsImportDataWidget::on_clearCacheButton_clicked()
{
    // Starts without asking for confirmation; the message appears after clearCache has returned.
    guiCtx().clearCache();
    QMessageBox::information(this, OVGuiUtils::boxTitle(this),
                             tr("Pamięć podręczna została wyczyszczona."), QMessageBox::Ok);
}
