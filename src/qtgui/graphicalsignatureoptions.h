#pragma once

// The appearance of the visible signature, chosen after its places: an
// optional logo and an optional caption line (the caption, the signer's name
// and placeholders of the date and time), with a preview. OK writes the
// choice into the options file that the picture's drawing reads.

#include <QDialog>
#include <QImage>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class GraphicalSignatureOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCanvasWidth = 306;
    static constexpr int kCanvasHeight = 264;

    // `sealMode` false: the seal wording still follows when the signer's
    // certificate is a seal certificate.
    GraphicalSignatureOptions(const QString &signerName, bool sealMode, QWidget *parent);

    // The logo file of the current language and mode: "LogoPath" of the
    // user's settings, else "./images", with "dalmoro_" (a signature) or
    // "kloma_" (a seal), the language code and ".svg".
    QString defaultLogoPath() const;

    // For tests and the placement window.
    QCheckBox *logoCheckBox() const { return logo_checkBox; }
    QCheckBox *textCheckBox() const { return electronic_signature_text_checkBox; }
    QLabel *preview() const { return label; }
    QString chosenLogoPath() const { return logoPath; }
    QString shownSignerName() const { return signerName; }
    bool isSealMode() const { return sealMode; }

public slots:
    void ok();
    void reject() override;
    void selectLogoClicked();
    void onLogoCheckBoxChanged();
    void onElectronicSignatureTextCheckBoxChanged();
    void setDeafultLogo();

private:
    void buildForm();
    void readOptionsFile();
    bool loadLogo();
    void composeLogoImage();
    void composeTextImage(bool logoShown);
    void updatePreview(bool logoShown);
    void updateLogoControls(bool logoLoaded);
    // Steps after a logo (re)load: caption, logo, preview and controls.
    void redoAll(bool logoLoaded);
    // The file dialog's choice; false when cancelled.
    bool chooseLogoFile(QString &path);
    static QImage drawSignatureCanvas(double width, double height, int frames, const QString &caption,
                                      const QString &name, const QString &date, const QString &time);

    QImage logoCanvas;
    QImage textCanvas;
    QImage logoImage;
    bool logoIsSvg = false;
    QString logoPath;
    QString optionsFilePath;
    QString signerName;
    bool sealMode = false;

    QFrame *frame = nullptr;
    QLabel *label = nullptr;
    QCheckBox *logo_checkBox = nullptr;
    QLabel *logo_path_label = nullptr;
    QCheckBox *electronic_signature_text_checkBox = nullptr;
    QPushButton *logoSelectButton = nullptr;
    QPushButton *OkButton = nullptr;
};
