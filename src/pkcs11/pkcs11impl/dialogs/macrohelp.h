#pragma once

// The macro help: a borderless tool window under the log-file field of the
// options dialog, listing the log-file name's macros with a live example.

#include <QWidget>

class QLineEdit;

class MacroHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit MacroHelpWindow(QWidget *owner);
    void SetExample(const QString &example);

signals:
    // A click or Escape inside the window.
    void dismissed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *example_;
};
