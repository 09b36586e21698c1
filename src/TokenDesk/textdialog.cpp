#include "src/TokenDesk/textdialog.h"

#include "src/TokenDesk/asn1view.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/text3dstatic.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CTextDialog::CTextDialog(const QString &title, int iconIndex, const QString &objectName,
                         std::vector<std::uint8_t> data, int view, QWidget *parent)
    : QDialog(parent), m_data(std::move(data)), m_title(new CText3DStatic(this)), m_pages(new QStackedWidget(this)),
      m_text(new QPlainTextEdit(this)), m_tree(new CMTreeListCtrl(this)), m_rows(new ObjectProperties)
{
    setObjectName(QStringLiteral("422"));
    setWindowTitle(title);
    resize(640, 480);
    SetupTitleStatic(*m_title, title, iconIndex, kTitleSmallerFont);
    auto *name = new QLabel(objectName, this);
    name->setObjectName(QStringLiteral("objectName"));
    m_text->setReadOnly(true);
    m_text->setObjectName(QStringLiteral("dataText"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pages->addWidget(m_text);
    m_pages->addWidget(m_tree);
    const char *labels[3] = {"&Tekst", "&Szesnastkowo", "&ASN.1"};
    auto *choice = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(QString::fromUtf8(labels[i]), this);
        m_buttons[i]->setObjectName(QStringLiteral("view%1").arg(i + 1));
        choice->addWidget(m_buttons[i]);
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { SetView(i + 1); });
    }
    choice->addStretch(1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QString::number(kCtlOk));
    buttons->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("&Zamknij"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_title);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(name);
    body->addLayout(choice);
    body->addWidget(m_pages, 1);
    body->addWidget(buttons);
    layout->addLayout(body, 1);

    if (BuildAsn1ViewRows(*m_rows, m_data.data(), m_data.size()))
        m_tree->SetRoot(m_rows);
    else
        m_buttons[2]->setEnabled(false);
    SetView(view == 0 ? ChooseDataView(m_data.data(), m_data.size()) : view);
}

CTextDialog::~CTextDialog() { delete m_rows; }

void CTextDialog::SetView(int view)
{
    if (view == 3 && !m_buttons[2]->isEnabled())
        view = 2;
    if (view == 1) {
        const QString text = DataAsText(m_data.data(), m_data.size());
        // Bytes that are no text show as Latin-1 characters.
        m_text->setPlainText(text.isNull() ? QString::fromLatin1(reinterpret_cast<const char *>(m_data.data()),
                                                                 static_cast<int>(m_data.size()))
                                           : text);
    } else if (view != 3) {
        view = 2;
        m_text->setPlainText(DataAsHexDump(m_data.data(), m_data.size()));
    }
    m_view = view;
    m_pages->setCurrentWidget(view == 3 ? static_cast<QWidget *>(m_tree) : m_text);
    m_buttons[view - 1]->setChecked(true);
}

QString CTextDialog::GetShownText() const { return m_text->toPlainText(); }

const ObjectProperties &CTextDialog::GetAsn1Rows() const { return *m_rows; }
