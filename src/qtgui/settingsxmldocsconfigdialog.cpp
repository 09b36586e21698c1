/*
 * Puts the editor of the XML document types in a window, between a white title band and a Close
 * button. The constructor builds the widgets but leaves the list empty: the caller has to call
 * buildView, which passes the call on to the editor. The Close button runs close(), and the editor
 * saves its types later, when the window is destroyed and takes its child widgets with it.
 */
#include "src/qtgui/settingsxmldocsconfigdialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsxmldocsconfigwidget.h"

namespace {

// White labels with a grey shaded bottom edge.
constexpr char kHeaderStyle[] =
    "QLabel { background-color: #ffffff; border: none; "
    "border-bottom: 3px solid qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #777777, stop:0.7 #bbbbbb, "
    "stop:0.7 #ffffff, stop:1 #ffffff); color: #222222; }";

}  // namespace

SettingsXmlDocsConfigDialog::SettingsXmlDocsConfigDialog(QWidget *parent) : QDialog(parent), form_(new Form)
{
    setObjectName(QStringLiteral("SettingsXmlDocsConfigDialog"));
    resize(773, 615);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    Form &f = *form_;
    f.widget = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"), 64);
    // A sheet set on the band also reaches labels added to it later, so the icon and the title
    // both get the shaded edge. The header's zero spacing and margins let the two edges meet as
    // one line.
    f.widget->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    auto *header = new QHBoxLayout(f.widget);
    header->setObjectName(QStringLiteral("horizontalLayout"));
    header->setSpacing(0);
    header->setContentsMargins(0, 0, 0, 0);
    f.labelIcon = new QLabel(f.widget);
    f.labelIcon->setObjectName(QStringLiteral("labelIcon"));
    f.labelIcon->setFixedSize(48, 64);
    f.labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/conf.png")));
    f.labelIcon->setScaledContents(true);
    // Leaves at most 44 by 48 pixels of the 48 by 64 label for the picture, which is scaled to
    // fill them.
    f.labelIcon->setContentsMargins(4, 8, 0, 8);
    header->addWidget(f.labelIcon);
    f.labelTitle = new QLabel(f.widget);
    f.labelTitle->setObjectName(QStringLiteral("labelTitle"));
    f.labelTitle->setFixedHeight(64);
    f.labelTitle->setIndent(9);
    QFont titleFont = f.labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    f.labelTitle->setFont(titleFont);
    header->addWidget(f.labelTitle, 1);
    outer->addWidget(f.widget);

    auto *body = new QVBoxLayout;
    body->setObjectName(QStringLiteral("verticalLayout_2"));
    body->setContentsMargins(9, 9, 9, 0);
    f.widget_2 = new SettingsXmlDocsConfigWidget(this);
    f.widget_2->setObjectName(QStringLiteral("widget_2"));
    f.widget_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    body->addWidget(f.widget_2);
    outer->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setContentsMargins(9, 0, 9, 0);
    f.buttonBox = new QDialogButtonBox(this);
    f.buttonBox->setObjectName(QStringLiteral("buttonBox"));
    f.buttonBox->setMinimumHeight(50);
    f.buttonBox->setStandardButtons(QDialogButtonBox::Close);
    buttons->addWidget(f.buttonBox);
    outer->addLayout(buttons);

    retranslate();
    // Joins on_buttonBox_rejected to the child whose object name is buttonBox, so that child must
    // exist and be named by now. Renaming either one breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

SettingsXmlDocsConfigDialog::~SettingsXmlDocsConfigDialog()
{
    // Frees the struct of pointers; the widgets belong to this window and go after this body, in
    // the base class destructor.
    delete form_;
}

void SettingsXmlDocsConfigDialog::retranslate()
{
    form_->labelTitle->setText(tr("Konfiguracja podpisu xml"));
    setWindowTitle(OVGuiUtils::windowTitleOf(form_->labelTitle->text()));
    form_->buttonBox->button(QDialogButtonBox::Close)->setText(tr("Zamknij"));
}

void SettingsXmlDocsConfigDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void SettingsXmlDocsConfigDialog::buildView()
{
    form_->widget_2->buildView();
}

// The Close button has the reject role, so a click on it arrives as rejected.
void SettingsXmlDocsConfigDialog::on_buttonBox_rejected()
{
    close();
}
