// The editor's test host: the control with a C sample, for trying it by hand.
#include <QApplication>

#include "test_host.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  editor_qt::TestHost host;
  host.show();
  return app.exec();
}
