/*
 * Wraps the signature page or the seal page in a modal dialog for the options of one task. Both
 * pages are created, but sealMode_, fixed at construction, decides which one is initialised and
 * shown, and the methods pass their work to that one. loadFileOptions() puts a task's options on
 * the page and storeFileOptions() writes the page's state back, while the visibility setters trim
 * what the user sees. OK closes the dialog only after the page has saved itself. The window is
 * sized when shown, because its height depends on what is left visible.
 */
#include "src/qtgui/settingssignaturedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/qtgui/fileexamination.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/settingsformatgroup.h"
#include "src/qtgui/settingssealwidget.h"
#include "src/qtgui/settingssignaturemodel.h"
#include "src/qtgui/settingssignaturewidget.h"

using namespace SignatureSettingsModel;

namespace {

// Sets both states every time, so a widget shown again does not keep an earlier disabled state.
void setShown(QWidget *widget, bool visible, bool enabled) {
    widget->setVisible(visible);
    widget->setEnabled(enabled);
}

}  // namespace

SettingsSignatureDialog::SettingsSignatureDialog(bool sealMode, QWidget *parent)
    : QDialog(parent), form_(new Form), sealMode_(sealMode) {
    setObjectName(QStringLiteral("SettingsSignatureDialog"));
    resize(710, 650);
    setModal(true);
    setSizeGripEnabled(true);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    Form &f = *form_;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    f.groupBox = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("groupBox"));
    f.groupBox->setStyleSheet(QStringLiteral("color: rgb(75, 75, 75);"));
    auto *header = new QHBoxLayout(f.groupBox);
    f.labelIcon = new QLabel(f.groupBox);
    f.labelIcon->setObjectName(QStringLiteral("labelIcon"));
    f.labelIcon->setFixedSize(48, 48);
    f.labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/conf.png")));
    f.labelIcon->setScaledContents(true);
    f.labelTitle = new QLabel(f.groupBox);
    f.labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont(QStringLiteral("MS Shell Dlg 2"), 10);
    titleFont.setBold(true);
    f.labelTitle->setFont(titleFont);
    header->addWidget(f.labelIcon);
    header->addWidget(f.labelTitle);
    header->addStretch();
    column->addWidget(f.groupBox);
    column->addWidget(OVGuiUtils::greyLine(this, QStringLiteral("line")));

    f.settingsSignatureWidget = new SettingsSignatureWidget(this);
    f.settingsSignatureWidget->setObjectName(QStringLiteral("settingsSignatureWidget"));
    f.settingsSealWidget = new SettingsSealWidget(this);
    f.settingsSealWidget->setObjectName(QStringLiteral("settingsSealWidget"));
    // Both pages have the same stretch; the one hidden below takes no room, so the other fills the
    // space between the two lines.
    column->addWidget(f.settingsSignatureWidget, 1);
    column->addWidget(f.settingsSealWidget, 1);

    column->addWidget(OVGuiUtils::greyLine(this, QStringLiteral("line_2")));
    f.groupBox_2 = new QWidget(this);
    f.groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    f.groupBox_2->setFixedHeight(60);
    auto *footer = new QHBoxLayout(f.groupBox_2);
    f.examinationLabel = new QLabel(f.groupBox_2);
    f.examinationLabel->setObjectName(QStringLiteral("examinationLabel"));
    f.examinationLabel->hide();
    footer->addWidget(f.examinationLabel);
    f.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, f.groupBox_2);
    // The slots on_buttonBox_accepted and on_buttonBox_rejected are connected through this name;
    // with another name, OK and Cancel would do nothing.
    f.buttonBox->setObjectName(QStringLiteral("buttonBox"));
    f.buttonBox->setMinimumHeight(35);
    f.buttonBox->setCenterButtons(false);
    footer->addWidget(f.buttonBox);
    column->addWidget(f.groupBox_2);

    retranslate();
    // A dialog window without further hints (no context-help button); empty
    // flags would turn a dialog with a parent into a child widget.
    setWindowFlags(Qt::Dialog);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QMetaObject::connectSlotsByName(this);

    if (sealMode_) {
        f.settingsSignatureWidget->hide();
        // False marks the use outside the settings page: save() then leaves the configured
        // SealTimestamp alone.
        f.settingsSealWidget->init(false);
        // Rows can be selected here, but the buttons for adding and deleting extensions are off in
        // both modes.
        f.settingsSealWidget->form()->addToolButton->setEnabled(false);
        f.settingsSealWidget->form()->deleteToolButton->setEnabled(false);
    } else {
        f.settingsSealWidget->hide();
        f.settingsSignatureWidget->init(false);
        f.settingsSignatureWidget->form()->addToolButton->setEnabled(false);
        f.settingsSignatureWidget->form()->deleteToolButton->setEnabled(false);
    }

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int height = screen->geometry().height();
        // On a screen 768 high the dialog starts at 648, which also becomes its minimum.
        // fitToContent() lowers that minimum again when the page or the free area needs less.
        if (height < 900) {
            setMinimumHeight(height - 120);
            resize(width(), height - 120);
        }
    }
}

