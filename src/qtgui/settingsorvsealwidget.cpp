/*
 * Builds a form with three text fields, fills it from the stored seal account and carries edits
 * back to it. Both saving and testing read the fields through typedAccount, so they work on the
 * same cleaned values. SettingsOrvSealModel decides whether a save stores, deletes or does
 * nothing, whether the account is complete enough to test, and which message a result gets; the
 * widget performs those decisions through guiCtx() and the engine calls. The changed_ flag links
 * the two halves: field signals and the clear button set it, and save() does nothing without it.
 */
#include "src/qtgui/settingsorvsealwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/settingsorvsealmodel.h"

using SettingsOrvSealModel::Account;

namespace {

QString qtext(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

}  // namespace

// The order matters: buildForm creates the fields and gives them object names, connectSlotsByName
// then finds the on_<name>_clicked slots through those names, and the stored account is loaded
// last. A nonzero result from getJPeltConfiguration leaves the fields empty.
SettingsOrvSealWidget::SettingsOrvSealWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    buildForm();
    // Matches slots to children by object name, so renaming a button in buildForm without renaming
    // its slot silently disconnects it. The spelling "testConncectionButton" therefore has to stay
    // the same in both places.
    QMetaObject::connectSlotsByName(this);
    Form &f = *form_;
    for (QLineEdit *edit : {f.jPeltAddressLineEdit, f.jPeltIdLineEdit, f.jPeltLoginLineEdit})
        connect(edit, &QLineEdit::textChanged, this, &SettingsOrvSealWidget::sealChanged);
    QString address, id, login;
    if (guiCtx().getJPeltConfiguration(address, id, login) == 0) {
        f.jPeltAddressLineEdit->setText(address);
        f.jPeltIdLineEdit->setText(id);
        f.jPeltLoginLineEdit->setText(login);
    }
}

// Form holds plain pointers, so this frees the struct and not the widgets. The widgets belong to
// the page's child tree and are deleted by the QWidget destructor afterwards.
SettingsOrvSealWidget::~SettingsOrvSealWidget()
{
    delete form_;
    form_ = nullptr;
}

// Runs once, from the constructor, before anything else touches the fields of form_. It ends with
// retranslate(), which needs every label and button to exist already.
void SettingsOrvSealWidget::buildForm()
{
    setObjectName(QStringLiteral("SettingsOrvSealWidget"));
    resize(700, 590);
    QFont eightPoint = font();
    eightPoint.setPointSize(8);
    setFont(eightPoint);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; background-color: rgb(240, 240, 240); }"));

    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    f.scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget further down hands it to the scroll area, which
    // then owns it and everything inside it.
    auto *contents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout_2"));

    f.jPeltQGroupBox = namedWidget(new QGroupBox(contents), "jPeltQGroupBox");
    f.jPeltQGroupBox->setFlat(true);
    f.jPeltQGroupBox->setCheckable(false);
    auto *groupColumn = new QVBoxLayout(f.jPeltQGroupBox);
    groupColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    f.jPeltAddressLabel = namedWidget(new QLabel(f.jPeltQGroupBox), "jPeltAddressLabel");
    f.jPeltAddressLineEdit = namedWidget(new QLineEdit(f.jPeltQGroupBox), "jPeltAddressLineEdit");
    f.jPeltAddressLineEdit->setMinimumWidth(300);
    f.jPeltIdLabel = namedWidget(new QLabel(f.jPeltQGroupBox), "jPeltIdLabel");
    f.jPeltIdLineEdit = namedWidget(new QLineEdit(f.jPeltQGroupBox), "jPeltIdLineEdit");
    f.jPeltLoginLabel = namedWidget(new QLabel(f.jPeltQGroupBox), "jPeltLoginLabel");
    f.jPeltLoginLineEdit = namedWidget(new QLineEdit(f.jPeltQGroupBox), "jPeltLoginLineEdit");
    f.testConncectionButton = namedWidget(new QPushButton(f.jPeltQGroupBox), "testConncectionButton");
    f.testConncectionButton->setDefault(true);
    f.testConncectionButton->setAutoDefault(true);
    f.clearButton = namedWidget(new QPushButton(f.jPeltQGroupBox), "clearButton");
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addWidget(f.testConncectionButton);
    buttons->addWidget(f.clearButton);
    grid->addWidget(f.jPeltAddressLabel, 0, 0);
    grid->addWidget(f.jPeltAddressLineEdit, 0, 1);
    grid->addWidget(f.jPeltIdLabel, 1, 0);
    grid->addWidget(f.jPeltIdLineEdit, 1, 1);
    grid->addWidget(f.jPeltLoginLabel, 2, 0);
    grid->addWidget(f.jPeltLoginLineEdit, 2, 1);
    // The buttons share row 2 with the login field, one column further right, so they need no row
    // of their own.
    grid->addLayout(buttons, 2, 2);
    groupColumn->addLayout(grid);
    f.line = namedWidget(new QFrame(f.jPeltQGroupBox), "line");
    f.line->setFrameShape(QFrame::HLine);
    f.line->setFrameShadow(QFrame::Sunken);
    groupColumn->addWidget(f.line);
    column->addWidget(f.jPeltQGroupBox);
    column->addStretch();
    f.scrollArea->setWidget(contents);
    outer->addWidget(f.scrollArea);

    // Each call places its second widget directly after its first, so the chain has to be written
    // from the first field to the last.
    setTabOrder(f.jPeltAddressLineEdit, f.jPeltIdLineEdit);
    setTabOrder(f.jPeltIdLineEdit, f.jPeltLoginLineEdit);
    setTabOrder(f.jPeltLoginLineEdit, f.testConncectionButton);
    retranslate();
}

