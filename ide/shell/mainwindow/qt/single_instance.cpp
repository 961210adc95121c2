#include "single_instance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include "kx_dirs.h"

namespace shell_qt {

namespace {
constexpr int kWaitMs = 3000;
const char kGreeting[] = "tesk-arguments-1";
}  // namespace

QString InstanceSocketPath() { return QString::fromLocal8Bit(kx::GetUserDataDir() + "tesk.instance"); }

bool HandOverToRunningInstance(const QString& socketPath, const std::vector<std::string>& arguments) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(kWaitMs)) return false;
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out << QByteArray(kGreeting) << quint32(arguments.size());
  for (const std::string& a : arguments) out << QByteArray::fromStdString(a);
  socket.write(message);
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  // The running IDE answers once it has the whole list.
  return socket.waitForReadyRead(kWaitMs) && socket.readAll() == "OK";
}

InstanceServer::InstanceServer(Receiver receiver, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), receiver_(std::move(receiver)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

bool InstanceServer::Listening() const { return server_->isListening(); }

bool InstanceServer::Listen(const QString& socketPath) {
  if (server_->listen(socketPath)) return true;
  QLocalSocket probe;
  probe.connectToServer(socketPath);
  if (probe.waitForConnected(kWaitMs)) return false;  // another IDE listens there
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      QDataStream in(socket->peek(socket->bytesAvailable()));
      QByteArray greeting;
      quint32 count = 0;
      in >> greeting >> count;
      if (in.status() != QDataStream::Ok) return;  // wait for the rest
      if (greeting != kGreeting) {
        socket->abort();
        return;
      }
      std::vector<std::string> lines;
      for (quint32 i = 0; i < count; ++i) {
        QByteArray line;
        in >> line;
        if (in.status() != QDataStream::Ok) return;  // not all there yet
        lines.push_back(line.toStdString());
      }
      socket->readAll();
      QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
      socket->write("OK");
      socket->flush();
      // The files are opened from the event loop, not inside the socket's
      // signal: opening may ask a question, and while it waits the sender
      // ends and its socket is deleted.
      QMetaObject::invokeMethod(
          this, [this, lines] { receiver_(lines); }, Qt::QueuedConnection);
    });
  }
}

}  // namespace shell_qt
