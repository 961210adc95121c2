/*
 * Builds the Qt widgets for five kinds of option page and ties them to the page's fields. Most
 * controls come from small helpers that wire both directions: a signal hands a setter and an
 * action to PageBinder::Edited, and an OnShow callback copies the field back into the control and
 * applies its enabling rule. The page builders combine these helpers, and BuildOptionPageView
 * picks a builder by the page's dynamic type. The callbacks hold references to the page and the
 * binder, so both must outlive the widgets. The device dialog edits its own copy of a device's
 * texts.
 */
#include "teskwiz_optionviews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "twiz_bootloader_page.h"
#include "twiz_lcd_modbus_pages.h"

namespace wiz {

namespace {

using Rule = std::function<bool()>;
// The do-nothing action for edits that only store a field and need no page method run afterwards.
const Action kShowAfter = [] {};

// An empty rule means the control has no condition, and its enabled state is then left untouched.
void Follow(QWidget* w, const Rule& enabled) {
  if (enabled) w->setEnabled(enabled());
}

// A form's label is a separate widget, so it has to be greyed together with its field.
// labelForField gives null for a field without a label, hence the test.
void FollowWithLabel(QFormLayout* form, QWidget* w, const Rule& enabled) {
  Follow(w, enabled);
  if (QWidget* label = form->labelForField(w)) Follow(label, enabled);
}

// `value` and `b` are captured by reference because the callbacks run long after this call
// returns; `action` and `enabled` are copied for the same reason.
QCheckBox* Flag(PageBinder& b, QBoxLayout* layout, const char* name, const char* caption, bool& value,
                const Rule& enabled = {}, const Action& action = kShowAfter) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  layout->addWidget(box);
  // toggled also fires when setChecked changes the state from code, so showing a page can reach
  // this handler too. It then carries the field's own value.
  QObject::connect(box, &QCheckBox::toggled, [&b, &value, action](bool on) { b.Edited([&value, on] { value = on; }, action); });
  b.OnShow([box, &value, enabled] {
    box->setChecked(value);
    Follow(box, enabled);
  });
  return box;
}

// T is the field's own integer type; the spin box works in int, and the value is cast on the way
// in and out. The range passed in must therefore fit T.
template <typename T>
QSpinBox* Spin(PageBinder& b, QFormLayout* form, const char* name, const char* label, T& value, int min, int max,
               const Rule& enabled = {}, const Action& action = kShowAfter) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  // The range has to be set before the first show: a QSpinBox starts with 0 to 99 and would clamp
  // a stored 200 to 99.
  spin->setRange(min, max);
  form->addRow(label, spin);
  QObject::connect(spin, &QSpinBox::valueChanged, [&b, &value, action](int v) { b.Edited([&value, v] { value = T(v); }, action); });
  b.OnShow([spin, form, &value, enabled] {
    spin->setValue(int(value));
    FollowWithLabel(form, spin, enabled);
  });
  return spin;
}

// Uses textEdited, which reports typing but not setText, so refreshing the edit from the field
// does not come back as an edit.
QLineEdit* Text(PageBinder& b, QFormLayout* form, const char* name, const char* label, std::string& value,
                const Rule& enabled = {}) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  form->addRow(label, edit);
  QObject::connect(edit, &QLineEdit::textEdited, [&b, &value](const QString& t) { b.Edited([&value, t] { value = S(t); }, kShowAfter); });
  b.OnShow([edit, form, &value, enabled] {
    // setText moves the cursor to the end. Skipping it when the text is already right lets the
    // user type in the middle of a value while the page refreshes.
    if (edit->text() != Q(value)) edit->setText(Q(value));
    FollowWithLabel(form, edit, enabled);
  });
  return edit;
}