SettingsSignatureDialog::~SettingsSignatureDialog() {
    delete form_;
    form_ = nullptr;
}

void SettingsSignatureDialog::retranslate() {
    form_->labelTitle->setText(tr("Ustawienia"));
    // The window title is derived from the label's text, so the label has to be translated first.
    setWindowTitle(OVGuiUtils::windowTitleOf(form_->labelTitle->text()));
    if (QPushButton *cancel = form_->buttonBox->button(QDialogButtonBox::Cancel)) cancel->setText(tr("Anuluj"));
    form_->examinationLabel->setText(tr("Trwa sprawdzanie pliku..."));
}

void SettingsSignatureDialog::setExaminationPending(bool pending) {
    form_->examinationLabel->setVisible(pending);
    // While the file is being examined the dialog cannot be accepted with OK; Cancel stays usable.
    if (QPushButton *ok = form_->buttonBox->button(QDialogButtonBox::Ok)) ok->setEnabled(!pending);
}

void SettingsSignatureDialog::setFormatSectionVisible(bool visible, bool enabled) {
    if (sealMode_)
        setShown(form_->settingsSealWidget->form()->rozszerzenia, visible, enabled);
    else
        setShown(form_->settingsSignatureWidget->form()->rozszerzenia, visible, enabled);
}

// On the seal page this also affects saving: save() takes over the selected row's edits only if
// this widget is on screen.
void SettingsSignatureDialog::setExtensionListVisible(bool visible, bool enabled) {
    if (sealMode_)
        setShown(form_->settingsSealWidget->form()->extensionWidget, visible, enabled);
    else
        setShown(form_->settingsSignatureWidget->form()->extensionWidget, visible, enabled);
}

void SettingsSignatureDialog::setFormatBoxVisible(bool visible, bool enabled) {
    // In seal mode the call has no effect; the seal page's format box keeps its state.
    if (!sealMode_) setShown(form_->settingsSignatureWidget->form()->groupBox_FormatPodpisu, visible, enabled);
}

void SettingsSignatureDialog::setCommitmentVisible(bool visible, bool enabled) {
    if (sealMode_) return;
    const SettingsSignatureWidget::Form &f = *form_->settingsSignatureWidget->form();
    setShown(f.addCommitmentCheckBox, visible, enabled);
    // The combo box follows its check box while enabled.
    f.commitmentComboBox->setVisible(visible);
    // Asking for enabled with the check box unticked still leaves the combo box disabled, as there
    // is no commitment to choose yet.
    f.commitmentComboBox->setEnabled(enabled && f.addCommitmentCheckBox->isChecked());
}

