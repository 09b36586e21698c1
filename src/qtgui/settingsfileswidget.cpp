#include "src/qtgui/settingsfileswidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsfilesmodel.h"
#include "src/qtgui/textqlineeditfilter.h"

namespace {

// Editable with its button, or read-only (still enabled) without it.
void setRowEditable(QLineEdit *lineEdit, QPushButton *button, bool editable)
{
    lineEdit->setReadOnly(!editable);
    button->setEnabled(editable);
}

}  // namespace

SettingsFilesWidget::SettingsFilesWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    setObjectName(QStringLiteral("SettingsFilesWidget"));
    resize(700, 590);
    QFont family = font();
    family.setFamily(QStringLiteral("Segoe UI"));
    setFont(family);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));

    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    f.scrollArea->setWidgetResizable(true);
    f.scrollAreaWidgetContents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    QFont small = f.scrollAreaWidgetContents->font();
    small.setPointSize(8);
    f.scrollAreaWidgetContents->setFont(small);
    auto *column = new QVBoxLayout(f.scrollAreaWidgetContents);
    column->setObjectName(QStringLiteral("verticalLayout"));

    f.groupBox_2 = namedWidget(new QGroupBox(f.scrollAreaWidgetContents), "groupBox_2");
    auto *rows = new QVBoxLayout(f.groupBox_2);
    rows->setObjectName(QStringLiteral("verticalLayout_3"));
    const auto addRow = [&](QCheckBox *&box, const char *boxName, QLineEdit *&lineEdit, const char *lineName,
                            QPushButton *&button, const char *buttonName) {
        box = namedWidget(new QCheckBox(f.groupBox_2), boxName);
        lineEdit = namedWidget(new QLineEdit(f.groupBox_2), lineName);
        button = namedWidget(new QPushButton(f.groupBox_2), buttonName);
        button->setFixedWidth(75);
        auto *line = new QHBoxLayout;
        line->addWidget(lineEdit);
        line->addWidget(button);
        rows->addWidget(box);
        rows->addLayout(line);
    };
    addRow(f.protPathCheckBox, "protPathCheckBox", f.protectPathLineEdit, "protectPathLineEdit",
           f.protectPathPushButton, "protectPathPushButton");
    addRow(f.unprotPathCheckBox, "unprotPathCheckBox", f.unprotectPathlineEdit, "unprotectPathlineEdit",
           f.unprotectPathPushButton, "unprotectPathPushButton");
    addRow(f.sealPathCheckBox, "sealPathCheckBox", f.sealPathLineEdit, "sealPathLineEdit", f.sealPathPushButton,
           "sealPathPushButton");
    column->addWidget(f.groupBox_2);
    f.line = namedWidget(new QFrame(f.scrollAreaWidgetContents), "line");
    f.line->setFrameShape(QFrame::HLine);
    f.line->setFrameShadow(QFrame::Sunken);
    column->addWidget(f.line);
    column->addStretch();
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    outer->addWidget(f.scrollArea);
    retranslate();

    SettingsFilesModel model;
    model.load(*guiCtx().guiConfig);
    const struct {
        QCheckBox *box;
        QLineEdit *lineEdit;
        QPushButton *button;
        void (SettingsFilesWidget::*clear)();
    } views[] = {
        {f.protPathCheckBox, f.protectPathLineEdit, f.protectPathPushButton, &SettingsFilesWidget::clearProtectPathLine},
        {f.unprotPathCheckBox, f.unprotectPathlineEdit, f.unprotectPathPushButton,
         &SettingsFilesWidget::clearUnprotectPathLine},
        {f.sealPathCheckBox, f.sealPathLineEdit, f.sealPathPushButton, &SettingsFilesWidget::clearSealPathLine},
    };
    for (int i = 0; i < SettingsFilesModel::kRowCount; ++i) {
        const auto &view = views[i];
        view.lineEdit->setText(model.rows[i].text);
        setRowEditable(view.lineEdit, view.button, model.rows[i].ticked);
        view.box->setChecked(model.rows[i].ticked);
        auto *filter = new TextQLineEditFilter(view.lineEdit);
        view.lineEdit->installEventFilter(filter);
        connect(filter, &TextQLineEditFilter::requireLineCleared, this, view.clear);
    }
    QMetaObject::connectSlotsByName(this);
}

SettingsFilesWidget::~SettingsFilesWidget()
{
    delete form_;
    form_ = nullptr;
}

void SettingsFilesWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("Form"));
    f.groupBox_2->setTitle(tr("Katalogi wyjściowe"));
    f.protPathCheckBox->setText(tr("Przy składaniu podpisu, umieść dokumenty wynikowe we wskazanym katalogu :"));
    f.unprotPathCheckBox->setText(tr("Umieść weryfikowane dokumenty we wskazanym katalogu :"));
    f.sealPathCheckBox->setText(tr("Przy składaniu pieczęci, umieść dokumenty wynikowe we wskazanym katalogu:"));
    for (QPushButton *button : {f.protectPathPushButton, f.unprotectPathPushButton, f.sealPathPushButton})
        button->setText(tr("Wskaż..."));
}

void SettingsFilesWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

bool SettingsFilesWidget::save()
{
    Form &f = *form_;
    QLineEdit *const lines[] = {f.protectPathLineEdit, f.unprotectPathlineEdit, f.sealPathLineEdit};
    QCheckBox *const boxes[] = {f.protPathCheckBox, f.unprotPathCheckBox, f.sealPathCheckBox};
    SettingsFilesModel model;
    for (int i = 0; i < SettingsFilesModel::kRowCount; ++i)
        model.rows[i] = {boxes[i]->isChecked(), lines[i]->text()};
    const bool saved = model.save(*guiCtx().guiConfig);
    for (int i = 0; i < SettingsFilesModel::kRowCount; ++i)
        lines[i]->setText(model.rows[i].text);
    return saved;
}

void SettingsFilesWidget::chooseFolder(QLineEdit *lineEdit)
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Wybierz katalog"), OVGuiUtils::documentsDir(),
                                                             QFileDialog::ShowDirsOnly | OVGuiUtils::fileDialogOptions());
    if (folder.isEmpty())
        return;
    OVGuiUtils::setDocumentsDir(folder);
    lineEdit->setText(QDir::toNativeSeparators(folder));
}

void SettingsFilesWidget::clearProtectPathLine() { form_->protectPathLineEdit->clear(); }
void SettingsFilesWidget::clearUnprotectPathLine() { form_->unprotectPathlineEdit->clear(); }
void SettingsFilesWidget::clearSealPathLine() { form_->sealPathLineEdit->clear(); }

void SettingsFilesWidget::on_protPathCheckBox_stateChanged(int state)
{
    setRowEditable(form_->protectPathLineEdit, form_->protectPathPushButton, state == Qt::Checked);
}

void SettingsFilesWidget::on_unprotPathCheckBox_stateChanged(int state)
{
    setRowEditable(form_->unprotectPathlineEdit, form_->unprotectPathPushButton, state == Qt::Checked);
}

void SettingsFilesWidget::on_sealPathCheckBox_stateChanged(int state)
{
    setRowEditable(form_->sealPathLineEdit, form_->sealPathPushButton, state == Qt::Checked);
}

void SettingsFilesWidget::on_protectPathPushButton_clicked() { chooseFolder(form_->protectPathLineEdit); }
void SettingsFilesWidget::on_unprotectPathPushButton_clicked() { chooseFolder(form_->unprotectPathlineEdit); }
void SettingsFilesWidget::on_sealPathPushButton_clicked() { chooseFolder(form_->sealPathLineEdit); }