// A drop-down list over `items` whose selection is `index`.
template <typename Index>
QComboBox* Choice(PageBinder& b, QFormLayout* form, const char* name, const char* label,
                  std::function<std::vector<std::string>()> items, Index& index, const Rule& enabled = {},
                  const Action& action = kShowAfter) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  form->addRow(label, box);
  // activated comes only from a user's choice, so refilling the box or setting its index below
  // does not write to `index`.
  QObject::connect(box, &QComboBox::activated, [&b, &index, action](int i) { b.Edited([&index, i] { index = Index(i); }, action); });
  b.OnShow([box, form, items, &index, enabled] {
    QStringList wanted;
    for (const std::string& item : items()) wanted << Q(item);
    QStringList present;
    for (int i = 0; i < box->count(); ++i) present << box->itemText(i);
    // The items are rebuilt only when the wanted list differs from the one in the box, which
    // spares an unchanged list the clear and refill on each show.
    if (present != wanted) {
      box->clear();
      box->addItems(wanted);
    }
    // An index past the end shows as no selection: with 3 items, index 5 becomes -1. The field
    // itself is not corrected.
    box->setCurrentIndex(int(index) < box->count() ? int(index) : -1);
    FollowWithLabel(form, box, enabled);
  });
  return box;
}

// The items are read from `pins` at each show, not copied here, so a pin list that the page
// changes later appears in the box.
QComboBox* Pins(PageBinder& b, QFormLayout* form, const char* name, const char* label, PinChoice& pins, const Rule& enabled) {
  return Choice(b, form, name, label, [&pins] { return pins.items; }, pins.index, enabled);
}

// The list is copied into the lambda because callers pass a temporary braced list that is gone by
// the time the page is shown.
QComboBox* Fixed(PageBinder& b, QFormLayout* form, const char* name, const char* label, std::vector<std::string> items,
                 long long& index, const Rule& enabled, const Action& action = kShowAfter) {
  return Choice(b, form, name, label, [items] { return items; }, index, enabled, action);
}

// `items` is held by reference, so pass a member of the page and not a temporary. `selected` is a
// row number, with -1 for no row.
QListWidget* List(PageBinder& b, QBoxLayout* layout, const char* name, const std::vector<std::string>& items, int& selected,
                  const Rule& enabled = {}) {
  auto* list = new QListWidget;
  list->setObjectName(name);
  layout->addWidget(list);
  QObject::connect(list, &QListWidget::currentRowChanged, [&b, &selected](int row) { b.Edited([&selected, row] { selected = row; }, kShowAfter); });
  b.OnShow([list, &items, &selected, enabled] {
    QStringList wanted;
    for (const std::string& item : items) wanted << Q(item);
    QStringList present;
    for (int i = 0; i < list->count(); ++i) present << list->item(i)->text();
    if (present != wanted) {
      list->clear();
      list->addItems(wanted);
    }
    // The row is set after the refill, since clearing the list also drops its current row.
    list->setCurrentRow(selected);
    Follow(list, enabled);
  });
  return list;
}

// A button has no field to store, so the setter is empty and the work is in `action`. It still
// goes through Edited, the same route as the other controls.
QPushButton* Button(PageBinder& b, QBoxLayout* layout, const char* name, const char* caption, const Rule& enabled,
                    const Action& action) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  layout->addWidget(button);
  QObject::connect(button, &QPushButton::clicked, [&b, action] { b.Edited([] {}, action); });
  b.OnShow([button, enabled] { Follow(button, enabled); });
  return button;
}

QFormLayout* FormIn(QBoxLayout* layout) {
  auto* form = new QFormLayout;
  layout->addLayout(form);
  return form;
}

// Returns the layout inside the new group box, not the one the box was added to, so controls added
// to the result land within the frame.
QVBoxLayout* GroupIn(QBoxLayout* layout, const char* name, const char* title) {
  auto* group = new QGroupBox(title);
  group->setObjectName(name);
  layout->addWidget(group);
  return new QVBoxLayout(group);
}

