#pragma once
// The gutter's settings, the active-line settings and the line markers of
// the editor control; the gutter's line-number text.
#include <cstdint>
#include <string>
#include <vector>

#include "styler.h"

namespace editor {

class TAdvGutter {
 public:
  int DigitCount = 4;
  TFontSpec Font{"Courier New", 10, clBlack, 0};
  TColor BorderColor = clGray;
  TColor GutterColor = clBtnFace;
  TColor GutterColorTo = clWhite;  // clNone: a plain fill
  TColor LineNumberTextColor = clBlack;
  TColor ModifiedColorBkg = clLime;
  TColor ModifiedColor = 0x00FFFF;
  std::string NumberSuffix;
  bool ShowLineNumbers = true;
  bool ShowModified = false;
  bool Visible = true;
  bool ShowLeadingZeros = false;

  int GutterWidth() const { return width_; }
  void SetGutterWidth(int width) { width_ = width < 0 ? 0 : width; }
  int GutterMargin() const { return margin_; }
  // Values below 45 become 45.
  void SetGutterMargin(int margin) { margin_ = margin < 45 ? 45 : margin; }
  int LineNumberStart() const { return numberStart_; }
  // Negative values are ignored.
  void SetLineNumberStart(int start) {
    if (start >= 0) numberStart_ = start;
  }
  // The text shown for a line number: decimal, or with a hex increment
  // (number - 1) * increment in 8 hex digits; leading zeros up to DigitCount.
  std::string LineNumberText(int number, uint32_t hexIncrement) const;

 private:
  int width_ = 45;
  int margin_ = 45;
  int numberStart_ = 1;
};

struct TAdvActiveLineSettings {
  bool ShowActiveLine = false;
  bool ShowActiveLineIndicator = false;
  TColor ActiveLineColor = clNavy;
  TColor ActiveLineTextColor = 0x00FFFF;
};

struct TAdvMarker {
  std::string Text;
  int ImageIndex = 0;
  int LineNumber = 0;
};

class TAdvMarkerList {
 public:
  std::vector<TAdvMarker> Markers;
  bool UseDefaultMarkerImageIndex = false;
  int DefaultMarkerImageIndex = -1;
  bool HasImages = false;  // a marker image list is set

  bool HasMarker(int line) const;
  bool HasMarkerAfter(int line) const;
  void ShiftDown(int line);
  void ShiftUp(int line);
  void Remove(int line);
  int ImageOf(int line) const;
  // The image the gutter draws for a line, -1 none.
  int ShownImage(int line) const;
};

}  // namespace editor
