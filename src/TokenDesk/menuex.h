#pragma once

// The card manager's popup menus: the menu resources by id, their images,
// and showing a menu at a point with the chosen command sent to its owner
// or returned.

#include <QMenu>
#include <QPoint>

#include <functional>

class QWidget;

// A window that takes the commands of its menus.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when the command was handled.
    virtual bool OnCommand(int id) = 0;
};

// A menu with the card manager's command images: from the standard
// command-to-image table, or from a callback giving the image index of an
// item id (-1 none).
class CMenuEx : public QMenu {
public:
    explicit CMenuEx(QWidget *parent = nullptr);
    void SetImageCallback(std::function<int(int)> callback) { m_imageOf = std::move(callback); }
    // Sets every item's image (submenus included).
    void ApplyImages();
    // The image of a command in the standard table, -1 none.
    static int StandardImageOf(int id);

private:
    std::function<int(int)> m_imageOf;
};

// Builds menu resource `id` (101-116, 419): its first submenu's items, each
// an action whose object name and data are its command id; null for an
// unknown id.
CMenuEx *LoadMenuResource(int id, QWidget *parent = nullptr);
// The action of a command in a menu and its submenus, or null.
QAction *FindMenuCommand(QMenu *menu, int id);
// Inserts an action (text, id) before the action `beforeId` (at the end
// when there is none).
QAction *InsertMenuCommand(QMenu *menu, int beforeId, int id, const QString &text);

// Flags of TrackPopupMenuAtCursor.
inline constexpr unsigned kTrackImages = 0x1;
inline constexpr unsigned kTrackRightAlign = 0x2;
inline constexpr unsigned kTrackReturnCommand = 0x10;
inline constexpr unsigned kTrackReturnPosition = 0x20;

// Marks the default item, shows the menu at `point` (null: the cursor).
// With kTrackReturnCommand the chosen id is returned, with
// kTrackReturnPosition its position (-2 not found); -1 when nothing was
// chosen. Otherwise the owner (a CommandTarget) receives the command and
// the result is 0.
int TrackPopupMenuAtCursor(QMenu *menu, QWidget *owner, const QPoint *point, int defaultItem, unsigned flags);
// Menu resource `menuId` shown at the screen point; the command goes to the window.
int TrackPopupMenuResource(QWidget *window, int menuId, const QPoint &point, int defaultItem, unsigned flags);

// How a menu is shown: tests replace it to pick an item of the shown menu
// (null restores the real popup).
using MenuRunner = std::function<QAction *(QMenu *, const QPoint &)>;
void SetMenuRunner(MenuRunner runner);
