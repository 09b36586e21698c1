#include "src/TokenDesk/leftview.h"

#include "src/TokenDesk/keygenviews.h"


#include "app/pkcs11_format.h"
#include "src/TokenDesk/pincommands.h"
#include "app/pkcs11_names.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/importfile.h"
#include "src/TokenDesk/keyfiledialogs.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/objectcommands.h"
#include "src/TokenDesk/objectcommandsui.h"
#include "src/TokenDesk/pkcs11attributesdlg.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "src/TokenDesk/treehelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

std::vector<QTreeWidgetItem *> SiblingsFrom(QTreeWidget *tree, QTreeWidgetItem *first)
{
    std::vector<QTreeWidgetItem *> level;
    if (!first)
        return level;
    if (QTreeWidgetItem *parent = first->parent()) {
        for (int i = parent->indexOfChild(first); i < parent->childCount(); ++i)
            level.push_back(parent->child(i));
    } else {
        for (int i = tree->indexOfTopLevelItem(first); i >= 0 && i < tree->topLevelItemCount(); ++i)
            level.push_back(tree->topLevelItem(i));
    }
    return level;
}

QTreeWidgetItem *FindInLevel(const std::vector<QTreeWidgetItem *> &level, const ObjectInfo *node,
                             QTreeWidgetItem *&startAfter)
{
    for (QTreeWidgetItem *item : level) {
        if (!startAfter && CLeftView::NodeOf(item) == node)
            return item;
        if (item == startAfter)
            startAfter = nullptr;
    }
    for (QTreeWidgetItem *item : level) {
        std::vector<QTreeWidgetItem *> children;
        for (int i = 0; i < item->childCount(); ++i)
            children.push_back(item->child(i));
        if (QTreeWidgetItem *found = FindInLevel(children, node, startAfter))
            return found;
    }
    return nullptr;
}

template <class T, class F>
void ForEachNode(const TypedPointerList<T> &list, F f)
{
    for (ListPosition p = list.GetHeadPosition(); p;)
        f(list.GetNext(p));
}

QString ObjectItemText(CardObjectInfo &node)
{
    const QString label = node.GetLabel();
    if (!label.isEmpty())
        return label;
    return node.properties.GetCaption().isEmpty() ? U("<bez etykiety>") : node.properties.GetCaption();
}

