#pragma once

// What a signature file holds: its format and type and the signed documents;
// presents the document with the system's application and saves the
// document held inside an enveloping signature.

#include <QDialog>
#include <QStringList>
#include <QSharedPointer>
#include <QString>

class OVTaskParam;
class QEvent;
class QLabel;
class QPushButton;
class QWidget;

class DocumentViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentViewDialog(QWidget *parent = nullptr);
    ~DocumentViewDialog() override;

    void setFileName(const QString &name);
    // Analyses the file and fills the window (in the GUI thread).
    void loadSignedFile();

    // The form's widgets, by their object names.
    struct Form {
        QLabel *labelTitle = nullptr;
        QLabel *labelFileNameStatic = nullptr;
        QLabel *labelFileName = nullptr;
        QLabel *labelSignatureFileStatus = nullptr;
        QLabel *labelSignatureFormatStatic = nullptr;
        QLabel *labelSignatureFormat = nullptr;
        QLabel *labelSignatureTypeStatic = nullptr;
        QLabel *labelSignatureType = nullptr;
        QWidget *widgetSaveDocument = nullptr;
        QPushButton *buttonExtractDocument = nullptr;
        QLabel *labelDocumentNameStatic = nullptr;
        QLabel *labelDocumentName = nullptr;
        QPushButton *buttonPresentDocument = nullptr;
        QPushButton *buttonCloseDialog = nullptr;
    };
    const Form &widgets() const { return *form; }
    QSharedPointer<OVTaskParam> analysis() const { return taskParam; }
    bool documentIsSignatureFile() const { return documentInSignatureFile; }

public slots:
    void presentDocument();
    void extractDocument();
    void onCloseButtonClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    // No analysis made: the profile or the engine context could not be had.
    static constexpr int kNotAnalysed = -1000;

    void buildForm();
    void retranslateForm();
    // Fills the window from the last analysis, in the current language.
    void showAnalysis();
    void setSignatureRowsVisible(bool visible);

    Form *form;
    QString fileName;
    QSharedPointer<OVTaskParam> taskParam;
    bool documentInSignatureFile = false;
    int analysisCode = kNotAnalysed;
    QStringList documentNames;
};
