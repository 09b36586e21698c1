#pragma once

// The settings page "PIN": how long a PIN typed for signing is kept (every
// time asked, for a number of minutes, or for the documents of one run).

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QSpinBox;

class SettingsPinWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPinWidget(QWidget *parent = nullptr);
    ~SettingsPinWidget() override;

    // The choice into GuiConfig (the query type reaches the registry at
    // once); always true.
    bool save();

    struct Form;
    Form *form() const { return form_; }

public slots:
    void keepPinTimeSpinBoxEditingFinished();
    void on_keepPinTimeRadioButton_toggled(bool on);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslate();

    Form *form_ = nullptr;
    int initialQueryType = 0;
    int initialMinutes = 0;
};

struct SettingsPinWidget::Form {
    QScrollArea *scrollArea = nullptr;
    QGroupBox *groupBox = nullptr;
    QRadioButton *askPinRadioButton = nullptr;
    QRadioButton *keepPinTimeRadioButton = nullptr;
    QSpinBox *keepPinTimeSpinBox = nullptr;
    QLabel *label = nullptr;
    QRadioButton *keepPinAttemptRadioButton = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *label_2 = nullptr;
    QFrame *line = nullptr;
};
