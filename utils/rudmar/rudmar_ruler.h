#pragma once
// The ruler above the text: a scale in centimetres with the left margin,
// first-line indent and right margin of the paragraph at the caret.
#include <QWidget>

class QTextEdit;

namespace rudmar {

class Ruler : public QWidget {
 public:
  explicit Ruler(QTextEdit* editor, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {400, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTextEdit* editor_;
};

}  // namespace rudmar
