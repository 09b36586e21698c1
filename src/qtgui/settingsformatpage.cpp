/*
 * Moves signature format settings between the current row of the extension list and the format
 * controls. onModelDataSet turns a row's record into FormatControls and shows them;
 * onModelDataSave reads the controls back into the record. Both work through shown_, the state
 * last put on screen, which also supplies the format whenever the controls are read. beginPage
 * comes first because it sets section_, which finishPage, retranslateSection, buildModel and the
 * row handling dereference; buildModel must precede selectExtensionForFile, which needs model_.
 */
#include "src/qtgui/settingsformatpage.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"

using namespace SignatureSettingsModel;

SettingsFormatPage::SettingsFormatPage(const char *context, QWidget *parent) : QWidget(parent), context_(context) {
    // context_ keeps the pointer and not a copy, so the text must outlive the page, as a string
    // literal does.
    setObjectName(QString::fromLatin1(context));
}

SettingsFormatPage::Contents SettingsFormatPage::beginPage(SettingsFormatGroup::Section &section,
                                                           QScrollArea *&scrollArea) {
    // section_ is null until this line.
    section_ = &section;
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    // Installs the page's one layout, which finishPage later fetches through layout(); a widget
    // accepts no second layout, so this runs once per page.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    // Has no parent yet: the scroll area takes ownership when finishPage calls setWidget.
    auto *contents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    return {contents, new QVBoxLayout(contents)};
}

void SettingsFormatPage::finishPage(const Contents &contents, QScrollArea *scrollArea) {
    // The stretch goes in after the page's own rows and takes up spare height, keeping them at the
    // top.
    contents.column->addStretch();
    scrollArea->setWidget(contents.widget);
    layout()->addWidget(scrollArea);
    // Starts from the label's current font so that its family and size survive; label_2 then gets
    // the same font.
    QFont bold = section_->label->font();
    bold.setBold(true);
    section_->label->setFont(bold);
    section_->label_2->setFont(bold);
}

void SettingsFormatPage::retranslateSection(const QString &title, const QString &formatTitle) {
    SettingsFormatGroup::Section &s = *section_;
    setWindowTitle(tr("Form"));
    s.rozszerzenia->setTitle(title);
    s.extensionWidget->setAccessibleName(tr("Rozszerzenia"));
    s.label->setText(tr("Rozszerzenie"));
    s.addToolButton->setToolTip(tr("Dodaj rozszerzenie"));
    s.deleteToolButton->setToolTip(tr("Usuń rozszerzenie"));
    s.label_2->setText(tr("Opcje rozszerzenia"));
    s.groupBox_FormatPodpisu->setTitle(formatTitle);
    SettingsFormatGroup::retranslate(group());
}

// Run once per section: a second call would connect the slots again, and one press of the add
// button would then call onAddAction twice.
void SettingsFormatPage::buildModel(const SignatureMappingSet &mappings) {
    SettingsFormatGroup::Section &s = *section_;
    model_ = SettingsFormatGroup::buildModel(mappings, this);
    s.listView->setModel(model_);
    // Connected before the first row is made current below, so that whatever the list emits on
    // that change reaches the page.
    connect(s.listView, &FileExtListView::modelDataSave, this, &SettingsFormatPage::onModelDataSave);
    connect(s.listView, &FileExtListView::modelDataSet, this, &SettingsFormatPage::onModelDataSet);
    connect(s.addToolButton, &QToolButton::pressed, s.listView, &FileExtListView::onAddAction);
    connect(s.deleteToolButton, &QToolButton::pressed, s.listView, &FileExtListView::onDeleteAction);
    // An empty mapping set has no row to enter, so the list then keeps no current row.
    if (model_->rowCount() > 0) s.listView->setCurrentIndex(model_->index(0, 0));
    // A view does not own its delegate; the list as parent deletes it.
    s.listView->setItemDelegate(new FileExtListViewItemDelegate(s.listView));
}

QModelIndex SettingsFormatPage::selectExtensionForFile(const QString &fileName) {
    QString key;
    guiCtx().documentTypeKey(fileName, key);
    QModelIndex found = SettingsFormatGroup::rowForKey(model_, key);
    // No row has the key: the controls and the current row stay as they are. With an empty model
    // the returned index is itself invalid.
    if (!found.isValid()) return model_->index(0, 0);
    onModelDataSet(found);
    {
        // Entering the row through the list would store the controls into
        // the row being left; the row is already shown.
        const QSignalBlocker blocker(section_->listView);
        // The blocker mutes the list view's own signals; its selection model is a separate object
        // and still moves the current row.
        section_->listView->setCurrentIndex(found);
    }
    return found;
}