// A blank-padded label without its padding.
QString Unpadded(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

QString Field(const unsigned char *bytes, int length) { return Utf8BytesToCString(bytes, length).trimmed(); }

QString Version(const CK_VERSION &v) { return QStringLiteral("%1.%2").arg(v.major).arg(v.minor); }

QString Flags(CK_FLAGS flags, const CkNameTable &table)
{
    const long needed = FormatFlags(flags, table, nullptr, 0);
    std::vector<char> text(static_cast<std::size_t>(needed < 0 ? -needed : needed) + 1);
    FormatFlags(flags, table, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

QString Count(CK_ULONG value)
{
    if (value == CK_UNAVAILABLE_INFORMATION)
        return U("<niedostępne>");
    if (value == CK_EFFECTIVELY_INFINITE)
        return U("<bez ograniczeń>");
    return QString::number(value);
}

}  // namespace

ObjectInfo *CLeftView::NodeOf(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<ObjectInfo *>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *FindTreeItemByData(QTreeWidget *tree, QTreeWidgetItem *first, const ObjectInfo *node,
                                    QTreeWidgetItem *&startAfter)
{
    return FindInLevel(SiblingsFrom(tree, first), node, startAfter);
}

bool IsTreeItemBelow(const QTreeWidgetItem *ancestor, const QTreeWidgetItem *item)
{
    if (!ancestor || !item)
        return false;
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

CLeftView::CLeftView(CTokendeskDoc &doc, QWidget *parent) : QTreeWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("leftView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    m_timer.setObjectName(QString::number(kTimerId));
    m_timer.setInterval(kTimerPeriod);
    // A periodic timer: a tick that finds the view busy leaves it armed.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedDetails(); });
    RebuildImageList();
}

CLeftView::~CLeftView()
{
    m_timer.stop();
    ForgetAllItems();
}

QTreeWidgetItem *CLeftView::NewItem(QTreeWidgetItem *parent, QTreeWidgetItem *after, const QString &text, int image,
                                    ObjectInfo *node)
{
    QTreeWidgetItem *item = nullptr;
    if (parent)
        item = new QTreeWidgetItem(parent, after);
    else
        item = new QTreeWidgetItem(this, after);
    if (!after && !parent) {
        // As the first root item.
        takeTopLevelItem(indexOfTopLevelItem(item));
        insertTopLevelItem(0, item);
    }
    item->setText(0, text);
    item->setIcon(0, CTokendeskApp::GetImageHolder().GetIcon(image, palette().color(QPalette::Base)));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    return item;
}

void CLeftView::ForgetItems(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        ForgetItems(item->child(i));
    if (item == m_defaultItem)
        m_defaultItem = nullptr;
    // Readers are root items and tokens their children. The nodes of object
    // items may be gone already (a token refresh deletes them first), so
    // they are told by their place, not by asking them.
    ObjectInfo *node = NodeOf(item);
    if (!node)
        return;
    if (!item->parent())
        static_cast<Slot *>(node)->treeItem = nullptr;
    else if (!item->parent()->parent())
        static_cast<Token *>(node)->treeItem = nullptr;
}

void CLeftView::ForgetAllItems()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        ForgetItems(topLevelItem(i));
    // Readers whose items are gone already (the document may have kept them).
    ForEachNode(m_doc.GetSlots(), [](Slot *slot) {
        slot->treeItem = nullptr;
        ForEachNode(slot->tokens, [](Token *token) { token->treeItem = nullptr; });
    });
}

void CLeftView::ShowMessageNode(const char *caption, int image)
{
    if (!m_details)
        return;
    m_messageNode.Clear();
    m_messageNode.SetCaption(U(caption));
    m_details->ShowItem(&m_messageNode, image);
}

void CLeftView::RefreshAll()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    m_timer.stop();
    {
        const QSignalBlocker block(this);
        ForgetAllItems();
        clear();
    }
    if (m_details) {
        ShowMessageNode("Odczyt zawartości kart...", CImageObjectHolder::kReading);
        m_details->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const bool loaded = m_doc.LoadModule();
    if (loaded || (m_doc.IsModuleLoaded() && m_doc.IsDeviceInitialized())) {
        m_defaultItem = nullptr;
        BuildTree();
        SelectDefaultItem();
        if (loaded)
            m_timer.start(kTimerPeriod);
    } else if (m_details) {
        m_details->ShowItem(&m_doc.GetStatus(), CImageObjectHolder::kError);
    }
}

void CLeftView::BuildTree()
{
    const bool onlyWithTokens = m_doc.showOnlyReadersWithTokens;
    if (!m_doc.HasSlots(false) || (onlyWithTokens && !m_doc.HasSlots(true))) {
        ShowMessageNode(m_doc.HasSlots(false) ? "Brak czytników z kartami" : "Brak czytników w systemie",
                        CImageObjectHolder::kNoReaders);
        return;
    }
    ForEachNode(m_doc.GetSlots(), [&](Slot *slot) {
        if (onlyWithTokens && !slot->tokenPresent)
            return;
        QTreeWidgetItem *last = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
        QTreeWidgetItem *item = NewItem(nullptr, last, slot->name, slot->GetImageIndex(), slot);
        slot->treeItem = item;
        FillSlotItem(slot, item);
        item->setExpanded(true);
    });
}

void CLeftView::FillSlotItem(Slot *slot, QTreeWidgetItem *item)
{
    std::vector<TokenEntry> listed;
    ForEachNode(slot->tokens, [&](Token *token) {
        if (!token->IsPresent())
            return;
        const std::uint8_t *key = token->tokenInfo.serialNumber;
        const std::size_t keyLength = sizeof token->tokenInfo.serialNumber;
        if (!token->IsUnrecognized()) {
            // Tokens without a key of their own are not shown.
            if (IsAllZero(key, keyLength) || IsAllBlank(key, keyLength))
                return;
            for (const TokenEntry &entry : listed) {
                if (TokenEntryMatches(entry, key, keyLength, token->label))
                    return;
            }
            listed.push_back({std::vector<std::uint8_t>(key, key + keyLength), token->label});
        }
        QTreeWidgetItem *last = item->childCount() ? item->child(item->childCount() - 1) : nullptr;
        QTreeWidgetItem *tokenItem = NewItem(item, last, Unpadded(token->label), token->GetImageIndex(), token);
        token->treeItem = tokenItem;
        auto addObjects = [&](auto &list) {
            ForEachNode(list, [&](CardObjectInfo *node) {
                QTreeWidgetItem *after = tokenItem->childCount() ? tokenItem->child(tokenItem->childCount() - 1)
                                                                 : nullptr;
                NewItem(tokenItem, after, ObjectItemText(*node), node->GetImageIndex(), node);
            });
        };
        addObjects(token->privateKeys);
        addObjects(token->publicKeys);
        addObjects(token->certificates);
        addObjects(token->secretKeys);
        addObjects(token->dataObjects);
        tokenItem->setExpanded(true);
        if (!m_defaultItem)
            m_defaultItem = tokenItem;
    });
}

void CLeftView::RebuildTokenItems(Token *token)
{
    auto *tokenItem = static_cast<QTreeWidgetItem *>(token ? token->treeItem : nullptr);
    QTreeWidgetItem *slotItem = tokenItem ? tokenItem->parent() : nullptr;
    ObjectInfo *node = NodeOf(slotItem);
    if (!node || node->GetKind() != kKindSlot)
        return;
    DeleteChildItems(slotItem);
    FillSlotItem(static_cast<Slot *>(node), slotItem);
    slotItem->setExpanded(true);
    if (auto *item = static_cast<QTreeWidgetItem *>(token->treeItem))
        setCurrentItem(item);
    ShowSelectedDetails();
}

void CLeftView::DeleteChildItems(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (IsTreeItemBelow(item, currentItem()))
        setCurrentItem(item);
    while (item->childCount() > 0) {
        QTreeWidgetItem *child = item->child(0);
        ForgetItems(child);
        delete child;
    }
}

void CLeftView::SelectDefaultItem()
{
    QTreeWidgetItem *item = m_defaultItem ? m_defaultItem : (topLevelItemCount() ? topLevelItem(0) : nullptr);
    if (item)
        setCurrentItem(item);
}

void CLeftView::RebuildImageList()
{
    const CImageObjectHolder &images = CTokendeskApp::GetImageHolder();
    const QColor background = palette().color(QPalette::Base);
    std::vector<QTreeWidgetItem *> stack;
    for (int i = 0; i < topLevelItemCount(); ++i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        if (ObjectInfo *node = NodeOf(item))
            item->setIcon(0, images.GetIcon(node->GetImageIndex(), background));
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
}

void CLeftView::ShowSelectedDetails()
{
    if (!m_details)
        return;
    m_details->ShowItem(nullptr, -1);
    if (ObjectInfo *node = GetSelectedNode())
        m_details->ShowItem(&node->properties, node->GetImageIndex());
}

void CLeftView::OnTimer()
{
    if (m_busy)
        return;
    const bool onlyWithTokens = m_doc.showOnlyReadersWithTokens;
    BusyScope busy(*this);
    m_timer.stop();

    QTreeWidgetItem *selected = currentItem();
    QTreeWidgetItem *newSelection = nullptr;
    bool selectionRemoved = false;
    QTreeWidgetItem *insertAfter = nullptr;
    {
        const QSignalBlocker block(this);
        ForEachNode(m_doc.GetSlots(), [&](Slot *slot) {
            bool ancestor = false;
            bool changed = slot->RefreshTokens() != 0;
            auto *slotItem = static_cast<QTreeWidgetItem *>(slot->treeItem);
            if (changed && slotItem) {
                if (IsTreeItemBelow(slotItem, selected)) {
                    newSelection = slotItem;
                    ancestor = true;
                } else if (selected == slotItem) {
                    newSelection = slotItem;
                }
                DeleteChildItems(slotItem);
                if (ancestor)
                    selected = slotItem;
            }
            if (slot->tokenPresent) {
                if (!slotItem) {
                    slotItem = NewItem(nullptr, insertAfter, slot->name, slot->GetImageIndex(), slot);
                    slot->treeItem = slotItem;
                    changed = true;
                }
                if (changed) {
                    FillSlotItem(slot, slotItem);
                    slotItem->setExpanded(true);
                    if (newSelection == slotItem && slotItem->childCount() > 0)
                        newSelection = slotItem->child(0);
                }
            } else if (onlyWithTokens && slotItem) {
                // Also a selection below an unchanged reader goes with it.
                if (slotItem == selected || ancestor || IsTreeItemBelow(slotItem, selected)) {
                    selectionRemoved = true;
                    newSelection = nullptr;
                    selected = nullptr;
                }
                ForgetItems(slotItem);
                delete slotItem;
                slotItem = nullptr;
                slot->treeItem = nullptr;
            } else if (!onlyWithTokens && !slotItem) {
                slotItem = NewItem(nullptr, insertAfter, slot->name, slot->GetImageIndex(), slot);
                slot->treeItem = slotItem;
            }
            if (slotItem)
                insertAfter = slotItem;
        });
    }
    if (selectionRemoved && topLevelItemCount() == 0 && m_details) {
        if (!m_doc.IsModuleLoaded())
            ShowMessageNode("Błąd ładowania biblioteki", CImageObjectHolder::kError);
        else if (!m_doc.IsDeviceInitialized())
            ShowMessageNode("Błąd inicjowania biblioteki", CImageObjectHolder::kError);
        else if (!m_doc.HasSlots(false))
            ShowMessageNode("Brak czytników w systemie", CImageObjectHolder::kNoReaders);
        else
            ShowMessageNode("Brak czytników z kartami", CImageObjectHolder::kNoReaders);
    } else if (newSelection) {
        setCurrentItem(newSelection);
        ShowSelectedDetails();
    } else if (!selected) {
        // An empty tree keeps the details view's message (no readers).
        SelectDefaultItem();
        if (currentItem())
            ShowSelectedDetails();
    } else if (selected != currentItem()) {
        setCurrentItem(selected);
        ShowSelectedDetails();
    }
    m_timer.start(kTimerPeriod);
}

ObjectInfo *CLeftView::GetSelectedNode() const { return NodeOf(currentItem()); }

bool CLeftView::HasSelectedNode() const { return GetSelectedNode() != nullptr; }

Token *CLeftView::GetSelectedToken(QTreeWidgetItem **item) const
{
    ObjectInfo *node = GetSelectedNode();
    if (item)
        *item = node && node->GetKind() == kKindToken ? currentItem() : nullptr;
    return node && node->GetKind() == kKindToken ? static_cast<Token *>(node) : nullptr;
}

CertificateObj *CLeftView::GetSelectedCertificate() const
{
    ObjectInfo *node = GetSelectedNode();
    return node && node->GetKind() == kKindCertificate ? static_cast<CertificateObj *>(node) : nullptr;
}

bool CLeftView::IsCertificateSelected() const { return GetSelectedCertificate() != nullptr; }

void CLeftView::ShowContextMenu(QTreeWidgetItem *item, const QPoint *screenPoint)
{
    ObjectInfo *node = NodeOf(item);
    const CTokendeskApp *app = CTokendeskApp::Instance();
    const bool service = app && app->IsServiceMode();
    int menuId = kMenuNoItem;
    int defaultItem = kCmdPkcs11Attributes;
    const int kind = node ? node->GetKind() : 0;
    if (!node) {
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        menuId = (keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier) ? kMenuTests : kMenuNoItem;
        defaultItem = 0;
    } else if (kind == kKindSlot) {
        menuId = kMenuReader;
    } else if (kind == kKindToken) {
        auto *token = static_cast<Token *>(node);
        menuId = token->IsUnrecognized() ? kMenuTokenUnrecognized
                 : !token->IsInitialized() ? kMenuTokenNotInitialized
                                           : kMenuToken;
    } else if (kind == kKindCertificate) {
        menuId = kMenuCertificate;
        defaultItem = static_cast<CertificateObj *>(node)->isDecoded ? kCmdShowCertificate : kCmdPkcs11Attributes;
    } else if (kind == kKindPrivateKey) {
        menuId = kMenuPrivateKey;
    } else if (kind == kKindPublicKey) {
        menuId = kMenuPublicKey;
    } else if (kind == kKindData) {
        menuId = kMenuDataObject;
    } else if (kind == kKindSecretKey) {
        menuId = kMenuSecretKey;
    }
    CMenuEx *menu = LoadMenuResource(menuId, this);
    if (!menu)
        return;
    if (menuId == kMenuTokenNotInitialized) {
        // The administrator PIN's item names its place in the PIN list.
        auto *token = static_cast<Token *>(node);
        const tokendesk::PinList *pins = token->device ? token->device->GetPinList(token->GetSlotIndex()) : nullptr;
        const int admin = pins ? pins->FindAdminPin() : -1;
        if (QAction *info = FindMenuCommand(menu, kCmdAdminPinInfo)) {
            if (admin < 0) {
                menu->removeAction(info);
            } else if (admin > 0) {
                info->setData(kCmdAdminPinInfo + admin);
                info->setObjectName(QString::number(kCmdAdminPinInfo + admin));
            }
        }
    }
    if (kind == kKindToken && menuId == kMenuToken && static_cast<Token *>(node)->IsInactive())
        InsertMenuCommand(menu, kCmdLogin, kCmdActivateCard, U("&Aktywuj kartę..."));
    if (kind == kKindToken)
        AddTokenPinItems(menu, menuId, static_cast<Token *>(node));
    if (service) {
        if (kind == kKindCertificate) {
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdChangeId, U("Zmień &identyfikator..."));
        } else if (kind == kKindPrivateKey) {
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdSaveValue, U("&Zapisz wartość klucza..."));
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdChangeId, U("Zmień &identyfikator klucza..."));
        } else if (kind == kKindPublicKey) {
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdSaveValue, U("&Zapisz wartość klucza..."));
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdChangeId, U("Zmień &identyfikator klucza..."));
        } else if (kind == kKindData) {
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdChangeLabel, U("Zmień &etykietę..."));
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdSaveValue, U("&Zapisz wartość..."));
        } else if (kind == kKindSecretKey) {
            InsertMenuCommand(menu, kCmdDeleteObject, kCmdChangeId, U("Zmień &identyfikator klucza..."));
        }
    }
    QPoint at;
    if (screenPoint)
        at = *screenPoint;
    else if (item)
        at = viewport()->mapToGlobal(visualItemRect(item).topLeft());
    else
        at = viewport()->mapToGlobal(QPoint(0, 0));
    TrackPopupMenuAtCursor(menu, this, &at, defaultItem, kTrackImages);
    delete menu;
}

