/*
 * Shows the user's certificates in a tree and offers to set or reset the default, export one, or
 * register it. The model loads the records and does the work; this page turns its result enums
 * into message boxes. fillTree() passes the records to the tree in their loaded order, and the way
 * back from a row has two forms: the actions read a certificate pointer stored in the top-level
 * item, while the selection handler uses that item's index to ask the model for the record. Any
 * change of the records or of the default therefore has to be followed by fillTree().
 */
#include "src/qtgui/settingsusercertificatewidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinkedList>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/qtgui/certificatepointer.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/settingsusercertificatemodel.h"

namespace {

QString title() { return OVGuiUtils::boxTitle(); }

// These boxes block until the user closes them, so whatever follows a call waits for that.
void information(const QString &text) { QMessageBox::information(nullptr, title(), text, QMessageBox::Ok); }
void critical(const QString &text) { QMessageBox::critical(nullptr, title(), text, QMessageBox::Ok); }

// Puts the restart request on a second line, below the text of what was done. The translation
// context is named because a free function has no tr() of the class; the full stop stays outside
// the translated text.
QString restartText(const QString &done)
{
    return done + QLatin1Char('\n') +
           QCoreApplication::translate("SettingsUserCertificateWidget", "Proszę ponownie uruchomić program") +
           QLatin1Char('.');
}

// The token result that tells the user's certificate could not be read.
constexpr int kCertificateNotLoaded = 15;

}  // namespace

SettingsUserCertificateWidget::SettingsUserCertificateWidget(QWidget *parent)
    : QWidget(parent), form_(new Form), model_(std::make_unique<SettingsUserCertificateModel>())
{
    setObjectName(QStringLiteral("SettingsUserCertificateWidget"));
    resize(700, 590);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));

    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    f.scrollArea->setWidgetResizable(true);
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it along
    // with the groups inside.
    f.scrollAreaWidgetContents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(f.scrollAreaWidgetContents);
    column->setObjectName(QStringLiteral("verticalLayout"));

    f.certUserGroupBox = namedWidget(new QGroupBox(f.scrollAreaWidgetContents), "certUserGroupBox");
    f.certUserGroupBox->setFlat(true);
    auto *user = new QVBoxLayout(f.certUserGroupBox);
    user->setObjectName(QStringLiteral("verticalLayout_3"));
    f.certificateTreeWidget = namedWidget(new CertificateTreeWidget(f.certUserGroupBox), "certificateTreeWidget");
    QFont treeFont(QStringLiteral("MS Shell Dlg 2"));
    treeFont.setPointSize(8);
    f.certificateTreeWidget->setFont(treeFont);
    f.certificateTreeWidget->setHeaderHidden(true);
    user->addWidget(f.certificateTreeWidget);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    f.setAsDefaultCertificate = namedWidget(new QPushButton(f.certUserGroupBox), "setAsDefaultCertificate");
    f.resetDefaultCertificate = namedWidget(new QPushButton(f.certUserGroupBox), "resetDefaultCertificate");
    f.registerButton = namedWidget(new QPushButton(f.certUserGroupBox), "registerButton");
    f.loadButton = namedWidget(new QPushButton(f.certUserGroupBox), "loadButton");
    f.exportButton = namedWidget(new QPushButton(f.certUserGroupBox), "exportButton");
    buttons->addWidget(f.setAsDefaultCertificate);
    buttons->addWidget(f.resetDefaultCertificate);
    buttons->addStretch();
    buttons->addWidget(f.registerButton);
    buttons->addWidget(f.loadButton);
    buttons->addWidget(f.exportButton);
    user->addLayout(buttons);
    column->addWidget(f.certUserGroupBox);

    f.loadCertGroupBox = namedWidget(new QGroupBox(f.scrollAreaWidgetContents), "loadCertGroupBox");
    f.loadCertGroupBox->setFlat(true);
    auto *authority = new QHBoxLayout(f.loadCertGroupBox);
    f.selectCertLabel = namedWidget(new QLabel(f.loadCertGroupBox), "selectCertLabel");
    f.selectCertButton = namedWidget(new QPushButton(f.loadCertGroupBox), "selectCertButton");
    authority->addWidget(f.selectCertLabel);
    authority->addWidget(f.selectCertButton);
    column->addWidget(f.loadCertGroupBox);
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    outer->addWidget(f.scrollArea);
    retranslate();

    // Prepares the tree before loadCertificates() at the end of the constructor can fill it.
    f.certificateTreeWidget->initLayout();
    // These slots do not follow the on_object_signal naming, so they are connected by hand.
    // Renaming one to that pattern would connect it twice and run it twice on each click.
    connect(f.exportButton, &QPushButton::clicked, this, &SettingsUserCertificateWidget::exportCertificate);
    connect(f.loadButton, &QPushButton::clicked, this, &SettingsUserCertificateWidget::loadCertificates);
    connect(f.registerButton, &QPushButton::clicked, this, &SettingsUserCertificateWidget::registerCertificate);
    connect(f.certificateTreeWidget, &QTreeWidget::currentItemChanged, this,
            &SettingsUserCertificateWidget::selectedCertificateChanged);
    // Connects on_setAsDefaultCertificate_clicked, on_resetDefaultCertificate_clicked and
    // on_selectCertButton_clicked by object name. The names given above must match the slot names,
    // and the buttons must already be descendants of this page, so this has to come after the
    // scroll area received its contents.
    QMetaObject::connectSlotsByName(this);
    hideAuthorityGroup();

    // With a user certificate in the context the list is loaded at once. Without one the page
    // opens with an empty tree, and only the load button can be used.
    if (guiCtx().userCertificate()) {
        loadCertificates();
    } else {
        f.exportButton->setEnabled(false);
        f.registerButton->setEnabled(false);
        f.setAsDefaultCertificate->hide();
        f.resetDefaultCertificate->hide();
    }
}

