/*
 * Draws the animation on a widget and drives its clock. The timer calls Tick on the parsed file,
 * whose OnFrameChange asks for a repaint, and paintEvent fetches the current picture from a cache
 * filled on demand. Mouse events start and stop the timer and keep the pressed and hover state
 * from which the button edge is drawn. The two built-in animations are painted here and packed by
 * WriteAni, so they load the same way as any other data.
 */
#include "ani_icon.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <cmath>

namespace shell_qt {

namespace {

QImage Decode(const std::string& icon) {
  // Data that is not a readable icon gives a null image, which is how FrameDecodes tells a usable
  // frame.
  return QImage::fromData(reinterpret_cast<const uchar*>(icon.data()), int(icon.size()), "ICO");
}

std::string EncodeIcon(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "ICO");
  return bytes.toStdString();
}

// `count` frames of a glyph on a disc whose light turns once round.
std::string Animation(int count, int side, const QString& glyph, QColor colour) {
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by count stops one step short of the full turn, so the last frame leads into the
    // first without a repeat; 20 frames are 18 degrees apart.
    const double angle = 2 * M_PI * i / count;
    QRadialGradient light(side / 2.0 + side / 4.0 * std::cos(angle), side / 2.0 + side / 4.0 * std::sin(angle),
                          side * 0.7);
    light.setColorAt(0, colour.lighter(170));
    light.setColorAt(1, colour.darker(130));
    p.setBrush(light);
    p.setPen(colour.darker(170));
    // Inset by one pixel to leave room for the outline.
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    QFont font = p.font();
    font.setPixelSize(side * 5 / 8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, glyph);
    // Painting has to be finished before the image is encoded.
    p.end();
    frames.push_back(EncodeIcon(image));
  }
  return shell::WriteAni(frames, 6, uint32_t(side), uint32_t(side));
}

}  // namespace

std::string HelpIconAnimation() { return Animation(19, 32, "?", QColor(40, 90, 170)); }
std::string FileMenuAnimation() { return Animation(20, 48, "F", QColor(200, 120, 30)); }

TAniIcon::TAniIcon(QWidget* parent) : QWidget(parent) {
  resize(48, 48);
  setAttribute(Qt::WA_TranslucentBackground);
  // Set before data can arrive, because the parser consults it while it builds the frames.
  file_.FrameDecodes = [](const std::string& icon) { return !Decode(icon).isNull(); };
  file_.OnFrameChange = [this] { update(); };
  // One Tick stands for 20 ms, so another interval would change the speed. The timer stays stopped
  // until SetAnimated.
  timer_.setInterval(20);
  connect(&timer_, &QTimer::timeout, this, [this] { file_.Tick(); });
}

void TAniIcon::SetAniData(const std::string& data) {
  // The cache is keyed by frame number alone, so old pictures would otherwise show for the new
  // data.
  pictures_.clear();
  file_.ReadData(data);
  update();
}

void TAniIcon::SetAnimated(bool on) {
  // Starting a running timer would restart its interval and delay the next step.
  if (on == timer_.isActive()) return;
  on ? timer_.start() : timer_.stop();
}

void TAniIcon::SetFrame(int index) {
  file_.SelectFrame(index);
  // Read back because SelectFrame turns an unusable index into 0. It does not notify either, hence
  // the update below.
  frame_ = file_.CurrentFrame();
  update();
}

void TAniIcon::SetCenter(bool on) {
  center_ = on;
  update();
}

QImage TAniIcon::CurrentImage() {
  const int current = file_.CurrentFrame();
  auto it = pictures_.find(current);
  // Each frame is decoded once, on its first use; a null result is kept as well.
  if (it == pictures_.end()) it = pictures_.emplace(current, Decode(file_.FrameIcon(current))).first;
  return it->second;
}

void TAniIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Transparent) p.fillRect(rect(), palette().window());
  const QImage image = CurrentImage();
  if (!image.isNull()) {
    // A 32-pixel picture in a 48-pixel widget starts at 8; uncentred it starts at the top left
    // corner.
    const QPoint at = center_ ? QPoint((width() - file_.Width) / 2, (height() - file_.Height) / 2) : QPoint();
    p.drawImage(QRect(at, QSize(file_.Width, file_.Height)), image);
  }
  if (!ButtonStyle || (!pressed_ && !mouseOver_)) return;
  // Light above and dark below looks raised; swapping the two while pressed makes it look sunken.
  const QColor topLeft = pressed_ ? QColor(0x808080) : QColor(0xFFFFFF);
  const QColor bottomRight = pressed_ ? QColor(0xFFFFFF) : QColor(0x808080);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(topLeft);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(bottomRight);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

void TAniIcon::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (AnimateOnEnter && isEnabled()) SetAnimated(true);
  mouseOver_ = true;
  update();
}

void TAniIcon::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (AnimateOnEnter && isEnabled()) SetAnimated(false);
  mouseOver_ = false;
  // The picture returns to its first frame, and SetFrame also repaints, which removes the hover
  // edge.
  SetFrame(0);
}

void TAniIcon::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  if (ButtonStyle) update();
}

void TAniIcon::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Worked out before pressed_ is cleared. Letting go outside the widget cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (ButtonStyle) update();
  // Called last, when the button state is already settled for whatever the handler does.
  if (click && OnClick) OnClick();
}

}  // namespace shell_qt