void CLeftView::AddTokenPinItems(QMenu *menu, int menuId, const Token *token)
{
    if (menuId == kMenuTokenNotInitialized) {
        // The administrator PIN's information carries that PIN's index.
        if (QAction *info = FindMenuCommand(menu, kCmdAdminPinInfo)) {
            const int admin = TokenAdminPinIndex(token);
            const int id = PinCommandId(0, admin);
            if (id == 0) {
                menu->removeAction(info);
                delete info;
            } else {
                info->setData(id);
                info->setObjectName(QString::number(id));
            }
        }
        return;
    }
    QAction *management = menuId == kMenuToken ? FindMenuCommand(menu, kCmdPinManagement) : nullptr;
    if (management == nullptr)
        return;
    const CTokendeskApp *app = CTokendeskApp::Instance();
    if (app && app->GetSettings().showPinContextMenuOnRoot) {
        AddPinCommands(menu, management, token);
    } else {
        auto *pins = new QMenu(management->text(), menu);
        AddPinCommands(pins, nullptr, token);
        pins->setEnabled(!pins->isEmpty());
        menu->insertMenu(management, pins);
    }
    menu->removeAction(management);
    delete management;
}

void CLeftView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click selects the item under the mouse first.
        QTreeWidgetItem *hit = itemAt(viewport()->mapFromGlobal(event->globalPos()));
        if (hit)
            setCurrentItem(hit);
        const QPoint at = event->globalPos();
        ShowContextMenu(hit, &at);
        return;
    }
    ShowContextMenu(currentItem(), nullptr);
}

