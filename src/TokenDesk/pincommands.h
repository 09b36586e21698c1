#pragma once

// The card tree's PIN commands over a token: login, the change, set,
// initialise and unblock of a PIN of its list, token initialisation
// (40002) and card activation (40312), with their messages and loops.

class QAction;
class QMenu;
class QWidget;
class Token;

struct PinCommandOptions {
    bool grayOutUnavailable = false;
    bool advancedCommands = false;
    bool serviceMode = false;
};

// The login dialog for the token's user PIN; true when logged in.
bool LoginToToken(QWidget *owner, Token *token, const PinCommandOptions &options);
// One PIN operation (PinOperation) on PIN `pinIndex` of the token's list;
// true when it was done.
bool RunPinCommand(QWidget *owner, Token *token, int pinIndex, int operation, const PinCommandOptions &options);
// Command 40002; true when the token was initialised.
bool InitializeToken(QWidget *owner, Token *token, const PinCommandOptions &options);
// Command 40312; true when the card was activated.
bool ActivateCard(QWidget *owner, Token *token, const PinCommandOptions &options);

// Menu commands of one PIN of the token's list: operation `op` (PinOperation
// 1-4) on PIN i is 32800 + (op - 1) * 16 + i, its information 32880 + i
// (the administrator PIN's item of the uninitialised token's menu); up to
// 16 PINs.
inline constexpr int kCmdPinOperationFirst = 32800;
inline constexpr int kCmdPinInfoFirst = 32880;
inline constexpr int kMaxMenuPins = 16;
int PinCommandId(int operation, int pinIndex);
// The operation (0 for the information) and PIN of a command id; false for
// any other id.
bool DecodePinCommand(int id, int &operation, int &pinIndex);
// The PIN commands of the token's list put into `menu` before `before`
// (at the end when null): one submenu per PIN named by its label.
void AddPinCommands(QMenu *menu, QAction *before, const Token *token);
// The PIN information dialog of PIN `pinIndex`.
void ShowPinInformation(QWidget *owner, Token *token, int pinIndex);
// The administrator PIN's index in the token's list, -1 none.
int TokenAdminPinIndex(const Token *token);
