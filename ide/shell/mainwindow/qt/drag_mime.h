#pragma once
// Offers a drag data object's formats to a QDrag: every format its
// enumerator hands out appears under its MIME type and is rendered by the
// data object when a drop target asks for it.
#include <QMimeData>
#include <memory>

#include "gw_drag_source.h"

namespace shell_qt {

class DragMimeData : public QMimeData {
 public:
  explicit DragMimeData(std::shared_ptr<shell::TGWDragDataObject> object);
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::shared_ptr<shell::TGWDragDataObject> object_;
};

}  // namespace shell_qt
