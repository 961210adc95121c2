// Draws the main window's default picture of a debugger unit wired to a
// target board, and writes it as a bitmap file (the build's spbu.bmp). The
// top right stays plain for the target message laid over it.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QImage image(480, 200, QImage::Format_RGB32);
  image.fill(QColor(236, 240, 244));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // The USB cable from the left edge.
  p.setPen(QPen(QColor(60, 60, 70), 6, Qt::SolidLine, Qt::RoundCap));
  QPainterPath cable(QPointF(0, 170));
  cable.cubicTo(40, 170, 30, 132, 62, 132);
  p.drawPath(cable);

  // The unit.
  QLinearGradient body(0, 90, 0, 180);
  body.setColorAt(0, QColor(70, 96, 140));
  body.setColorAt(1, QColor(38, 56, 92));
  p.setPen(QPen(QColor(25, 35, 60), 2));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(60, 96, 150, 76), 12, 12);
  p.setBrush(QColor(225, 230, 238));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(74, 108, 84, 28), 4, 4);
  QFont font("Sans", 13, QFont::Bold);
  p.setFont(font);
  p.setPen(QColor(38, 56, 92));
  p.drawText(QRectF(74, 108, 84, 28), Qt::AlignCenter, "VIX");
  const QColor leds[] = {QColor(60, 200, 90), QColor(240, 180, 40), QColor(220, 60, 60)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(leds[i]);
    p.drawEllipse(QPointF(184, 112 + i * 18), 5, 5);
  }

  // The ribbon cable to the target board.
  p.setPen(QPen(QColor(150, 150, 160), 10, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath ribbon(QPointF(210, 140));
  ribbon.cubicTo(260, 140, 250, 165, 300, 165);
  p.drawPath(ribbon);

  // The target board with its chip.
  p.setPen(QPen(QColor(20, 80, 40), 2));
  p.setBrush(QColor(40, 130, 70));
  p.drawRoundedRect(QRectF(296, 130, 110, 62), 5, 5);
  p.setBrush(QColor(30, 30, 34));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(328, 147, 44, 28));
  p.setPen(QPen(QColor(200, 200, 205), 2));
  for (int i = 0; i < 5; ++i) {
    p.drawLine(QPointF(332 + i * 9, 147), QPointF(332 + i * 9, 142));
    p.drawLine(QPointF(332 + i * 9, 175), QPointF(332 + i * 9, 180));
  }
  p.end();
  if (!image.save(argv[1], "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