void CLeftView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *hit = itemAt(event->pos());
    const QRect rect = hit ? visualItemRect(hit) : QRect();
    // Only the item's icon and label count; on the expand button or the
    // empty space beside them the control keeps its own handling.
    const int labelEnd = hit ? rect.left() + iconSize().width() + 12 + fontMetrics().horizontalAdvance(hit->text(0))
                             : 0;
    if (!hit || event->pos().x() < rect.left() || event->pos().x() > labelEnd) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    setCurrentItem(hit);
    ObjectInfo *node = NodeOf(hit);
    if (!node)
        return;
    if (node->GetKind() == kKindCertificate) {
        if (static_cast<CertificateObj *>(node)->isDecoded)
            OnShowCertificate();
        else
            OnPkcs11Attributes();
        return;
    }
    if (node->GetKind() == kKindToken && static_cast<Token *>(node)->IsUnrecognized())
        return;
    OnPkcs11Attributes();
}

void CLeftView::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        RebuildImageList();
}

bool CLeftView::OnCommand(int id)
{
    switch (id) {
    case kCmdRefresh:
        RefreshAll();
        return true;
    case kCmdPkcs11Attributes:
        OnPkcs11Attributes();
        return true;
    case kCmdShowCertificate:
        OnShowCertificate();
        return true;
    case kCmdDeleteObject:
        OnDeleteObject();
        return true;
    case kCmdLogout:
        OnLogout();
        return true;
    case kCmdRegisterInCsp:
        OnRegisterInCsp();
        return true;
    case kCmdRegisterLogonCertificate:
        OnRegisterLogonCertificate();
        return true;
    case kCmdLogin:
    case kCmdInitToken:
    case kCmdActivateCard:
        OnTokenPinCommand(id);
        return true;
    case kCmdChangeId:
        OnChangeId();
        return true;
    case kCmdChangeLabel:
        OnChangeLabel();
        return true;
    case kCmdCreateDataObject:
        OnCreateDataObject();
        return true;
    case kCmdSaveValue:
        OnSaveValue();
        return true;
    case kCmdCreateRequest: {
        BusyScope busy(*this);
        if (busy.Entered())
            OnCreateRequest();
        return true;
    }
    case kCmdGenerateKeys:
        OnGenerateKeys();
        return true;
    case kCmdImportKeyFile:
        OnImportKeyFile();
        return true;
    case kCmdTestKeyCertDetails:
        OnTestKeyCertDetails();
        return true;
    case kCmdTestKeyOperations:
        OnTestKeyOperations();
        return true;
    default:
        break;
    }
    if (int operation = 0, pin = 0; DecodePinCommand(id, operation, pin)) {
        OnTokenPinCommand(id);
        return true;
    }
    CMainFrame *frame = CTokendeskApp::Instance() ? CTokendeskApp::Instance()->GetMainFrame() : nullptr;
    return frame && frame->OnFrameCommand(id);
}

