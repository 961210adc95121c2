// The peripheral pages' widgets, bound to the page structs.
#include "teskwiz_pageviews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "teskwiz_pages.h"

namespace wiz {

// ---- Pages ----

QWidget* BuildCommunicationsPage(PageBinder& b, WizardState& s) {
  CommunicationsPage& c = s.comm;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* rsBox = nullptr;
  QVBoxLayout* rs = Group(layout, "RS-232", &rsBox);
  // The closure holds s by reference and is shared by several controls, so the WizardState must
  // outlive the page's widgets. The same holds for the callbacks of the other pages here.
  const Action update = [&s] { update_communications_page(s); };
  // This box is not tied to rs232ControlsEnabled as the fields below are, so closing those fields
  // does not close the switch that opens them again.
  b.Check(rs, "NP_RS232", "Use RS-232", c.NP_RS232, update);
  auto [left, right] = Columns(rs);
  QFormLayout* f = Form(left);
  b.Combo(f, "np_rs232x", "Stream:", c.np_rs232x, update);
  // Edit takes the address of the enabled flag along with the field, while the combos get theirs
  // from the loop below. A new RS-232 field needs one of the two, or it will not follow
  // rs232ControlsEnabled.
  b.Edit(f, "np_rs232_b", "Baud:", c.np_rs232_b, &c.rs232ControlsEnabled);
  QComboBox* parity = b.Combo(f, "NP_rs232_p", "Parity:", c.NP_rs232_p);
  QComboBox* xmit = b.Combo(f, "np_rs232_x", "Transmit:", c.np_rs232_x);
  QComboBox* rcv = b.Combo(f, "np_rs232_r", "Receive:", c.np_rs232_r);
  QComboBox* bits = b.Combo(f, "np_rs232_bit", "Bits", c.np_rs232_bit);
  b.Edit(f, "np_rs232_stream", "Stream", c.np_rs232_stream, &c.rs232ControlsEnabled);
  for (QWidget* w : {static_cast<QWidget*>(parity), static_cast<QWidget*>(xmit), static_cast<QWidget*>(rcv),
                     static_cast<QWidget*>(bits)})
    b.Enabled(w, c.rs232ControlsEnabled);
  QCheckBox* eblel = b.Check(right, "np_rs232_eblel", "Enable pin", c.np_rs232_eblel);
  b.Enabled(eblel, c.rs232ControlsEnabled);
  b.Combo(Form(right), "np_rs232_eble", "", c.np_rs232_eble);
  // The table holds pointers to the page's fields. The loop below copies each tuple, but *box
  // still names the field in s.comm, so an edit lands in the wizard state and not in a copy.
  const std::tuple<const char*, const char*, CheckControl*> options[] = {
      {"np_rs232_wdt", "restart_wdt", &c.np_rs232_wdt},  {"np_rs232_invert", "Invert", &c.np_rs232_invert},
      {"np_rs232_flt", "Float_high", &c.np_rs232_flt},   {"np_rs232_errors", "Errors", &c.np_rs232_errors},
      {"np_rs232_brgh10k", "BRGH10K", &c.np_rs232_brgh10k}};
  for (auto [name, caption, box] : options) b.Enabled(b.Check(right, name, caption, *box), c.rs232ControlsEnabled);
  right->addStretch();

  QVBoxLayout* i2c = Group(layout, "I2C");
  b.Check(i2c, "NP_I2C", "Use I2C", c.NP_I2C, update);
  auto [i2cLeft, i2cRight] = Columns(i2c);
  QFormLayout* g = Form(i2cLeft);
  // A braced list is evaluated from left to right, so the four rows enter the form as SDA, SCL,
  // Mode, Speed before the loop body runs for the first. Changing the order here changes the order
  // on the page. Mode runs np_i2c_modeClick instead of the page updater.
  for (QWidget* w : {static_cast<QWidget*>(b.Combo(g, "np_I2C_sda", "SDA:", c.np_I2C_sda)),
                     static_cast<QWidget*>(b.Combo(g, "np_I2C_scl", "SCL:", c.np_I2C_scl)),
                     static_cast<QWidget*>(b.Combo(g, "np_i2c_mode", "Mode", c.np_i2c_mode, [&s] { np_i2c_modeClick(s); })),
                     static_cast<QWidget*>(b.Combo(g, "np_i2c_speed", "Speed", c.np_i2c_speed))})
    b.Enabled(w, c.i2cControlsEnabled);
  // The address has a flag of its own, so it can be closed while the other I2C fields are open.
  b.Edit(g, "np_i2c_add", "Slave Address", c.np_i2c_add, &c.i2cAddressEnabled);
  b.Enabled(b.Check(i2cRight, "np_i2c_wdt", "Restart_wdt", c.np_i2c_wdt), c.i2cControlsEnabled);
  b.Enabled(b.Check(i2cRight, "np_i2c_frchw", "Force_hw", c.np_i2c_frchw), c.i2cControlsEnabled);
  b.Check(i2cRight, "NP_I2C_Pins", "Assign Pin Names", c.NP_I2C_Pins, update);
  b.Check(layout, "NP_PSP", "Hardware PSP", c.NP_PSP);
  layout->addStretch();
  return page;
}

namespace {

// SPI#1's master/slave choice has its own handler; SPI#2's runs the page updater.
void SpiBox(PageBinder& b, QBoxLayout* layout, SpiUnit& u, const char* title, const std::string& n, QGroupBox** box,
            const Action& update) {
  QVBoxLayout* l = Group(layout, title, box);
  // The suffix picks both the names and the behaviour: with "2" the controls become NP_SPI2,
  // SPI_MS2 and so on, and they run the page updater. Another suffix would also be treated as the
  // second unit.
  const bool second = !n.empty();
  // The joined name is a temporary string that dies at the end of this statement, so its c_str()
  // pointer may be used only during the call. The same goes for the other composed names in these
  // builders.
  b.Check(l, ("NP_SPI" + n).c_str(), second ? "Hardware SPI#2" : "Hardware SPI#1", u.NP_SPI,
          second ? update : Action{});
  // Capturing u by reference reaches the SpiUnit inside the page struct, not this function's
  // parameter, so the handler stays valid after SpiBox returns, as long as the wizard state lives.
  b.Radio(l, ("SPI_MS" + n).c_str(), "", u.SPI_MS, 2, second ? update : Action([&u] { SPI_MSClick(u); }));
  QFormLayout* f = Form(l);
  b.Combo(f, ("SPI_DATA" + n).c_str(), "Spi mode", u.SPI_DATA);
  b.Combo(f, ("SPI_CLOCK" + n).c_str(), "Clock", u.SPI_CLOCK);
  b.Check(l, ("spi_ss" + n).c_str(), "Use Slave Select Pin", u.spi_ss);
  b.Check(l, ("spi_se" + n).c_str(), "Sample at End", u.spi_se);
}

}  // namespace

QWidget* BuildSpiLcdPage(PageBinder& b, WizardState& s) {
  SpiLcdPage& p = s.spilcd;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  const Action update = [&s] { update_spilcd_page(s); };
  // The handler is empty because the index is all that this choice changes; the OnShow callback
  // below turns it into the visible box.
  b.Combo(Form(layout), "SPI_Ports", "Port", p.SPI_Ports, [] {});
  QGroupBox *box1 = nullptr, *box2 = nullptr;
  SpiBox(b, layout, p.spi1, "SPI#1", "", &box1, update);
  // SpiBox has already filled box1 here, so this check box lands under the controls of SPI#1. The
  // cast is valid only while Group gives its box a layout derived from QBoxLayout.
  b.Check(static_cast<QBoxLayout*>(box1->layout()), "spi_pin_assign", "Assign Pin Names", p.spi_pin_assign);
  SpiBox(b, layout, p.spi2, "SPI#2", "2", &box2, update);
  // The port combo chooses the box shown.
  b.OnShow([box1, box2, &p] {
    // The two tests are exact opposites, so one box shows at a time: index 1 shows SPI#2, while 0,
    // or -1 for no selection, shows SPI#1. The callback copies both pointers, so it has to be
    // registered after the two SpiBox calls; before them it would keep nulls.
    box1->setVisible(p.SPI_Ports.index != 1);
    box2->setVisible(p.SPI_Ports.index == 1);
  });
  QVBoxLayout* lcd = Group(layout, "LCD");
  b.Check(lcd, "NP_LCD", "Hardware LCD", p.NP_LCD, update);
  QFormLayout* f = Form(lcd);
  b.Combo(f, "lcd_type", "Mode", p.lcd_type);
  b.Combo(f, "lcd_type2", "Mode", p.lcd_type2);
  auto* segments = new QGridLayout;
  lcd->addLayout(segments);
  // Name, caption and field are read at the same index, so the three arrays must keep one order
  // and hold at least kSegmentGroups entries. The grid is three wide: box 4 goes to row 1, column
  // 1.
  for (int i = 0; i < SpiLcdPage::kSegmentGroups; ++i) {
    // A QGridLayout is not a QBoxLayout, so each check box gets a small row of its own, and that
    // row is placed in the grid cell.
    auto* row = new QHBoxLayout;
    b.Check(row, SpiLcdPage::kSegmentNames[size_t(i)], SpiLcdPage::kSegmentCaptions[size_t(i)], p.lcd_seg[size_t(i)]);
    segments->addLayout(row, i / 3, i % 3);
  }
  layout->addStretch();
  return page;
}

namespace {

// The fields of Timer 2 or Timer 4.
struct PeriodTimer {
  // The members refer to the page's own fields, so the bundle can be a temporary made in the call.
  // Callbacks and bindings must hold on to the fields, never to the bundle, which is gone once the
  // builder returns.
  CheckControl& enabled;
  ComboControl& resolution;
  int& period;
  int& postscale;
  // The two times are read-only here: the controls display them, and nothing typed on the page
  // goes into them directly.
  const std::string& periodTime;
  const std::string& interruptTime;
};

// Timer 1 or Timer 3: the fields and their control names.
struct CountingTimer {
  struct Names {
    const char* mode;
    const char* frequency;
    const char* resolution;
    // The names are listed in full because the timers number them differently: Timer 1 uses
    // t1int1, t1int2, t1int4 and t1int8, Timer 3 uses t3int1 to t3int4. They cannot be built from
    // a prefix and the index.
    std::array<const char*, 4> overflows;
  } names;
  ComboControl& mode;
  long long& frequency;
  // This must stay a reference. Its address is passed on as the enabled flag, and with a plain
  // bool that address would point into the temporary bundle instead of the page struct.
  const bool& frequencyEnabled;
  ComboControl& resolution;
  const std::array<std::string, 4>& overflows;
};

// Mode, input frequency and prescale with the overflow time of each;
// returns the column of overflow times.
QVBoxLayout* CountingTimerControls(PageBinder& b, QVBoxLayout* box, const CountingTimer& t, const Action& update) {
  QFormLayout* f = Form(box);
  b.Combo(f, t.names.mode, "Mode", t.mode, update);
  // The updater runs on a frequency edit as well as on a mode or prescale change, since the
  // overflow times shown below depend on these inputs.
  b.Number(f, t.names.frequency, "Frequency:", t.frequency, 0, 99999999, &t.frequencyEnabled, update);
  auto* row = new QHBoxLayout;
  box->addLayout(row);
  b.Radio(row, t.names.resolution, "Resolution", t.resolution, 1, update);
  // Index 0 is what Radio has just added, so the prescale choices take the spare width and the
  // times stay narrow. The call has to come after Radio, because setStretch does nothing for an
  // index without an item.
  row->setStretch(0, 1);
  auto* overflow = new QVBoxLayout;
  row->addLayout(overflow);
  // Label i shows the time for prescale choice i, so names and times must follow the order of the
  // radio buttons.
  for (size_t i = 0; i < 4; ++i) b.Text(overflow, t.names.overflows[i], t.overflows[i]);
  return overflow;
}

// The enable box, prescale, period and postscale of Timer 2 or 4 ("t2p" ...)
// and the times they give.
void PeriodTimerControls(PageBinder& b, QVBoxLayout* box, const std::string& n, const PeriodTimer& t,
                         const Action& update, const Action& change) {
  // With n as "2" the names become t2enabled, t2resolution, t2p, t2i, t2ptime and t2itime; "4"
  // gives the matching set for Timer 4.
  b.Check(box, ("t" + n + "enabled").c_str(), "Enabled", t.enabled, update);
  b.Radio(box, ("t" + n + "resolution").c_str(), "Resolution", t.resolution, 3, update);
  QFormLayout* f = Form(box);
  // The range 0 to 255 is that of the 8-bit period register. The field opens and closes directly
  // with the Enabled box, through the address of its checked state, and an edit runs the timer's
  // own change handler instead of the page updater.
  b.Number(f, ("t" + n + "p").c_str(), ("Period (PR" + n + ")").c_str(), t.period, 0, 255, &t.enabled.checked, change);
  b.Number(f, ("t" + n + "i").c_str(), "Postscale", t.postscale, 1, 16, &t.enabled.checked, change);
  b.Text(f, ("t" + n + "ptime").c_str(), "Overflow Period:", t.periodTime);
  b.Text(f, ("t" + n + "itime").c_str(), "Interrupt Period:", t.interruptTime);
}

}  // namespace

QWidget* BuildTimersPage(PageBinder& b, WizardState& s) {
  TimersPage& t = s.timers;
  const Action update = [&s] { update_timers_page(s); };
  // Period and postscale edits go to t2pChange, while the Enabled box and the prescale go to
  // update_timers_page. PeriodTimerControls therefore takes two actions, and swapping them would
  // still compile.
  const Action period = [&s] { t2pChange(s); };
  auto* page = new QWidget;
  // One column; the page scrolls.
  auto* layout = new QVBoxLayout(page);
  QVBoxLayout* t0 = Group(layout, "Timer 0");
  b.Radio(t0, "t0srcbox", "Source", t.t0srcbox, 3, update);
  b.Radio(t0, "t0resbox", "Resolution:", t.t0resbox, 3, update);
  QFormLayout* f0 = Form(t0);
  b.Number(f0, "frequency0", "Frequency:", t.frequency0, 0, 99999999, &t.frequency0Enabled, update);
  b.Text(f0, "overflow0", "Overflow:", t.overflow0);
  auto* rtcc = new QHBoxLayout;
  t0->addLayout(rtcc);
  b.Check(rtcc, "np_rtccoff", "Rtcc_Off", t.np_rtccoff, update);
  b.Check(rtcc, "np_rtcc8bit", "Rtcc_8_Bit", t.np_rtcc8bit, update);
  QGroupBox* wdtBox = nullptr;
  QVBoxLayout* wdt = Group(layout, "Watch Dog Timer", &wdtBox);
  b.Check(wdt, "nowdt", "Not used", t.nowdt, update);
  auto* wdtRow = new QHBoxLayout;
  wdt->addLayout(wdtRow);
  b.Radio(wdtRow, "wdtsbox", "WDT Reset", t.wdtsbox, 2, update);
  b.Radio(wdtRow, "wdtconBox", "WDTCON ", t.wdtconBox, 3, update);

  QGroupBox* t1Box = nullptr;
  QVBoxLayout* t1 = Group(layout, "Timer 1", &t1Box);
  // Qt closes everything inside a disabled group box, so this flag overrides frequency1Enabled.
  // When the box opens again, a field that was disabled on its own stays disabled.
  b.Enabled(t1Box, t.timer1BoxEnabled);
  CountingTimerControls(b, t1,
                        {{"t1mode", "frequency1", "t1group", {"t1int1", "t1int2", "t1int4", "t1int8"}},
                         t.t1mode, t.frequency1, t.frequency1Enabled, t.t1group, t.t1int},
                        update);
  // These two boxes are added here and not in CountingTimerControls, because the Timer 3 box,
  // which shares that function, does not have them. They pass no handler, so a click does not run
  // the updater.
  b.Check(t1, "t1clockout", "Clock out for crystal", t.t1clockout);
  b.Check(t1, "t1sync", "Sync Ext Clock to Osc", t.t1sync);
  QGroupBox* t2Box = nullptr;
  QVBoxLayout* t2 = Group(layout, "Timer 2", &t2Box);
  b.Enabled(t2Box, t.timer2BoxEnabled);
  // The braced list fills PeriodTimer by position. Period and postscale are both int and the two
  // times are both strings, so a swapped pair would compile and bind the wrong field.
  PeriodTimerControls(b, t2, "2", {t.t2enabled, t.t2resolution, t.t2p, t.t2i, t.t2ptime, t.t2itime}, update, period);
  layout->addStretch();
  return page;
}

QWidget* BuildKeshTimersPage(PageBinder& b, WizardState& s) {
  KeshTimersPage& k = s.keshtimers;
  const Action update = [&s] { update_keshtimers_page(s); };
  const Action period = [&s] { t4pChange(s); };
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* box = nullptr;
  QVBoxLayout* kesh = Group(layout, "KESH Timers", &box);
  QGroupBox* t3Box = nullptr;
  QVBoxLayout* t3 = Group(kesh, "Timer 3", &t3Box);
  b.Enabled(t3Box, k.timer3BoxEnabled);
  // Only this page keeps the returned column, since Timer 3 can grey out its overflow times apart
  // from the rest of its box.
  QVBoxLayout* overflow = CountingTimerControls(
      b, t3,
      {{"t3_mode", "frequency3", "t3_res", {"t3int1", "t3int2", "t3int3", "t3int4"}}, k.t3_mode, k.frequency3,
       k.frequency3Enabled, k.t3_res, k.t3int},
      update);
  // widget() returns null for a spacer or a nested layout, so the column may hold nothing but
  // widgets. Adding a stretch to it in CountingTimerControls would pass a null widget on here.
  for (int i = 0; i < overflow->count(); ++i) b.Enabled(overflow->itemAt(i)->widget(), k.t3intEnabled);
  QGroupBox* t4Box = nullptr;
  QVBoxLayout* t4 = Group(kesh, "Timer 4", &t4Box);
  t4Box->setObjectName("timer4box");
  // Timer 4 is hidden as a whole where Timer 3 is only greyed out.
  b.Visible(t4Box, k.timer4BoxVisible);
  PeriodTimerControls(b, t4, "4", {k.t4enabled, k.t4resolution, k.t4p, k.t4i, k.t4ptime, k.t4itime}, update, period);
  layout->addStretch();
  return page;
}

QWidget* BuildAnalogPage(PageBinder& b, WizardState& s) {
  AnalogPage& a = s.analog;
  auto* page = new QWidget;
  auto [left, right] = Columns(new QVBoxLayout(page));
  // The pins have two forms under the same caption, this radio group and the check boxes below,
  // each with its own field in the page struct.
  b.Radio(left, "adc_pinsrb", "Analog Pins", a.adc_pinsrb);
  QGroupBox* checkBox = nullptr;
  QVBoxLayout* boxes = Group(left, "Analog Pins", &checkBox);
  checkBox->setObjectName("adc_pinscb");
  b.Visible(checkBox, a.adc_pinscbVisible);
  // Names count from 1 and the array from 0: CheckBox1 is bound to pinBoxes[0].
  for (int i = 0; i < AnalogPage::kPinBoxes; ++i)
    b.Check(boxes, ("CheckBox" + std::to_string(i + 1)).c_str(), "", a.pinBoxes[size_t(i)]);
  left->addStretch();
  QFormLayout* f = Form(right);
  // None of the controls on this page passes a handler. A change is not followed by
  // update_analog_page from here, which also needs a string for its error.
  b.Combo(f, "adcclock", "Clock", a.adcclock);
  b.Combo(f, "adctad", "Acquisition", a.adctad);
  b.Combo(f, "adcmode", "Mode", a.adcmode);
  b.Combo(f, "adctrigger", "Trigger", a.adctrigger);
  b.Combo(f, "adcinterrupt", "Interrupt", a.adcinterrupt);
  b.Combo(f, "adcrange", "Range", a.adcrange);
  b.Combo(f, "adcbits", "Result", a.adcbits);
  right->addStretch();
  return page;
}

QWidget* BuildOtherPage(PageBinder& b, WizardState& s) {
  OtherPage& o = s.other;
  const Action update = [&s] { update_other_page(s); };
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* ccpBox = nullptr;
  QVBoxLayout* ccp = Group(layout, "CCPX Settings", &ccpBox);
  b.Enabled(ccpBox, o.ccp1box.enabled);
  auto* top = new QHBoxLayout;
  ccp->addLayout(top);
  QFormLayout* unit = Form(top);
  // The unit combo is built by hand because a change must call Update_ccpx_click with the new
  // index, which the plain Action handlers cannot carry.
  QComboBox* ccpx = new QComboBox;
  ccpx->setObjectName("ccpx");
  unit->addRow("Unit", ccpx);
  // Qt sends this signal for changes made by code too, and with -1 when the combo is emptied. The
  // first argument of Edited is empty because there is no field to store here; the second switches
  // the unit.
  QObject::connect(ccpx, &QComboBox::currentIndexChanged,
                   [&b, &s](int index) { b.Edited([] {}, [&s, index] { Update_ccpx_click(s, index); }); });
  b.OnShow([ccpx, &o] { SetItems(ccpx, o.ccpx); });
  b.Radio(top, "ccp1mode", "Mode", o.ccp1mode, 2, update);
  b.Radio(top, "ccp1edge", "Edge", o.ccp1edge);
  b.Radio(top, "ccp1input", "Input", o.ccp1input);
  b.Radio(ccp, "ccp1match", "On Match", o.ccp1match, 2, update);
  QFormLayout* pwm = Form(ccp);
  // No enabled flag is given for these two rows; they are shown or hidden with pwmVisible instead.
  QWidget* pwmRows[] = {b.Number(pwm, "PWMFrequency", "Set PWM Frequency", o.PWMFrequency, 0, 99999999, nullptr, update),
                        b.Number(pwm, "PWMDuty", "Duty Cycle %", o.PWMDuty, 0, 100, nullptr, update)};
  for (QWidget* row : pwmRows) {
    b.Visible(row, o.pwmVisible);
    // A QFormLayout label is a separate widget and would stay behind when only its field is
    // hidden. labelForField finds it only if Number returned the very widget that sits in the row.
    b.OnShow([pwm, row, &o] { pwm->labelForField(row)->setVisible(o.pwmVisible); });
  }
  for (auto [name, text] : {std::pair{"ccp1l1", &o.ccp1l1}, std::pair{"ccp1l2", &o.ccp1l2},
                            std::pair{"ccp1l3", &o.ccp1l3}, std::pair{"ccp1l4", &o.ccp1l4},
                            std::pair{"ccp1l7", &o.ccp1l7}, std::pair{"ccpFrange", &o.ccpFrange}})
    b.Text(ccp, name, *text);
  QGroupBox* eccpBox = nullptr;
  QVBoxLayout* eccp = Group(layout, "ECCP Settings", &eccpBox);
  b.Visible(eccpBox, o.eccpboxVisible);
  QFormLayout* ef = Form(eccp);
  b.Combo(ef, "eccp_out", "Output Config", o.eccp_out, update);
  b.Combo(ef, "eccp_off", "Auto Shutdown", o.eccp_off, update);
  b.Combo(ef, "eccp_ac", "", o.eccp_ac, update);
  b.Combo(ef, "eccp_bd", "", o.eccp_bd, update);

  auto* lower = new QHBoxLayout;
  layout->addLayout(lower);
  QGroupBox* compBox = nullptr;
  QVBoxLayout* comp = Group(lower, "Comparator", &compBox);
  compBox->setObjectName("compbox");
  b.Enabled(compBox, o.compboxEnabled);
  auto* diagram = new QGridLayout;
  comp->addLayout(diagram);
  // Labels and captions run in parallel, the three of C1 first and then those of C2. Entry i takes
  // row i % 3 and the column pair from (i / 3) * 2: entry 4, "C2 -" with c2y, lands in row 1,
  // columns 2 and 3.
  const std::pair<const char*, std::string*> labels[] = {{"c1x", &o.c1x}, {"c1y", &o.c1y}, {"c1z", &o.c1z},
                                                         {"c2x", &o.c2x}, {"c2y", &o.c2y}, {"c2z", &o.c2z}};
  const char* captions[6] = {"C1 +", "C1 -", "C1 out", "C2 +", "C2 -", "C2 out"};
  for (int i = 0; i < 6; ++i) {
    diagram->addWidget(new QLabel(captions[i]), i % 3, (i / 3) * 2);
    auto* row = new QHBoxLayout;
    b.Text(row, labels[i].first, *labels[i].second);
    diagram->addLayout(row, i % 3, (i / 3) * 2 + 1);
  }
  auto* spin = new QHBoxLayout;
  comp->addLayout(spin);
  auto* down = new QPushButton("<");
  auto* up = new QPushButton(">");
  down->setObjectName("np_spin_down");
  up->setObjectName("np_spin_up");
  spin->addWidget(down);
  spin->addWidget(up);
  // The buttons have no field of their own, so the first step is empty and the click handler does
  // all the work on the state.
  QObject::connect(up, &QPushButton::clicked, [&b, &s] { b.Edited([] {}, [&s] { np_spinUpClick(s); }); });
  QObject::connect(down, &QPushButton::clicked, [&b, &s] { b.Edited([] {}, [&s] { np_spinDownClick(s); }); });
  b.Check(comp, "comp_invt", "Invert Ouput", o.comp_invt);
  QFormLayout* cf = Form(comp);
  b.Combo(cf, "comp_wup", "Wake Up", o.comp_wup);
  b.Combo(cf, "comp_tgs", "Timer1 Source", o.comp_tgs);
  b.Check(comp, "comp_tsc", "Timer1 Sync", o.comp_tsc);
  auto* vrefColumn = new QVBoxLayout;
  // The stretch of 1 gives the spare width to the Vref column.
  lower->addLayout(vrefColumn, 1);
  b.Radio(vrefColumn, "vref", "Vref", o.vref, 3);
  auto* vrefPins = new QHBoxLayout;
  vrefColumn->addLayout(vrefPins);
  b.Check(vrefPins, "vrefra2", "Vref --> RA2", o.vrefra2);
  b.Check(vrefPins, "Vrefra3", "Vref --> RA3", o.Vrefra3);
  return page;
}

QWidget* BuildVoltagePage(PageBinder& b, WizardState& s) {
  VoltagePage& v = s.voltage;
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  QVBoxLayout* hlvd = Group(layout, "HLVD");
  // HLVD and LVD keep separate fields, so choosing a limit in one group leaves the other's choice
  // as it was. No control here runs a page updater.
  b.Check(hlvd, "hlvd_enable", "HLVD Enabled", v.hlvd_enable);
  b.Radio(hlvd, "hlvd_trp", "VDIRMAG", v.hlvd_trp, 2);
  b.Radio(hlvd, "hlvd_volt", "Voltage Detect Limit", v.hlvd_volt);
  hlvd->addStretch();
  QVBoxLayout* lvd = Group(layout, "LVD");
  b.Check(lvd, "lvd_enable", "LVD Enabled", v.lvd_enable);
  b.Radio(lvd, "lvd_volt", "Voltage Detect Limit", v.lvd_volt);
  lvd->addStretch();
  return page;
}

QWidget* BuildOscillatorPage(PageBinder& b, WizardState& s) {
  OscillatorPage& o = s.osc;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QVBoxLayout* g = Group(layout, "Internal Oscillator Configuration");
  // Only the enable box runs the updater; the other choices on this page are bound without a
  // handler.
  b.Check(g, "osc_enable", "Enable Internal Oscillator", o.osc_enable, [&s] { update_osc_page(s); });
  auto* row = new QHBoxLayout;
  g->addLayout(row);
  // The two Mode groups and the three clock groups share captions but not fields, so a choice made
  // in one is not carried over to another.
  b.Radio(row, "osc_mode", "Mode", o.osc_mode, 2);
  b.Radio(row, "osc_mode2", "Mode", o.osc_mode2, 2);
  b.Radio(row, "osc_clock1", "System Clock Select", o.osc_clock1);
  b.Radio(row, "osc_clock2", "System Clock Select", o.osc_clock2);
  b.Radio(row, "osc_clock3", "System Clock Select", o.osc_clock3);
  b.Check(g, "osc_idle", "IDLE Enabled", o.osc_idle);
  b.Radio(g, "osc_lfss", "Inter Osc Low Freq Source", o.osc_lfss);
  b.Check(g, "osc_pll", "Freq Multiplier", o.osc_pll);
  layout->addStretch();
  return page;
}

}  // namespace wiz
