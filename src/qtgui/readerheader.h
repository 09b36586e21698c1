#pragma once

// The header of a reader page: "Nośnik klucza" with the service's mark for a
// remote-token slot ("zVera", "kLoma" in its description), else "Czytnik"
// with the reader picture; the picture drawn at the label's size, the label
// then fixed at 24 x 24. The captions are translated in `context`.

class QLabel;
class QString;

void setReaderHeader(QLabel &caption, QLabel &graphic, const QString &description, const char *context);
