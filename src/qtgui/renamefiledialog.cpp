/*
 * Asks for a new file name, typed or picked in a save dialog, and on OK closes only if nothing of
 * that name exists yet. The constructor builds the whole form in code and gives the widgets object
 * names, one of which the automatic slot connection relies on. setCurrentFileName() and
 * setNewFileName() fill the form, and newFileName() reads the edited text back. The widgets are
 * children of the dialog and are deleted with it.
 */
#include "src/qtgui/renamefiledialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"

namespace {

// Two stops at 0.7, one grey and one white, make the border colour jump there instead of blending.
// The rule is set on the header widget and reaches both labels in it.
const char kHeaderStyle[] =
    "QLabel{\nbackground-color: white;\nborder: 0px;\nborder-bottom: 3px solid QLinearGradient( x1: 0, y1: 0, "
    "x2: 0, y2: 1,stop: 0 #777777,  stop: 0.7 #bbbbbb, stop: 0.7 #ffffff, stop: 1 #ffffff);\ncolor: #222222;\n}";

}  // namespace

RenameFileDialog::RenameFileDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("RenameFileDialogClass");
    resize(420, 249);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");

    auto *header = new QWidget(this);
    header->setObjectName("widget");
    header->setStyleSheet(kHeaderStyle);
    auto *horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto *label3 = new QLabel(header);
    label3->setObjectName("label_3");
    label3->setPixmap(QPixmap(":/images/images/info2.png"));
    label3->setStyleSheet("padding-left: 16px;\npadding-top: 16px;\npadding-bottom: 16px;\npadding-right: 0px;");
    horizontalLayout->addWidget(label3);
    auto *label4 = new QLabel(header);
    label4->setObjectName("label_4");
    label4->setStyleSheet("font-size: 12px;\nfont-weight: bold;");
    label4->setText(tr("Wprowadź nowa nazwę pliku"));
    horizontalLayout->addWidget(label4, 1);
    verticalLayout->addWidget(header);

    auto *body = new QWidget(this);
    body->setObjectName("widget_2");
    auto *verticalLayout2 = new QVBoxLayout(body);
    verticalLayout2->setObjectName("verticalLayout_2");
    auto *actualFileNameLabel = new QLabel(tr("Aktualna nazwa pliku:"), body);
    actualFileNameLabel->setObjectName("actualFileNameLabel");
    verticalLayout2->addWidget(actualFileNameLabel);
    actualFileName = new QLabel("TextLabel", body);
    actualFileName->setObjectName("actualFileName");
    verticalLayout2->addWidget(actualFileName);
    auto *newFileNameLabel = new QLabel(tr("Nowa nazwa pliku:"), body);
    newFileNameLabel->setObjectName("newFileNameLabel");
    verticalLayout2->addWidget(newFileNameLabel);
    lineEditNewFileName = new QLineEdit(body);
    lineEditNewFileName->setObjectName("lineEditNewFileName");
    verticalLayout2->addWidget(lineEditNewFileName);
    // Created without a parent; addLayout() below hands it to verticalLayout2, which then owns it.
    auto *horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName("horizontalLayout_2");
    auto *buttonSelect = new QPushButton(tr("Wskaż..."), body);
    buttonSelect->setObjectName("buttonSelect");
    // Push buttons in a dialog are auto-default, so with the focus here this one would take Enter
    // away from OK.
    buttonSelect->setAutoDefault(false);
    horizontalLayout2->addWidget(buttonSelect);
    horizontalLayout2->addStretch(1);
    verticalLayout2->addLayout(horizontalLayout2);
    labelErrorText = new QLabel(body);
    labelErrorText->setObjectName("labelErrorText");
    // A QLabel draws its text in WindowText; changing a copy of the palette colours this label
    // only.
    QPalette red = labelErrorText->palette();
    red.setColor(QPalette::WindowText, QColor(193, 2, 8));
    labelErrorText->setPalette(red);
    verticalLayout2->addWidget(labelErrorText);
    verticalLayout->addWidget(body, 1);

    auto *buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connects on_buttonSelect_clicked() through the object name "buttonSelect", so it must run
    // after that button is made and named. The my_on_ slots do not fit the naming pattern and are
    // connected by hand below.
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(OVGuiUtils::boxTitle(parentWidget()));
    // For an ActionRole button the box emits neither accepted nor rejected, so OK goes through the
    // check in my_on_buttonBox_accepted(). With AcceptRole the box would lead straight to accept()
    // and pass the check by.
    QPushButton *ok = buttonBox->addButton(tr("OK"), QDialogButtonBox::ActionRole);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    QPushButton *cancel = buttonBox->addButton(tr("Anuluj"), QDialogButtonBox::ActionRole);
    cancel->setObjectName("cancelButton");
    connect(ok, &QPushButton::clicked, this, &RenameFileDialog::my_on_buttonBox_accepted);
    connect(cancel, &QPushButton::clicked, this, &RenameFileDialog::my_on_buttonBox_rejected);
    adjustSize();
    // Never narrower than the form.
    resize(qMax(width(), 420), height());
}

void RenameFileDialog::setNewFileName(QString name)
{
    lineEditNewFileName->setText(name);
}

void RenameFileDialog::setCurrentFileName(QString name)
{
    actualFileName->setText(name);
}

QString RenameFileDialog::newFileName()
{
    return lineEditNewFileName->text();
}

void RenameFileDialog::my_on_buttonBox_rejected()
{
    reject();
}

void RenameFileDialog::my_on_buttonBox_accepted()
{
    const QString name = lineEditNewFileName->text();
    // A relative name is looked up in the process's current folder, and a folder of that name
    // counts as existing too. On a hit the dialog stays open with the text as typed.
    if (!name.isEmpty() && QFileInfo::exists(name)) {
        labelErrorText->setText(tr("Wskazany plik już istnieje.\nPodaj nazwę jeszcze nie istniejącego pliku."));
        return;
    }
    accept();
}

void RenameFileDialog::on_buttonSelect_clicked()
{
    // With DontConfirmOverwrite the save dialog lets an existing file through without a question;
    // the check on OK then refuses it.
    QFileDialog::Options options = QFileDialog::DontResolveSymlinks | QFileDialog::DontConfirmOverwrite;
    if (guiCtx().guiConfig && guiCtx().guiConfig->DontUseNativeFileDialogs)
        options |= QFileDialog::DontUseNativeDialog;
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Zapisz plik"), OVGuiUtils::documentsDir(),
                                                        tr("Wszystkie pliki (*.*)"), nullptr, options);
    // After a cancel the typed name, the error text and the remembered folder stay as they were.
    if (chosen.isEmpty())
        return;
    lineEditNewFileName->setText(chosen);
    labelErrorText->clear();
    OVGuiUtils::setDocumentsDir(QFileInfo(chosen).absolutePath());
}
