#pragma once

// The wait for the owner's confirmation of a remote signature or seal in the
// phone application: a modal, always-on-top window with animated dots, while
// the waiting remote call runs on a worker thread.

#include <QDialog>

#include <atomic>
#include <exception>
#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QThread;
class QTimer;

class CloudAcceptOnDeviceDialog : public QDialog {
    Q_OBJECT
public:
    // `kind`: 0 remote signature (zVera), 1 remote seal (kLoma); any other
    // kind keeps the neutral texts.
    CloudAcceptOnDeviceDialog(QWidget *parent, int kind, bool showCancel);
    ~CloudAcceptOnDeviceDialog() override;

    // The operation gets the cancellation flag and hands its result back
    // through what it captured. Returns when the window has closed and the
    // operation has ended; an exception that left the operation is thrown
    // here, after the window closed.
    void execWhileWaiting(const std::function<void(std::atomic_bool *)> &operation);

signals:
    // Emitted on the worker thread right after the operation returns.
    void callbackFinished();

public slots:
    void onDotTimerTick();
    void onCancelClicked();
    void onCallbackFinished();

private:
    void buildForm();
    void applyKindTexts();
    void startDots();
    void finishWorker();

    int kind;
    QLabel *phoneImageLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    QLabel *stepText1 = nullptr;
    QLabel *stepText3 = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *dots[3] = {nullptr, nullptr, nullptr};
    QGraphicsOpacityEffect *dotEffects[3] = {nullptr, nullptr, nullptr};
    QTimer *dotTimer = nullptr;
    int animationIndex = 0;
    std::atomic_bool cancelled{false};
    QThread *worker = nullptr;
    std::exception_ptr operationError;
};
