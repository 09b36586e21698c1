#pragma once

// Owner of the open help window: it deletes the window once it is closed.

#include <QObject>

class QWidget;

class OVHelp : public QObject {
    Q_OBJECT
public:
    explicit OVHelp(QObject *parent = nullptr) : QObject(parent) {}
    ~OVHelp() override;

    // Takes ownership of the open help window (the former one is deleted).
    void setHelpWindow(QWidget *window);
    QWidget *helpWindow() const { return window; }

public slots:
    void onOrvalisHelpClosed();

private:
    QWidget *window = nullptr;
};
