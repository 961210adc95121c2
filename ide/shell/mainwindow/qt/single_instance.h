#pragma once
// One IDE per user: the running IDE listens on a local socket in the
// per-user folder (owner-only); a second start hands its arguments over
// and ends.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

namespace shell_qt {

// The socket's path for the current user.
QString InstanceSocketPath();

// Sends the arguments to a running IDE; true when one took them.
bool HandOverToRunningInstance(const QString& socketPath, const std::vector<std::string>& arguments);

class InstanceServer : public QObject {
 public:
  using Receiver = std::function<void(const std::vector<std::string>& lines)>;
  explicit InstanceServer(Receiver receiver, QObject* parent = nullptr);
  // Starts listening; a stale socket of an IDE that is gone is replaced, a
  // live one is left alone (false).
  bool Listen(const QString& socketPath);
  bool Listening() const;

 private:
  void Accept();
  QLocalServer* server_;
  Receiver receiver_;
};

}  // namespace shell_qt
