#pragma once
// Tfteskabout: the About box; OK closes it.
#include <QDialog>

#include "vixc_about.h"

namespace vixc {

class Tfteskabout : public QDialog {
 public:
  explicit Tfteskabout(const AboutContent& content);
};

}  // namespace vixc
