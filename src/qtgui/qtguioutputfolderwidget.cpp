/*
 * Lets the user choose between the input document's folder and one typed or picked by hand, and
 * leaves the result in currentOutputFolder of the shared GUI configuration, where an empty string
 * stands for the document's folder. The constructor builds the controls, and initialize() sets
 * texts and the starting choice from the current action. validate() has to follow before the run,
 * because edits made in between reach the configuration only through it. Both methods clear the
 * stored folder first, so a failed check leaves none behind.
 */
#include "src/qtgui/qtguioutputfolderwidget.h"

#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/textqlineeditfilter.h"

namespace {

const char kApplicationTitle[] = "Orvalis Signature";

void criticalMessage(const QString &text)
{
    OrvalisMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, nullptr,
                          Qt::Dialog, QMessageBox::NoButton);
    box.exec();
}

}  // namespace

QtGuiOutputFolderWidget::QtGuiOutputFolderWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName("QtGuiOutputFolderWidget");
    setWindowTitle("Form");
    resize(557, 80);
    setMinimumSize(380, 80);
    setMaximumHeight(80);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(9, 0, 9, 0);
    verticalLayout->setSpacing(2);  // the three rows fit the height of 80
    // The caption is a placeholder until initialize() sets one for the action. Both radio buttons
    // have the same parent, which makes them exclusive: checking one unchecks the other.
    orginalFolderRadioButton = new QRadioButton("RadioButton", this);
    orginalFolderRadioButton->setObjectName("orginalFolderRadioButton");
    verticalLayout->addWidget(orginalFolderRadioButton);
    userFolderRadioButton = new QRadioButton("RadioButton", this);
    userFolderRadioButton->setObjectName("userFolderRadioButton");
    verticalLayout->addWidget(userFolderRadioButton);

    gridGroupBox = new QGroupBox(this);
    gridGroupBox->setObjectName("gridGroupBox");
    gridGroupBox->setStyleSheet("QGroupBox{\n\tborder:0px;\n}");
    gridGroupBox->setMinimumHeight(28);
    gridGroupBox->setMaximumHeight(30);
    auto *horizontalLayout = new QHBoxLayout(gridGroupBox);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(15, 0, 0, 0);
    selectedDirectoryLineEdit = new QLineEdit(gridGroupBox);
    selectedDirectoryLineEdit->setObjectName("selectedDirectoryLineEdit");
    horizontalLayout->addWidget(selectedDirectoryLineEdit);
    selectDirectoryButton = new QPushButton(gridGroupBox);
    selectDirectoryButton->setObjectName("selectDirectoryButton");
    QFont buttonFont = selectDirectoryButton->font();
    buttonFont.setFamily("Segoe UI");
    selectDirectoryButton->setFont(buttonFont);
    // QT_TR_NOOP only marks the literal for translation and returns it unchanged, so the helper
    // receives the source text and its context, not a translated string.
    OVGuiUtils::setRememberedText(selectDirectoryButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Wskaż..."));
    horizontalLayout->addWidget(selectDirectoryButton);
    verticalLayout->addWidget(gridGroupBox);
    // Connects on_userFolderRadioButton_toggled to the child of that object name. The names must
    // be set before this call, and renaming either the button or the slot breaks the connection
    // without a compile error.
    QMetaObject::connectSlotsByName(this);

    auto *filter = new TextQLineEditFilter(this);
    selectedDirectoryLineEdit->installEventFilter(filter);
    connect(filter, &TextQLineEditFilter::requireLineCleared, this,
            &QtGuiOutputFolderWidget::clearSelectedDirectoryLine);
    connect(selectDirectoryButton, &QPushButton::clicked, this, &QtGuiOutputFolderWidget::selectDirectory);
}

void QtGuiOutputFolderWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The button is the last of the three to be created, so once it is set the radio buttons used
    // below exist too. The check covers a language change that arrives during construction.
    if (event->type() != QEvent::LanguageChange || !selectDirectoryButton)
        return;
    for (QWidget *each : std::initializer_list<QWidget *>{orginalFolderRadioButton, userFolderRadioButton,
                                                          selectDirectoryButton})
        OVGuiUtils::retranslateRemembered(each);
}

void QtGuiOutputFolderWidget::storeLineAsOutputFolder()
{
    guiCtx().guiConfig->currentOutputFolder = QDir::toNativeSeparators(selectedDirectoryLineEdit->text());
}

