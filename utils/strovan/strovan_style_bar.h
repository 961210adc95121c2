#pragma once
// The style tool bar: fill colour, gradient direction, brush style,
// shadow, pen style, pen colour, pen width, text colour, font and font
// size. It shows the style of the selection's first item and hands every
// choice on as a change of the selected items' styles. Also the gradient
// chooser the Object menu opens.
#include <QColor>
#include <QDialog>
#include <QToolBar>
#include <functional>

#include "strovan_model.h"

class QComboBox;
class QFontComboBox;
class QPushButton;
class QSpinBox;

namespace strovan {

using StyleChange = std::function<void(Style&)>;
// Asks for a colour starting at the given one; invalid when cancelled.
using ColorChooser = std::function<QColor(const QColor&)>;

class StyleBar : public QToolBar {
 public:
  StyleBar(QWidget* parent, ColorChooser chooseColor);
  // Shows `style` without handing anything on.
  void Show(const Style& style);
  std::function<void(const StyleChange&)> onChange;

 private:
  QComboBox* AddChoice(const char* name, std::initializer_list<const char*> captions,
                       std::function<void(Style&, int)> apply);
  void AddColor(const char* caption, const char* name, Color Style::*field);
  void Change(const StyleChange& change);

  ColorChooser chooseColor_;
  Style shown_;
  QComboBox* gradient_;
  QComboBox* brush_;
  QAction* shadow_;
  QComboBox* pen_;
  QSpinBox* penWidth_;
  QFontComboBox* font_;
  QSpinBox* fontSize_;
};

// The gradient chooser: a direction and the colour the fill runs into.
class GradientDialog : public QDialog {
 public:
  GradientDialog(QWidget* parent, const Style& style, ColorChooser chooseColor);
  QComboBox* Direction() const { return direction_; }
  QPushButton* EndColor() const { return endColor_; }
  // The choice as a change of a style.
  StyleChange Choice() const;

 private:
  void ShowEndColor();

  ColorChooser chooseColor_;
  Color endColorValue_;
  QComboBox* direction_;
  QPushButton* endColor_;
};

}  // namespace strovan
