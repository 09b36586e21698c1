#pragma once

// The renewal error: its what() is the UTF-8 text the renewal windows show
// to the user unchanged.

#include <QString>

#include <stdexcept>

class RecertificationException : public std::runtime_error {
public:
    explicit RecertificationException(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}
};