PinCommandOptions CLeftView::CommandOptions()
{
    PinCommandOptions options;
    if (const CTokendeskApp *app = CTokendeskApp::Instance()) {
        options.grayOutUnavailable = app->GetSettings().showDisableOperation;
        options.advancedCommands = app->AdvancedCommandsEnabled();
        options.serviceMode = app->IsServiceMode();
    }
    return options;
}

void CLeftView::OnTokenPinCommand(int id)
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    const PinCommandOptions options = CommandOptions();
    QTreeWidgetItem *item = nullptr;
    Token *token = GetSelectedToken(&item);
    bool changed = false;
    int operation = 0, pin = 0;
    if (DecodePinCommand(id, operation, pin)) {
        if (operation == 0)
            ShowPinInformation(this, token, pin);
        else
            RunPinCommand(this, token, pin, operation, options);
        // A PIN operation leaves the objects as they are.
    } else if (id == kCmdLogin)
        changed = LoginToToken(this, token, options);
    else if (id == kCmdInitToken)
        changed = InitializeToken(this, token, options);
    else
        changed = ActivateCard(this, token, options);
    if (changed && token && item) {
        // The token's objects were read again: rebuild its items.
        RebuildTokenItems(token);
    }
    ShowSelectedDetails();
}

namespace {

// The object commands' dialogs and messages, owned by the tree.
struct TreeCommandUi : WidgetObjectCommandUi {
    using WidgetObjectCommandUi::WidgetObjectCommandUi;
    bool LoginToken(Token &token) override
    {
        // The login reads the objects again: nothing may show the old nodes
        // meanwhile, and the tree gets the new ones whatever the outcome.
        if (beforeLogin)
            beforeLogin();
        const bool loggedIn = WidgetObjectCommandUi::LoginToken(token);
        ObjectsChanged(token);
        return loggedIn;
    }
    std::function<void()> beforeLogin;
};

CardObjectInfo *AsCardObject(ObjectInfo *node)
{
    return node && (node->GetKind() & kKindCardObject) ? static_cast<CardObjectInfo *>(node) : nullptr;
}

Token *TokenHolding(CardObjectInfo *object)
{
    return object ? dynamic_cast<Token *>(object->token) : nullptr;
}

}  // namespace

