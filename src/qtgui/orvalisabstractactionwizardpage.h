#pragma once

// A page of an action wizard: told when it becomes current and when it is
// about to be left.

#include <QWidget>

class OrvalisAbstractActionWizardPage : public QWidget {
public:
    explicit OrvalisAbstractActionWizardPage(QWidget *parent = nullptr) : QWidget(parent) {}

    virtual void enterPage() {}
    // The wizard moves on whatever this answers.
    virtual bool leavePage() { return true; }
};
