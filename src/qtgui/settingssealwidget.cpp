#include "src/qtgui/settingssealwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "src/api/orvapi.h"
#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingsformatgroup.h"

using namespace SignatureSettingsModel;

namespace {

constexpr char kContext[] = "SettingsSealWidget";

QString formText(const char *source) { return QCoreApplication::translate(kContext, source); }

SettingsFormatGroup::Widgets groupOf(const SettingsSealWidget::Form &f) {
    SettingsFormatGroup::Widgets w;
    w.variant = Variant::Seal;
    w.xades = f.xadesRadioButton;
    w.cms = f.cmsRadioButton;
    w.smime = f.smimeRadioButton;
    w.pades = f.padesRadioButton;
    w.padesGraphic = f.padesGraphicRadioButton;
    w.xadesGroupBox = f.xadesGroupBox;
    w.xadesEnveloping = f.xadesEnvelopingCheckBox;
    w.xadesDetached = f.xadesDetachedCheckBox;
    w.xadesEnveloped = f.xadesEnvelopedCheckBox;
    w.cmsGroupBox = f.cmsGroupBox;
    w.cmsDetached = f.cmsDetachedCheckBox;
    return w;
}

}  // namespace

SettingsSealWidget::SettingsSealWidget(QWidget *parent) : QWidget(parent), form_(new Form) {
    setObjectName(QStringLiteral("SettingsSealWidget"));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    f.scrollArea->setWidgetResizable(true);
    auto *contents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(contents);

    f.infoLabel = namedWidget(new QLabel(contents), "infoLabel");
    f.infoLabel->setMargin(1);
    f.infoLabel->setWordWrap(true);
    column->addWidget(f.infoLabel);

    SettingsFormatGroup::buildSection(contents, column, f);

    f.timestampCheckBox = namedWidget(new QCheckBox(contents), "timestampCheckBox");
    column->addWidget(f.timestampCheckBox);
    f.hashAlgLabel = namedWidget(new QLabel(contents), "hashAlgLabel");
    f.hashAlgComboBox = namedWidget(new QComboBox(contents), "hashAlgComboBox");
    auto *hash = new QHBoxLayout;
    hash->addWidget(f.hashAlgLabel);
    hash->addWidget(f.hashAlgComboBox);
    hash->addStretch();
    column->addLayout(hash);
    column->addStretch();
    f.scrollArea->setWidget(contents);
    outer->addWidget(f.scrollArea);

    QFont bold = f.label->font();
    bold.setBold(true);
    f.label->setFont(bold);
    f.label_2->setFont(bold);
    retranslate();
    QMetaObject::connectSlotsByName(this);
    // The buttons without slots of their own still move the group's state.
    for (const auto &[button, format] : {std::pair{f.smimeRadioButton, int(Smime)}, {f.padesRadioButton, int(Pades)},
                                         {f.padesGraphicRadioButton, int(PadesGraphic)}}) {
        const int code = format;
        connect(button, &QRadioButton::toggled, this, [this, code](bool checked) {
            if (checked) formatChecked(code);
        });
    }
}

SettingsSealWidget::~SettingsSealWidget() {
    delete form_;
    form_ = nullptr;
}

void SettingsSealWidget::retranslate() {
    Form &f = *form_;
    setWindowTitle(formText("Form"));
    f.infoLabel->setText(formText("Ustawienia dotyczą tylko pieczęci OrvSeal (nie dotyczą pieczęci na kartach i kLoma)."));
    f.rozszerzenia->setTitle(formText("Format i typ pieczęci "));
    f.extensionWidget->setAccessibleName(formText("Rozszerzenia"));
    f.label->setText(formText("Rozszerzenie"));
    f.addToolButton->setToolTip(formText("Dodaj rozszerzenie"));
    f.deleteToolButton->setToolTip(formText("Usuń rozszerzenie"));
    f.label_2->setText(formText("Opcje rozszerzenia"));
    f.groupBox_FormatPodpisu->setTitle(formText("Format pieczęci"));
    SettingsFormatGroup::retranslate(groupOf(f), kContext);
    f.timestampCheckBox->setText(formText("Dodaj znacznik czasu"));
    f.hashAlgLabel->setText(formText("Algorytm skrótu"));
}

void SettingsSealWidget::init(bool settingsPage) {
    Form &f = *form_;
    const GuiConfig &config = *guiCtx().guiConfig;
    settingsPage_ = settingsPage;
    setTimestampLevel(config.SealTimestamp);
    SettingsFormatGroup::setToolTips(groupOf(f), kContext);
    f.smimeRadioButton->hide();
    f.hashAlgComboBox->clear();
    for (const auto &[text, data] : {std::pair{"SHA-256", 4}, {"SHA-384", 5}, {"SHA-512", 6}})
        f.hashAlgComboBox->addItem(QString::fromLatin1(text), data);
    if (const int index = f.hashAlgComboBox->findData(config.GuiSealHash); index >= 0)
        f.hashAlgComboBox->setCurrentIndex(index);
    shown_.format = SettingsFormatGroup::checkedFormat(groupOf(f));
    buildModel();
}

