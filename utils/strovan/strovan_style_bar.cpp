/*
 * Turns choices in the tool bar and the gradient dialog into small functions that alter a Style.
 * In the bar, a control's signal leads to Change, which applies the function to the bar's own
 * copy, shows the result and hands the same function to onChange for the selected items. Show goes
 * the other way, from a style to the controls, with their signals blocked so that showing is not
 * taken for a choice. The dialog keeps its choice to itself until its owner asks for it.
 */
#include "strovan_style_bar.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "strovan_draw.h"

namespace strovan {

namespace {

// In the order of GradientDirection, because list positions are cast straight to the enum and
// back. The brush and pen lists below depend on their enums in the same way.
const char* const kGradientCaptions[] = {"None", "Horizontal", "Vertical", "Forward diagonal", "Backward diagonal"};

QComboBox* GradientChoice(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (const char* caption : kGradientCaptions) combo->addItem(caption);
  return combo;
}

// A gradient needs a second colour: one that differs from the fill.
void StartGradient(Style& s, GradientDirection direction) {
  s.gradient = direction;
  // With the default white fill and white gradient colour, choosing Horizontal sets the second
  // colour to 0xC0C0FF. If the fill is itself 0xC0C0FF, white is used. A second colour that
  // already differs is kept.
  if (direction != GradientDirection::None && s.gradientColor == s.fill) s.gradientColor = s.fill == 0xC0C0FF ? 0xFFFFFF : 0xC0C0FF;
}

QIcon Swatch(Color c) {
  QPixmap pixmap(16, 16);
  pixmap.fill(ToQColor(c));
  return QIcon(pixmap);
}

}  // namespace

StyleBar::StyleBar(QWidget* parent, ColorChooser chooseColor)
    : QToolBar("Style", parent), chooseColor_(std::move(chooseColor)) {
  setObjectName("StyleToolBar");
  AddColor("Colour", "FillColor", &Style::fill);
  gradient_ = GradientChoice(this);
  gradient_->setObjectName("GradientDirection");
  gradient_->setToolTip("Gradient direction");
  addWidget(gradient_);
  // The change captures the direction rather than a finished style, so each item it is applied to
  // gets a second colour that suits its own fill.
  connect(gradient_, &QComboBox::activated, this,
          [this](int i) { Change([i](Style& s) { StartGradient(s, GradientDirection(i)); }); });
  brush_ = AddChoice("BrushStyle", {"Solid", "Clear", "Horizontal", "Vertical", "Cross", "Diagonal cross"},
                     [](Style& s, int i) { s.brush = BrushStyle(i); });
  shadow_ = addAction("Shadow");
  shadow_->setObjectName("Shadow");
  shadow_->setCheckable(true);
  connect(shadow_, &QAction::triggered, this, [this](bool on) { Change([on](Style& s) { s.shadow = on; }); });
  pen_ = AddChoice("PenStyle", {"Solid", "Dash", "Dot", "Dash dot", "Clear"}, [](Style& s, int i) { s.pen = PenStyle(i); });
  AddColor("Pen colour", "PenColor", &Style::penColor);
  penWidth_ = new QSpinBox(this);
  penWidth_->setObjectName("PenWidth");
  penWidth_->setToolTip("Pen width");
  penWidth_->setRange(0, 20);
  addWidget(penWidth_);
  connect(penWidth_, &QSpinBox::valueChanged, this, [this](int w) { Change([w](Style& s) { s.penWidth = w; }); });
  AddColor("Text colour", "TextColor", &Style::textColor);
  font_ = new QFontComboBox(this);
  font_->setObjectName("FontName");
  addWidget(font_);
  connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
    // Style text is held as Latin-1 bytes, and Show reads the family back the same way.
    const std::string family = f.family().toLatin1().toStdString();
    Change([family](Style& s) { s.font.family = family; });
  });
  fontSize_ = new QSpinBox(this);
  fontSize_->setObjectName("FontSize");
  fontSize_->setToolTip("Font size");
  fontSize_->setRange(1, 200);
  addWidget(fontSize_);
  // Connected after setRange, which lifts the value from 0 to 1 and would otherwise run Change
  // during construction.
  connect(fontSize_, &QSpinBox::valueChanged, this, [this](int size) { Change([size](Style& s) { s.font.size = size; }); });
  // Must come last: Show uses all seven controls and finds the three colour actions by name.
  Show(Style{});
}