SettingsUserCertificateWidget::~SettingsUserCertificateWidget()
{
    // Frees the struct of pointers only; the widgets are children of this page and are deleted by
    // Qt.
    delete form_;
    form_ = nullptr;
}

// Sets texts and the tree's style sheet but leaves visibility and enabled states alone, so it can
// run again at any time after the form is built.
void SettingsUserCertificateWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("Form"));
    f.certUserGroupBox->setTitle(tr("Certyfikat użytkownika"));
    f.certificateTreeWidget->setStyleSheet(tr("color: #444444;\n"));
    f.setAsDefaultCertificate->setText(tr("Ustaw domyślny"));
    f.resetDefaultCertificate->setText(tr("Resetuj domyślny"));
    f.registerButton->setText(tr("Zarejestruj"));
    f.loadButton->setText(tr("Wczytaj"));
    f.exportButton->setText(tr("Eksportuj"));
    f.loadCertGroupBox->setTitle(tr("Certyfikat urzędu"));
    f.selectCertLabel->setText(tr("Wczytaj certyfikat urzędu do bazy danych programu"));
    f.selectCertButton->setText(tr("Wskaż certyfikat..."));
}

// The select button is not hidden by itself; as a child of the hidden group it does not appear
// either.
void SettingsUserCertificateWidget::hideAuthorityGroup()
{
    form_->loadCertGroupBox->hide();
    form_->selectCertLabel->hide();
}

void SettingsUserCertificateWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        hideAuthorityGroup();
    }
}

// The pointer is stored in the top-level item, so a click on a detail row below a certificate
// counts as that certificate. Gives null when nothing is selected or the item carries no pointer.
// Callers must not delete the result, and they use it before the tree is filled again.
SignedCertificate *SettingsUserCertificateWidget::getSelectedCertificate()
{
    const QList<QTreeWidgetItem *> selected = form_->certificateTreeWidget->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    QTreeWidgetItem *item = selected.first();
    while (item->parent())
        item = item->parent();
    return item->data(0, certificatePointerRole).value<SignedCertificate *>();
}

