/*
 * Passes an action number and a list of file paths from one process to another over a local
 * socket, and reports whether the receiving side took them. The sender's handOver builds a text
 * request ended by an empty line; the listener gathers it in readRequest, checks it with
 * parseRequest and runs the receiver callback. One short answer line goes back and the connection
 * closes. Both sides derive the socket path from the same name, so the names must match.
 */
#include "src/qtgui/instancehandover.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "platform/file/namedmutex.h"

namespace {

constexpr char kGreeting[] = "orvalis-handover 1";
constexpr char kTaken[] = "taken\n";
constexpr char kRefused[] = "refused\n";
// A request longer than this is not one of ours.
constexpr qint64 kMaxRequest = 256 * 1024;
constexpr int kMaxFiles = 4096;
constexpr int kRequestTimeoutMs = 5000;

// The action and files of a whole request ("greeting\naction\npath\n...\n\n").
bool parseRequest(const QByteArray &request, int &action, QStringList &files)
{
    // Dropping the two closing newlines leaves no empty last entries: "greeting\n2\n/a\n\n" splits
    // into three lines, one of them a path.
    const QList<QByteArray> lines = request.left(request.size() - 2).split('\n');
    if (lines.size() < 3 || lines.size() - 2 > kMaxFiles || lines[0] != kGreeting)
        return false;
    bool number = false;
    action = lines[1].toInt(&number);
    if (!number || action < 0)
        return false;
    for (int i = 2; i < lines.size(); ++i) {
        const QString path = QString::fromUtf8(lines[i]);
        // Invalid UTF-8 is replaced while decoding, so converting back and comparing rejects a
        // path that would otherwise name a different file.
        if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path) ||
            path.toUtf8() != lines[i])
            return false;
        files << path;
    }
    return true;
}

}  // namespace

InstanceHandover::InstanceHandover(Receiver receiver, QObject *parent)
    : QObject(parent), receiver_(std::move(receiver))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // The limit runs from acceptance and is not extended by arriving data. With the socket
            // as context, the timer dies with it.
            QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        }
    });
}

QString InstanceHandover::socketPath(const QString &name)
{
    const std::string folder = orvalis::platform::namedMutexFolder();
    if (folder.empty())
        return {};
    return QString::fromStdString(folder) + QLatin1Char('/') + name + QStringLiteral(".handover");
}

bool InstanceHandover::listen(const QString &name)
{
    const QString path = socketPath(name);
    if (path.isEmpty())
        return false;
    // The caller holds the single-instance mark: a socket there is stale.
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

void InstanceHandover::readRequest(QLocalSocket *socket)
{
    // The whole request is read before it is judged.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > kMaxRequest) {
        socket->abort();
        return;
    }
    if (!request.endsWith("\n\n")) {
        // The partial request is kept on the socket itself, so each connection has its own buffer.
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("request", QByteArray());
    // One request per connection: later bytes must not start a second run, even if the receiver
    // spins an event loop.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    int action = 0;
    QStringList files;
    // The time-out may abort and delete the socket while the receiver runs.
    const QPointer<QLocalSocket> guarded(socket);
    const bool taken = parseRequest(request, action, files) && receiver_ && receiver_(action, files);
    if (!guarded)
        return;
    guarded->write(taken ? kTaken : kRefused);
    // Closing waits until the pending answer has been written; abort() would discard it.
    guarded->disconnectFromServer();
}

InstanceHandover::Outcome InstanceHandover::handOver(const QString &name, int action, const QStringList &files,
                                                    int timeoutMs)
{
    const QString path = socketPath(name);
    if (path.isEmpty() || files.isEmpty())
        return Outcome::Refused;
    QByteArray request = QByteArray(kGreeting) + '\n' + QByteArray::number(action) + '\n';
    for (const QString &file : files) {
        // Relative paths are resolved here, against the sender's working directory, because
        // parseRequest accepts absolute ones only.
        const QByteArray absolute = QFileInfo(file).absoluteFilePath().toUtf8();
        if (absolute.contains('\n') || absolute.contains('\0'))
            return Outcome::Refused;
        request += absolute + '\n';
    }
    request += '\n';
    if (request.size() > kMaxRequest)
        return Outcome::Refused;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return Outcome::Refused;
    socket.write(request);
    // From here on the listener may already have acted, so a failure is Unanswered, not Refused.
    if (!socket.waitForBytesWritten(timeoutMs))
        return Outcome::Unanswered;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 64) {
        // The timeout applies to each wait separately, so the whole call can last longer than
        // timeoutMs.
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
    }
    if (answer == kTaken)
        return Outcome::Taken;
    return answer == kRefused ? Outcome::Refused : Outcome::Unanswered;
}
