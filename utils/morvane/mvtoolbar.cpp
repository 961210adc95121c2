/*
 * Builds a toolbar of actions that ends in a bold name label. No action is connected here: the
 * returned struct gives the caller the pointers to connect them and to set the label's text, which
 * starts empty.
 */
#include "mvtoolbar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>

namespace mv {

// The style's icon is used when the icon theme has none called `name`; the style lookup needs an
// existing QApplication.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

EntryToolbar MakeEntryToolbar(QWidget* parent, const char* nameObject) {
  EntryToolbar t;
  t.bar = new QToolBar(parent);
  t.copy = t.bar->addAction(ThemeIcon("edit-copy", QStyle::SP_FileDialogNewFolder), "Copy");
  t.copy->setToolTip("Copy this entry to a new entry");
  t.remove = t.bar->addAction(ThemeIcon("edit-delete", QStyle::SP_TrashIcon), "Delete");
  t.remove->setToolTip("Delete this entry");
  t.rename = t.bar->addAction(ThemeIcon("edit-rename", QStyle::SP_FileDialogDetailedView), "Rename");
  t.rename->setToolTip("Rename the part number for this entry");
  t.save = t.bar->addAction(ThemeIcon("document-save", QStyle::SP_DialogSaveButton), "Save");
  t.help = t.bar->addAction(ThemeIcon("help-contents", QStyle::SP_DialogHelpButton), "Help");
  t.bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  t.name = new QLabel(parent);
  t.name->setObjectName(nameObject);
  QFont f = t.name->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  t.name->setFont(f);
  // The toolbar becomes the label's parent, so the label is destroyed with the bar.
  t.bar->addWidget(t.name);
  return t;
}

}  // namespace mv