// The check box for CAN itself has no rule, so it stays usable while CAN is off; the other
// controls ask the page whether they apply. The enabling logic lives in the page, and this
// function only connects it.
QWidget* BuildCanOptions(PageBinder& b, TPic18Gen& p) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto on = [&p] { return p.UseCanBus; };
  Flag(b, v, "UseCanBus", "Use CAN Bus", p.UseCanBus, {}, [&p] { p.UseCanBusExecuted(); });
  Flag(b, v, "DocAll", "Document All", p.DocAll, on);
  Flag(b, v, "UseExtendedId", "Use Extended ID", p.UseExtendedId, on);
  Flag(b, v, "CustomBaud", "Custom Baud Settings", p.CustomBaud, [&p] { return p.CustomBaudEnabled(); });
  QVBoxLayout* baud = GroupIn(v, "BaudSettings", "Baud Settings");
  const Rule timing = [&p] { return p.BaudSettingsEnabled(); };
  // The five timing spin boxes share this action, so a change in one of them lets the page react
  // in a single place.
  const Action spun = [&p] { p.SpinChanged(); };
  QFormLayout* spins = FormIn(baud);
  Spin(b, spins, "BaudRateSpin", "Baud Rate Prescale", p.BaudRateSpin, 0, 63, timing, spun);
  Spin(b, spins, "PropSpin", "Propagation Time", p.PropSpin, 0, 7, timing, spun);
  Spin(b, spins, "PhaseSegSpin", "Phase Segment 1", p.PhaseSegSpin, 0, 7, timing, spun);
  Spin(b, spins, "PhaseSeg2Spin", "Phase Segment 2", p.PhaseSeg2Spin, 0, 7, timing, spun);
  Spin(b, spins, "SyncJumpSpin", "Synchronization Jump Width", p.SyncJumpSpin, 0, 4, timing, spun);
  Flag(b, baud, "SamplebusLineChk", "Sample Bus Line Three Times", p.SamplebusLineChk, timing);
  Flag(b, baud, "PhaseSegChk", "Phase Segment 2 Freely Programmable", p.PhaseSegChk, timing);
  Flag(b, baud, "CANFilterChk", "Use CAN Filter on Wake Up", p.CANFilterChk, timing);
  // Built by hand and not with Text, because the rate is computed by the page and there is no
  // field to write back. Read-only keeps it selectable for copying.
  auto* rate = new QLineEdit;
  rate->setObjectName("BaudRate");
  rate->setReadOnly(true);
  spins->addRow("Baud Rate", rate);
  b.OnShow([rate, &p, timing] {
    rate->setText(Q(p.BaudRateText()));
    rate->setEnabled(timing());
  });
  QVBoxLayout* devices = GroupIn(v, "Devices", "Current Devices");
  List(b, devices, "DeviceList", p.DeviceItems, p.SelectedDevice, on);
  auto* row = new QHBoxLayout;
  devices->addLayout(row);
  // Remove and Edit share one rule, while Add has its own.
  const Rule selected = [&p] { return p.EditRemoveEnabled(); };
  Button(b, row, "AddDevice", "Add", [&p] { return p.AddEnabled(); }, [&p] { p.Add(); });
  Button(b, row, "RemoveDevice", "Remove", selected, [&p] { p.Remove(); });
  Button(b, row, "EditDevice", "Edit", selected, [&p] { p.Edit(); });
  // The hook is filled only when empty, so one installed earlier is kept. It holds `page` as the
  // dialog's parent and may be called only while that widget exists.
  if (!p.EditDevice)
    p.EditDevice = [page](TDevice& device) {
      TFrmNewDevice dialog(page, device);
      // On Cancel the caller's device is untouched, since the dialog's texts are copied into it
      // only after acceptance. The result tells the page whether anything was accepted.
      if (dialog.exec() != QDialog::Accepted) return false;
      device = dialog.Device();
      return true;
    };
  return page;
}

