/*
 * Offers two actions as signals and leaves the work to the window, which also switches them on and
 * off through the accessors.
 */
#pragma once

// The change-token-PIN window's tool bar: "Odśwież" and "Zmień PIN".

#include <QToolBar>

class QAction;
class QMainWindow;

class ChangePinToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit ChangePinToolBar(QMainWindow *parent);

    QAction *refreshAction() const { return refreshAction_; }
    QAction *changePinAction() const { return changePinAction_; }

signals:
    void changePin();
    void viewRefresh();

public slots:
    void refreshViewSlot();
    void changePinSlot();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    // Created by addAction() and owned by the tool bar.
    QAction *refreshAction_ = nullptr;
    QAction *changePinAction_ = nullptr;
};
