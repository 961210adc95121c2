#pragma once
// What Morvane's main installs in its model before the window is made.
#include <string>

namespace mv {

class MainModel;

// The desktop's openers for the editors' documents and the selection's web
// pages, then the device database `deviceFile` opened (a problem with it
// is kept for the window to show: MainModel::LoadMessage).
void StartModel(MainModel& model, const std::string& deviceFile);

}  // namespace mv
