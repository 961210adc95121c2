#pragma once
// The toolbar the entry frames share: "Copy", "Delete", "Rename", "Save",
// help, and the label with the entry's name.
#include <QIcon>
#include <QStyle>

class QAction;
class QLabel;
class QToolBar;
class QWidget;

namespace mv {

struct EntryToolbar {
  QToolBar* bar = nullptr;
  QAction *copy = nullptr, *remove = nullptr, *rename = nullptr, *save = nullptr, *help = nullptr;
  QLabel* name = nullptr;
};

// The bar with its actions and hints; the name label (object `nameObject`)
// after them.
EntryToolbar MakeEntryToolbar(QWidget* parent, const char* nameObject);
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);

}  // namespace mv
