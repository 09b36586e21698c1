#pragma once

// The settings page "Certyfikaty": the certificates the user can sign with
// under the current profile; the default signing certificate set or reset,
// a certificate exported as DER or registered for CryptoAPI clients. Every
// action runs from its button; the page has nothing to save.

#include <QWidget>

#include <memory>

class CertificateTreeWidget;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTreeWidgetItem;
class SettingsUserCertificateModel;
class SignedCertificate;
struct ORVctx;

class SettingsUserCertificateWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsUserCertificateWidget(QWidget *parent);
    ~SettingsUserCertificateWidget() override;

    // Whether `certificate` lies on a remote token (slot description
    // beginning with "zVera", else "kLoma").
    static bool isRemoteTokenCertificate(ORVctx *ctx, SignedCertificate *certificate);

    SettingsUserCertificateModel &model() const { return *model_; }

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_setAsDefaultCertificate_clicked();
    void on_resetDefaultCertificate_clicked();
    void on_selectCertButton_clicked();
    void exportCertificate();
    void loadCertificates();
    void registerCertificate();
    void selectedCertificateChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    // The certificate of the selected row's top-level item; null without one.
    SignedCertificate *getSelectedCertificate();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void hideAuthorityGroup();
    void fillTree();

    Form *form_ = nullptr;
    std::unique_ptr<SettingsUserCertificateModel> model_;
};

struct SettingsUserCertificateWidget::Form {
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGroupBox *certUserGroupBox = nullptr;
    CertificateTreeWidget *certificateTreeWidget = nullptr;
    QPushButton *setAsDefaultCertificate = nullptr;
    QPushButton *resetDefaultCertificate = nullptr;
    QPushButton *registerButton = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *exportButton = nullptr;
    QGroupBox *loadCertGroupBox = nullptr;
    QLabel *selectCertLabel = nullptr;
    QPushButton *selectCertButton = nullptr;
};
