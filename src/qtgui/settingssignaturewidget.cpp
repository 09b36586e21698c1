/*
 * Builds the signature settings form, fills it from GuiConfig and writes it back to GuiConfig and
 * the engine context. The constructor only creates and names the widgets; init() must follow to
 * fill the combo boxes and the mapping model. Slots keep dependent controls in step while the user
 * edits, and save() first commits the current mapping row, then reads the controls. The
 * settingsPage_ flag set by init() decides whether save() takes every section or mainly those on
 * screen. The conversions between codes and ticks come from SignatureSettingsModel.
 */
#include "src/qtgui/settingssignaturewidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <iterator>

#include "src/base/api/orvapi.h"
#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingsformatgroup.h"

using namespace SignatureSettingsModel;

namespace {

constexpr char kContext[] = "SettingsSignatureWidget";

// The data code is what gets saved and searched for, never the position in the box.
struct Item {
    const char *text;
    int data;
};
constexpr Item kHashItems[] = {{"SHA-256", 4}, {"SHA-384", 5}, {"SHA-512", 6}};
constexpr Item kSymItems[] = {{"AES-128", 4}, {"AES-192", 5}, {"AES-256", 6}, {"DES-EDE", 2}};
constexpr Item kExtensionItems[] = {{".sig", 0}, {".p7m", 1}};
constexpr Item kCommitmentItems[] = {
    {QT_TRANSLATE_NOOP("SettingsSignatureWidget", "potwierdzenie pochodzenia (proof of origin)"), 1},
    {QT_TRANSLATE_NOOP("SettingsSignatureWidget", "potwierdzenie otrzymania (proof of receipt)"), 2},
    {QT_TRANSLATE_NOOP("SettingsSignatureWidget", "potwierdzenie dostarczenia (proof of delivery)"), 3},
    {QT_TRANSLATE_NOOP("SettingsSignatureWidget", "potwierdzenie wysłania/nadania (proof of sender)"), 4},
    {QT_TRANSLATE_NOOP("SettingsSignatureWidget", "formalne zatwierdzenie (proof of aproval)"), 5},
    {QT_TRANSLATE_NOOP("SettingsSignatureWidget", "potwierdzenie utworzenia (proof of creation)"), 6},
};

// Clearing first lets init() run again without doubling the items. When `current` is not among the
// codes, the box stays on its first item, as Qt selects that one when items enter an empty box: a
// stored hash code of 3 would show SHA-256.
template <std::size_t N>
void fill(QComboBox *box, const Item (&items)[N], int current, bool translated = false) {
    box->clear();
    for (const Item &item : items)
        box->addItem(translated ? QCoreApplication::translate(kContext, item.text) : QString::fromUtf8(item.text),
                     item.data);
    const int index = box->findData(current);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

// Adds to the common widgets the four that the seal variant lacks. The pointers are borrowed from
// form_.
SettingsFormatGroup::Widgets SettingsSignatureWidget::group() const {
    const Form &f = *form_;
    SettingsFormatGroup::Widgets w = SettingsFormatGroup::widgetsOf(f, Variant::Signature);
    w.asic = f.asicRadioButton;
    w.extensionLabel = f.extensionLabel;
    w.extensionCombo = f.extensionComboBox;
    w.base64Box = f.envelopeXmlDocAsBinObjectCheckBox;
    return w;
}

// The names given to the widgets are functional: connectSlotsByName pairs them with the
// on_<name>_<signal> slots, so renaming a widget without its slot cuts the connection. The combo
// boxes are still empty when this returns.
SettingsSignatureWidget::SettingsSignatureWidget(QWidget *parent)
    : SettingsFormatPage(kContext, parent), form_(new Form) {
    Form &f = *form_;
    const Contents page = beginPage(f, f.scrollArea);
    QWidget *contents = page.widget;
    QVBoxLayout *column = page.column;

    // The format section: the extension list beside the options of its current row.
    QVBoxLayout *formats = SettingsFormatGroup::buildSection(contents, column, f);
    f.asicRadioButton = namedWidget(new QRadioButton(f.groupBox_FormatPodpisu), "asicRadioButton");
    formats->addWidget(f.asicRadioButton);

    f.groupBox_FormaPodpisu = namedWidget(new QGroupBox(contents), "groupBox_FormaPodpisu");
    f.groupBox_FormaPodpisu->setFlat(true);
    f.groupBox_FormaPodpisu->setCheckable(false);
    auto *form = new QVBoxLayout(f.groupBox_FormaPodpisu);
    f.timestampCheckBox = namedWidget(new QCheckBox(f.groupBox_FormaPodpisu), "timestampCheckBox");
    f.longFormCheckBox = namedWidget(new QCheckBox(f.groupBox_FormaPodpisu), "longFormCheckBox");
    // Matches the unticked timestamp box: OCSP can be chosen only together with a timestamp.
    f.longFormCheckBox->setEnabled(false);
    f.envelopeXmlDocAsBinObjectCheckBox =
        namedWidget(new QCheckBox(f.groupBox_FormaPodpisu), "envelopeXmlDocAsBinObjectCheckBox");
    f.useSigningCertificateV2CheckBox = namedWidget(new QCheckBox(f.groupBox_FormaPodpisu), "useSigningCertificateV2CheckBox");
    f.addCommitmentCheckBox = namedWidget(new QCheckBox(f.groupBox_FormaPodpisu), "addCommitmentCheckBox");
    f.commitmentComboBox = namedWidget(new QComboBox(f.groupBox_FormaPodpisu), "commitmentComboBox");
    f.commitmentComboBox->setMinimumWidth(300);
    auto *commitment = new QHBoxLayout;
    commitment->addWidget(f.addCommitmentCheckBox);
    commitment->addWidget(f.commitmentComboBox);
    commitment->addStretch();
    form->addWidget(f.timestampCheckBox);
    form->addWidget(f.longFormCheckBox);
    form->addWidget(f.envelopeXmlDocAsBinObjectCheckBox);
    form->addWidget(f.useSigningCertificateV2CheckBox);
    form->addLayout(commitment);
    column->addWidget(f.groupBox_FormaPodpisu);

    f.groupBox_Algorithms = namedWidget(new QGroupBox(contents), "groupBox_Algorithms");
    f.groupBox_Algorithms->setFlat(true);
    auto *grid = new QGridLayout(f.groupBox_Algorithms);
    f.extensionLabel = namedWidget(new QLabel(f.groupBox_Algorithms), "extensionLabel");
    f.extensionComboBox = namedWidget(new QComboBox(f.groupBox_Algorithms), "extensionComboBox");
    f.hashAlgLabel = namedWidget(new QLabel(f.groupBox_Algorithms), "hashAlgLabel");
    f.hashAlgComboBox = namedWidget(new QComboBox(f.groupBox_Algorithms), "hashAlgComboBox");
    f.symAlgLabel = namedWidget(new QLabel(f.groupBox_Algorithms), "symAlgLabel");
    f.symAlgComboBox = namedWidget(new QComboBox(f.groupBox_Algorithms), "symAlgComboBox");
    grid->addWidget(f.extensionLabel, 0, 0);
    grid->addWidget(f.extensionComboBox, 0, 1);
    grid->addWidget(f.hashAlgLabel, 1, 0);
    grid->addWidget(f.hashAlgComboBox, 1, 1);
    grid->addWidget(f.symAlgLabel, 3, 0);
    grid->addWidget(f.symAlgComboBox, 3, 1);
    // The empty third column takes the spare width, so the labels and combo boxes stay together on
    // the left.
    grid->setColumnStretch(2, 1);
    column->addWidget(f.groupBox_Algorithms);
    finishPage(page, f.scrollArea);
    retranslate();
    // Has to come after all children exist and are named, since it searches the object tree once,
    // at this moment.
    QMetaObject::connectSlotsByName(this);
}

// The form's members here are plain pointers; the widgets themselves are children of this page and
// are destroyed by Qt with it.
SettingsSignatureWidget::~SettingsSignatureWidget() {
    delete form_;
    form_ = nullptr;
}

void SettingsSignatureWidget::retranslate() {
    Form &f = *form_;
    retranslateSection(tr("Format i typ podpisu "), tr("Format podpisu"));
    f.timestampCheckBox->setText(tr("Dodaj znacznik czasu"));
    f.longFormCheckBox->setText(tr("Dodaj odpowiedź OCSP"));
    f.envelopeXmlDocAsBinObjectCheckBox->setText(
        tr("Zakoduj base64 dokumenty xml podczas składania podpisu otaczającego XAdES"));
    f.useSigningCertificateV2CheckBox->setText(
        tr("Użyj atrybutu \"Wskazanie na certyfikat podpisującego\" (ang. Signing Certificate) w wersji 2"));
    f.addCommitmentCheckBox->setText(tr("Dodaj rodzaj zobowiązania "));
    f.groupBox_Algorithms->setTitle(tr("Algorytmy kryptograficzne"));
    f.extensionLabel->setText(tr("Rozszerzenie"));
    f.hashAlgLabel->setText(tr("Algorytm skrótu"));
    f.symAlgLabel->setText(tr("Algorytm szyfrowania"));
    // Texts are replaced in place by position, which keeps the selection and the item data. This
    // relies on fill() having added the items in table order. In the constructor the box is empty
    // and the loop does nothing; init() later fills it with translated texts. Hash and cipher
    // names are not translated.
    for (int i = 0; i < f.commitmentComboBox->count() && i < int(std::size(kCommitmentItems)); ++i)
        f.commitmentComboBox->setItemText(i, tr(kCommitmentItems[i].text));
}

// May be used for either mode; the same values are loaded, and only settingsPage_ differs for the
// later save().
void SettingsSignatureWidget::init(bool settingsPage) {
    Form &f = *form_;
    const GuiConfig &config = *guiCtx().guiConfig;
    commitmentCode_ = config.GuiCommitmentType;
    settingsPage_ = settingsPage;
    setTimestampLevel(config.Timestamp);
    SettingsFormatGroup::setToolTips(group());
    f.smimeRadioButton->hide();
    fill(f.hashAlgComboBox, kHashItems, config.GuiHash);
    f.envelopeXmlDocAsBinObjectCheckBox->hide();
    fill(f.symAlgComboBox, kSymItems, config.GuiSym);
    fill(f.commitmentComboBox, kCommitmentItems, commitmentCode_, true);
    const bool ticked = commitmentTicked(commitmentCode_);
    f.addCommitmentCheckBox->setChecked(ticked);
    // Set directly because stateChanged is emitted only on a change: with code 0 and a box that
    // was already unticked, the slot would not run and the combo box would stay enabled.
    f.commitmentComboBox->setEnabled(ticked);
    fill(f.extensionComboBox, kExtensionItems, config.GuiCadesExtenstion);
    // The label and the box start hidden together; extensionComboShown allows them only for CAdES.
    f.extensionComboBox->hide();
    f.extensionLabel->hide();
    takeCheckedFormat();
    buildModel(config.signatureMappings);
    // Filled above although hidden, because on the settings page save() reads the current item
    // back into GuiSym.
    f.symAlgComboBox->hide();
    f.symAlgLabel->hide();
    f.envelopeXmlDocAsBinObjectCheckBox->setChecked(config.GuiEnvelopeXmlDocAsBinary);
    f.useSigningCertificateV2CheckBox->setChecked(config.SigningCertificateV2);
}

// Keeps the level as given and shows it through the boxes. Level 7 ticks both, the same as 9, and
// timestampLevel_ remains 7 until a save() reads the boxes and makes it 9. Level 12 ticks neither
// and is read back as 4.
void SettingsSignatureWidget::setTimestampLevel(int level) {
    timestampLevel_ = level;
    const TimestampBoxes boxes = boxesForLevel(Variant::Signature, level);
    form_->timestampCheckBox->setChecked(boxes.timestamp);
    form_->longFormCheckBox->setEnabled(boxes.timestamp);
    form_->longFormCheckBox->setChecked(boxes.ocsp);
}

// Only the enabled state changes; the selected commitment stays, so ticking the box again brings
// it back.
void SettingsSignatureWidget::on_addCommitmentCheckBox_stateChanged(int state) {
    form_->commitmentComboBox->setEnabled(state != 0);
}

// toggled is emitted both when a button gains and when it loses its check; reacting to the gain
// alone reports ASiC once per choice.
void SettingsSignatureWidget::on_asicRadioButton_toggled(bool checked) {
    if (checked) formatChecked(Asic);
}
// There is no level for OCSP without a timestamp, so unticking the timestamp clears OCSP too.
// Ticking it again enables the OCSP box but leaves it unticked.
void SettingsSignatureWidget::on_timestampCheckBox_toggled(bool checked) {
    form_->longFormCheckBox->setEnabled(checked);
    if (!checked) form_->longFormCheckBox->setChecked(false);
}

// The CAdES file extension is one GuiConfig value shared by all rows, not part of the record, so
// the CAdES row saved last decides it. Rows of other formats leave it alone.
void SettingsSignatureWidget::rowSaved(const SignatureFileExtProfile &record) {
    if (record.sgnFormat == Cms) guiCtx().guiConfig->GuiCadesExtenstion = form_->extensionComboBox->currentData().toInt();
}

bool SettingsSignatureWidget::save() {
    Form &f = *form_;
    GuiConfig &config = *guiCtx().guiConfig;
    ORVctx *const context = guiCtx().coreCtx;
    // The row being edited is committed first, because the mappings written at the end are taken
    // from the model; edits still held only by the controls would otherwise be missing from them.
    if (settingsPage_ || SettingsFormatGroup::onScreen(f.extensionWidget)) {
        QModelIndex current = f.listView->currentIndex();
        onModelDataSave(current);
    }
    // In per-file mode the level goes no further than timestampLevel_, so choosing options for one
    // file does not change the configured default.
    if (settingsPage_ || SettingsFormatGroup::onScreen(f.groupBox_FormaPodpisu)) {
        timestampLevel_ = levelFromBoxes(Variant::Signature,
                                         {f.timestampCheckBox->isChecked(), f.longFormCheckBox->isChecked()});
        if (settingsPage_) config.Timestamp = timestampLevel_;
    }
    // An empty combo box or non-numeric data fails the conversion and becomes nullopt, which is
    // stored as 0, the code that loads as unticked.
    bool isInt = false;
    const int data = f.commitmentComboBox->currentData().toInt(&isInt);
    const int commitment =
        commitmentToStore(f.addCommitmentCheckBox->isChecked(), isInt ? std::optional<int>(data) : std::nullopt);
    // Stored in both modes, unlike the timestamp level, and handed to the engine when a context
    // exists.
    config.GuiCommitmentType = commitment;
    if (settingsPage_) config.GuiCadesExtenstion = f.extensionComboBox->currentData().toInt();
    if (context) orvSetOption(context, SettingsFormatGroup::kCommitmentOption, commitment);

    if (settingsPage_ || SettingsFormatGroup::onScreen(f.groupBox_Algorithms)) {
        // `stored` refers straight into GuiConfig, so assigning to it in the loop updates the
        // configuration.
        struct Algorithm {
            QComboBox *box;
            int &stored;
            int option;
            bool considered;
        };
        // The symmetric row is never on screen: only the settings page stores it.
        const Algorithm algorithms[] = {
            {f.symAlgComboBox, config.GuiSym, SettingsFormatGroup::kSymOption,
             settingsPage_ || SettingsFormatGroup::onScreen(f.symAlgComboBox)},
            {f.hashAlgComboBox, config.GuiHash, SettingsFormatGroup::kHashOption, true},
        };
        for (const Algorithm &algorithm : algorithms) {
            if (!algorithm.considered || !algorithm.box->isEnabled()) continue;
            const QVariant item = algorithm.box->currentData();
            // Null data, as from an empty box, keeps the configured value, and that value is still
            // sent to the engine.
            if (!item.isNull()) algorithm.stored = item.toInt();
            // Without a context the choice stays in GuiConfig, the user gets a message and the
            // save goes on; this does not make save() return false.
            if (!context) {
                SettingsFormatGroup::showNoContextMessage();
                continue;
            }
            // An answer above 10 counts as a refusal and ends the save here: the mappings and the
            // two attribute flags below are not written, while the values assigned before this
            // point remain changed.
            if (orvSetOption(context, algorithm.option, algorithm.stored) > 10) return false;
        }
    }

    // Emptied before refilling, so the configuration ends up with exactly the model's rows and a
    // row removed from the list does not linger.
    config.emptySignatureMappings();
    for (const SignatureFileExtProfile &record : SettingsFormatGroup::rowRecords(model_))
        config.putSignatureMapping(record);
    config.GuiEnvelopeXmlDocAsBinary = f.envelopeXmlDocAsBinObjectCheckBox->isChecked();
    config.SigningCertificateV2 = f.useSigningCertificateV2CheckBox->isChecked();
    return true;
}

// A language change replaces texts only; ticks and selections stay. The event is passed on to
// QWidget in every case.
void SettingsSignatureWidget::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange && form_) retranslate();
    QWidget::changeEvent(event);
}