QModelIndex SettingsSignatureDialog::selectExtensionForFile(const QString &fileName) {
    return sealMode_ ? form_->settingsSealWidget->selectExtensionForFile(fileName)
                     : form_->settingsSignatureWidget->selectExtensionForFile(fileName);
}

void SettingsSignatureDialog::loadFileOptions(const QSharedPointer<OVTaskParam> &task) {
    // Without a task the page keeps the values that init() gave it.
    if (!task) return;
    const Variant variant = sealMode_ ? Variant::Seal : Variant::Signature;
    const int format = task->signatureFormat;
    const int mode = task->signatureType;
    if (sealMode_) {
        SettingsSealWidget &widget = *form_->settingsSealWidget;
        widget.showFormatControls(controlsForFile(variant, widget.currentControls(), format, mode));
        // signatureForm carries the timestamp level: 7 ticks the box, 4 does not.
        widget.setTimestampLevel(task->signatureForm);
    } else {
        SettingsSignatureWidget &widget = *form_->settingsSignatureWidget;
        widget.showFormatControls(controlsForFile(variant, widget.currentControls(), format, mode));
        // The extension choice is loaded for CMS only. A value without an entry in the box leaves
        // the present choice.
        if (format == Cms) {
            QComboBox *extension = widget.form()->extensionComboBox;
            if (const int index = extension->findData(task->useP7mExtension); index >= 0)
                extension->setCurrentIndex(index);
        }
        widget.setTimestampLevel(task->signatureForm);
    }
}

void SettingsSignatureDialog::storeFileOptions(const QSharedPointer<OVTaskParam> &task,
                                               const FileExamination &examination) {
    if (!task) return;
    QStringList documents;
    // Runs before the page's values are written, so that those have the last word on the fields
    // set below. The document list is needed only for the call and is dropped afterwards.
    examination.writeInto(*task, documents);
    const int examined = examination.result;
    const Variant variant = sealMode_ ? Variant::Seal : Variant::Signature;
    FormatControls controls;
    int level = 0;
    if (sealMode_) {
        controls = form_->settingsSealWidget->currentControls();
        // The seal page brings this level up to date with its check box only in save(). Read
        // before OK, it would still be the level that was loaded.
        level = form_->settingsSealWidget->timestampLevel();
    } else {
        controls = form_->settingsSignatureWidget->currentControls();
        level = form_->settingsSignatureWidget->timestampLevel();
    }
    // With result 0 the format follows the protection the file already has, and the page
    // contributes only whether graphic PAdES is chosen. signatureType and useP7mExtension are not
    // taken from the page then.
    if (examined == 0) {
        task->signatureFormat = formatForProtectionType(task->existingProtectionType, controls.format == PadesGraphic);
    } else {
        const RowValues options = rowFromControls(variant, controls);
        task->signatureFormat = options.sgnFormat;
        task->signatureType = options.signatureType;
        // Written for CMS signatures only; for other formats and for seals the page's extension
        // choice is not stored.
        if (!sealMode_ && options.sgnFormat == Cms)
            task->useP7mExtension = form_->settingsSignatureWidget->form()->extensionComboBox->currentData().toInt();
    }
    task->signatureForm = level;
}

// Changes visibility only: the checked format button stays as it was, even if it is now hidden.
// The group box is shown first because its buttons cannot appear inside a hidden parent.
void SettingsSignatureDialog::restrictToPades() {
    if (sealMode_) {
        const SettingsSealWidget::Form &f = *form_->settingsSealWidget->form();
        f.groupBox_FormatPodpisu->show();
        f.padesRadioButton->show();
        f.padesGraphicRadioButton->show();
        // The list type is spelled out because the pointers have different classes, from which no
        // common element type would be deduced.
        for (QWidget *hidden : std::initializer_list<QWidget *>{f.cmsRadioButton, f.xadesRadioButton, f.xadesGroupBox,
                                                                 f.cmsGroupBox})
            hidden->hide();
        return;
    }
    const SettingsSignatureWidget::Form &f = *form_->settingsSignatureWidget->form();
    f.groupBox_FormatPodpisu->show();
    f.padesRadioButton->show();
    f.padesGraphicRadioButton->show();
    for (QWidget *hidden : std::initializer_list<QWidget *>{f.asicRadioButton, f.cmsRadioButton, f.xadesRadioButton,
                                                             f.xadesGroupBox, f.cmsGroupBox, f.extensionComboBox,
                                                             f.extensionLabel})
        hidden->hide();
}