void CLeftView::RunObjectCommand(const std::function<void(ObjectCommandUi &)> &command)
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    TreeCommandUi ui(this);
    const CTokendeskApp *app = CTokendeskApp::Instance();
    ui.advanced = app && app->AdvancedCommandsEnabled();
    ui.pinOptions = CommandOptions();
    ui.onObjectsChanged = [this](Token &token) { RebuildTokenItems(&token); };
    ui.beforeLogin = [this] {
        if (m_details)
            m_details->ShowItem(nullptr, -1);
    };
    command(ui);
}

void CLeftView::OnChangeId()
{
    RunObjectCommand([this](ObjectCommandUi &ui) {
        CardObjectInfo *object = AsCardObject(GetSelectedNode());
        ChangeObjectId(TokenHolding(object), object, ui);
    });
}

void CLeftView::OnChangeLabel()
{
    RunObjectCommand([this](ObjectCommandUi &ui) {
        CardObjectInfo *object = AsCardObject(GetSelectedNode());
        ChangeObjectLabel(TokenHolding(object), object, ui);
    });
}

void CLeftView::OnCreateDataObject()
{
    RunObjectCommand([this](ObjectCommandUi &ui) { CreateDataObjectOnToken(GetSelectedToken(), ui); });
}

void CLeftView::OnSaveValue()
{
    RunObjectCommand([this](ObjectCommandUi &ui) {
        ObjectInfo *node = GetSelectedNode();
        if (node && node->GetKind() == kKindData)
            ExportDataObject(static_cast<DataObj *>(node), ui);
        else
            ExportKeyOrCertificate(TokenHolding(AsCardObject(node)), AsCardObject(node), ui);
    });
}

void CLeftView::OnGenerateKeys()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    Token *token = GetSelectedToken();
    if (!token)
        return;
    auto *tokenItem = static_cast<QTreeWidgetItem *>(token->treeItem);
    RunGenerateKeysCommand(this, *token, m_details, [&](bool before) {
        if (before) {
            DeleteChildItems(tokenItem);
            return;
        }
        QTreeWidgetItem *slotItem = tokenItem ? tokenItem->parent() : nullptr;
        if (!slotItem || !token->slot)
            return;
        setCurrentItem(slotItem);
        DeleteChildItems(slotItem);
        FillSlotItem(token->slot, slotItem);
        if (token->treeItem)
            setCurrentItem(static_cast<QTreeWidgetItem *>(token->treeItem));
        ShowSelectedDetails();
    });
}

