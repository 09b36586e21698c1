/*
 * Runs the modal pick of one certificate and closes with acceptance when a row is selected. The
 * inner widget holds the list and the selection; the dialog adds the buttons, the title and the
 * decision to close. OK is disabled until the first selection, yet acceptance is tested again on
 * closing, since a double click reaches that slot without the button.
 */
#include "src/qtgui/selectusercertificatedialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/qtgui/certificatelistwidget.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/selectusercertificatewidget.h"

SelectUserCertificateDialog::SelectUserCertificateDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("SelectUserCertificateDialog");
    resize(758, 590);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(10, 10, 10, 10);
    widget = new SelectUserCertificateWidget(this);
    widget->setObjectName("widget");
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout->addWidget(widget);

    auto *horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName("horizontalLayout_2");
    horizontalLayout2->setSpacing(0);
    // Reads the style's margins first so that the left one can be kept while the other three are
    // replaced.
    const QMargins defaults = horizontalLayout2->contentsMargins();
    horizontalLayout2->setContentsMargins(defaults.left(), 10, 0, 0);
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    buttonBox->setLayoutDirection(Qt::LeftToRight);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setCenterButtons(false);
    horizontalLayout2->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout2);

    // Removes the "?" button from the title bar and keeps the remaining window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SelectUserCertificateDialog::on_buttonbox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SelectUserCertificateDialog::on_buttonbox_rejected);
    // Uses the list inside the widget directly, so the widget must have been created before this
    // line.
    connect(widget->listWidget, &QListWidget::itemSelectionChanged, this,
            &SelectUserCertificateDialog::onSelectionChanged);
    retranslateForm();
}

void SelectUserCertificateDialog::retranslateForm()
{
    setWindowTitle(OVGuiUtils::windowTitleOf(tr("Wybór certyfikatu użytkownika")));
}

void SelectUserCertificateDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void SelectUserCertificateDialog::setCertificates(QLinkedList<SignedCertificate *> certs)
{
    // Moves the list of pointers; the certificates themselves are neither copied nor taken over.
    widget->setCertificates(std::move(certs));
}

SignedCertificate *SelectUserCertificateDialog::selectedCertificate()
{
    return widget->selectedCertificate();
}

void SelectUserCertificateDialog::onSelectionChanged()
{
    // The signal also comes when a selection is cleared, and OK stays enabled then. That case is
    // caught in on_buttonbox_accepted(), which warns and leaves the dialog open.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void SelectUserCertificateDialog::on_buttonbox_accepted()
{
    if (selectedCertificate()) {
        done(QDialog::Accepted);
        return;
    }
    QMessageBox::warning(this, tr("Wybierz certyfikat"), tr("Nie wybrano certyfikatu"), QMessageBox::Ok);
}

void SelectUserCertificateDialog::on_buttonbox_rejected()
{
    done(QDialog::Rejected);
}
