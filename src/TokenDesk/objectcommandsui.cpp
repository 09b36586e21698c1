/*
 * Shows the object commands' questions and dialogs as Qt widgets over one owner window. Each Run
 * method fills a dialog from the caller's data, runs it modally and writes the result back only
 * when it was confirmed, so cancelling leaves the caller's data as it was.
 */
#include "src/TokenDesk/objectcommandsui.h"

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/objectdialogviews.h"
#include "src/TokenDesk/pincommands.h"
#include "src/TokenDesk/pinwidgets.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/token.h"

#define U(text) QString::fromUtf8(text)

int WidgetObjectCommandUi::Ask(const CString &text, const CString &caption, unsigned style) {
    return ShowMessageBox(owner_, text, caption, style);
}

bool WidgetObjectCommandUi::LoginToken(Token &token) {
    // A token that is already logged in needs no dialog and counts as success.
    if (token.IsLoggedIn()) return true;
    return LoginToToken(owner_, &token, pinOptions);
}

namespace {

// Runs the dialog over a copy of the model; IDOK gives the model back.
template <class Dialog, class Model>
int RunOnModel(QWidget *owner, Model &model) {
    Dialog dialog(owner);
    dialog.model = model;
    const int result = dialog.exec();
    if (result == IDOK) model = dialog.model;
    return result;
}

}  // namespace

int WidgetObjectCommandUi::RunChangeKeyId(ChangeKeyIdModel &model) {
    return RunOnModel<CChangeKeyIdDialog>(owner_, model);
}

int WidgetObjectCommandUi::RunLabelDialog(CString &label, const CString &optionText, int &option) {
    CLabelDlg dialog(owner_);
    dialog.edit()->setText(label);
    // With -1 no box is set up, and its state is not read back below either.
    if (option >= 0) dialog.SetOption(optionText, option);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    label = dialog.value;
    if (option >= 0) option = dialog.option()->isChecked() ? 1 : 0;
    return IDOK;
}

int WidgetObjectCommandUi::RunCreateDataObject(CreateDataObjectModel &model) {
    return RunOnModel<CCreateDataObjectDialog>(owner_, model);
}

int WidgetObjectCommandUi::RunExportDialog(ExportRequest &request) {
    CFileDialogWithOption dialog(owner_, true, request.title);
    for (const ExportRequest::Option &option : request.options) dialog.AddOption(option.text, option.state);
    dialog.SetNameFilters(request.filters);
    if (!request.defaultName.isEmpty()) dialog.selectFile(request.defaultName);
    ExportFormatList *formats = request.formats;
    const int allow = request.allowAttributes;
    // Set before exec, because exec calls the hook at once with its first notification, when the
    // options and filters must already be in place.
    dialog.SetHook([formats, allow](CFileDialogWithOption &d, int notification) {
        if (formats == nullptr) return AttributesOptionHook(allow, d, notification);
        int result = 0;
        return ExportDialogHook(*formats, d, notification, &result);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    request.path = dialog.selectedFiles().front();
    // Counted from 1, so the second filter gives 2.
    request.filterIndex = dialog.GetFilterIndex();
    // Cleared so that a request used twice does not keep old states; states[i] belongs to
    // options[i].
    request.states.clear();
    for (std::size_t i = 0; i < request.options.size(); ++i)
        request.states.push_back(dialog.GetOptionState(static_cast<int>(i)));
    return IDOK;
}

void WidgetObjectCommandUi::ObjectsChanged(Token &token) {
    // Without a callback the notice is dropped.
    if (onObjectsChanged) onObjectsChanged(token);
}
