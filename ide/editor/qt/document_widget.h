#pragma once
// A document that shows itself in a widget of its own (a grid, a viewer)
// instead of the window's text control. The window that hosts it places
// the widget in its editor area and shows it while the document's tab is
// the current one; the document owns and frees the widget.
class QWidget;

namespace editor_qt {

class IDocumentWidget {
 public:
  virtual ~IDocumentWidget() = default;
  virtual QWidget* DocumentWidget() = 0;
};

}  // namespace editor_qt
