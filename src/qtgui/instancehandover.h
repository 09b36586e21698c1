#pragma once

// The files of a second start handed to the running instance: a local socket
// named after the single-instance mark in the user's own lock folder, read
// only by its owner. One request per connection: the action and the
// absolute paths; the answer says whether the running instance took them.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>

class QLocalSocket;

class InstanceHandover : public QObject {
    Q_OBJECT
public:
    // Decides on a request; true when the files were taken.
    using Receiver = std::function<bool(int action, const QStringList &files)>;

    explicit InstanceHandover(Receiver receiver, QObject *parent = nullptr);

    // Listens under `name` (a socket left by an ended instance is replaced);
    // false when the socket cannot be made.
    bool listen(const QString &name);
    // Hands the files to the instance listening under `name`; true when it
    // took them. Relative paths are made absolute here.
    static bool handOver(const QString &name, int action, const QStringList &files, int timeoutMs = 5000);
    // The socket's path, empty when the user has no private lock folder.
    static QString socketPath(const QString &name);

private:
    void readRequest(QLocalSocket *socket);

    Receiver receiver_;
    QLocalServer server_;
};
