#include "src/TokenDesk/mainframe.h"

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/objectdialogviews.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSplitter>

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CMainFrame::CMainFrame(CTokendeskApp &app, CTokendeskDoc &doc) : m_app(app), m_doc(doc)
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    resize(900, 600);
    m_doc.showOnlyReadersWithTokens = m_app.GetSettings().showOnlyReadersWithTokens;
    m_doc.advancedCommands = m_app.AdvancedCommandsEnabled();
    OnCreateClient();
    BuildMenus();
    m_app.SetMainFrame(this);
}

CMainFrame::~CMainFrame()
{
    if (m_app.GetMainFrame() == this)
        m_app.SetMainFrame(nullptr);
}

void CMainFrame::OnCreateClient()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_left = new CLeftView(m_doc, m_splitter);
    m_details = new CPropertiesView(m_splitter);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_details);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({290, 100});
    m_left->SetDetailsView(m_details);
    m_details->SetTreeView(m_left);
    setCentralWidget(m_splitter);
}

QAction *CMainFrame::AddCommand(QMenu *menu, int id, const QString &text, bool checkable)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::number(id));
    action->setData(id);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

void CMainFrame::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(U("&Plik"));
    AddCommand(file, kCmdRefresh, U("&Odśwież"))->setShortcut(QKeySequence(Qt::Key_F5));
    file->addSeparator();
    AddCommand(file, kCmdExit, U("&Zakończ"));
    QMenu *view = menuBar()->addMenu(U("&Widok"));
    AddCommand(view, kCmdShowOnlyReadersWithTokens, U("&Pokaż tylko czytniki z kartami"), true)
        ->setChecked(m_doc.showOnlyReadersWithTokens);
    QMenu *settings = menuBar()->addMenu(U("&Ustawienia"));
    AddCommand(settings, kCmdShowDisableOperation, U("&Wyszarz niedostępne operacje"), true)
        ->setChecked(m_app.GetSettings().showDisableOperation);
    QAction *test = AddCommand(settings, kCmdTestCreateObject, U("Test Create Object Dialog\tCtrl+Alt_Shit+F12"));
    test->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12));
    test->setVisible(false);
    addAction(test);
}

void CMainFrame::Refresh() { m_left->RefreshAll(); }

bool CMainFrame::OnFrameCommand(int id)
{
    switch (id) {
    case kCmdShowOnlyReadersWithTokens: {
        m_doc.showOnlyReadersWithTokens = !m_doc.showOnlyReadersWithTokens;
        m_app.Settings().showOnlyReadersWithTokens = m_doc.showOnlyReadersWithTokens;
        WriteUserDword("showOnlyReadersWithTokens", m_doc.showOnlyReadersWithTokens ? 1 : 0);
        if (QAction *action = findChild<QAction *>(QString::number(id)))
            action->setChecked(m_doc.showOnlyReadersWithTokens);
        m_left->RefreshAll();
        return true;
    }
    case kCmdShowDisableOperation: {
        TokendeskSettings &settings = m_app.Settings();
        settings.showDisableOperation = !settings.showDisableOperation;
        WriteUserDword("showDisableOperation", settings.showDisableOperation ? 1 : 0);
        if (QAction *action = findChild<QAction *>(QString::number(id)))
            action->setChecked(settings.showDisableOperation);
        return true;
    }
    case kCmdTestCreateObject: {
        // The test dialog of an object to be created, empty.
        CCreateObjectDialog dialog(this);
        dialog.exec();
        return true;
    }
    case kCmdExit:
        close();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnCommand(int id)
{
    if (OnFrameCommand(id))
        return true;
    return m_left->OnCommand(id);
}
