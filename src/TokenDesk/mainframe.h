#pragma once

// The card manager's main window: a splitter with the card tree (290
// pixels) and the details view (100), the menu bar with the frame's own
// commands (40045 show only readers with tokens, 40062 gray out
// unavailable operations) and the refresh 40048.

#include "src/TokenDesk/menuex.h"

#include <QMainWindow>

#include <memory>

class CLeftView;
class CPropertiesView;
class CTokendeskApp;
class CTokendeskDoc;
class QSplitter;

class CMainFrame : public QMainWindow, public CommandTarget {
public:
    CMainFrame(CTokendeskApp &app, CTokendeskDoc &doc);
    ~CMainFrame() override;

    // Runs command 40048 of the tree view.
    void Refresh();
    bool OnCommand(int id) override;
    // The frame's own commands; false for the others.
    bool OnFrameCommand(int id);

    CLeftView *GetLeftView() const { return m_left; }
    CPropertiesView *GetDetailsView() const { return m_details; }
    QSplitter *GetSplitter() const { return m_splitter; }

private:
    void OnCreateClient();
    void BuildMenus();
    QAction *AddCommand(QMenu *menu, int id, const QString &text, bool checkable = false);

    CTokendeskApp &m_app;
    CTokendeskDoc &m_doc;
    QSplitter *m_splitter = nullptr;
    CLeftView *m_left = nullptr;
    CPropertiesView *m_details = nullptr;
};
