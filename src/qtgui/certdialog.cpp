#include "src/qtgui/certdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <vector>

#include "libx509/certificate.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/userfiles.h"

struct CertDialog::Form {
    QWidget *widget = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle_2 = nullptr;
    CertificateTreeWidget *certificateTreeWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

CertDialog::CertDialog(SignedCertificate *certificate, QWidget *parent)
    : QDialog(parent), certificate(certificate), form(new Form)
{
    buildForm();
    form->certificateTreeWidget->initLayout();
    if (certificate)
        form->certificateTreeWidget->setCertificate(certificate);
    for (QAbstractButton *button : form->buttonBox->buttons()) {
        const QDialogButtonBox::StandardButton which = form->buttonBox->standardButton(button);
        if (which == QDialogButtonBox::Save)
            button->setText(tr("Eksportuj"));
        else if (which == QDialogButtonBox::Close)
            button->setText(tr("Zamknij"));
    }
    setWindowFlags(Qt::WindowFlags());
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().height() < 900) {
        setMinimumHeight(screen->geometry().height() - 120);
        adjustSize();
    }
    if (parent)
        move(parent->geometry().center() - rect().center());
}

CertDialog::~CertDialog() { delete form; }

void CertDialog::buildForm()
{
    setObjectName(QStringLiteral("CertDialog"));
    setWindowModality(Qt::ApplicationModal);
    resize(630, 529);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(520, 470);
    setMaximumSize(16777215, 16777215);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));

    auto *verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    form->widget = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"));
    auto *horizontalLayout_4 = new QHBoxLayout(form->widget);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(9);
    horizontalLayout_4->setContentsMargins(12, 0, 0, 0);
    form->labelIcon = new QLabel(form->widget);
    form->labelIcon->setObjectName(QStringLiteral("labelIcon"));
    form->labelIcon->setFixedSize(36, 36);
    form->labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/cert-42.png")));
    form->labelIcon->setScaledContents(true);
    horizontalLayout_4->addWidget(form->labelIcon);
    form->labelTitle_2 = new QLabel(form->widget);
    form->labelTitle_2->setObjectName(QStringLiteral("labelTitle_2"));
    QFont titleFont = form->labelTitle_2->font();
    titleFont.setPointSize(10);
    titleFont.setWeight(QFont::Bold);
    form->labelTitle_2->setFont(titleFont);
    horizontalLayout_4->addWidget(form->labelTitle_2);
    verticalLayout_2->addWidget(form->widget);

    verticalLayout_2->addWidget(OVGuiUtils::greyLine(this, QStringLiteral("line")));

    auto *verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(9, 18, 9, 18);
    form->certificateTreeWidget = new CertificateTreeWidget(this);
    form->certificateTreeWidget->setObjectName(QStringLiteral("certificateTreeWidget"));
    form->certificateTreeWidget->setHeaderLabels({QStringLiteral("1")});
    form->certificateTreeWidget->setHeaderHidden(true);
    verticalLayout->addWidget(form->certificateTreeWidget);
    verticalLayout_2->addLayout(verticalLayout);

    verticalLayout_2->addWidget(OVGuiUtils::greyLine(this, QStringLiteral("line_2")));

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins margins = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(9, margins.top(), 9, margins.bottom());
    form->buttonBox = new QDialogButtonBox(this);
    form->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    form->buttonBox->setMinimumHeight(50);
    form->buttonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Close);
    form->buttonBox->setCenterButtons(false);
    // Enter closes the window; exporting takes a deliberate click.
    form->buttonBox->button(QDialogButtonBox::Save)->setAutoDefault(false);
    form->buttonBox->button(QDialogButtonBox::Close)->setDefault(true);
    horizontalLayout->addWidget(form->buttonBox);
    verticalLayout_2->addLayout(horizontalLayout);

    retranslateForm();
    QMetaObject::connectSlotsByName(this);
}

void CertDialog::retranslateForm()
{
    form->labelTitle_2->setText(tr("Szczegóły certyfikatu"));
    setWindowTitle(OVGuiUtils::windowTitleOf(form->labelTitle_2->text()));
    form->labelIcon->setText(QString());
}

void CertDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void CertDialog::on_buttonBox_rejected() { reject(); }

void CertDialog::on_buttonBox_accepted()
{
    const QString filter = tr("Pliki certyfikatów (*.crt)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)");
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Zapisz plik"), OVGuiUtils::documentsDir(), filter,
                                                        nullptr, OVGuiUtils::fileDialogOptions());
    if (!chosen.isEmpty())
        exportTo(chosen);
}

void CertDialog::exportTo(const QString &chosen)
{
    if (saveTo(chosen))
        accept();
}

bool CertDialog::saveTo(const QString &chosen)
{
    std::vector<std::uint8_t> der;
    if (!certificate || certificate->encode(der) <= 0) {
        showOrvalisMessage(QMessageBox::Critical, QObject::tr("Wystapił błąd podczas zapisywania pliku:\n") + chosen);
        return false;
    }
    const QFileInfo info(chosen);
    QString path = info.absoluteFilePath();
    OVGuiUtils::setDocumentsDir(info.absolutePath());
    if (!path.endsWith(QStringLiteral(".crt")))
        path += QStringLiteral(".crt");
    const FileWrite written = OVGuiUtils::writeUserFile(
        path, QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size())));
    if (OVGuiUtils::toldWriteFailure(written, path))
        return false;
    showOrvalisMessage(QMessageBox::Information, QObject::tr("Certyfikat został poprawnie zapisany do pliku:\n") + path);
    return true;
}
