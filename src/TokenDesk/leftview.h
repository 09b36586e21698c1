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

#include <functional>

class CPropertiesView;
class CTokendeskDoc;
class CertificateObj;
class ObjectCommandUi;
class ObjectInfo;
class Slot;
class Token;
struct PinCommandOptions;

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
    // Login, token initialisation, card activation and the PIN commands.
    void OnTokenPinCommand(int id);
    // The PIN items of a token's menu: the "Zarządzanie PIN-ami" submenu (or
    // its commands in its place), the administrator PIN's information.
    void AddTokenPinItems(class QMenu *menu, int menuId, const Token *token);
    // Command 40003: deletes the selected object (asking whether its related
    // objects go with it), or every object of the selected token.
    void OnDeleteObject();
    // Command 40052: logs the selected token out.
    void OnLogout();
    // Command 40058: the selected certificate's key container in the token's
    // CSP data object and the certificate in the store "MY" linked to it.
    void OnRegisterInCsp();
    // Command 40059: as 40058, its container becoming the default one (the
    // certificate of the Windows logon).
    void OnRegisterLogonCertificate();
    // Commands 40014 (change identifier), 40007 (create a data object on the
    // token) and 40006 (export a key, certificate or data object).
    void OnChangeId();
    // Command 40005: a new label for the selected object (and, when asked,
    // its related objects).
    void OnChangeLabel();
    void OnCreateDataObject();
    void OnSaveValue();
    // Key pair generation on the selected token.
    void OnGenerateKeys();
    // Keys and certificates from a file onto the selected token (the import
    // dialog shown again while the file does not read).
    void OnImportKeyFile();
    // The two test commands of menu 419.
    void OnTestKeyCertDetails();
    void OnTestKeyOperations();
    // One tick of the slot polling.
    void OnTimer();

    bool OnCommand(int id) override;

    // Command 40055: a PKCS#10 or CV request of the selected private key.
    void OnCreateRequest();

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
    // Sets the busy flag for a scope; Entered() false when it was set already.
    class BusyScope {
    public:
        explicit BusyScope(CLeftView &view) : m_view(view), m_entered(!view.m_busy) { view.m_busy = true; }
        ~BusyScope()
        {
            if (m_entered)
                m_view.m_busy = false;
        }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;
        bool Entered() const { return m_entered; }

    private:
        CLeftView &m_view;
        bool m_entered;
    };

    QTreeWidgetItem *NewItem(QTreeWidgetItem *parent, QTreeWidgetItem *after, const QString &text, int image,
                             ObjectInfo *node);
    void ForgetItems(QTreeWidgetItem *item);
    // The items of the token's reader built again from the nodes, the
    // token's item selected.
    void RebuildTokenItems(Token *token);
    // The token's objects read again from the card, then its items rebuilt.
    void ReloadTokenItems(Token *token);
    // Runs an object command with the tree's dialogs, busy meanwhile.
    void RunObjectCommand(const std::function<void(ObjectCommandUi &)> &command);
    void ForgetAllItems();
    void ShowMessageNode(const char *caption, int image);
    // Asks `question` and logs in when the token is not logged in as user:
    // 1 logged in (the objects were read again), 0 the answer was No, -1
    // Cancel or a failed login.
    int AskToLogIn(Token *token, const QString &question, bool withCancel);
    void RegisterCertificate(bool logon);
    // The application's settings that the PIN dialogs follow.
    static PinCommandOptions CommandOptions();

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
