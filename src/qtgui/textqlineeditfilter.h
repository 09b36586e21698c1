#pragma once

// Event filter for a line edit: Escape asks for the line to be cleared and
// goes no further, so a dialog holding the line edit stays open.

#include <QObject>

class TextQLineEditFilter : public QObject {
    Q_OBJECT
public:
    explicit TextQLineEditFilter(QObject *parent);

signals:
    void requireLineCleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