void SettingsUserCertificateWidget::fillTree()
{
    Form &f = *form_;
    // Asked on each fill, because the default may have changed since the last one and an empty
    // stored identifier is cleared on the way. Without a default the identifier stays empty and
    // the reset button is hidden.
    const SettingsUserCertificateModel::DefaultMark mark = model_->defaultMark(*guiCtx().guiConfig);
    f.resetDefaultCertificate->setVisible(mark.shown);
    // The tree takes a linked list, so the records are copied over one by one. Their order must
    // not change here: selectedCertificateChanged() uses a row's index as the record's position.
    QLinkedList<CertificateDesc> shown;
    for (const CertificateDesc &record : model_->records)
        shown.append(record);
    f.certificateTreeWidget->loadCertificates(shown, mark.keyId);
}

void SettingsUserCertificateWidget::loadCertificates()
{
    const int code = model_->load(guiCtx());
    // On failure the tree and buttons stay as they were, while the model's list is already empty;
    // record() then returns null for rows still shown.
    if (code != 0) {
        // arg() replaces the lowest-numbered marker present, so %2 works with a single argument: a
        // code of 11 gives "Kod błędu: 11".
        critical(tr("%1").arg(Pkcs11Utils::errorText(kCertificateNotLoaded)) + QLatin1Char('\n') +
                 tr("Kod błędu: %2").arg(code));
        return;
    }
    fillTree();
    // An empty list is not an error: the tree is cleared of old rows by the fill and export is
    // switched off.
    const bool any = !model_->records.empty();
    if (any)
        form_->setAsDefaultCertificate->show();
    form_->exportButton->setEnabled(any);
}

void SettingsUserCertificateWidget::selectedCertificateChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    Form &f = *form_;
    // Happens when the tree loses its current item, for instance while it is emptied; there is
    // then nothing to register.
    if (!current) {
        f.registerButton->setEnabled(false);
        return;
    }
    f.setAsDefaultCertificate->show();
    // Only top-level items stand for certificates, so a detail row is first traced up to its root.
    QTreeWidgetItem *top = current;
    while (top->parent())
        top = top->parent();
    const CertificateDesc *record = model_->record(f.certificateTreeWidget->indexOfTopLevelItem(top));
    // A row without a record is still offered; only a record whose manufacturer the model refuses
    // takes the button away.
    const bool offered = !record || SettingsUserCertificateModel::mayRegister(*record);
    // Both states are set on each change, so a button hidden for one certificate returns when
    // another is chosen.
    f.registerButton->setEnabled(offered);
    f.registerButton->setVisible(offered);
}

void SettingsUserCertificateWidget::on_setAsDefaultCertificate_clicked()
{
    SignedCertificate *certificate = getSelectedCertificate();
    if (!certificate) {
        information(tr("Nie wybrano certyfikatu do ustawienia jako domyślny."));
        return;
    }
    // Required by setDefault() but not read here: fillTree() takes the identifier from the
    // configuration.
    std::string keyId;
    switch (SettingsUserCertificateModel::setDefault(guiCtx(), *certificate, keyId)) {
    case SettingsUserCertificateModel::SetDefaultResult::NoKeyId:
        critical(tr("Błąd podczas pobierania ID certyfikatu."));
        return;
    case SettingsUserCertificateModel::SetDefaultResult::AlreadyDefault:
        information(tr("Ten certyfikat jest już ustawiony jako domyślny."));
        return;
    case SettingsUserCertificateModel::SetDefaultResult::WriteFailed:
        critical(tr("Błąd podczas ustawiania domyślnego certyfikatu w rejestrze."));
        return;
    case SettingsUserCertificateModel::SetDefaultResult::Done:
        break;
    }
    // The configuration now holds the new identifier.
    fillTree();
    // Shown after the refill, so the new mark is already in the tree while the box is open.
    information(restartText(tr("Certyfikat został ustawiony jako domyślny.")));
}

