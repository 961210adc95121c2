#pragma once
// The about box of the editor ("RTF Editor").
class QWidget;

namespace rudmar {

void ShowAboutBox(QWidget* parent);

}  // namespace rudmar