// Follows the same pattern as the CAN options, with one addition: the software buffer controls can
// be hidden altogether, not only disabled.
QWidget* BuildCanInterrupts(PageBinder& b, TPic18Int& p) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  const Rule enabled = [&p] { return p.Enabled; };
  QVBoxLayout* ints = GroupIn(v, "InterruptsGroup", "Interrupts");
  Flag(b, ints, "UseRcvInt", "Use Receive Interrupt", p.UseRcvInt, enabled);
  QCheckBox* rcvBuffer = Flag(b, ints, "UseSoftRcvBuffer", "Use Software Receive Buffer", p.UseSoftRcvBuffer,
                              [&p] { return p.SoftRcvBufferEnabled(); });
  QFormLayout* rcvCount = FormIn(ints);
  QSpinBox* rcv = Spin(b, rcvCount, "NumrcvBuf", "Number of Receive Buffers", p.NumrcvBuf, 0, 255, [&p] { return p.RcvCountEnabled(); });
  Flag(b, ints, "UseTransMitInt", "Use Transmit Interrupt", p.UseTransMitInt, enabled);
  QCheckBox* transBuffer = Flag(b, ints, "UseSWTranBuffer", "Use Software Transmit Buffer", p.UseSWTranBuffer,
                                [&p] { return p.SoftTransBufferEnabled(); });
  QFormLayout* transCount = FormIn(ints);
  QSpinBox* trans = Spin(b, transCount, "TransBufferCnt", "Number of Transmit Buffers", p.TransBufferCnt, 0, 255,
                         [&p] { return p.TransCountEnabled(); });
  // Hiding needs the pointers kept above, plus the form's labels, which would otherwise stay
  // behind beside an empty space. The casts give the braced list one element type.
  b.OnShow([&p, rcvBuffer, transBuffer, rcv, trans, rcvCount, transCount] {
    for (QWidget* w : {static_cast<QWidget*>(rcvBuffer), static_cast<QWidget*>(transBuffer), static_cast<QWidget*>(rcv),
                       static_cast<QWidget*>(trans), rcvCount->labelForField(rcv), transCount->labelForField(trans)})
      w->setVisible(p.SoftBuffersShown());
  });
  Flag(b, ints, "UseWakeInt", "Use Wake Up Interrupt", p.UseWakeInt, enabled);
  Flag(b, ints, "InvalidMsgReq", "Use Invalid Message Interrupt", p.InvalidMsgReq, enabled);
  Flag(b, ints, "ErrorInt", "Use Error Interrupt", p.ErrorInt, enabled);
  Flag(b, v, "useHardwareFilter", "Use Hardware Filter", p.useHardwareFilter, enabled);
  // The eight edits in two columns of four, one for each receive buffer.
  auto* columns = new QHBoxLayout;
  GroupIn(v, "HardwareFilter", "Hardware Filter")->addLayout(columns);
  // Names, labels and HardwareFilter share one index, so their order must stay in step. For i = 5
  // the edit "Rx1filter3" is labelled "RX1 Filter 3", sits in filters[1] and edits
  // HardwareFilter[5].
  QFormLayout* const filters[2] = {FormIn(columns), FormIn(columns)};
  const char* const names[8] = {"Rx0Mask", "Rx0Filter0", "Rx0filter1", "Rx1Mask", "Rx1Fitler2", "Rx1filter3", "Rx1Filter4", "Rx1filter5"};
  const char* const labels[8] = {"RX0 Mask", "RX0 Filter 0", "RX0 Filter 1", "RX1 Mask", "RX1 Filter 2", "RX1 Filter 3", "RX1 Filter 4", "RX1 Filter 5"};
  for (int i = 0; i < 8; ++i)
    Text(b, filters[i / 4], names[i], labels[i], p.HardwareFilter[size_t(i)], [&p] { return p.HardwareFilterEnabled(); });
  QVBoxLayout* soft = GroupIn(v, "SoftwareFilter", "Software Filter");
  Flag(b, soft, "UseSWFilter", "Use Software Filter", p.UseSWFilter, [&p] { return p.SWFilterEnabled(); });
  const Rule list = [&p] { return p.FilterListEnabled(); };
  List(b, soft, "SoftwareFilterList", p.SoftwareFilterList, p.SelectedFilter, list);
  auto* row = new QHBoxLayout;
  soft->addLayout(row);
  auto* entry = new QLineEdit;
  entry->setObjectName("NewSwFilter");
  row->addWidget(entry);
  // Typing goes through the page's setter, not straight into the field, so the page decides what
  // is stored. The callback below then shows NewSwFilter if it differs from what was typed.
  QObject::connect(entry, &QLineEdit::textEdited, [&b, &p](const QString& t) { b.Edited([&p, t] { p.SetNewSwFilter(S(t)); }, kShowAfter); });
  b.OnShow([entry, &p, list] {
    if (entry->text() != Q(p.NewSwFilter)) entry->setText(Q(p.NewSwFilter));
    Follow(entry, list);
  });
  Button(b, row, "AddFilter", "Add", [&p] { return p.AddFilterEnabled(); }, [&p] { p.AddFilter(); });
  Button(b, row, "RemoveFilter", "Remove", [&p] { return p.RemoveFilterEnabled(); }, [&p] { p.RemoveFilter(); });
  return page;
}

