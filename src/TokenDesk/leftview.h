#pragma once

// The card tree (left pane): readers, their tokens and the tokens' objects,
// each item carrying its node; the 500 ms polling timer 10 that keeps the
// readers in step with inserted and removed cards; the commands of its
// menus. A busy flag keeps the timer and the commands from running inside
// each other.

#include "src/TokenDesk/menuex.h"
#include "src/TokenDesk/objectproperties.h"

#include <QTimer>
#include <QTreeWidget>

class CPropertiesView;
class CTokendeskDoc;
class CertificateObj;
class ObjectInfo;
class Slot;
class Token;

class CLeftView : public QTreeWidget, public CommandTarget {
public:
    static constexpr int kTimerId = 10;
    static constexpr int kTimerPeriod = 500;

    CLeftView(CTokendeskDoc &doc, QWidget *parent = nullptr);
    ~CLeftView() override;

    void SetDetailsView(CPropertiesView *view) { m_details = view; }
    CPropertiesView *GetDetailsView() const { return m_details; }

    // Command 40048: reloads the module and rebuilds the tree.
    void RefreshAll();
    void BuildTree();
    void FillSlotItem(Slot *slot, QTreeWidgetItem *item);
    void DeleteChildItems(QTreeWidgetItem *item);
    void SelectDefaultItem();
    void RebuildImageList();
    void ShowSelectedDetails();
    // The context menu of the item (null: none) at the screen point (null:
    // at the item's corner, or the view's).
    void ShowContextMenu(QTreeWidgetItem *item, const QPoint *screenPoint);
    void OnPkcs11Attributes();
    void OnShowCertificate();
    // One tick of the slot polling.
    void OnTimer();

    bool OnCommand(int id) override;

    Token *GetSelectedToken(QTreeWidgetItem **item = nullptr) const;
    CertificateObj *GetSelectedCertificate() const;
    bool IsCertificateSelected() const;
    bool HasSelectedNode() const;
    ObjectInfo *GetSelectedNode() const;

    static ObjectInfo *NodeOf(const QTreeWidgetItem *item);
    bool IsBusy() const { return m_busy; }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    QTreeWidgetItem *GetDefaultItem() const { return m_defaultItem; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Sets the busy flag for a scope; false when it was set already.
    class BusyScope;

    QTreeWidgetItem *NewItem(QTreeWidgetItem *parent, QTreeWidgetItem *after, const QString &text, int image,
                             ObjectInfo *node);
    void ForgetItems(QTreeWidgetItem *item);
    void ForgetAllItems();
    void ShowMessageNode(const char *caption, int image);
    void NotThere();

    CTokendeskDoc &m_doc;
    CPropertiesView *m_details = nullptr;
    QTreeWidgetItem *m_defaultItem = nullptr;
    bool m_busy = false;
    QTimer m_timer;
    ObjectProperties m_messageNode;
};

// The first item from `first` on (its level, then each of them in turn,
// recursively) whose data is `node`, after `startAfter` when that is given
// (it is set to null once passed).
QTreeWidgetItem *FindTreeItemByData(QTreeWidget *tree, QTreeWidgetItem *first, const ObjectInfo *node,
                                    QTreeWidgetItem *&startAfter);
// The item lies anywhere below `ancestor` (not the ancestor itself).
bool IsTreeItemBelow(const QTreeWidgetItem *ancestor, const QTreeWidgetItem *item);
