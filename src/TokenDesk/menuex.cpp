#include "src/TokenDesk/menuex.h"

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/tokendeskapp.h"

#include <QCursor>

#include <vector>

namespace {

struct Item {
    int id;  // 0 separator
    const char *text;
};

std::vector<Item> MenuItems(int id)
{
    const Item separator{0, nullptr};
    const Item attributes{kCmdPkcs11Attributes, "&Atrybuty PKCS#11..."};
    const Item remove{kCmdDeleteObject, "&Usuń"};
    const Item refresh{kCmdRefresh, "&Odśwież"};
    switch (id) {
    case kMenuCertificate:
        return {{kCmdShowCertificate, "Pokaż &certyfikat"},
                attributes,
                {kCmdSaveValue, "&Zapisz certyfikat do pliku..."},
                separator,
                {kCmdRegisterInCsp, "Zarejestruj w &magazynie systemowym (CSP)"},
                {kCmdRegisterLogonCertificate, "Zarejestruj jako certyfikat &logowania"},
                separator,
                remove};
    case kMenuDataObject:
        return {attributes, separator, remove};
    case kMenuInfoPairs:
        return {{kCmdCopy, "&Kopiuj"}, {kCmdSelectAll, "&Zaznacz wszystko"}};
    case kMenuPrivateKey:
        return {attributes, {kCmdCreateRequest, "Utwórz &zgłoszenie certyfikacyjne..."}, separator, remove};
    case kMenuPublicKey:
    case kMenuSecretKey:
        return {attributes, separator, remove};
    case kMenuReader:
        return {attributes, separator, refresh};
    case kMenuToken:
        return {{kCmdLogin, "&Zaloguj..."},
                {kCmdLogout, "&Wyloguj"},
                {kCmdPinManagement, "Zarządzanie PIN-ami"},
                separator,
                {kCmdCreateDataObject, "Utwórz dowolny obiekt danych..."},
                {kCmdGenerateKeys, "&Generuj parę kluczy..."},
                {kCmdImportKeyFile, "Import z pliku kluczy i certyfikatów..."},
                attributes,
                {kCmdInitToken, "&Zainicjuj token..."},
                separator,
                {kCmdDeleteObject, "Usuń &wszystkie obiekty..."}};
    case kMenuAttribute:
        return {{kCmdCopy, "&Kopiuj"}, {kCmdSaveValue, "Zapisz &atrybut..."}, {kCmdSelectAll, "&Zaznacz wszystko"}};
    case kMenuNoItem:
        return {refresh, {kCmdShowOnlyReadersWithTokens, "&Pokaż tylko czytniki z kartami"}};
    case kMenuAttributes:
        return {{kCmdCopy, "&Kopiuj"},
                {kCmdSaveValue, "Zapisz zaznaczone &atrybuty..."},
                {kCmdSelectAll, "&Zaznacz wszystko"}};
    case kMenuMainTree:
        return {refresh,
                separator,
                {kCmdShowOnlyReadersWithTokens, "&Pokaż tylko czytniki z kartami"},
                {kCmdShowDisableOperation, "&Wyszarz niedostępne operacje"}};
    case kMenuTokenNotInitialized:
        return {{kCmdInitToken, "&Zainicjuj token..."},
                {kCmdAdminPinInfo, "&Informacje o PIN-ie administratora..."},
                separator,
                attributes};
    case kMenuTokenUnrecognized:
        return {attributes, {kCmdInitToken, "&Zainicjuj token..."}};
    case kMenuTests:
        return {{kCmdTestCreateObject, "Test Create Object Dialog"},
                {kCmdTestKeyCertDetails, "Test KeyCert Details"},
                {kCmdTestKeyOperations, "TestKeyOperations Dialog"}};
    default:
        return {};
    }
}

MenuRunner &Runner()
{
    static MenuRunner runner;
    return runner;
}

}  // namespace

CMenuEx::CMenuEx(QWidget *parent) : QMenu(parent) {}

int CMenuEx::StandardImageOf(int id)
{
    switch (id) {
    case kCmdPkcs11Attributes:
        return 16;
    case kCmdShowCertificate:
        return 3;  // the certificate's image, as in the tree
    case kCmdRefresh:
        return 20;
    case kCmdDeleteObject:
        return 19;
    case kCmdLogin:
        return 14;
    case kCmdLogout:
        return 15;
    case kCmdCopy:
        return 17;
    case kCmdSaveValue:
        return 18;
    default:
        return -1;
    }
}

void CMenuEx::ApplyImages()
{
    const CImageObjectHolder &images = CTokendeskApp::GetImageHolder();
    for (QAction *action : actions()) {
        if (action->isSeparator())
            continue;
        if (auto *sub = dynamic_cast<CMenuEx *>(action->menu())) {
            sub->m_imageOf = m_imageOf;
            sub->ApplyImages();
            continue;
        }
        const int id = action->data().toInt();
        const int image = m_imageOf ? m_imageOf(id) : StandardImageOf(id);
        action->setIcon(image < 0 ? QIcon() : images.GetIcon(image));
    }
}

CMenuEx *LoadMenuResource(int id, QWidget *parent)
{
    const std::vector<Item> items = MenuItems(id);
    if (items.empty())
        return nullptr;
    auto *menu = new CMenuEx(parent);
    menu->setObjectName(QString::number(id));
    for (const Item &item : items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(item.text));
        action->setObjectName(QString::number(item.id));
        action->setData(item.id);
    }
    return menu;
}

QAction *FindMenuCommand(QMenu *menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->menu()) {
            if (QAction *found = FindMenuCommand(action->menu(), id))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

QAction *InsertMenuCommand(QMenu *menu, int beforeId, int id, const QString &text)
{
    QAction *before = nullptr;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->data().toInt() == beforeId)
            before = action;
    }
    auto *action = new QAction(text, menu);
    action->setObjectName(QString::number(id));
    action->setData(id);
    menu->insertAction(before, action);
    return action;
}

int TrackPopupMenuAtCursor(QMenu *menu, QWidget *owner, const QPoint *point, int defaultItem, unsigned flags)
{
    if (!menu)
        return -1;
    if (defaultItem != 0)
        menu->setDefaultAction(FindMenuCommand(menu, defaultItem));
    if (flags & kTrackImages) {
        if (auto *images = dynamic_cast<CMenuEx *>(menu))
            images->ApplyImages();
    }
    QPoint at = point ? *point : QCursor::pos();
    if (flags & kTrackRightAlign)
        at.rx() -= menu->sizeHint().width();
    QAction *chosen = Runner() ? Runner()(menu, at) : menu->exec(at);
    if (!chosen || chosen->isSeparator())
        return -1;
    const int id = chosen->data().toInt();
    if (flags & kTrackReturnCommand)
        return id;
    if (flags & kTrackReturnPosition) {
        const int position = menu->actions().indexOf(chosen);
        return position < 0 ? -2 : position;
    }
    if (auto *target = dynamic_cast<CommandTarget *>(owner))
        target->OnCommand(id);
    return 0;
}

int TrackPopupMenuResource(QWidget *window, int menuId, const QPoint &point, int defaultItem, unsigned flags)
{
    CMenuEx *menu = LoadMenuResource(menuId, window);
    if (!menu)
        return -1;
    const int result = TrackPopupMenuAtCursor(menu, window, &point, defaultItem, flags | kTrackImages);
    delete menu;
    return result;
}

void SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }
