#pragma once

// The object commands' dialogs and messages in widgets, owned by a window
// (the card tree).

#include <functional>

#include "src/TokenDesk/objectcommands.h"
#include "src/TokenDesk/pincommands.h"

class QWidget;

class WidgetObjectCommandUi : public ObjectCommandUi {
public:
    explicit WidgetObjectCommandUi(QWidget *owner) : owner_(owner) {}

    int Ask(const CString &text, const CString &caption, unsigned style) override;
    bool LoginToken(Token &token) override;
    int RunChangeKeyId(ChangeKeyIdModel &model) override;
    int RunCreateDataObject(CreateDataObjectModel &model) override;
    int RunExportDialog(ExportRequest &request) override;
    void ObjectsChanged(Token &token) override;
    bool AdvancedCommandsEnabled() override { return advanced; }
    int RunLabelDialog(CString &label, const CString &optionText, int &option) override;

    bool advanced = false;
    // The login dialog's options.
    PinCommandOptions pinOptions;
    std::function<void(Token &)> onObjectsChanged;

private:
    QWidget *owner_;
};