void SettingsSignatureDialog::setEnvelopedEnabled(bool enabled) {
    if (sealMode_)
        form_->settingsSealWidget->setEnvelopedEnabled(enabled);
    else
        form_->settingsSignatureWidget->setEnvelopedEnabled(enabled);
}

void SettingsSignatureDialog::on_buttonBox_accepted() {
    const bool saved = sealMode_ ? form_->settingsSealWidget->save() : form_->settingsSignatureWidget->save();
    // If saving fails the dialog stays open with the user's entries.
    if (saved) accept();
}

void SettingsSignatureDialog::on_buttonBox_rejected() { reject(); }

// The callers hide parts of the page after construction: the size follows
// the page as it is shown.
void SettingsSignatureDialog::showEvent(QShowEvent *event) {
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; the size the user has set is then kept.
    if (!event->spontaneous()) {
        fitToContent();
        // Once more when the page's groups have laid themselves out anew.
        QTimer::singleShot(0, this, &SettingsSignatureDialog::fitToContent);
    }
    QDialog::showEvent(event);
}

void SettingsSignatureDialog::fitToContent() {
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A missing or hidden owner gives no useful position, so the dialog is centred on the primary
    // screen's available area instead.
    if (owner && !owner->isVisible()) owner = nullptr;
    const QMargins margins = OVGuiUtils::expectedFrameMargins(*this, owner);
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QPoint centre =
        owner ? OVGuiUtils::frameGeometry(*owner).center() : (primary ? primary->availableGeometry().center() : QPoint());
    const QRect available = OVGuiUtils::availableAreaAt(centre);

    // Tall enough for the page without scrolling, no taller.
    ensurePolished();
    // Brings the layout up to date first, since the heights read below would otherwise belong to
    // the state before parts were hidden.
    layout()->activate();
    QSize size = this->size();
    const QScrollArea *area = sealMode_ ? form_->settingsSealWidget->form()->scrollArea
                                        : form_->settingsSignatureWidget->form()->scrollArea;
    if (area && area->widget()) {
        // Everything outside the scroll area, plus the page's full height and the area's frame at
        // top and bottom. A dialog of 650 with an area of 480, a page of 600 and a frame of 1
        // needs 650 - 480 + 600 + 2 = 772.
        const int needed =
            size.height() - area->height() + area->widget()->sizeHint().height() + 2 * area->frameWidth();
        // The low screens' minimum adds no empty band below the page.
        if (minimumHeight() > needed) setMinimumHeight(needed);
        size.setHeight(needed);
    }
    if (available.isValid()) {
        const QSize room = available.size().shrunkBy(margins);
        // The minimum has to give way too, or expandedTo() below would push the window back beyond
        // the screen. With 728 available and 39 taken by the window frame, the room is 689, and a
        // needed height of 772 is cut to that; the page then scrolls.
        if (minimumHeight() > room.height()) setMinimumHeight(room.height());
        size = size.boundedTo(room);
    }
    size = size.expandedTo(minimumSize());
    // The frame, not the client area, is centred, so title bar and borders count towards the
    // position.
    QRect frame(QPoint(), size.grownBy(margins));
    frame.moveCenter(centre);
    OVGuiUtils::setFrameGeometryOnScreen(*this, frame, margins);
}

void SettingsSignatureDialog::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange && form_) retranslate();
    QDialog::changeEvent(event);
}
