/*
 * Converts between the two-line options text and its fields. read passes the start of the file
 * through parse and write stores what format returns, so a change to the line layout has to be
 * made in both.
 */
#include "src/qtgui/visiblesignatureoptions.h"

#include <QDir>
#include <QList>

#include "file/cachefolder.h"
#include "src/qtgui/userfiles.h"

namespace {

// Removes a single CR, the one left over when a CR LF line is cut at its LF.
QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

}  // namespace

VisibleSignatureOptions VisibleSignatureOptions::parse(const QByteArray &content)
{
    VisibleSignatureOptions options;
    const QByteArray head = content.left(kMaxFileBytes);
    if (head.isEmpty())
        return options;
    const int firstEnd = head.indexOf('\n');
    const QByteArray first = withoutLineEnd(firstEnd < 0 ? head : head.left(firstEnd));
    options.hasLogoLine = true;
    if (first.size() <= kMaxLineBytes && !first.contains('\0'))
        options.logo = QString::fromUtf8(first);
    // For "false\n" firstEnd is 5 and the size 6, so no second line exists and hasTextLine stays
    // false.
    if (firstEnd < 0 || firstEnd + 1 >= head.size())
        return options;
    const int secondEnd = head.indexOf('\n', firstEnd + 1);
    // For "false\ntrue\n" the ends are 5 and 10, so 4 bytes are taken from offset 6. Without a
    // second LF, -1 takes the rest.
    const QByteArray second =
        withoutLineEnd(head.mid(firstEnd + 1, secondEnd < 0 ? -1 : secondEnd - firstEnd - 1));
    options.hasTextLine = true;
    options.text = second == "true";
    return options;
}

QByteArray VisibleSignatureOptions::format(const QString &logoLine, bool text)
{
    QString line = logoLine;
    line.remove(QLatin1Char('\n'));
    line.remove(QLatin1Char('\r'));
    return line.toUtf8() + '\n' + (text ? "true" : "false") + '\n';
}

QString VisibleSignatureOptions::filePath()
{
    const std::string folder = orvalis::platform::orvalisCacheFolder();
    if (folder.empty())
        return QString();
    return QDir::toNativeSeparators(QDir(QString::fromStdString(folder)).absoluteFilePath(QStringLiteral("Options.txt")));
}

bool VisibleSignatureOptions::read(const QString &path, VisibleSignatureOptions &options)
{
    options = VisibleSignatureOptions();
    QByteArray start;
    if (path.isEmpty() || !OVGuiUtils::readUserFileStart(path, start, kMaxFileBytes))
        return false;
    options = parse(start);
    return true;
}

bool VisibleSignatureOptions::write(const QString &path, const QString &logoLine, bool text)
{
    return !path.isEmpty() &&
           OVGuiUtils::writeUserFile(path, format(logoLine, text)) == FileWrite::Written;
}
