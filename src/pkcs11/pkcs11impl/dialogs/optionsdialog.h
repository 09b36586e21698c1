#pragma once

// The options dialog (view of OptionsDialogModel); object names are the
// control ids.

#include <QDialog>

#include "src/pkcs11/pkcs11impl/dialogs/optionsmodel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class MacroHelpWindow;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(P11DialogHost &host, QWidget *owner);

    OptionsDialogModel &Model() { return model_; }
    MacroHelpWindow *MacroHelp() const { return macroHelp_; }

    // Centres the dialog over its owner, or over the desktop without one.
    void Centre();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Build();
    void FillControls();
    void ReadControls();
    void UpdateEnabled();
    void LoadImages();
    void Changed();
    bool SaveAndReport();
    void ToggleMacroHelp(bool show);
    void PlaceMacroHelp();
    void ChooseFile(QLineEdit *field, bool save);

    OptionsDialogModel model_;
    bool filling_ = false;
    MacroHelpWindow *macroHelp_ = nullptr;
    QLabel *banner_ = nullptr;
    QLineEdit *logFile_ = nullptr, *tokenCount_ = nullptr, *cloudFile_ = nullptr;
    QCheckBox *logging_ = nullptr, *logCard_ = nullptr, *logPcsc_ = nullptr, *logStructure_ = nullptr,
              *hideSlots_ = nullptr;
    QComboBox *secureMessaging_ = nullptr;
    QScrollBar *upDown_ = nullptr;
    QPushButton *macroButton_ = nullptr, *apply_ = nullptr;
};
