#pragma once

// The markup of the PDF verification report: its elements, the style sheet
// and the printed page around the body. Texts from signed files and from
// the engine pass through `text` (or `nameLines`) before any tag of the
// report is put around them, so a name like "<img src=...>" prints as text.
// Needs Qt Core only.

#include <QString>

namespace PdfRaportMarkup {

enum class Verdict { Success, Warning, Fail };

// "<tag attributes>content</tag>" (no blank when there are no attributes).
QString htmlElement(const QString &tag, const QString &content, const QString &attributes = QString());
// A division indented at `level` (class indentedText<level>).
QString div(int level, const QString &content);
QString bold(const QString &content);
// A paragraph coloured by the verdict, indented at `level`.
QString para(Verdict verdict, int level, const QString &content);
// `tag` ("h1" or "p") centred.
QString centred(const QString &tag, const QString &content);

// Outside text as rich-text characters.
QString text(const QString &outside);
// A name's "label: value" lines as rich text, every label in italics.
QString nameLines(const QString &lines);

// The style sheet: fonts, the three verdict colours, the ten indentation
// classes (level n indents 8n em).
QString styleSheet();
// The printed page: the logo, `title` centred as the heading, the body (its
// trailing line breaks dropped, the others as <br>), a closing dashed
// heading of the body removed, the "KONIEC RAPORTU" line; the style sheet
// in front.
QString pageMarkup(const QString &title, const QString &body);

}  // namespace PdfRaportMarkup