// Holds all translatable texts of the page, so that a language change can set them again without
// rebuilding any widget.
void SettingsOrvSealWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("Form"));
    f.jPeltQGroupBox->setTitle(tr("Konfiguracja serwera OrvSeal"));
    f.jPeltAddressLabel->setText(tr("Adres serwera Orvalis Seal:"));
    f.jPeltIdLabel->setText(tr("Identyfikator Pieczęci:"));
    f.jPeltLoginLabel->setText(tr("Nazwa użytkownika:"));
    f.testConncectionButton->setText(tr("Test połączenia"));
    f.clearButton->setText(tr("Wyczyść"));
}

namespace {

// Qt strings are passed on as UTF-16, the form in which the model keeps its texts; qtext turns
// them back. The initializer order is address, seal identifier, user.
Account typedAccount(const SettingsOrvSealWidget::Form &f)
{
    return SettingsOrvSealModel::cleaned({f.jPeltAddressLineEdit->text().toStdU16String(),
                                          f.jPeltIdLineEdit->text().toStdU16String(),
                                          f.jPeltLoginLineEdit->text().toStdU16String()});
}

}  // namespace

void SettingsOrvSealWidget::sealChanged()
{
    changed_ = true;
}

void SettingsOrvSealWidget::on_clearButton_clicked()
{
    Form &f = *form_;
    for (QLineEdit *edit : {f.jPeltAddressLineEdit, f.jPeltIdLineEdit, f.jPeltLoginLineEdit})
        edit->clear();
    // QLineEdit::clear emits textChanged only when there was text to remove. Setting the flag here
    // makes the click count even when all three fields were already empty. The profile itself is
    // not touched until save().
    changed_ = true;
}

// An untouched page returns at once, leaving the profile alone. Otherwise the cleaned account
// decides the step: an address such as "host" leads to Store with all three texts, an emptied
// address leads to Delete.
bool SettingsOrvSealWidget::save()
{
    if (!changed_)
        return true;
    const Account account = typedAccount(*form_);
    savedAddress_ = qtext(account.address);
    savedId_ = qtext(account.sealId);
    savedLogin_ = qtext(account.user);
    switch (SettingsOrvSealModel::saveStep(changed_, account)) {
    case SettingsOrvSealModel::SaveStep::Store:
        guiCtx().setJPeltConfiguration(savedAddress_, savedId_, savedLogin_);
        break;
    case SettingsOrvSealModel::SaveStep::Delete:
        guiCtx().deleteJPeltConfiguration();
        break;
    case SettingsOrvSealModel::SaveStep::Nothing:
        break;
    }
    return true;
}

int SettingsOrvSealWidget::testConnection()
{
    const Account account = typedAccount(*form_);
    OrvGuiCtx &context = guiCtx();
    // The toLocal8Bit temporaries live until the end of this full expression, which keeps the
    // constData pointers valid for the whole call. Splitting the call up would require named
    // QByteArray variables.
    orvSetJPeltConfiguration(orvGetProfileFromCtx(context.coreCtx), qtext(account.address).toLocal8Bit().constData(),
                             qtext(account.sealId).toLocal8Bit().constData(),
                             qtext(account.user).toLocal8Bit().constData());
    // The account is already in the context's profile at this point, so cancelling the prompt ends
    // the test but does not take the typed values back out.
    if (!context.askPin(SealPassword))
        return EORV_SGN_PIN_NOT_PRES;
    return orvTestJPeltConnection(context.coreCtx, 0);
}

void SettingsOrvSealWidget::on_testConncectionButton_clicked()
{
    const QString title = OVGuiUtils::boxTitle(this);
    // Incomplete fields end here, before the engine's profile is changed or a password is asked
    // for.
    if (!SettingsOrvSealModel::complete(typedAccount(*form_))) {
        QMessageBox::critical(nullptr, title, tr("Uzupełnij wszystkie pola konfiguracji serwera."));
        return;
    }
    const int result = testConnection();
    // The model supplies the untranslated source text, and tr looks it up in this class's
    // translation context.
    const QString message = tr(SettingsOrvSealModel::resultMessage(result));
    if (SettingsOrvSealModel::isSuccess(result))
        QMessageBox::information(nullptr, title, message);
    else
        QMessageBox::critical(nullptr, title, message);
}

void SettingsOrvSealWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // retranslate() dereferences form_, hence the check for null.
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
}
