#include "tab_bar.h"

#include <QFile>
#include <QIcon>
#include <QSignalBlocker>

namespace editor_qt {

TabBarAdapter::TabBarAdapter(QTabBar& bar) : bar_(bar) {
  QObject::connect(&bar_, &QTabBar::currentChanged, &bar_, [this](int index) {
    if (!removing_ && OnChange) OnChange(index);
  });
}

// Captions are file names: the file system's bytes ("ä" is two bytes in a
// UTF-8 system), not Latin-1 text.
int TabBarAdapter::AddTab(const std::string& caption) { return bar_.addTab(QFile::decodeName(caption.c_str())); }

void TabBarAdapter::RemoveTab(int index) {
  // The document raises the change itself once its tab is gone.
  removing_ = true;
  bar_.removeTab(index);
  removing_ = false;
}

std::string TabBarAdapter::Caption(int index) const { return QFile::encodeName(bar_.tabText(index)).toStdString(); }

void TabBarAdapter::SetCaption(int index, const std::string& caption) {
  bar_.setTabText(index, QFile::decodeName(caption.c_str()));
}

void TabBarAdapter::SetImage(int index, int image) {
  static const char* const icons[] = {"text-x-csrc", "text-x-generic", "text-x-script"};
  bar_.setTabIcon(index, image >= 0 && image < 3 ? QIcon::fromTheme(icons[image]) : QIcon());
}

void TabBarAdapter::SetCloseButton(int index, bool shown) {
  if (QWidget* button = bar_.tabButton(index, QTabBar::RightSide)) button->setVisible(shown);
}

editor::TeditorfileBase* TabBarAdapter::Tag(int index) const {
  return reinterpret_cast<editor::TeditorfileBase*>(bar_.tabData(index).value<quintptr>());
}

void TabBarAdapter::SetTag(int index, editor::TeditorfileBase* document) {
  bar_.setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(document)));
}

}  // namespace editor_qt
