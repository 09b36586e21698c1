#pragma once

// Files and texts of the signing program's file tests.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testfiles {

inline QString q(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

inline void writeText(const std::filesystem::path &path, const std::string &text) {
    QFile file(q(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// The file's bytes, or "<missing>".
inline std::string readText(const std::filesystem::path &path) {
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

}  // namespace testfiles
