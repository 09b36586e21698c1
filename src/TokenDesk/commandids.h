#pragma once

// Command, menu and control ids of the card manager: object names of its
// actions and widgets keep them.

// Menus of the card tree and the dialogs.
enum MenuId {
    kMenuCertificate = 101,
    kMenuDataObject = 104,
    kMenuInfoPairs = 105,
    kMenuPrivateKey = 106,
    kMenuPublicKey = 107,
    kMenuReader = 108,
    kMenuToken = 109,
    kMenuAttribute = 110,
    kMenuNoItem = 111,
    kMenuSecretKey = 112,
    kMenuAttributes = 113,
    kMenuMainTree = 114,
    kMenuTokenNotInitialized = 115,
    kMenuTokenUnrecognized = 116,
    kMenuTests = 419,
};

enum CommandId {
    kCmdInitToken = 40002,
    kCmdDeleteObject = 40003,
    kCmdChangeLabel = 40005,
    kCmdSaveValue = 40006,
    kCmdCreateDataObject = 40007,
    kCmdPinManagement = 40010,
    kCmdChangeId = 40014,
    kCmdTestCreateObject = 40020,
    kCmdCopy = 40029,
    kCmdSelectAll = 40030,
    kCmdShowCertificate = 40032,
    kCmdShowContent = 40037,
    kCmdShowOnlyReadersWithTokens = 40045,
    kCmdPkcs11Attributes = 40046,
    kCmdRefresh = 40048,
    kCmdLogin = 40051,
    kCmdLogout = 40052,
    kCmdCreateRequest = 40055,
    kCmdGenerateKeys = 40057,
    kCmdRegisterInCsp = 40058,
    kCmdRegisterLogonCertificate = 40059,
    kCmdEnableAdvancedCommands = 40061,
    kCmdShowDisableOperation = 40062,
    kCmdActivateCard = 40312,
    kCmdAdminPinInfo = 32880,
    kCmdImportKeyFile = 40018,
    kCmdTestKeyCertDetails = 40070,
    kCmdTestKeyOperations = 40071,
    kCmdExit = 57665,
};

// Controls of the dialogs.
enum ControlId {
    kCtlOk = 1,
    kCtlCancel = 2,
    kCtlTitle = 1070,
    kCtlSeparator = 1086,
    kCtlAttributeList = 1043,
    kCtlGrip = 1085,
    kCtlCopy = 1063,
    kCtlSaveAttribute = 1062,
};

// Message box styles and answers.
enum MessageBoxStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};
enum DialogResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
