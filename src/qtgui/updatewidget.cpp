/*
 * Builds the settings page by hand, fills it from the program constants and the configuration, and
 * runs the update check on demand. A click posts the form through the page's own network manager,
 * and each finished answer comes back to one slot, which shows a message once there is a verdict.
 * A redirect makes that slot run again for the next answer. The check box reaches the
 * configuration only through save().
 */
#include "src/qtgui/updatewidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/programinfo.h"
#include "src/qtgui/updatecheck.h"

namespace {

// The trailing stretch keeps the widgets at the left edge. `second` may be null for a row with one
// widget. The layout has no parent until the caller adds it to another one, which also gives the
// widgets their parent.
QHBoxLayout *row(const char *name, QWidget *first, QWidget *second)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->addWidget(first);
    if (second)
        layout->addWidget(second);
    layout->addStretch();
    return layout;
}

}  // namespace

UpdateWidget::UpdateWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    setObjectName(QStringLiteral("UpdateWidget"));
    resize(700, 590);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *scroll = namedWidget(new QScrollArea(this), "scrollArea");
    scroll->setWidgetResizable(true);
    auto *contents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout"));

    Form &f = *form_;
    f.programInfoGroupBox = namedWidget(new QGroupBox(contents), "programInfoGroupBox");
    f.programInfoGroupBox->setFlat(true);
    auto *info = new QVBoxLayout(f.programInfoGroupBox);
    info->setObjectName(QStringLiteral("verticalLayout_3"));
    f.labelProductName = namedWidget(new QLabel, "labelProductName");
    f.labelProductName->setMinimumHeight(20);
    f.labelVersion = namedWidget(new QLabel, "labelVersion");
    f.labeVersionNumber = namedWidget(new QLabel, "labeVersionNumber");
    f.labelCompuilation = namedWidget(new QLabel, "labelCompuilation");
    f.labelCompilationNumber = namedWidget(new QLabel, "labelCompilationNumber");
    f.labelCompanyName = namedWidget(new QLabel, "labelCompanyName");
    f.labelCompanyName->setMinimumHeight(20);
    f.checkAtStartCheckBox = namedWidget(new QCheckBox, "checkAtStartCheckBox");
    f.checkUpdateButton = namedWidget(new QPushButton, "checkUpdateButton");
    f.checkUpdateButton->setMinimumWidth(120);
    info->addWidget(f.labelProductName);
    info->addLayout(row("horizontalLayout", f.labelVersion, f.labeVersionNumber));
    info->addLayout(row("horizontalLayout_2", f.labelCompuilation, f.labelCompilationNumber));
    info->addWidget(f.labelCompanyName);
    info->addSpacing(10);
    info->addWidget(f.checkAtStartCheckBox);
    info->addLayout(row("horizontalLayout_3", f.checkUpdateButton, nullptr));
    column->addWidget(f.programInfoGroupBox);
    column->addStretch();
    // The contents were created without a parent; the scroll area takes ownership of them here.
    scroll->setWidget(contents);
    outer->addWidget(scroll);

    // This has to follow the creation of all labels, since retranslate() uses the form's pointers
    // unchecked. The texts set after it are not translated, so they are set just once.
    retranslate();
    f.labelProductName->setText(QString::fromUtf8(kApplicationTitle));
    f.labeVersionNumber->setText(QString::fromLatin1(kProgramVersion));
    f.labelCompilationNumber->setText(QString::fromLatin1(kProgramBuild));
    f.checkAtStartCheckBox->setChecked(guiCtx().guiConfig->GuiCheckUpdate);

    // As a child of the page, the manager is deleted by Qt with it.
    manager_ = new QNetworkAccessManager(this);
    connect(manager_, &QNetworkAccessManager::finished, this, &UpdateWidget::on_httpDone);
    // Connects slots by the pattern on_<object name>_<signal>, so the button named
    // "checkUpdateButton" finds on_checkUpdateButton_clicked. Renaming an object or its slot
    // silently cuts the link. on_httpDone does not follow the pattern and is connected explicitly
    // above.
    QMetaObject::connectSlotsByName(this);
}

UpdateWidget::~UpdateWidget()
{
    // A reply that finishes from now on is not judged.
    disconnect(manager_, nullptr, this, nullptr);
    // This frees only the struct of pointers; the widgets belong to their Qt parents. The pointer
    // is cleared because on_httpDone and changeEvent test it.
    delete form_;
    form_ = nullptr;
}

void UpdateWidget::retranslate()
{
    Form &f = *form_;
    f.programInfoGroupBox->setTitle(tr("Informacje o programie"));
    f.labelVersion->setText(tr("wersja "));
    f.labelCompuilation->setText(tr("kompilacja "));
    f.labelCompanyName->setText(tr("Quenzel "));
    f.checkAtStartCheckBox->setText(tr("Automatycznie sprawdzaj podczas uruchamiania programu"));
    f.checkUpdateButton->setText(tr("Sprawdź aktualizacje"));
}

// Changes the configuration object in memory; nothing here writes it to disk.
bool UpdateWidget::save()
{
    guiCtx().guiConfig->GuiCheckUpdate = form_->checkAtStartCheckBox->isChecked();
    return true;
}

void UpdateWidget::on_checkUpdateButton_clicked()
{
    // The wait cursor stays after this slot returns, until on_httpDone resets it. When nothing was
    // sent no answer will come, so the failure branch has to reset it itself.
    setCursor(Qt::WaitCursor);
    if (!OVGuiUtils::checkForUpdate(manager_, *guiCtx().guiConfig)) {
        setCursor(Qt::ArrowCursor);
        QMessageBox::warning(nullptr, QString::fromUtf8(kApplicationTitle),
                             tr("Aktualizacja nie została sprawdzona, ponieważ nie skonfigurowano adresu serwera"),
                             QMessageBox::Ok);
    }
}

void UpdateWidget::on_checkAtStartCheckBox_stateChanged(int) {}

void UpdateWidget::on_httpDone(QNetworkReply *reply)
{
    setCursor(Qt::ArrowCursor);
    if (form_) {
        QString message;
        QVariant result;
        OVGuiUtils::evaluateUpdateReply(manager_, reply, message, result);
        // An invalid result means that a redirect was followed and the form posted again, so there
        // is nothing to tell the user yet.
        if (result.isValid())
            QMessageBox::information(nullptr, QString::fromUtf8(kApplicationTitle), message, QMessageBox::Ok);
    }
    // The manager leaves finished replies to the receiver of the signal. After a redirect the
    // reply is already scheduled for deletion; Qt accepts a second deleteLater and deletes the
    // object once.
    reply->deleteLater();
}

void UpdateWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
    QWidget::changeEvent(event);
}
