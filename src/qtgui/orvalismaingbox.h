#pragma once

// STAND-IN (removed at merge): the interface of the main window's action
// column as the main window uses it; the real column replaces this header
// and orvalismaingbox_standin.cpp.

#include <QGroupBox>

class OrvalisSignatureGui;

class OrvalisMainGBox : public QGroupBox {
    Q_OBJECT
public:
    explicit OrvalisMainGBox(QWidget *parent = nullptr);

    void setApplication(OrvalisSignatureGui *application) { application_ = application; }
    int currentView() const { return currentView_; }

signals:
    void mainWindowVisibleRequest(bool visible);

public slots:
    void showView(int viewIdx);

private:
    OrvalisSignatureGui *application_ = nullptr;
    int currentView_ = 1;
};
