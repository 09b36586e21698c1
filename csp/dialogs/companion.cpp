// The provider's dialogs library: the table the provider loads on its first
// dialog. Each call runs on the GUI thread of a Qt host, or on an
// application made here when the host has none.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstring>

#include "csp/device/csptrace.h"
#include "csp/dialogs/cspdialogsabi.h"
#include "csp/dialogs/selectcarddlg.h"
#include "csp/dialogs/signpindlg.h"
#include "csp/dialogs/waitwindow.h"
#include "csp/dialogs/windowfront.h"
#include "labasic/lasecure.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlghostqt.h"

namespace {

using namespace csp;

constexpr const char *kAppName = "quenzelcsp";
constexpr const char *kCaption = "KALVEX CSP (x64)";

std::string textOf(const char *text) { return text != nullptr ? text : ""; }

// Brings a modal window to the front once its loop runs (it is shown then).
void frontWhenShown(QWidget &window, bool topMost) {
    QTimer::singleShot(0, &window, [&window, topMost] { cspBringWindowToFront(&window, topMost); });
}

// Shows a dialog centred (on its owner, when it has one) and in front until
// it closes; true when accepted.
template <class Dialog>
bool runModal(Dialog &dialog, bool topMost, unsigned long owner) {
    dialog.initialise();
    cspSetOwnerWindow(&dialog, owner);
    cspCenterWindow(&dialog, nullptr);
    frontWhenShown(dialog, topMost);
    return dialog.exec() == QDialog::Accepted;
}

int pinDialog(const CspPinRequest *request, char *buffer, std::size_t capacity, std::size_t *length) {
    if (request == nullptr || buffer == nullptr || length == nullptr || capacity == 0) return kCspDialogFailed;
    laSecureZero(buffer, capacity);
    *length = 0;
    int result = kCspDialogNoWindow;
    DialogsOnGuiThread(
        [&] {
            result = kCspDialogFailed;
            CSignPinDlg dialog(nullptr, textOf(request->version));
            SignPinModel &model = dialog.model();
            model.prompt = textOf(request->prompt);
            model.container = textOf(request->container);
            model.reader = textOf(request->reader);
            model.serialNumber = textOf(request->serialNumber);
            model.process = textOf(request->process);
            if (request->pin != nullptr) {
                std::string handed(request->pin);
                model.setPin(handed);
                laSecureZero(handed.data(), handed.size());
            }
            if (!runModal(dialog, request->topMost, request->owner)) {
                result = kCspDialogCancel;
                return;
            }
            const char *pin = model.getPin();
            const std::size_t n = std::strlen(pin);
            if (n + 1 > capacity) return;
            std::memcpy(buffer, pin, n + 1);
            *length = n;
            result = kCspDialogOk;
        },
        kAppName);
    return result;
}

int selectCard(const CspSelectCardRequest *request, int *slot) {
    if (request == nullptr || request->device == nullptr || slot == nullptr) return kCspDialogFailed;
    *slot = -1;
    int result = kCspDialogNoWindow;
    DialogsOnGuiThread(
        [&] {
            result = kCspDialogFailed;
            CSelectCardDlg dialog;
            dialog.setDevice(request->device);
            dialog.setWaitForCard(request->waitForCard);
            dialog.setHotplug(request->hotplug);
            dialog.setPrompt(textOf(request->prompt));
            if (!runModal(dialog, request->topMost, request->owner)) {
                result = kCspDialogCancel;
                return;
            }
            *slot = dialog.getSelectedSlot();
            result = kCspDialogOk;
        },
        kAppName);
    return result;
}

int askYesNo(const char *text, const char *caption, bool topMost, unsigned long owner) {
    int result = kCspDialogNoWindow;
    DialogsOnGuiThread(
        [&] {
            QMessageBox box(QMessageBox::Question, QString::fromUtf8(caption != nullptr ? caption : kCaption),
                            QString::fromUtf8(textOf(text).c_str()), QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            cspSetOwnerWindow(&box, owner);
            frontWhenShown(box, topMost);
            result = box.exec() == QMessageBox::Yes ? kCspDialogOk : kCspDialogCancel;
        },
        kAppName);
    return result;
}

void *openWait(const char *text, bool topMost, unsigned long owner) {
    WaitWindowView *window = nullptr;
    DialogsOnGuiThread(
        [&] {
            window = new WaitWindowView(textOf(text), topMost);
            cspSetOwnerWindow(window, owner);
            window->show();
            cspBringWindowToFront(window, topMost);
            QApplication::processEvents();
        },
        kAppName);
    return window;
}

void closeWait(void *window) {
    if (window == nullptr) return;
    DialogsOnGuiThread([&] { delete static_cast<WaitWindowView *>(window); }, kAppName);
}

void setTrace(const char *path, int level) { setTraceTarget(path != nullptr ? path : "", level); }

const CspDialogsTable kTable = {kCspDialogsAbiVersion, DialogsCanShow, pinDialog, selectCard,
                                askYesNo,              openWait,       closeWait, setTrace};

}  // namespace

extern "C" __attribute__((visibility("default"))) const csp::CspDialogsTable *QuenzelCspDialogsTable() {
    return &kTable;
}
