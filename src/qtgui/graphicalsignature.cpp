// The picture of a visible PDF signature or seal: the user's graphic beside
// (or instead of) the caption, the signer's name, the date and the time,
// drawn on images in the worker thread and handed to the PDF engine as JPEG.

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "src/pdf/pdfsigappctx.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/userfiles.h"
#include "src/qtgui/visiblesignatureoptions.h"

namespace {

// The visible-signature options: the user's graphic and whether the caption
// goes beside it.
struct AppearanceOptions {
    QString graphicPath;
    bool captionBesideGraphic = false;
};

AppearanceOptions readAppearanceOptions()
{
    AppearanceOptions options;
    VisibleSignatureOptions stored;
    // Without readable options the path stays empty, which leads to a picture of text alone.
    if (!VisibleSignatureOptions::read(VisibleSignatureOptions::filePath(), stored))
        return options;
    options.graphicPath = stored.logo;
    options.captionBesideGraphic = stored.text;
    return options;
}

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The scale of a picture half `w` by `h` whose smaller side is `m`.
double textScale(double m)
{
    // The smaller side becomes 32 * sqrt(m) + 512 pixels, so small pictures are enlarged more: m =
    // 64 gives 768 / 64 = 12, m = 256 gives 1024 / 256 = 4. `m` must not be zero.
    return (std::sqrt(m) * 32 + 512) / m;
}

// `graphic` scaled into `width` by `height` (aspect kept) and centred on
// white.
QImage centred(const QImage &graphic, int width, int height)
{
    QImage canvas = whiteImage(width, height);
    const QImage scaled = graphic.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(&canvas);
    // A square graphic in a 400 by 200 canvas is scaled to 200 by 200 and drawn at x = 100, y = 0.
    painter.drawImage((width - scaled.width()) / 2, (height - scaled.height()) / 2, scaled);
    return canvas;
}

int normalisedRotation(int degrees)
{
    // The remainder of a negative angle is negative in C++, hence the added turn: -90 becomes 270,
    // and 450 becomes 90.
    return ((degrees % 360) + 360) % 360;
}

}  // namespace

