#include "src/TokenDesk/text3dstatic.h"

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/tokendeskapp.h"

#include <QPainter>

#include <algorithm>
#include <QPalette>

CText3DStatic::CText3DStatic(QWidget *parent) : QWidget(parent)
{
    setObjectName(QString::number(kCtlTitle));
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CText3DStatic::SetText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void CText3DStatic::SetIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void CText3DStatic::SetTextFont(const QFont &font)
{
    setFont(font);
    updateGeometry();
    update();
}

void CText3DStatic::SetIconGap(int pixels)
{
    m_gap = pixels;
    update();
}

QSize CText3DStatic::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconSize = m_icon.isNull() ? 0 : 32;
    return QSize(metrics.horizontalAdvance(m_text) + iconSize + m_gap + 24,
                 std::max(metrics.height(), iconSize) + 16);
}

void CText3DStatic::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    int x = 10;
    if (!m_icon.isNull()) {
        const int size = std::min(32, height() - 8);
        m_icon.paint(&painter, QRect(x, (height() - size) / 2, size, size));
        x += size + m_gap;
    }
    const QRect area(x, 0, width() - x - 8, height());
    // The text raised: a light shade above-left, a dark one below-right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(area.translated(-1, -1), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(area.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void SetupTitleStatic(CText3DStatic &title, const QString &text, int imageIndex, int flags)
{
    QPalette palette = title.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    title.setPalette(palette);
    title.setContentsMargins(8, 4, 8, 4);
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setPointSize(flags & kTitleSmallerFont ? 14 : 18);
    title.SetTextFont(font);
    if (!text.isNull()) {
        title.SetText(text);
        title.SetImageIndex(imageIndex);
    }
    const int index = text.isNull() ? title.GetImageIndex() : imageIndex;
    // The band shows the 32-pixel images.
    title.SetIcon(index < 0 ? QIcon()
                            : CTokendeskApp::GetImageHolder().GetIcon(index, palette.color(QPalette::Window), true));
}