void SettingsFormatPage::takeCheckedFormat() { shown_.format = SettingsFormatGroup::checkedFormat(group()); }

// shown_ is passed along because the format in the result comes from it and not from the radio
// buttons.
FormatControls SettingsFormatPage::currentControls() const { return SettingsFormatGroup::read(group(), shown_); }

void SettingsFormatPage::showFormatControls(const FormatControls &controls) {
    // Set before the widgets change, so a toggle slot running during show would already read the
    // new format.
    shown_ = controls;
    SettingsFormatGroup::show(group(), controls);
}

// Reads the controls, changes one field and shows them again, so edits not yet saved to the row
// are kept.
void SettingsFormatPage::setEnvelopedEnabled(bool enabled) {
    FormatControls controls = currentControls();
    controls.envelopedEnabled = enabled;
    showFormatControls(controls);
}

void SettingsFormatPage::formatChecked(int format) {
    // These controls still carry the format shown before the click; selectFormat moves them on to
    // the new one.
    FormatControls controls = currentControls();
    selectFormat(controls, format);
    showFormatControls(controls);
}

void SettingsFormatPage::xadesModeToggled(int mode, bool checked) {
    FormatControls controls = currentControls();
    // Clearing a box applies no mode rule, but the state is still shown again, so shown_ follows
    // the boxes.
    if (checked) tickXadesMode(controls, mode);
    showFormatControls(controls);
}

void SettingsFormatPage::on_xadesRadioButton_toggled(bool checked) {
    // Changing the format toggles two buttons, one off and one on; reacting to the one going on
    // handles the change once.
    if (checked) formatChecked(Xades);
}
void SettingsFormatPage::on_cmsRadioButton_toggled(bool checked) {
    if (checked) formatChecked(Cms);
}
void SettingsFormatPage::on_smimeRadioButton_toggled(bool checked) {
    if (checked) formatChecked(Smime);
}
void SettingsFormatPage::on_padesRadioButton_toggled(bool checked) {
    if (checked) formatChecked(Pades);
}
void SettingsFormatPage::on_padesGraphicRadioButton_toggled(bool checked) {
    if (checked) formatChecked(PadesGraphic);
}
void SettingsFormatPage::on_xadesEnvelopingCheckBox_toggled(bool checked) { xadesModeToggled(Enveloping, checked); }
void SettingsFormatPage::on_xadesDetachedCheckBox_toggled(bool checked) { xadesModeToggled(Detached, checked); }
void SettingsFormatPage::on_xadesEnvelopedCheckBox_toggled(bool checked) { xadesModeToggled(Enveloped, checked); }

void SettingsFormatPage::onModelDataSet(QModelIndex &index) {
    if (!index.isValid()) return;
    const auto record = index.data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
    const Variant variant = group().variant;
    const bool graphic = variant == Variant::Seal ? guiCtx().addGraphSeal : guiCtx().addGraphSign;
    // The current controls go in as the starting point, and the record's pattern, format and
    // signature type decide what the row shows.
    showFormatControls(controlsForRow(variant, currentControls(), record.pattern.toStdU16String(), record.sgnFormat,
                                      record.signatureType, graphic));
}

void SettingsFormatPage::onModelDataSave(QModelIndex &index) {
    // A row marked as being removed is left alone, so the controls are not written into a record
    // about to go.
    if (!index.isValid() || index.data(FileExtListView::kRemovingRole).toBool()) return;
    auto record = index.data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
    const Variant variant = group().variant;
    // With the format group off screen the record keeps its stored format and type; the steps
    // below still run with those values.
    if (SettingsFormatGroup::onScreen(section_->groupBox_FormatPodpisu)) {
        const RowValues row = rowFromControls(variant, currentControls());
        record.sgnFormat = row.sgnFormat;
        record.signatureType = row.signatureType;
    }
    // An empty optional means this format has no say in the graphic flag, and the configured value
    // stays.
    if (const std::optional<bool> graphic = graphicFlagAfterRow(record.sgnFormat)) {
        GuiConfig &config = *guiCtx().guiConfig;
        (variant == Variant::Seal ? config.GuiAddGraphSeal : config.GuiAddGraphSign) = *graphic;
    }
    // The hook sees the finished record while the model still holds the old one. The record is a
    // copy, so nothing reaches the row until setData.
    rowSaved(record);
    model_->setData(index, QVariant::fromValue(record), FileExtListView::kProfileRole);
}

// Does nothing by default, for a page that stores no more than the row.
void SettingsFormatPage::rowSaved(const SignatureFileExtProfile &) {}