QImage OrvGuiCtx::renderTextImage(double width, double height, int frameWidth, const QString &caption,
                                  const QString &name, const QString &date, const QString &time)
{
    QImage image = whiteImage(int(width), int(height));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // Draws the frame as nested one-pixel outlines. drawRect reaches one pixel past the rectangle
    // on the right and bottom, so for a width of 100 the corner at 98 puts the outer line on pixel
    // 99, the last one.
    for (int i = 0; i < frameWidth; ++i)
        painter.drawRect(QRect(QPoint(i, i), QPoint(int(width) - i - 2, int(height) - i - 2)));
    QSvgRenderer renderer;
    graphicalSignatureSvg(caption, name, date, time, renderer);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

bool OrvGuiCtx::signingCertificateIsSeal()
{
    std::uint8_t *der = nullptr;
    int length = 0;
    // The guards hold references to the pointers and to the length, so they can be set up before
    // the engine fills them in and still release whatever it handed out on every way out.
    releaseEngineBuffer<std::uint8_t> releaseDer(der, &length);
    SignedCertificate *certificate = nullptr;
    releaseEngineObject<SignedCertificate> releaseCertificate(certificate);
    // A failure anywhere in this chain answers false, so the caption falls back to that of a
    // signature.
    return workCtx() && orvGetUserCrt(workCtx(), 1, &der, &length) == 0 && der && length > 0 &&
           orvAllocateCertFromMem(der, length, &certificate) == 0 && OVGuiUtils::isSealCertificate(certificate);
}

QImage OrvGuiCtx::renderAppearanceImage(int width, int height, const QString &name, bool seal)
{
    // A rectangle of less than a pixel still gets a picture.
    width = std::max(width, 2);
    height = std::max(height, 1);
    // `w` is half the width, the share of the graphic when the caption stands beside it. The
    // minimum of 2 above keeps it at 1 or more, so the divisions by `w` and `h` below have no zero
    // divisor.
    const int w = int(width * 0.5);
    const int h = height;
    const AppearanceOptions options = readAppearanceOptions();

    QImage graphic;
    int u = 0, t = 0;
    QByteArray bytes;
    const bool read = !options.graphicPath.isEmpty() &&
                      OVGuiUtils::readUserFile(options.graphicPath, bytes, VisibleSignatureOptions::kMaxGraphicBytes);
    if (options.graphicPath.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg;
        if (read && svg.load(bytes)) {
            const double k = textScale(std::min(w, h));
            u = int(w * k);
            t = int(h * k);
            graphic = whiteImage(options.captionBesideGraphic ? u : 2 * u, t);
            QPainter painter(&graphic);
            svg.setAspectRatioMode(Qt::KeepAspectRatio);
            svg.render(&painter, QRectF(0, 0, graphic.width(), graphic.height()));
        }
    } else if (read && graphic.loadFromData(bytes) && !graphic.isNull()) {
        // `g` is the number of graphic pixels per picture pixel on the tighter axis, and `k` is a
        // whole multiple of it, so the graphic is enlarged by a whole factor in its half. A 75 by
        // 75 graphic in a 150 by 150 half gives g = 0.5, factor int(2.45) + 1 = 3 and k = 1.5,
        // hence 225 by 225.
        const double g = std::max(double(graphic.width()) / w, double(graphic.height()) / h);
        const double k = (int(std::sqrt(3 / g)) + 1) * g;
        u = int(w * k);
        t = int(h * k);
    } else {
        graphic = QImage();
    }
    if (graphic.isNull()) {
        // Text alone fills both halves, so the scale follows the full width. For 192 by 64, k is
        // 12 and the picture 2 * 1152 by 768.
        const double k = textScale(std::min(width, h));
        u = int(w * k);
        t = int(h * k);
    }

    // The certificate is looked up only when the caller has not already said it is a seal.
    const QString caption = seal || signingCertificateIsSeal() ? QCoreApplication::translate("OrvGuiCtx", "Opieczętowany elektronicznie przez")
                                                               : QCoreApplication::translate("OrvGuiCtx", "Podpisany elektronicznie przez");
    const QString date = currentDateText();
    const QString time = currentTimeText();

    if (graphic.isNull())
        return renderTextImage(2 * u, t, 0, caption, name, date, time);
    if (!options.captionBesideGraphic)
        return centred(graphic, 2 * u, t);
    QImage composed = whiteImage(2 * u, t);
    QPainter painter(&composed);
    painter.drawImage(0, 0, centred(graphic, u, t));
    painter.drawImage(u, 0, renderTextImage(u, t, 0, caption, name, date, time));
    return composed;
}

void OrvGuiCtx::renderVisibleSignature(PdfSigAppCtx &visible, bool seal)
{
    const QString name = signerName(seal);
    const int rotation = normalisedRotation(visible.rotation);
    int width = int(3 * visible.width);
    int height = int(3 * visible.height);
    // At a quarter turn the picture is laid out with its sides exchanged: 200 by 50 at 90 degrees
    // is drawn as 150 by 600.
    if (rotation != 0 && rotation != 180)
        std::swap(width, height);
    QImage image = renderAppearanceImage(width, height, name, seal);
    // Only a seal is turned here, against the rotation: 90 degrees turns the image by 270.
    if (seal && rotation != 0)
        image = image.transformed(QTransform().rotate(normalisedRotation(-visible.rotation)), Qt::FastTransformation);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    // Old bytes are cleared before writing, and the position is set back to the start afterwards.
    visible.image.Clear();
    visible.image.Write(jpeg.size(), jpeg.constData());
    visible.image.Seek(0);
    // The size is read after the scaling and any turn, so it matches the JPEG and not the
    // signature's rectangle.
    visible.imageWidth = image.width();
    visible.imageHeight = image.height();
}
