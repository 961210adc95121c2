#pragma once
// The IDE's small controls: the numeric edit over shell::TFnpNumericEdit,
// the part combo box that draws part names by family, and the embossed
// picture a disabled toolbar button shows when its image list has no
// disabled twin, and the floating frame of the editor panel.
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "fnp_numeric_edit.h"

namespace shell_qt {

class TFnpNumericEdit : public QLineEdit {
 public:
  explicit TFnpNumericEdit(QWidget* parent = nullptr);
  shell::TFnpNumericEdit& Model() { return model_; }
  double GetValue() const { return model_.GetValue(); }
  void SetValue(double value);
  void SetDecimals(int decimals);
  std::function<void()> OnInvalidEntry;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Show();
  void TakeSelection();
  shell::TFnpNumericEdit model_;
};

// The part lists' drop-down (family colours, part-number digits in bold).
class TMyHtComboPic : public QComboBox {
 public:
  static constexpr uint32_t kHighlight = 0xFFFBF0;  // pale cream
  explicit TMyHtComboPic(QWidget* parent = nullptr);
};

// The disabled look of a toolbar image: the image over white, each colour
// made black or white by its brightness, and the dark parts drawn in
// `highlight` one pixel right and down, then in `shadow` in place.
QImage EmbossedImage(const QImage& image, QColor highlight, QColor shadow);
// An icon whose disabled state is the embossed picture of its normal one.
QIcon WithEmbossedDisabled(const QIcon& icon, QSize size);
// The width a framed label needs to show `text` whole.
int FramedTextWidth(const QLabel& label, const char* text);

// The floating frame of the editor panel: it refuses every close request.
class TFrmfloatingDockSite : public QWidget {
 public:
  explicit TFrmfloatingDockSite(QWidget* owner);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace shell_qt
