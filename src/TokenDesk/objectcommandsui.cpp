#include "src/TokenDesk/objectcommandsui.h"

#include <QInputDialog>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/objectdialogviews.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/token.h"

#define U(text) QString::fromUtf8(text)

int WidgetObjectCommandUi::Ask(const CString &text, const CString &caption, unsigned style) {
    return ShowMessageBox(owner_, text, caption, style);
}

bool WidgetObjectCommandUi::LoginToken(Token &token) {
    if (token.IsLoggedIn()) return true;
    bool ok = false;
    QString pin = QInputDialog::getText(owner_, U("Logowanie"), U("Podaj PIN do tokenu %1:").arg(token.label.trimmed()),
                                        QLineEdit::Password, QString(), &ok);
    if (!ok) return false;
    const CK_RV rv = token.LoginWide(pin.utf16() ? reinterpret_cast<const char16_t *>(pin.utf16()) : u"",
                                     static_cast<int>(pin.size()), CKU_USER);
    pin.fill(QChar(u'\0'));
    if (rv != CKR_OK) {
        Ask(U("Błąd logowania: ") + (token.GetDevice() ? token.GetDevice()->GetErrorText(1) : QString()), QString(),
            MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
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
    dialog.SetHook([formats, allow](CFileDialogWithOption &d, int notification) {
        if (formats == nullptr) return AttributesOptionHook(allow, d, notification);
        int result = 0;
        return ExportDialogHook(*formats, d, notification, &result);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    request.path = dialog.selectedFiles().front();
    request.filterIndex = dialog.GetFilterIndex();
    request.states.clear();
    for (std::size_t i = 0; i < request.options.size(); ++i)
        request.states.push_back(dialog.GetOptionState(static_cast<int>(i)));
    return IDOK;
}

void WidgetObjectCommandUi::ObjectsChanged(Token &token) {
    if (onObjectsChanged) onObjectsChanged(token);
}
