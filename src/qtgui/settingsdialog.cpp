/*
 * Shows the settings pages in one window and saves them as a unit. Opening it reads the profile
 * and starts the engine before the pages are built; closing it removes the pages first and then
 * shuts the engine down. Saving validates the pages, records the present configuration, engine
 * options and language, lets the pages write, and then stores the result, with a rollback if
 * storing fails. The ways of leaving without saving meet in reject(), where the pages are
 * reverted.
 */
#include "src/qtgui/settingsdialog.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "src/base/api/orvapi.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsformatgroup.h"
#include "src/qtgui/settingsgeneralwidget.h"
#include "src/qtgui/settingstabwidget.h"

namespace {

QFrame *sunkenLine(QWidget *parent, const char *name)
{
    auto *line = namedWidget(new QFrame(parent), name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The engine options the pages set while they save, with their values before.
class EngineOptions {
public:
    // Takes the snapshot at construction, so the object has to be created before the pages save. A
    // null context is allowed and turns both reading and restoring into no-ops.
    explicit EngineOptions(ORVctx *context) : context_(context)
    {
        if (!context_)
            return;
        // A result above 10 marks the option as unread. restore() then skips it, so the
        // placeholder 0 is not written into the engine.
        for (Kept &option : options_)
            option.read = orvGetOption(context_, option.number, &option.value) <= 10;
    }

    void restore() const
    {
        if (!context_)
            return;
        // Writes back the options that were read, whether or not a page changed them.
        for (const Kept &option : options_) {
            if (option.read)
                orvSetOption(context_, option.number, option.value);
        }
    }

private:
    struct Kept {
        int number;
        int value;
        bool read;
    };
    // Borrowed, not owned: the engine context must outlive this object, which lives for one save.
    ORVctx *context_;
    Kept options_[4] = {{SettingsFormatGroup::kHashOption, 0, false},
                        {SettingsFormatGroup::kSymOption, 0, false},
                        {SettingsFormatGroup::kCommitmentOption, 0, false},
                        {SettingsFormatGroup::kSealHashOption, 0, false}};
};

}  // namespace

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent), form_(new Form)
{
    // The pages ask the engine (proxy, certificates, trusted lists, remote seal).
    OrvGuiCtx &context = guiCtx();
    // The profile is read before the engine starts, and both come before buildForm(), which
    // creates the pages. The result of the start is not used here; run() looks at the engine
    // context instead.
    context.readProfile(false);
    context.initCore();

    buildForm();
    connect(form_->saveButton, &QPushButton::clicked, this, &SettingsDialog::saveButtonCliked);
    connect(form_->cancelButton, &QPushButton::clicked, this, &SettingsDialog::cancelButtonCliked);
    // A window of its own with the usual frame, also when it has a parent.
    setWindowFlags(Qt::Window);
    // Tooltips then show even while the window is inactive, which Qt otherwise suppresses.
    for (QWidget *widget : {static_cast<QWidget *>(this), form_->centralWidget,
                            static_cast<QWidget *>(form_->settingsWidget)})
        widget->setAttribute(Qt::WA_AlwaysShowToolTips);
    // Comes after the form is built, because adjustSize() works from the size hints of the
    // finished layout.
    fitToScreen();
    connect(form_->settingsWidget, &SettingsTabWidget::languageChanged, this, &SettingsDialog::languageChanged);
}

SettingsDialog::~SettingsDialog()
{
    // The pages go while the engine context they were built on still exists.
    delete form_->settingsWidget;
    delete form_;
    // changeEvent() tests this pointer before it retranslates, so a language change during the
    // rest of the teardown finds null instead of a deleted form.
    form_ = nullptr;
    // The next window that needs the engine starts it from the saved settings.
    guiCtx().deinit(false);
}

void SettingsDialog::buildForm()
{
    Form &f = *form_;
    setObjectName(QStringLiteral("SettingsDialog"));
    resize(850, 800);
    setMinimumSize(650, 680);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    // Child widgets without a locale of their own inherit this one, so numbers and dates in them
    // follow Polish formats whatever the system locale is.
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    setSizeGripEnabled(true);

    auto *verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    f.topWidget = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("topWidget"), 64);
    auto *header = new QHBoxLayout(f.topWidget);
    header->setObjectName(QStringLiteral("horizontalLayout"));
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(9);
    f.labelIcon = namedWidget(new QLabel(f.topWidget), "labelIcon");
    f.labelIcon->setFixedSize(42, 42);
    f.labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/conf.png")));
    f.labelIcon->setScaledContents(true);
    f.labelTitle = namedWidget(new QLabel(f.topWidget), "labelTitle");
    QFont titleFont = f.labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    f.labelTitle->setFont(titleFont);
    header->addWidget(f.labelIcon);
    header->addWidget(f.labelTitle, 1);
    verticalLayout_2->addWidget(f.topWidget);

    f.line = sunkenLine(this, "line");
    verticalLayout_2->addWidget(f.line);

