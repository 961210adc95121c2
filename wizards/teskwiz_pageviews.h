#pragma once
// The widgets of the 8-bit wizard's peripheral pages, each bound to one
// field of the page structs through a PageBinder.
#include <QWidget>

#include "teskwiz_state.h"
#include "wiz_binder.h"

namespace wiz {

QWidget* BuildCommunicationsPage(PageBinder& b, WizardState& s);
QWidget* BuildSpiLcdPage(PageBinder& b, WizardState& s);
QWidget* BuildTimersPage(PageBinder& b, WizardState& s);
QWidget* BuildKeshTimersPage(PageBinder& b, WizardState& s);
QWidget* BuildAnalogPage(PageBinder& b, WizardState& s);
QWidget* BuildOtherPage(PageBinder& b, WizardState& s);
QWidget* BuildVoltagePage(PageBinder& b, WizardState& s);
QWidget* BuildOscillatorPage(PageBinder& b, WizardState& s);

}  // namespace wiz