QComboBox* StyleBar::AddChoice(const char* name, std::initializer_list<const char*> captions,
                               std::function<void(Style&, int)> apply) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(name);
  for (const char* caption : captions) combo->addItem(caption);
  addWidget(combo);
  // The signal activated comes from the user's choice only, and also when the current entry is
  // picked again, so a value can be applied once more to a mixed selection.
  connect(combo, &QComboBox::activated, this, [this, apply](int i) { Change([apply, i](Style& s) { apply(s, i); }); });
  return combo;
}

// The member pointer says which colour of the style the action edits, so one handler serves fill,
// pen and text. The chooser starts at the colour shown, and an invalid answer, meaning cancelled,
// changes nothing.
void StyleBar::AddColor(const char* caption, const char* name, Color Style::*field) {
  QAction* action = addAction(caption);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, field] {
    const QColor c = chooseColor_(ToQColor(shown_.*field));
    if (c.isValid()) Change([field, value = FromQColor(c)](Style& s) { s.*field = value; });
  });
}

// The change runs on the bar's copy first, so the controls and swatches are already right when
// onChange is called. The receiver may call Show again with the style of the selection.
void StyleBar::Change(const StyleChange& change) {
  change(shown_);
  Show(shown_);
  if (onChange) onChange(change);
}

void StyleBar::Show(const Style& style) {
  shown_ = style;
  // The blockers last to the end of the function. Without them, setting the spin boxes or the font
  // would emit change signals and restyle the selection just because it was shown.
  const QSignalBlocker blockers[] = {QSignalBlocker(gradient_), QSignalBlocker(brush_), QSignalBlocker(shadow_),
                                     QSignalBlocker(pen_),      QSignalBlocker(penWidth_), QSignalBlocker(font_),
                                     QSignalBlocker(fontSize_)};
  gradient_->setCurrentIndex(int(style.gradient));
  brush_->setCurrentIndex(int(style.brush));
  shadow_->setChecked(style.shadow);
  pen_->setCurrentIndex(int(style.pen));
  // The spin box limits what it displays: a width of 30 shows as 20, while shown_ keeps 30 until
  // the user changes it.
  penWidth_->setValue(style.penWidth);
  font_->setCurrentFont(QFont(QString::fromLatin1(style.font.family.c_str())));
  fontSize_->setValue(style.font.size);
  // The names must match those given to AddColor, since the result of findChild is used directly.
  for (auto [name, color] : {std::pair{"FillColor", style.fill}, {"PenColor", style.penColor}, {"TextColor", style.textColor}})
    findChild<QAction*>(name)->setIcon(Swatch(color));
}

GradientDialog::GradientDialog(QWidget* parent, const Style& style, ColorChooser chooseColor)
    : QDialog(parent), chooseColor_(std::move(chooseColor)), endColorValue_(style.gradientColor) {
  setObjectName("GradientDialog");
  setWindowTitle("Gradient");
  auto* form = new QFormLayout(this);
  direction_ = GradientChoice(this);
  // A style without a gradient starts at Horizontal, so accepting the dialog untouched turns a
  // gradient on. None can still be picked.
  direction_->setCurrentIndex(int(style.gradient == GradientDirection::None ? GradientDirection::Horizontal : style.gradient));
  form->addRow("Direction:", direction_);
  endColor_ = new QPushButton(this);
  endColor_->setObjectName("EndColor");
  form->addRow("End colour:", endColor_);
  connect(endColor_, &QPushButton::clicked, this, [this] {
    const QColor c = chooseColor_(ToQColor(endColorValue_));
    if (c.isValid()) endColorValue_ = FromQColor(c);
    ShowEndColor();
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowEndColor();
}

void GradientDialog::ShowEndColor() { endColor_->setIcon(Swatch(endColorValue_)); }

// The returned function holds copies of both values, so it can be used after the dialog is gone.
// Unlike the bar's gradient list, it sets the end colour exactly as chosen, even when it equals
// the fill.
StyleChange GradientDialog::Choice() const {
  return [direction = GradientDirection(direction_->currentIndex()), end = endColorValue_](Style& s) {
    s.gradient = direction;
    s.gradientColor = end;
  };
}

}  // namespace strovan