// LCDType holds the position in its list, so "1 Line" is 0 and "2 Line" is 1; reordering the texts
// would change the meaning of stored values.
QWidget* BuildLcd(PageBinder& b, TLCDWizOpts& p) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  Flag(b, v, "UseLcdChkBox", "Use LCD", p.UseLcdChkBox);
  const Rule on = [&p] { return p.OptionsEnabled(); };
  QVBoxLayout* box = GroupIn(v, "LCDOptBox", "LCD Options");
  QFormLayout* form = FormIn(box);
  Pins(b, form, "LCDEnableBox", "LCD Enable Pin", p.LCDEnableBox, on);
  Pins(b, form, "RSPin", "LCD RS Pin", p.RSPin, on);
  Pins(b, form, "RWPin", "LCD RW Pin", p.RWPin, on);
  Text(b, form, "LCDPortAddress", "LCD Data Port address", p.LCDPortAddress, on);
  Fixed(b, form, "LCDType", "LCD Type", {"1 Line", "2 Line"}, p.LCDType, on);
  Text(b, form, "IRISAdd", "TRIS Address", p.IRISAdd, on);
  Flag(b, box, "IncludeExample", "Include Example", p.IncludeExample, on);
  v->addStretch();
  return page;
}

// The two address edits have their own rules, unlike the rest, which follow OptionsEnabled. The
// object name "IncludeExample" also occurs on the LCD page, so a lookup by name should start from
// the page widget.
QWidget* BuildModBus(PageBinder& b, TModBusWiz& p) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  Flag(b, v, "UseModBus", "Use Mod Bus", p.UseModBus);
  const Rule on = [&p] { return p.OptionsEnabled(); };
  QVBoxLayout* box = GroupIn(v, "ModBusBox", "MODBUS Options");
  Flag(b, box, "UseExtendedInt", "Use Ext Interrupts", p.UseExtendedInt, on);
  QFormLayout* form = FormIn(box);
  Spin(b, form, "RcvBufferSize", "RECV Buffer Size", p.RcvBufferSize, 0, 255, on);
  Pins(b, form, "RevPin", "Serial RECV Pin", p.RevPin, on);
  Pins(b, form, "XMITpin", "Serial XMIT Pin", p.XMITpin, on);
  Pins(b, form, "EnablePin", "Serial Enable Pin", p.EnablePin, on);
  Pins(b, form, "SerialRcvEnPin", "Serial RECV Enable Pin", p.SerialRcvEnPin, on);
  Text(b, form, "SbaudRate", "Serial Baud Rate", p.SbaudRate, on);
  Fixed(b, form, "ModType", "Type", {"Master", "Slave"}, p.ModType, on);
  Text(b, form, "MasterAdd", "Master Address", p.MasterAdd, [&p] { return p.MasterAddEnabled(); });
  Text(b, form, "Slaveadd", "Slave Address", p.Slaveadd, [&p] { return p.SlaveAddEnabled(); });
  Flag(b, box, "IncludeExample", "Include Example", p.IncludeExample, on);
  v->addStretch();
  return page;
}