void CLeftView::OnPkcs11Attributes()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ObjectInfo *node = GetSelectedNode();
    if (!node)
        return;
    const CTokendeskApp *app = CTokendeskApp::Instance();
    CPKCS11AttributesDlg dialog(this);
    Pkcs11AttributesModel &m = dialog.model;
    m.titleIcon = node->GetImageIndex();
    m.grayOutUnavailable = app && app->GetSettings().showDisableOperation;
    std::vector<CK_MECHANISM_TYPE> mechanisms;
    const int kind = node->GetKind();
    if (kind == kKindSlot) {
        auto *slot = static_cast<Slot *>(node);
        const CK_SLOT_INFO &info = slot->slotInfo;
        m.titleText = U("Atrybuty czytnika %1").arg(slot->name);
        m.infoPairs = {U("Opis"),          Field(info.slotDescription, sizeof info.slotDescription),
                       U("Producent"),     Field(info.manufacturerID, sizeof info.manufacturerID),
                       U("Wersja sprzętu"), Version(info.hardwareVersion),
                       U("Wersja oprogramowania"), Version(info.firmwareVersion),
                       U("Flagi"),         Flags(info.flags, kSlotFlagNames)};
    } else if (kind == kKindToken) {
        auto *token = static_cast<Token *>(node);
        const CK_TOKEN_INFO &info = token->tokenInfo;
        m.titleText = U("Atrybuty tokenu %1").arg(Unpadded(token->label));
        m.infoPairs = {U("Etykieta"), Field(info.label, sizeof info.label),
                       U("Producent"), Field(info.manufacturerID, sizeof info.manufacturerID),
                       U("Model"), Field(info.model, sizeof info.model),
                       U("Numer seryjny"), Field(info.serialNumber, sizeof info.serialNumber),
                       U("Flagi"), Flags(info.flags, kTokenFlagNames),
                       U("Maksymalna liczba sesji"), Count(info.ulMaxSessionCount),
                       U("Liczba otwartych sesji"), Count(info.ulSessionCount),
                       U("Maksymalna liczba sesji RW"), Count(info.ulMaxRwSessionCount),
                       U("Liczba otwartych sesji RW"), Count(info.ulRwSessionCount),
                       U("Maksymalna długość PIN-u"), Count(info.ulMaxPinLen),
                       U("Minimalna długość PIN-u"), Count(info.ulMinPinLen),
                       U("Pamięć publiczna (całkowita)"), Count(info.ulTotalPublicMemory),
                       U("Pamięć publiczna (wolna)"), Count(info.ulFreePublicMemory),
                       U("Pamięć prywatna (całkowita)"), Count(info.ulTotalPrivateMemory),
                       U("Pamięć prywatna (wolna)"), Count(info.ulFreePrivateMemory),
                       U("Wersja sprzętu"), Version(info.hardwareVersion),
                       U("Wersja oprogramowania"), Version(info.firmwareVersion)};
        if (info.flags & CKF_CLOCK_ON_TOKEN) {
            std::string time(reinterpret_cast<const char *>(info.utcTime), sizeof info.utcTime);
            while (!time.empty() && (time.back() == ' ' || time.back() == '\0'))
                time.pop_back();
            bool digits = time.size() >= 8 && time.size() <= 16 && time.size() % 2 == 0;
            for (char c : time)
                digits = digits && c >= '0' && c <= '9';
            if (digits) {
                FormatTokenTime(time);
                m.infoPairs.push_back(U("Czas tokenu"));
                m.infoPairs.push_back(QString::fromLatin1(time.c_str()));
            }
        }
        CK_ULONG count = 0;
        if (const CK_MECHANISM_TYPE *list = token->GetMechanisms(count)) {
            for (CK_ULONG i = 0; i < count; ++i) {
                char buffer[64];
                m.infoPairs.push_back(i == 0 ? U("Mechanizmy") : QString());
                m.infoPairs.push_back(U(MechanismName(list[i], buffer, sizeof buffer)));
            }
        }
        CK_SESSION_INFO session{};
        if (token->device && token->device->GetSessionInfo(token->GetSlotIndex(), &session)) {
            char buffer[64];
            m.infoPairs.push_back(U("Stan sesji"));
            m.infoPairs.push_back(U(SessionStateName(session.state, buffer, sizeof buffer)));
        }
    } else if (kind & kKindCardObject) {
        auto *object = static_cast<CardObjectInfo *>(node);
        if (HasReadError(*object)) {
            ShowMessageBox(this,
                           U("Podczas odczytu atrybutów obiektu wystąpił błąd: %1\nWartości niektórych atrybutów mogą "
                             "mieć nieprawidłową wartość.")
                               .arg(object->errorText),
                           QString(), MB_OK | MB_ICONWARNING);
        }
        const char *caption = "Atrybuty obiektu %1";
        switch (kind) {
        case kKindCertificate:
            caption = "Atrybuty certyfikatu %1";
            break;
        case kKindPrivateKey:
            caption = "Atrybuty klucza prywatnego %1";
            break;
        case kKindPublicKey:
            caption = "Atrybuty klucza publicznego %1";
            break;
        case kKindSecretKey:
            caption = "Atrybuty klucza sekretnego %1";
            break;
        case kKindData:
            caption = "Atrybuty obiektu danych %1";
            break;
        default:
            break;
        }
        m.titleText = U(caption).arg(object->GetLabel());
        CK_ATTRIBUTE *attributes = nullptr;
        CK_ULONG count = 0;
        if (tokendesk::CardAttributes *cache = object->GetPkcs11Object();
            cache && cache->GetTemplate(&attributes, &count, false) == CKR_OK) {
            m.attributes = attributes;
            m.attributeCount = static_cast<int>(count);
        } else {
            m.attributes = attributes;
            m.attributeCount = 0;
        }
        m.readErrors = &object->attributeErrors;
        if (app && app->IsServiceMode())
            m.objectHandle = static_cast<std::uint32_t>(object->handle);
    }
    dialog.exec();
}

