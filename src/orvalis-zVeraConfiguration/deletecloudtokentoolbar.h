/*
 * Offers the two actions' triggers as signals, so a window can connect to the toolbar alone.
 */
#pragma once

// The removal window's toolbar: refresh and delete.

#include <QToolBar>

class QAction;
class QMainWindow;

class DeleteCloudTokenToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit DeleteCloudTokenToolBar(QMainWindow *parent);
    ~DeleteCloudTokenToolBar() override;

    // Both actions are created in the constructor and owned by the toolbar.
    QAction *refreshAction;
    QAction *deleteAction;

signals:
    void viewRefresh();
    void zVeraDeleteToken();

public slots:
    void refreshViewSlot();
    void zVeraDeleteTokenSlot();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
};