// The radio buttons and the memory bar are wired by hand, because two flags describe one choice
// and the bar is drawn from several fields together.
QWidget* BuildBootloader(PageBinder& b, TBootLoaderWiz& p) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  Flag(b, v, "BootLdrCkBox1", "Use Bootloader", p.BootLdrCkBox1, {}, [&p] { p.BootLdrCkBox1Click(); });
  auto* group = new QGroupBox("Select Bootloader Location");
  group->setObjectName("BootLdRdGrp1");
  v->addWidget(group);
  auto* radios = new QVBoxLayout(group);
  std::pair<const char*, const char*> buttons[] = {{"BootLdrRdBtn1", "Start of Memory"}, {"BootLdrRdBtn2", "End of Memory"}};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(buttons[i].second);
    radio->setObjectName(buttons[i].first);
    radios->addWidget(radio);
    QObject::connect(radio, &QRadioButton::clicked, [&b, &p, i] {
      // Both flags are written in one edit, so exactly one is true before the page's handler runs:
      // for i = 1 they become false and true.
      b.Edited([&p, i] { p.BootLdrRdBtn1 = i == 0, p.BootLdrRdBtn2 = i == 1; }, [&p] { p.BootLdrCkRdGrp1Click(); });
    });
    // Qt ignores setChecked(false) on the checked button of an exclusive pair; it goes off when
    // its neighbour is checked.
    b.OnShow([radio, &p, i] { radio->setChecked(i == 0 ? p.BootLdrRdBtn1 : p.BootLdrRdBtn2); });
  }
  b.OnShow([group, &p] { group->setEnabled(p.GroupEnabled); });
  auto* bar = new QLabel;
  bar->setObjectName("BootBlockLocation");
  bar->setFixedHeight(24);
  v->addWidget(bar);
  auto* labels = new QHBoxLayout;
  v->addLayout(labels);
  QLabel* label1 = new QLabel;
  QLabel* label2 = new QLabel;
  label1->setObjectName("BootLdrLbl1");
  label2->setObjectName("BootLdrLbl2");
  labels->addWidget(label1);
  labels->addStretch();
  labels->addWidget(label2);
  auto* note = new QLabel(TBootLoaderWiz::kNote);
  note->setObjectName("BootLdrLbl3");
  note->setWordWrap(true);
  v->addWidget(note);
  v->addStretch();
  b.OnShow([bar, label1, label2, note, &p] {
    // The colour value keeps red in its lowest byte and blue in its third, the reverse of the
    // usual web order: 0x0000FF gives "#ff0000".
    const auto colour = [](uint32_t bgr) { return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF)).name(); };
    // Two stops 0.001 apart make a sharp edge instead of a fade: position 25 fills up to 0.25 and
    // the background starts at 0.251. The two-string arg call replaces %1 and %2 first, and the
    // numbers then take %3 and %4 in turn.
    bar->setStyleSheet(QString("background: qlineargradient(x1:0, x2:1, stop:0 %1, stop:%3 %1, stop:%4 %2, stop:1 %2);"
                               "border: 1px solid gray;")
                           .arg(colour(p.BarFill), colour(p.BarBackground))
                           .arg(p.BarPosition / 100.0)
                           .arg(p.BarPosition / 100.0 + 0.001));
    bar->setVisible(p.PictureVisible);
    bar->setEnabled(p.PictureEnabled);
    // The pairs hold pointers to the page's label states, so the loop reads the current state
    // without copying it.
    for (auto [label, state] : {std::pair{label1, &p.BootLdrLbl1}, std::pair{label2, &p.BootLdrLbl2}}) {
      label->setText(Q(state->text));
      QFont f = label->font();
      f.setBold(state->bold);
      label->setFont(f);
      label->setVisible(state->visible);
    }
    note->setVisible(p.NoteShown);
  });
  return page;
}

}  // namespace

// The first cast that succeeds wins, so a class derived from another one tested here must come
// before its base. Pages that match none of these go on to the PIC24 builder.
QWidget* BuildOptionPageView(PageBinder& b, TwizOpsPage& page) {
  if (auto* p = dynamic_cast<TPic18Gen*>(&page)) return BuildCanOptions(b, *p);
  if (auto* p = dynamic_cast<TPic18Int*>(&page)) return BuildCanInterrupts(b, *p);
  if (auto* p = dynamic_cast<TLCDWizOpts*>(&page)) return BuildLcd(b, *p);
  if (auto* p = dynamic_cast<TModBusWiz*>(&page)) return BuildModBus(b, *p);
  if (auto* p = dynamic_cast<TBootLoaderWiz*>(&page)) return BuildBootloader(b, *p);
  return BuildJaskOptionPageView(b, page);
}

TFrmNewDevice::TFrmNewDevice(QWidget* parent, const TDevice& device) : QDialog(parent) {
  setObjectName("FrmNewDevice");
  setWindowTitle(device.Name.empty() ? "Add" : "Edit");
  auto* form = new QFormLayout(this);
  name_ = new QLineEdit(Q(device.Name));
  name_->setObjectName("DeviceName");
  id_ = new QLineEdit(Q(device.Id));
  id_->setObjectName("DeviceId");
  // The memo works with single "\n" line ends, so the stored "\r\n" pairs are reduced here and
  // restored in Device().
  comment_ = new QPlainTextEdit(Q(UnwrapComment(device.Comment)).replace("\r\n", "\n"));
  comment_->setObjectName("DeviceComment");
  form->addRow("Name", name_);
  form->addRow("ID", id_);
  form->addRow("Comment", comment_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the widgets directly, so it works after exec() has returned, as long as the dialog object
// exists. Line ends are turned back into "\r\n" before wrapping, the reverse of the constructor's
// order.
TDevice TFrmNewDevice::Device() const {
  return {S(name_->text()), S(id_->text()), WrapComment(S(comment_->toPlainText().replace("\n", "\r\n")))};
}

}  // namespace wiz
