/*
 * Builds the page of seal settings and moves its values between the widgets and the shared
 * GuiConfig. The constructor only creates widgets and texts; init() fills them from the config and
 * has to run before save(), which writes them back. In between, edits live in the widgets, the
 * inherited list model and timestampLevel_. The flag given to init() decides whether save() also
 * stores the timestamp level as the configured default.
 */
#include "src/qtgui/settingssealwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "src/base/api/orvapi.h"
#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsformatgroup.h"

using namespace SignatureSettingsModel;

namespace {

constexpr char kContext[] = "SettingsSealWidget";

}  // namespace

SettingsFormatGroup::Widgets SettingsSealWidget::group() const {
    return SettingsFormatGroup::widgetsOf(*form_, Variant::Seal);
}

SettingsSealWidget::SettingsSealWidget(QWidget *parent) : SettingsFormatPage(kContext, parent), form_(new Form) {
    Form &f = *form_;
    const Contents contents = beginPage(f, f.scrollArea);
    QVBoxLayout *column = contents.column;

    f.infoLabel = namedWidget(new QLabel(contents.widget), "infoLabel");
    f.infoLabel->setMargin(1);
    f.infoLabel->setWordWrap(true);
    column->addWidget(f.infoLabel);

    SettingsFormatGroup::buildSection(contents.widget, column, f);

    f.timestampCheckBox = namedWidget(new QCheckBox(contents.widget), "timestampCheckBox");
    column->addWidget(f.timestampCheckBox);
    f.hashAlgLabel = namedWidget(new QLabel(contents.widget), "hashAlgLabel");
    f.hashAlgComboBox = namedWidget(new QComboBox(contents.widget), "hashAlgComboBox");
    auto *hash = new QHBoxLayout;
    hash->addWidget(f.hashAlgLabel);
    hash->addWidget(f.hashAlgComboBox);
    hash->addStretch();
    column->addLayout(hash);
    finishPage(contents, f.scrollArea);
    retranslate();
    // Matches slots to children by object name, so it has to follow the creation and naming of the
    // widgets.
    QMetaObject::connectSlotsByName(this);
}

SettingsSealWidget::~SettingsSealWidget() {
    // Frees only the struct of pointers; the widgets belong to their Qt parents.
    delete form_;
    form_ = nullptr;
}

void SettingsSealWidget::retranslate() {
    Form &f = *form_;
    retranslateSection(tr("Format i typ pieczęci "), tr("Format pieczęci"));
    f.infoLabel->setText(tr("Ustawienia dotyczą tylko pieczęci OrvSeal (nie dotyczą pieczęci na kartach i kLoma)."));
    f.timestampCheckBox->setText(tr("Dodaj znacznik czasu"));
    f.hashAlgLabel->setText(tr("Algorytm skrótu"));
}

void SettingsSealWidget::init(bool settingsPage) {
    Form &f = *form_;
    const GuiConfig &config = *guiCtx().guiConfig;
    settingsPage_ = settingsPage;
    setTimestampLevel(config.SealTimestamp);
    SettingsFormatGroup::setToolTips(group());
    f.smimeRadioButton->hide();
    // Without clearing, a second init() would list the algorithms twice.
    f.hashAlgComboBox->clear();
    for (const auto &[text, data] : {std::pair{"SHA-256", 4}, {"SHA-384", 5}, {"SHA-512", 6}})
        f.hashAlgComboBox->addItem(QString::fromLatin1(text), data);
    // A stored value without an entry leaves the first one selected: 0 shows SHA-256, and the next
    // save() then writes 4 while the box is enabled.
    if (const int index = f.hashAlgComboBox->findData(config.GuiSealHash); index >= 0)
        f.hashAlgComboBox->setCurrentIndex(index);
    takeCheckedFormat();
    buildModel(guiCtx().guiConfig->jPeltMappings);
}

void SettingsSealWidget::setTimestampLevel(int level) {
    // The box shows only yes or no, so the exact level is kept beside it; save() derives it anew
    // from the box.
    timestampLevel_ = level;
    form_->timestampCheckBox->setChecked(boxesForLevel(Variant::Seal, level).timestamp);
}

bool SettingsSealWidget::save() {
    Form &f = *form_;
    try {
        GuiConfig &config = *guiCtx().guiConfig;
        // Puts the selected row's edits into the model before rowRecords() reads it below. Outside
        // the settings page this happens only while the extension list is on screen.
        if (settingsPage_ || SettingsFormatGroup::onScreen(f.extensionWidget)) {
            QModelIndex current = f.listView->currentIndex();
            onModelDataSave(current);
        }
        timestampLevel_ = levelFromBoxes(Variant::Seal, {f.timestampCheckBox->isChecked(), false});
        // In the per-file dialog the level stays in the widget, where storeFileOptions() picks it
        // up, and the configured default is kept. Hash and mappings are written in both cases.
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
        // Emptied first, so that mappings whose rows are gone from the list do not survive in the
        // config.
        config.emptyJPeltMappings();
        for (const SignatureFileExtProfile &record : SettingsFormatGroup::rowRecords(model_))
            config.putJPeltMapping(record);
        return true;
    } catch (const std::exception &) {
        QMessageBox::critical(nullptr, OVGuiUtils::boxTitle(this),
                              tr("Wystąpił błąd podczas zapisu ustawień pieczętowania!"));
        return false;
    }
}

void SettingsSealWidget::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange && form_) retranslate();
    QWidget::changeEvent(event);
}