void SettingsSealWidget::buildModel() {
    Form &f = *form_;
    model_ = SettingsFormatGroup::buildModel(guiCtx().guiConfig->jPeltMappings, this);
    f.listView->setModel(model_);
    connect(f.listView, &FileExtListView::modelDataSave, this, &SettingsSealWidget::onModelDataSave);
    connect(f.listView, &FileExtListView::modelDataSet, this, &SettingsSealWidget::onModelDataSet);
    connect(f.addToolButton, &QToolButton::pressed, f.listView, &FileExtListView::onAddAction);
    connect(f.deleteToolButton, &QToolButton::pressed, f.listView, &FileExtListView::onDeleteAction);
    if (model_->rowCount() > 0) f.listView->setCurrentIndex(model_->index(0, 0));
    f.listView->setItemDelegate(new FileExtListViewItemDelegate(f.listView));
}

void SettingsSealWidget::setTimestampLevel(int level) {
    timestampLevel_ = level;
    form_->timestampCheckBox->setChecked(boxesForLevel(Variant::Seal, level).timestamp);
}

QModelIndex SettingsSealWidget::selectExtensionForFile(const QString &fileName) {
    QString key;
    guiCtx().documentTypeKey(fileName, key);
    QModelIndex found = SettingsFormatGroup::rowForKey(model_, key);
    if (!found.isValid()) return model_->index(0, 0);
    onModelDataSet(found);
    {
        // The row is shown already; the row being left keeps its values.
        const QSignalBlocker blocker(form_->listView);
        form_->listView->setCurrentIndex(found);
    }
    return found;
}

SignatureSettingsModel::FormatControls SettingsSealWidget::currentControls() const {
    return SettingsFormatGroup::read(groupOf(*form_), shown_);
}

void SettingsSealWidget::showFormatControls(const SignatureSettingsModel::FormatControls &controls) {
    shown_ = controls;
    SettingsFormatGroup::show(groupOf(*form_), controls);
}

void SettingsSealWidget::setEnvelopedEnabled(bool enabled) {
    FormatControls controls = currentControls();
    controls.envelopedEnabled = enabled;
    showFormatControls(controls);
}

void SettingsSealWidget::formatChecked(int format) {
    FormatControls controls = currentControls();
    selectFormat(controls, format);
    showFormatControls(controls);
}

void SettingsSealWidget::xadesModeToggled(int mode, bool checked) {
    FormatControls controls = currentControls();
    if (checked) tickXadesMode(controls, mode);
    showFormatControls(controls);
}

void SettingsSealWidget::on_xadesRadioButton_toggled(bool checked) {
    if (checked) formatChecked(Xades);
}
void SettingsSealWidget::on_cmsRadioButton_toggled(bool checked) {
    if (checked) formatChecked(Cms);
}
void SettingsSealWidget::on_xadesEnvelopingCheckBox_toggled(bool checked) { xadesModeToggled(Enveloping, checked); }
void SettingsSealWidget::on_xadesDetachedCheckBox_toggled(bool checked) { xadesModeToggled(Detached, checked); }
void SettingsSealWidget::on_xadesEnvelopedCheckBox_toggled(bool checked) { xadesModeToggled(Enveloped, checked); }

void SettingsSealWidget::onModelDataSet(QModelIndex &index) {
    if (!index.isValid()) return;
    const auto record = index.data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
    showFormatControls(controlsForRow(Variant::Seal, currentControls(), record.pattern.toStdU16String(), record.sgnFormat,
                                record.signatureType, guiCtx().addGraphSeal));
}

void SettingsSealWidget::onModelDataSave(QModelIndex &index) {
    if (!index.isValid() || index.data(FileExtListView::kRemovingRole).toBool()) return;
    auto record = index.data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
    if (SettingsFormatGroup::onScreen(form_->groupBox_FormatPodpisu)) {
        const RowValues row = rowFromControls(Variant::Seal, currentControls());
        record.sgnFormat = row.sgnFormat;
        record.signatureType = row.signatureType;
    }
    if (const std::optional<bool> graphic = graphicFlagAfterRow(record.sgnFormat))
        guiCtx().guiConfig->GuiAddGraphSeal = *graphic;
    model_->setData(index, QVariant::fromValue(record), FileExtListView::kProfileRole);
}

bool SettingsSealWidget::save() {
    Form &f = *form_;
    try {
        GuiConfig &config = *guiCtx().guiConfig;
        if (settingsPage_ || SettingsFormatGroup::onScreen(f.extensionWidget)) {
            QModelIndex current = f.listView->currentIndex();
            onModelDataSave(current);
        }
        timestampLevel_ = levelFromBoxes(Variant::Seal, {f.timestampCheckBox->isChecked(), false});
        if (settingsPage_) config.SealTimestamp = timestampLevel_;
        if (f.hashAlgComboBox->isEnabled()) {
            const QVariant item = f.hashAlgComboBox->currentData();
            if (!item.isNull()) config.GuiSealHash = item.toInt();
            // The engine's answer does not stop the save.
            if (ORVctx *const context = guiCtx().coreCtx)
                orvSetOption(context, SettingsFormatGroup::kSealHashOption, config.GuiSealHash);
            else
                SettingsFormatGroup::showNoContextMessage();
        }
        config.emptyJPeltMappings();
        for (const SignatureFileExtProfile &record : SettingsFormatGroup::rowRecords(model_))
            config.putJPeltMapping(record);
        return true;
    } catch (const std::exception &) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle),
                              formText("Wystąpił błąd podczas zapisu ustawień pieczętowania!"));
        return false;
    }
}

void SettingsSealWidget::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange && form_) retranslate();
    QWidget::changeEvent(event);
}
