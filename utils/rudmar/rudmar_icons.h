#pragma once
// Icons of the editor's actions: the desktop theme's where it has one,
// otherwise small pictures drawn here.
#include <QIcon>

namespace rudmar {

QIcon ActionIcon(const QString& actionName, const char* themeName);

}  // namespace rudmar
