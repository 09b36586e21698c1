/*
 * Runs the dialog that picks a logo and a caption for the visible signature and previews them. The
 * logo and the text are each drawn into a canvas of their own, logoCanvas and textCanvas, which
 * updatePreview() puts together; both must be composed first, with the same "logo shown" flag. The
 * constructor builds the form, reads the saved options into the check boxes and logoPath, then
 * loads and draws. The click slots change a check box or the path and go through the same steps.
 * ok() loads the logo once more and writes the choice; the other ways out of the dialog save
 * nothing.
 */
#include "src/qtgui/graphicalsignatureoptions.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <string>

#include "platform/registry/registrystring.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/userfiles.h"
#include "src/qtgui/visiblesignatureoptions.h"

namespace {

constexpr std::size_t kRegistryTextBytes = 256;

QImage whiteCanvas(int width, int height)
{
    // A new QImage has undefined pixels, so the fill is what makes the canvas white.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool isSvgName(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// A logo file as the window shows it: an SVG drawn into the canvas half
// keeping its aspect ratio, any other file as a raster image.
bool loadLogoFile(const QString &path, QImage &image)
{
    // `image` is assigned only after decoding has succeeded, so on false the caller keeps the
    // picture it had.
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    if (!OVGuiUtils::readUserFile(path, bytes, VisibleSignatureOptions::kMaxGraphicBytes))
        return false;
    // The file name, not the content, chooses the decoder: a PNG named logo.svg goes to the SVG
    // renderer and is refused there.
    if (!isSvgName(path)) {
        QImage raster;
        if (!raster.loadFromData(bytes) || raster.isNull())
            return false;
        image = raster;
        return true;
    }
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return false;
    QImage drawn(GraphicalSignatureOptions::kCanvasWidth, GraphicalSignatureOptions::kCanvasHeight,
                 QImage::Format_ARGB32);
    // The transparent background lets the white canvas show through wherever the SVG draws
    // nothing.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(0, 0, drawn.width(), drawn.height()));
    painter.end();
    image = drawn;
    return true;
}

QString folderOf(const QString &path)
{
    // The absolute form makes a relative path such as "./images/a.svg" comparable with a full one;
    // it is resolved against the current directory.
    return QFileInfo(path).absolutePath();
}

}  // namespace

// The order of the steps matters. The form must exist before its check boxes are filled, the mode
// must be settled before the caption and the default logo are chosen from it, and the stored
// options must be read before the first loadLogo().
GraphicalSignatureOptions::GraphicalSignatureOptions(const QString &name, bool seal, QWidget *parent)
    : QDialog(parent), signerName(name), sealMode(seal)
{
    optionsFilePath = VisibleSignatureOptions::filePath();
    buildForm();
    OkButton->setDefault(true);
    if (parent)
        setWindowTitle(parent->windowTitle());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog is deleted when it closes, so it must be created with new and its pointer not
    // used after exec().
    setAttribute(Qt::WA_DeleteOnClose);

    // A true `seal` from the caller stands; only a false one is replaced by what the certificate
    // says.
    if (!sealMode)
        sealMode = guiCtx().signingCertificateIsSeal();
    electronic_signature_text_checkBox->setText(
        sealMode ? tr("Dodaj napis \"Pieczęć elektroniczna złożona przez ...\"")
                 : tr("Dodaj napis \"Podpisano elektronicznie przez ...\""));
    setFixedSize(size());

    logoCanvas = drawSignatureCanvas(kCanvasWidth, kCanvasHeight, -1, QString(), QString(), QString(), QString());
    readOptionsFile();
    redoAll(loadLogo());
}

// Both check boxes start checked; readOptionsFile() relies on that and mostly switches things off.
// The caption box gets its text in the constructor, once the mode is known.
void GraphicalSignatureOptions::buildForm()
{
    setObjectName(QStringLiteral("GraphicalSignatureOptions"));
    resize(662, 456);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *grid = new QGridLayout(this);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumSize(1, 1);
    auto *frameLayout = new QHBoxLayout(frame);
    label = new QLabel(frame);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label->setMinimumSize(500, 300);
    label->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(label, 0, Qt::AlignCenter);
    grid->addWidget(frame, 0, 0, 1, 2);

    logo_checkBox = new QCheckBox(tr("Dodaj logo"), this);
    logo_checkBox->setObjectName(QStringLiteral("logo_checkBox"));
    logo_checkBox->setChecked(true);
    logo_path_label = new QLabel(this);
    logo_path_label->setObjectName(QStringLiteral("logo_path_label"));
    grid->addWidget(logo_checkBox, 1, 0);
    grid->addWidget(logo_path_label, 1, 1);

    electronic_signature_text_checkBox = new QCheckBox(this);
    electronic_signature_text_checkBox->setObjectName(QStringLiteral("electronic_signature_text_checkBox"));
    electronic_signature_text_checkBox->setChecked(true);
    grid->addWidget(electronic_signature_text_checkBox, 2, 0, 1, 2);

    logoSelectButton = new QPushButton(tr("Wybierz obraz"), this);
    logoSelectButton->setObjectName(QStringLiteral("logoSelectButton"));
    OkButton = new QPushButton(tr("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    grid->addWidget(logoSelectButton, 3, 0, Qt::AlignLeft);
    grid->addWidget(OkButton, 3, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    connect(logoSelectButton, &QPushButton::clicked, this, &GraphicalSignatureOptions::selectLogoClicked);
    connect(OkButton, &QPushButton::clicked, this, &GraphicalSignatureOptions::ok);
    // clicked() is not emitted by setChecked(), so the code can correct the boxes without starting
    // these slots again.
    connect(logo_checkBox, &QCheckBox::clicked, this, &GraphicalSignatureOptions::onLogoCheckBoxChanged);
    connect(electronic_signature_text_checkBox, &QCheckBox::clicked, this,
            &GraphicalSignatureOptions::onElectronicSignatureTextCheckBoxChanged);
}

// Builds the path without checking that the file exists. With the language code "pl" and no seal
// the name is "dalmoro_pl.svg", placed in the folder from the registry, or in "./images/" when
// that value is missing or empty.
QString GraphicalSignatureOptions::defaultLogoPath() const
{
    std::string folder;
    const QString stem = QLatin1String(sealMode ? "kloma_" : "dalmoro_") + guiCtx().language() + QLatin1String(".svg");
    if (orvalis::platform::readRegistryString(orvalis::platform::RegistryHive::CurrentUser,
                                              std::string(GuiConfig::kProgramKey) + "\\Settings", "LogoPath",
                                              kRegistryTextBytes, folder) &&
        !folder.empty())
        return QString::fromStdString(folder) + QLatin1Char('/') + stem;
    return QStringLiteral("./images/") + stem;
}

// Decides logoPath and the state of the check boxes, but leaves logoImage alone: the images loaded
// here are just probes, and the constructor calls loadLogo() afterwards.
void GraphicalSignatureOptions::readOptionsFile()
{
    VisibleSignatureOptions stored;
    const QString fallback = defaultLogoPath();
    if (!VisibleSignatureOptions::read(optionsFilePath, stored) || !stored.hasLogoLine) {
        logoPath = fallback;
    } else if (stored.logoOff()) {
        // Without a logo the caption is the sole content, so it is switched on and locked.
        // logoPath stays empty.
        logo_checkBox->setChecked(false);
        electronic_signature_text_checkBox->setChecked(true);
        electronic_signature_text_checkBox->setEnabled(false);
        return;
    } else {
        OVGuiUtils::toldNotRegularFile(stored.logo);
        QImage probe;
        // Example: with the default folder /opt/logos, a stored /opt/logos/dalmoro_en.svg gives
        // way to the current default file, while /home/u/firm.png is kept if it loads.
        const bool own = loadLogoFile(stored.logo, probe) &&
                         folderOf(stored.logo).compare(folderOf(fallback), Qt::CaseInsensitive) != 0;
        // A logo of the default folder is another language's or mode's:
        // the current one replaces it.
        logoPath = own ? stored.logo : fallback;
        // An options file without a text line counts as caption on.
        electronic_signature_text_checkBox->setChecked(!stored.hasTextLine || stored.text);
        electronic_signature_text_checkBox->setEnabled(logo_checkBox->isChecked());
    }
    QImage loaded;
    if (loadLogoFile(logoPath, loaded)) {
        logo_checkBox->setChecked(true);
        logoSelectButton->setEnabled(true);
        logo_path_label->setVisible(true);
        logo_path_label->setText(logoPath);
    } else {
        // The stored logo was already reported above, so the same path is not reported a second
        // time.
        if (logoPath != stored.logo)
            OVGuiUtils::toldNotRegularFile(logoPath);
        logo_checkBox->setChecked(false);
    }
}

// Loads logoPath into logoImage. On false logoImage still holds the previous picture, so callers
// must pass the result on as the "logo shown" flag instead of testing the image.
bool GraphicalSignatureOptions::loadLogo()
{
    if (logoPath.isEmpty() || !logo_checkBox->isChecked())
        return false;
    logoIsSvg = isSvgName(logoPath);
    QImage loaded;
    if (!loadLogoFile(logoPath, loaded))
        return false;
    logoImage = loaded;
    return true;
}

void GraphicalSignatureOptions::composeLogoImage()
{
    logoCanvas = whiteCanvas(kCanvasWidth, kCanvasHeight);
    if (logoImage.isNull())
        return;
    // A logo of 612 x 264 is scaled to 306 x 132 and drawn at x 0, y 66. An SVG already has the
    // canvas size and lands at 0, 0.
    const QImage scaled = logoImage.scaled(kCanvasWidth, kCanvasHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(&logoCanvas);
    painter.drawImage((kCanvasWidth - scaled.width()) / 2, (kCanvasHeight - scaled.height()) / 2, scaled);
}

void GraphicalSignatureOptions::composeTextImage(bool logoShown)
{
    QString caption;
    if (electronic_signature_text_checkBox->isChecked())
        caption = sealMode ? tr("Opieczętowany elektronicznie przez") : tr("Podpisany elektronicznie przez");
    // Without a logo the text gets both halves, 612 pixels instead of 306. With the caption off,
    // the empty caption gives a plain white canvas.
    textCanvas = drawSignatureCanvas(logoShown ? kCanvasWidth : 2 * kCanvasWidth, kCanvasHeight, -1, caption,
                                     signerName, QStringLiteral("<dd.mm.rrrr>"), QObject::tr("<hh:mm:ss>"));
}

// Logo and text together, text alone, or neither give a picture 612 pixels wide; a logo alone
// gives 306. This holds only if textCanvas was composed with the same `logoShown`.
void GraphicalSignatureOptions::updatePreview(bool logoShown)
{
    const bool text = electronic_signature_text_checkBox->isChecked();
    QImage shown;
    if (logoShown && text) {
        shown = whiteCanvas(2 * kCanvasWidth, kCanvasHeight);
        QPainter painter(&shown);
        painter.drawImage(0, 0, logoCanvas);
        painter.drawImage(kCanvasWidth, 0, textCanvas);
    } else if (logoShown) {
        shown = logoCanvas;
    } else if (text) {
        shown = textCanvas;
    } else {
        shown = whiteCanvas(2 * kCanvasWidth, kCanvasHeight);
    }
    label->setPixmap(QPixmap::fromImage(shown));
    // The label follows the picture's size, so it shrinks to the half width when the logo stands
    // alone.
    label->setFixedSize(shown.size());
    label->repaint();
}

void GraphicalSignatureOptions::updateLogoControls(bool logoLoaded)
{
    // A checked box without a loaded logo is cleared first, because the lines below read the box
    // to set the button and the path label.
    if (logo_checkBox->isChecked() && !logoLoaded)
        logo_checkBox->setChecked(false);
    logoSelectButton->setEnabled(logo_checkBox->isChecked());
    logo_path_label->setVisible(logo_checkBox->isChecked());
    logo_path_label->setText(logoPath);
    logo_path_label->repaint();
}

void GraphicalSignatureOptions::redoAll(bool logoLoaded)
{
    // Both canvases come before the preview that paints them. The controls come last, since they
    // may clear the logo box.
    composeTextImage(logoLoaded);
    composeLogoImage();
    updatePreview(logoLoaded);
    updateLogoControls(logoLoaded);
}

QImage GraphicalSignatureOptions::drawSignatureCanvas(double width, double height, int frames, const QString &caption,
                                                      const QString &name, const QString &date, const QString &time)
{
    // The caption decides alone: without it the name, date and time are not drawn either.
    if (caption.isEmpty())
        return whiteCanvas(int(width), int(height));
    // Callers here pass -1 for `frames`, which reaches the renderer as 0.
    return OrvGuiCtx::renderTextImage(width, height, frames + 1, caption, name, date, time);
}

bool GraphicalSignatureOptions::chooseLogoFile(QString &path)
{
    QFileDialog::Options options;
    // guiConfig may be null; the dialog then opens with the default options.
    if (guiCtx().guiConfig && guiCtx().guiConfig->DontUseNativeFileDialogs)
        options |= QFileDialog::DontUseNativeDialog;
    path = QFileDialog::getOpenFileName(this, tr("Select File"), QStringLiteral("/home/"),
                                        tr("Files (*.png *.jpg *.jpeg, *.svg)"), nullptr, options);
    OVGuiUtils::toldNotRegularFile(path);
    // False means just that no path was chosen. Whether the file is a usable image is decided by
    // loadLogo() afterwards.
    return !path.isEmpty();
}

void GraphicalSignatureOptions::selectLogoClicked()
{
    // A cancelled choice, or a file that is no image, keeps the logo shown
    // and the one that OK writes.
    const QString previous = logoPath;
    QString chosen;
    if (!chooseLogoFile(chosen))
        return;
    logoPath = chosen;
    const bool loaded = loadLogo();
    if (!loaded && logo_checkBox->isChecked()) {
        logoPath = previous;
        // Loads the earlier file again, so that logoImage and logoPath belong together.
        loadLogo();
        return;
    }
    redoAll(loaded);
}

// Handles both directions of the logo box. Off: the caption is forced on and locked, and the text
// takes the full width. On: it starts from the default logo, not the one chosen before, and asks
// for a file if the default does not load.
void GraphicalSignatureOptions::onLogoCheckBoxChanged()
{
    electronic_signature_text_checkBox->setEnabled(logo_checkBox->isChecked());
    if (!logo_checkBox->isChecked()) {
        electronic_signature_text_checkBox->setChecked(true);
        composeTextImage(false);
        updatePreview(false);
        logoSelectButton->setEnabled(true);
    } else {
        logoSelectButton->setEnabled(true);
        logoPath = defaultLogoPath();
        if (loadLogo()) {
            redoAll(true);
        } else {
            QString chosen;
            if (chooseLogoFile(chosen)) {
                logoPath = chosen;
                const bool loaded = loadLogo();
                if (loaded || !logo_checkBox->isChecked())
                    redoAll(loaded);
            }
        }
    }
    // Settles the controls for every path above: if the file dialog was cancelled or the chosen
    // file is no image, the load fails and the logo box is cleared.
    updateLogoControls(loadLogo());
    if (!logo_checkBox->isChecked()) {
        // The logo that did not load is not shown either.
        composeTextImage(false);
        updatePreview(false);
        electronic_signature_text_checkBox->setChecked(true);
        electronic_signature_text_checkBox->setEnabled(false);
    }
}

void GraphicalSignatureOptions::onElectronicSignatureTextCheckBoxChanged()
{
    composeTextImage(logo_checkBox->isChecked());
    updatePreview(logo_checkBox->isChecked());
}

void GraphicalSignatureOptions::setDeafultLogo()
{
    // The path changes even with the logo box off; the drawing is then left as it is.
    logoPath = defaultLogoPath();
    if (logo_checkBox->isChecked())
        redoAll(loadLogo());
}

void GraphicalSignatureOptions::ok()
{
    // The line written is "false" with the logo off, the path when the file loads now, and empty
    // when the box is on but the file no longer loads.
    QString logoLine = QStringLiteral("false");
    if (logo_checkBox->isChecked()) {
        const bool loaded = loadLogo();
        if (!loaded)
            OVGuiUtils::toldNotRegularFile(logoPath);
        logoLine = loaded ? logoPath : QString();
    }
    VisibleSignatureOptions::write(optionsFilePath, logoLine, electronic_signature_text_checkBox->isChecked());
    accept();
}

// Escape and the window's close button also end up here. Any answer but Yes keeps the dialog open;
// Yes gives the caller of exec() a result other than Accepted.
void GraphicalSignatureOptions::reject()
{
    OrvalisMessageBox question(QMessageBox::Question, QString::fromUtf8(kApplicationTitle),
                               tr("Czy chcesz anulować wszystkie podpisy?"), QMessageBox::Yes | QMessageBox::No,
                               nullptr, Qt::Dialog, QMessageBox::Yes);
    if (question.exec() == QMessageBox::Yes)
        QDialog::reject();
}
