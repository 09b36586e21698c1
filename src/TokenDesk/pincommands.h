#pragma once

// The card tree's PIN commands over a token: login, the change, set,
// initialise and unblock of a PIN of its list, token initialisation
// (40002) and card activation (40312), with their messages and loops.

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
