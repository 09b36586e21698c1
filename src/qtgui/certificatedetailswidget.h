#pragma once

// The card of one certificate in the certificate list: subject, issuer and
// validity lines, a collapsible branch with the serial number and the key
// usage, and an icon telling a card certificate from a qualified seal and
// from the certificates of the remote signature and seal services. Expanding
// or collapsing the branch resizes the card's list row.

#include <QString>
#include <QWidget>


class CustomTreeWidget;
class QEvent;
class QLabel;
class QListWidgetItem;
class QHBoxLayout;
class QVBoxLayout;
class SignedCertificate;
struct ORVctx;

class CertificateDetailsWidget : public QWidget {
    Q_OBJECT
public:
    explicit CertificateDetailsWidget(QWidget *parent = nullptr);

    // Fills the card; the caller keeps `cert` alive. Runs two token searches
    // (one per remote service).
    void setCertificate(SignedCertificate *cert);

    // Whether a token of the remote seal (`seal`) or signature service holds
    // `cert` (SelectUserCertificateDialog::certificateSearch); a search that
    // fails counts as no.
    static bool isOnRemoteToken(ORVctx *ctx, SignedCertificate *cert, bool seal);

    // The row of the certificate list showing this card; set by the list.
    QListWidgetItem *listItem = nullptr;

    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *certificateInfo = nullptr;
    CustomTreeWidget *detailsTree = nullptr;
    QLabel *labelIcon = nullptr;

signals:
    void detailsTreeClicked();

public slots:
    void on_detailsTree_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void fillSummary(SignedCertificate &cert);
    void fillDetails(SignedCertificate &cert);
    void fillIcon(SignedCertificate &cert);
    void resizeToTree();

    SignedCertificate *shown = nullptr;
};