void CLeftView::OnShowCertificate()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    CertificateObj *certificate = GetSelectedCertificate();
    if (!certificate)
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("certificateDialog"));
    dialog.setWindowTitle(U("Certyfikat"));
    dialog.resize(620, 520);
    auto *title = new CText3DStatic(&dialog);
    SetupTitleStatic(*title, certificate->properties.GetCaption(), certificate->GetImageIndex(), kTitleSmallerFont);
    auto *rows = new CMTreeListCtrl(&dialog);
    rows->SetRoot(&certificate->properties);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(U("&Zamknij"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(title);
    layout->addWidget(rows, 1);
    layout->addWidget(buttons);
    dialog.exec();
}

// The token's objects read again from the card, its items rebuilt (they let
// go of the old nodes first).
void CLeftView::ReloadTokenItems(Token *token)
{
    auto *tokenItem = static_cast<QTreeWidgetItem *>(token->treeItem);
    QTreeWidgetItem *slotItem = tokenItem ? tokenItem->parent() : nullptr;
    if (!slotItem) {
        token->ReadObjects();
        return;
    }
    // The items let go of the nodes before the lists are read again.
    DeleteChildItems(slotItem);
    token->treeItem = nullptr;
    token->ReadObjects();
    token->BuildProperties();
    FillSlotItem(token->slot, slotItem);
    if (token->treeItem)
        setCurrentItem(static_cast<QTreeWidgetItem *>(token->treeItem));
    ShowSelectedDetails();
}

void CLeftView::OnImportKeyFile()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    Token *token = GetSelectedToken();
    if (!token || !token->IsPresent() || token->IsUnrecognized() || !token->IsInitialized() || !token->device) {
        ShowMessageBox(this,
                       U("Wybrano nieobsługiwany token. W celu zaimportowania klucza, należy wybrać inny prawidłowy "
                         "token umożliwiający import kluczy."),
                       QString(), MB_OK | MB_ICONWARNING);
        return;
    }
    const QString caption = U("Import pliku");
    ImportOptions options;
    const QString model = Unpadded(Utf8BytesToCString(token->tokenInfo.model, sizeof token->tokenInfo.model));
    if (model == U("SetCOS 4.4.1a")) {
        if (ShowMessageBox(this,
                           U("Karta nie umożliwia importu klucza prywatnego.Możesz zaimportować certyfikaty z "
                             "pliku, ale próba importu klucza prywatnego się nie powiedzie.\n\nCzy chcesz "
                             "zaimportować inne obiekty niż klucze prywatne?"),
                           QString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        options.skipPrivateKeys = true;
    }
    if ((token->tokenInfo.flags & CKF_LOGIN_REQUIRED) &&
        AskToLogIn(token, U("Operacja importu klucza wymaga zalogowania się do tokenu. \nCzy chcesz się teraz "
                            "zalogować?"),
                   false) < 0)
        return;

    CImportFileDlg dialog(this);
    ImportSettings::Read().ApplyTo(dialog.model);
    std::unique_ptr<KeyFileContents> contents;
    for (;;) {
        if (dialog.exec() != IDOK) {
            dialog.model.WipePassword();
            return;
        }
        contents = std::make_unique<KeyFileContents>();
        const int read = contents->Read(dialog.model.filePath, dialog.model.password);
        if (read == kKeyFileOk)
            break;
        ShowMessageBox(this, ImportReadFailureText(read, dialog.model.filePath), caption, MB_OK | MB_ICONERROR);
    }
    dialog.model.WipePassword();
    ImportSettings::From(dialog.model).Write();

    options.defaultName = dialog.model.defaultName;
    options.useFriendlyNames = dialog.model.useFriendlyNames != 0;
    options.savePublicKeys = dialog.model.savePublicKeys != 0;
    if (dialog.model.confirmEachObject)
        options.confirm = [this, &caption](const ImportItem &item) {
            return ShowMessageBox(this, ImportConfirmationText(item), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
        };
    const ImportOutcome outcome = ImportKeyFileObjects(*token->device, token->GetSlotIndex(), *contents, options);
    if (outcome.error != 0)
        ShowMessageBox(this,
                       ImportWriteFailureText(outcome, token->device->GetErrorText(outcome.error),
                                              (token->slotFlags & (CKF_HW_SLOT | CKF_REMOVABLE_DEVICE)) != 0),
                       caption, MB_OK | MB_ICONERROR);
    else if (outcome.unsupportedKeys > 0)
        ShowMessageBox(this, U("Pominięto klucze nieobsługiwanego typu (%1).").arg(outcome.unsupportedKeys), caption,
                       MB_OK | MB_ICONWARNING);
    if (outcome.written > 0)
        ReloadTokenItems(token);
}

void CLeftView::OnTestKeyCertDetails()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    CKeyCertFileDetailsDialog dialog(this);
    dialog.exec();
}

void CLeftView::OnTestKeyOperations()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    CKeyOperationsDialog dialog(this);
    dialog.exec();
}