bool QtGuiOutputFolderWidget::initialize()
{
    GuiConfig &config = *guiCtx().guiConfig;
    config.currentOutputFolder.clear();
    const int action = guiCtx().currentAction;

    bool useFolder = false;
    QString folder;
    switch (action) {
    case ActionSign:
        OVGuiUtils::setRememberedText(orginalFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz plik z podpisem w katalogu z oryginalnym dokumentem."));
        OVGuiUtils::setRememberedText(userFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz plik z podpisem w następującym katalogu:"));
        // Signing and protecting read the same pair of settings; sealing and verifying each have
        // their own.
        useFolder = config.useProtFilesOutDirectory;
        folder = config.ProtFilesOutDirectory;
        break;
    case ActionProtect:
        OVGuiUtils::setRememberedText(orginalFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz zabezpieczony plik w katalogu z oryginalnym dokumentem."));
        OVGuiUtils::setRememberedText(userFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz zabezpieczony plik w następującym katalogu:"));
        useFolder = config.useProtFilesOutDirectory;
        folder = config.ProtFilesOutDirectory;
        break;
    case ActionSeal:
        OVGuiUtils::setRememberedText(orginalFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz plik z pieczęcią w katalogu z oryginalnym dokumentem."));
        OVGuiUtils::setRememberedText(userFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz plik z pieczęcią w następującym katalogu:"));
        useFolder = config.useSealFilesOutDirectory;
        folder = config.SealFilesOutDirectory;
        break;
    case ActionVerify:
    case ActionUnprotectVerify:
        OVGuiUtils::setRememberedText(orginalFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz plik z dokumentem w katalogu pliku zawierającym plik z podpisem."));
        OVGuiUtils::setRememberedText(userFolderRadioButton, "QtGuiOutputFolderWidget", QT_TR_NOOP("Zapisz plik z dokumentem w następującym katalogu:"));
        useFolder = config.useUnprotFilesOutDirectory;
        folder = config.UnprotFilesOutDirectory;
        break;
    default:
        // Actions are compared as numbers, so the range depends on the order of the enumeration.
        // For these the widget is hidden, and the checked original-folder button makes validate()
        // succeed with an empty folder.
        if (action >= ActionAddSignature && action <= ActionArchiveForm) {
            orginalFolderRadioButton->setChecked(true);
            setVisible(false);
            setEnabled(false);
            return true;
        }
        // Any other action keeps the captions and the choice as they are and takes over the line's
        // present text.
        storeLineAsOutputFolder();
        return true;
    }

    if (useFolder) {
        selectedDirectoryLineEdit->setText(QDir::toNativeSeparators(folder));
        userFolderRadioButton->setChecked(true);
        // Set here as well as in the toggled slot, because setChecked() emits nothing when the
        // button already has that state.
        selectedDirectoryLineEdit->setReadOnly(false);
        selectDirectoryButton->setEnabled(true);
    } else {
        selectedDirectoryLineEdit->clear();
        orginalFolderRadioButton->setChecked(true);
        selectedDirectoryLineEdit->setReadOnly(true);
        selectDirectoryButton->setEnabled(false);
    }
    // When no user folder is configured the line has just been cleared, so this stores an empty
    // path.
    storeLineAsOutputFolder();
    return true;
}

bool QtGuiOutputFolderWidget::validate()
{
    GuiConfig &config = *guiCtx().guiConfig;
    config.currentOutputFolder.clear();
    if (orginalFolderRadioButton->isChecked())
        return true;

    const QString line = selectedDirectoryLineEdit->text();
    if (line.isEmpty()) {
        criticalMessage(tr("Nie wskazano katalogu wyjściowego."));
        return false;
    }
    // Qt works with forward slashes: on Windows C:\out\new becomes C:/out/new here and is turned
    // back when it is stored.
    const QDir folder(QDir::fromNativeSeparators(line));
    // A relative name would be resolved against the process's current directory, which the user
    // does not see.
    if (folder.isRelative()) {
        criticalMessage(tr("Niepoprawna nazwa katalogu."));
        return false;
    }
    if (folder.exists()) {
        config.currentOutputFolder = QDir::toNativeSeparators(folder.path());
        return true;
    }

    OrvalisMessageBox question;
    question.setIcon(QMessageBox::Warning);
    question.setText(tr("Nie znaleziono katalogu :\n") + line + "\n" + tr("Czy chcesz go utworzyć?"));
    QPushButton *create = question.addButton(tr("Stwórz"), QMessageBox::ActionRole);
    question.addButton(tr("Anuluj"), QMessageBox::RejectRole);
    question.exec();
    // Compared by pointer, so the cancel button and closing the box with Escape both count as a
    // refusal. No further message follows, as the user made the decision.
    if (question.clickedButton() != create)
        return false;

    // mkpath() also creates missing parent folders. The path is absolute at this point, so the
    // current directory of the empty QDir plays no part.
    if (!QDir().mkpath(folder.path())) {
        criticalMessage(tr("Nie można utworzyć katalogu:\n") + line);
        return false;
    }
    // Stored only once the folder exists, so the run never receives a folder that could not be
    // created.
    config.currentOutputFolder = QDir::toNativeSeparators(folder.path());
    return true;
}

void QtGuiOutputFolderWidget::on_userFolderRadioButton_toggled(bool checked)
{
    // Runs for both directions of the switch. The text stays in the line when the original folder
    // is chosen; validate() then ignores it.
    selectedDirectoryLineEdit->setReadOnly(!checked);
    selectDirectoryButton->setEnabled(checked);
}

void QtGuiOutputFolderWidget::selectDirectory()
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    if (guiCtx().guiConfig->DontUseNativeFileDialogs)
        options |= QFileDialog::DontUseNativeDialog;
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("Wybierz katalog"), OVGuiUtils::documentsDir(), options);
    // An empty result means the dialog was cancelled; the line and the remembered directory stay
    // unchanged.
    if (chosen.isEmpty())
        return;
    OVGuiUtils::setDocumentsDir(chosen);
    // Changes only the line; the configuration gets the folder when validate() accepts it.
    selectedDirectoryLineEdit->setText(QDir::toNativeSeparators(chosen));
}

void QtGuiOutputFolderWidget::clearSelectedDirectoryLine()
{
    // Also reached from the line's event filter. The stored output folder is not touched here.
    selectedDirectoryLineEdit->clear();
}