    f.centralWidget = namedWidget(new QWidget(this), "centralWidget");
    auto *central = new QVBoxLayout(f.centralWidget);
    central->setObjectName(QStringLiteral("verticalLayout"));
    f.settingsWidget = namedWidget(new SettingsTabWidget(f.centralWidget), "settingsWidget");
    central->addWidget(f.settingsWidget);
    verticalLayout_2->addWidget(f.centralWidget, 1);

    f.line_2 = sunkenLine(this, "line_2");
    verticalLayout_2->addWidget(f.line_2);

    f.buttonWidget = namedWidget(new QWidget(this), "buttonWidget");
    f.buttonWidget->setFixedHeight(60);
    f.buttonWidget->setAttribute(Qt::WA_StyledBackground);
    f.buttonWidget->setStyleSheet(QStringLiteral("#buttonWidget { border: none; border-top: 1px solid #c0c0c0; }"));
    auto *buttons = new QHBoxLayout(f.buttonWidget);
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setContentsMargins(12, 0, 12, 0);
    // The expanding spacer takes the free width and pushes the two buttons to the right edge.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.cancelButton = namedWidget(new QPushButton(f.buttonWidget), "cancelButton");
    f.saveButton = namedWidget(new QPushButton(f.buttonWidget), "saveButton");
    // Enter in a page's field does not close the dialog.
    f.cancelButton->setAutoDefault(false);
    f.saveButton->setAutoDefault(false);
    buttons->addWidget(f.cancelButton);
    buttons->addWidget(f.saveButton);
    verticalLayout_2->addWidget(f.buttonWidget);

    // Last, because it writes to the title label and both buttons, which must exist by then.
    retranslate();
}

void SettingsDialog::retranslate()
{
    form_->labelTitle->setText(tr("Ustawienia"));
    setWindowTitle(OVGuiUtils::windowTitleOf(form_->labelTitle->text()));
    form_->cancelButton->setText(tr("Zamknij"));
    form_->saveButton->setText(tr("Zapisz"));
}

// Adapts the window to low primary screens. At a height of 1080 the size from buildForm() stays;
// at 768 the window shrinks to its layout's hint but keeps the minimum height of 680; at 720 the
// minimum drops to 510 and the size is adjusted again.
void SettingsDialog::fitToScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int height = screen->geometry().height();
    if (height < 900)
        adjustSize();
    if (height < 730) {
        // The lower minimum has to be set before the second adjustSize(), since the first one
        // could not go below 680.
        setMinimumHeight(510);
        adjustSize();
    }
}

// Returns 0, the value of QDialog::Rejected, without showing the window when profile kind 1 has no
// engine. Other profile kinds open the dialog even without one.
int SettingsDialog::run()
{
    const OrvGuiCtx &context = guiCtx();
    if (context.profileKind == 1 && !context.coreCtx)
        return 0;
    return exec();
}

void SettingsDialog::saveButtonCliked()
{
    SettingsTabWidget *pages = form_->settingsWidget;
    // The failing page has shown why.
    if (!pages->validateAll())
        return;
    OrvGuiCtx &context = guiCtx();
    GuiConfig &config = *context.guiConfig;
    // The three "before" values must be taken ahead of saveAll(), which changes the live
    // configuration, the engine options and the language in memory.
    const GuiConfig::Snapshot configBefore = config.snapshot();
    const EngineOptions engineBefore(context.coreCtx);
    SettingsGeneralWidget *general = pages->form()->generalTab;
    const QString languageBefore = general->savedLanguageCode();
    // What the pages saved stays in memory for a later save.
    if (!pages->saveAll())
        return;
    // A store that cannot be written (a read-only registry) is told; the
    // program goes on with what is stored, and the dialog stays open for
    // another try.
    if (!context.saveSettings()) {
        // The rollback is complete before the message box opens. The box runs its own event loop,
        // and code running in it would otherwise see values that were not stored.
        config.restore(configBefore);
        engineBefore.restore();
        general->setSavedLanguageCode(languageBefore);
        QMessageBox::critical(nullptr, windowTitle(), tr("Ustawienia nie zostały zapisane."));
        return;
    }
    // The dialog stays open after a successful save as well; it is left through the other button,
    // Escape or the window's close button.
    QMessageBox::information(nullptr, windowTitle(), tr("Ustawienia zostały zapisane"));
}

void SettingsDialog::cancelButtonCliked()
{
    reject();
}

// QDialog calls this for Escape, too, so overriding it covers that key along with the button and
// closeEvent(). The pages are reverted before the base class hides the dialog and ends exec().
void SettingsDialog::reject()
{
    form_->settingsWidget->revertPages();
    form_->settingsWidget->onPendingActionsCanceled();
    QDialog::reject();
}

void SettingsDialog::closeEvent(QCloseEvent *event)
{
    cancelButtonCliked();
    // The dialog is already hidden at this point, so the base class accepts the event without
    // calling reject() a second time.
    QDialog::closeEvent(event);
}

void SettingsDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
    QDialog::changeEvent(event);
}
