#pragma once

// The action of a run, held by OrvGuiCtx::currentAction.
enum GuiAction {
    ActionSign = 0,
    ActionProtect = 1,
    ActionVerify = 2,
    ActionUnprotectVerify = 3,
    ActionMainWindow = 4,
    ActionAddSignature = 5,
    ActionTimestamp = 6,
    ActionContraSignature = 7,
    ActionLongForm = 8,
    ActionArchiveForm = 9,
    ActionSignatureInfo = 10,
    ActionDocumentView = 11,
    ActionSeal = 12,
};