void SettingsUserCertificateWidget::on_resetDefaultCertificate_clicked()
{
    // Any result other than 0 ends here with the tree left as it is.
    if (guiCtx().resetDefaultCertificate() != 0) {
        critical(tr("Błąd podczas resetowania domyślnego certyfikatu."));
        return;
    }
    information(restartText(tr("Domyślny certyfikat został zresetowany.")));
    // The reset cleared the configuration's default: no row is marked.
    fillTree();
}

// The authority-certificate import is never offered (its group stays hidden).
void SettingsUserCertificateWidget::on_selectCertButton_clicked() {}

void SettingsUserCertificateWidget::exportCertificate()
{
    SignedCertificate *certificate = getSelectedCertificate();
    if (!certificate) {
        information(tr("Nie wybrano certyfikatu do eksportowania."));
        return;
    }
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Zapisz plik"), OVGuiUtils::documentsDir(),
        tr("Pliki certyfikatów (*.crt)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)"), nullptr,
        OVGuiUtils::fileDialogOptions());
    // An empty name means the dialog was cancelled; nothing is written and the remembered folder
    // stays.
    if (chosen.isEmpty())
        return;
    // Stored before the write, so the folder is kept even when writing fails.
    OVGuiUtils::setDocumentsDir(QFileInfo(chosen).absolutePath());
    QString path;
    switch (SettingsUserCertificateModel::exportCertificate(*certificate, chosen, path)) {
    case SettingsUserCertificateModel::ExportResult::Written:
        showOrvalisMessage(QMessageBox::Information, tr("Certyfikat został porawnie zapisany do pliku."));
        break;
    // Both failures share one text; only missing write rights add a second line with the reason.
    case SettingsUserCertificateModel::ExportResult::WriteFailed:
    case SettingsUserCertificateModel::ExportResult::NotOpened:
        showOrvalisMessage(QMessageBox::Critical, tr("Wystapił błąd podczas zapisywania pliku"));
        break;
    case SettingsUserCertificateModel::ExportResult::NotOpenedNoRights:
        showOrvalisMessage(QMessageBox::Critical, tr("Wystapił błąd podczas zapisywania pliku") +
                                                      QLatin1Char('\n') + tr("Brak praw do zapisu"));
        break;
    }
}

void SettingsUserCertificateWidget::registerCertificate()
{
    SignedCertificate *certificate = getSelectedCertificate();
    if (!certificate) {
        information(tr("Nie wybrano certyfikatu do zarejestrowania."));
        return;
    }
    // Registration runs in this thread and may search all tokens, so the page does not react
    // meanwhile. The arrow is set back before the result is shown, so the wait cursor does not
    // remain behind the message box.
    setCursor(Qt::WaitCursor);
    const SettingsUserCertificateModel::RegisterResult result =
        SettingsUserCertificateModel::registerCertificate(guiCtx().coreCtx, *certificate);
    setCursor(Qt::ArrowCursor);
    switch (result) {
    // Two outcomes count as success with different texts: the base provider took the certificate,
    // or the second provider did.
    case SettingsUserCertificateModel::RegisterResult::BaseProvider:
        information(tr("Certyfikat zarejestrowany."));
        break;
    case SettingsUserCertificateModel::RegisterResult::Registered:
        information(tr("Certyfikat został zarejestrowany w systemie."));
        break;
    case SettingsUserCertificateModel::RegisterResult::NotRegistered:
        information(tr("Nie można zarejestrować certyfikatu w magazynie systemowym."));
        break;
    // The user broke it off, so no message follows.
    case SettingsUserCertificateModel::RegisterResult::Cancelled:
        break;
    }
}

bool SettingsUserCertificateWidget::isRemoteTokenCertificate(ORVctx *ctx, SignedCertificate *certificate)
{
    // Accepts a null pointer, answering false, before handing a reference to the model, which
    // could not express null.
    return certificate && SettingsUserCertificateModel::isRemoteTokenCertificate(ctx, *certificate);
}
