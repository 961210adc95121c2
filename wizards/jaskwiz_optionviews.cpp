// The widgets of the PIC24 wizard's option pages: each one shows a field of
// its page and hands the user's clicks to the page's own rules.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "jaskwiz_pages.h"
#include "teskwiz_optionviews.h"

namespace wiz {

namespace {

// Builds the Qt widgets for the option pages and ties them to the pages' fields.
// BuildJaskOptionPageView picks a builder by the page's dynamic type and puts the result in a
// scroll area. Each builder lays out groups and gives the PageBinder references to page fields,
// with actions that call the page's own click rules. What depends on the part or on a mode, such
// as titles, hidden buttons and the channel list, is refreshed in OnShow callbacks. Actions and
// callbacks hold the page by reference, so it has to outlive them.
QWidget* NewPage(QVBoxLayout*& layout) {
  auto* page = new QWidget;
  layout = new QVBoxLayout(page);
  return page;
}

// Serves both halves of the UART page. The prefix keeps their object names apart: the suffix
// "rs232_b" becomes "HW_rs232_b" in one group and "Soft_rs232_b" in the other.
void Rs232Group(PageBinder& b, QVBoxLayout* layout, const char* title, Rs232Controls& c, bool hardware) {
  QVBoxLayout* group = Group(layout, title);
  const std::string prefix = hardware ? "HW_" : "Soft_";
  auto n = [&prefix](const char* suffix) { return QString::fromStdString(prefix + suffix); };
  QCheckBox* use = b.Check(group, "", "Use RS-232", c.use);
  use->setObjectName(n("RS232"));
  QFormLayout* f = Form(group);
  b.Combo(f, "", "Port:", c.port)->setObjectName(n("rs232x"));
  b.Edit(f, "", "Baud:", c.baud)->setObjectName(n("rs232_b"));
  b.Combo(f, "", "Parity:", c.parity)->setObjectName(n("rs232_p"));
  b.Combo(f, "", "Bits:", c.bits)->setObjectName(n("rs232_bit"));
  // Only a software port lets the user pick its transmit and receive pins, so these two names are
  // written out with their prefix.
  if (!hardware) {
    b.Combo(f, "Soft_rs232_x", "Transmit:", c.xmit);
    b.Combo(f, "Soft_rs232_r", "Receive:", c.rcv);
  }
  b.Edit(f, "", "Stream:", c.stream)->setObjectName(n("rs232_stream"));
  b.Check(group, "", "Enable pin", c.enable)->setObjectName(n("rs232_eblel"));
  b.Combo(Form(group), "", "Enable pin:", c.enablePin)->setObjectName(n("rs232_eble"));
  auto [odd, even] = Columns(group);
  int column = 0;
  // The pairs hold pointers, so the binder gets the page's own check boxes and not copies.
  // Counting starts at 0: wdt, flt and brgh10k land in the first column, invert and errors in the
  // second.
  for (auto [box, suffix] : {std::pair{&c.wdt, "rs232_wdt"}, std::pair{&c.invert, "rs232_invert"},
                             std::pair{&c.flt, "rs232_flt"}, std::pair{&c.errors, "rs232_errors"},
                             std::pair{&c.brgh10k, "rs232_brgh10k"}})
    b.Check(column++ % 2 ? even : odd, "", box->caption.c_str(), *box)->setObjectName(n(suffix));
}

QWidget* UartView(PageBinder& b, TUartSetupPage& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  auto [left, right] = Columns(layout);
  Rs232Group(b, left, "Hardwarwe RS-232", page.hw, true);
  Rs232Group(b, right, "Software RS-232", page.soft, false);
  // The hardware group has two combos fewer than the software one; the stretch takes up the spare
  // height below it.
  left->addStretch();
  layout->addStretch();
  return w;
}

// Builds the groups of both ports at once and only switches their visibility, so the settings of
// the port out of sight stay in the page.
QWidget* I2cSpiView(PageBinder& b, TI2CSPIPage& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  const Action rules = [&page] { page.UpdateEnabling(); };
  // Choosing which port to look at has no page rule to run; the OnShow callbacks below read the
  // radio index instead.
  const Action show = [] {};
  b.Radio(layout, "I2CPorts", "I2C Port", page.I2CPorts, 2, show);
  // One row per port: the group title, then the object names in the order in which n[1] to n[8]
  // are used below. The spelling differs between the rows (I2C_sda, i2c_SDA2), so the second row
  // can't be derived from the first.
  const char* names[2][9] = {{"I2C#1", "use_I2C1", "I2C_sda", "I2C_scl", "i2c_mode", "i2c_speed", "i2c_wdt", "i2c_frchw", "i2c_add"},
                             {"I2C#2", "use_I2C2", "i2c_SDA2", "i2c_SCL2", "i2c_mode2", "i2c_speed2", "i2c_wdt2", "i2c_frchw2", "i2c_add2"}};
  for (int p = 0; p < 2; ++p) {
    I2cPort& port = page.i2c[size_t(p)];
    const char* const* n = names[p];
    QGroupBox* box = nullptr;
    QVBoxLayout* g = Group(layout, n[0], &box);
    // The box pointer and p are captured by value because both locals are gone when the callback
    // runs. With index 0 only the I2C#1 group is visible.
    b.OnShow([box, &page, p] { box->setVisible(page.I2CPorts.index == p); });
    b.Check(g, n[1], port.use.caption.c_str(), port.use, rules);
    QFormLayout* f = Form(g);
    b.Combo(f, n[2], "SDA:", port.sda);
    b.Combo(f, n[3], "SCL:", port.scl);
    auto* row = new QHBoxLayout;
    g->addLayout(row);
    b.Radio(row, n[4], "Mode", port.mode, 2, rules);
    b.Radio(row, n[5], "Speed", port.speed, 2);
    b.Check(g, n[6], "Restart_wdt", port.wdt);
    b.Check(g, n[7], "Force_hw", port.frchw);
    // The address is a plain string without an enabled flag of its own, so the page's separate
    // flag is passed along.
    b.Edit(Form(g), n[8], "Slave address:", port.address, &port.addressEnabled);
  }
  b.Radio(layout, "SPI_Ports", "SPI Port", page.SPI_Ports, 2, show);
  // Same layout as the I2C table: title first, then the names for n[1] to n[6].
  const char* spiNames[2][7] = {{"SPI#1", "NP_SPI", "SPI_MS", "SPI_DATA", "SPI_CLOCK", "spi_ss", "spi_se"},
                                {"SPI#2", "NP_SPI2", "SPI_MS2", "SPI_DATA2", "SPI_CLOCK2", "spi_ss2", "spi_se2"}};
  for (int p = 0; p < 2; ++p) {
    SpiUnit& s = page.spi[size_t(p)];
    const char* const* n = spiNames[p];
    QGroupBox* box = nullptr;
    QVBoxLayout* g = Group(layout, n[0], &box);
    b.OnShow([box, &page, p] { box->setVisible(page.SPI_Ports.index == p); });
    b.Check(g, n[1], s.NP_SPI.caption.c_str(), s.NP_SPI, rules);
    auto* row = new QHBoxLayout;
    g->addLayout(row);
    b.Radio(row, n[2], "Mode", s.SPI_MS, 1, rules);
    b.Radio(row, n[3], "Clock polarity and edge", s.SPI_DATA, 2);
    b.Radio(row, n[4], "Clock", s.SPI_CLOCK, 1);
    b.Check(g, n[5], "Use Slave Select Pin", s.spi_ss);
    b.Check(g, n[6], "Sample at End", s.spi_se);
  }
  layout->addStretch();
  return w;
}

// The watchdog and Timer1 share one click rule, UseWDTClick, which recomputes the enabled flags of
// both groups whichever control was clicked.
QWidget* WdtView(PageBinder& b, TWDTSetupPage& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  const Action click = [&page] { page.UseWDTClick(); };
  QVBoxLayout* outer = Group(layout, "WDT and Timer1");
  QVBoxLayout* wdt = Group(outer, "WDT");
  b.Check(wdt, "nowdt24", "Use WDT", page.nowdt24, click);
  QGroupBox* boxA = b.Radio(wdt, "WDTBoxA", "Prescaler A", page.WDTBoxA, 4, click);
  QGroupBox* boxB = b.Radio(wdt, "WDTBoxB", "Prescaler B", page.WDTBoxB, 4, click);
  // DeviceChanged rewrites the captions and the set of usable prescalers for each part family, so
  // they are read again at each showing instead of being fixed here.
  b.OnShow([boxA, boxB, &page] {
    boxA->setTitle(Q(page.boxACaption));
    boxB->setTitle(Q(page.boxBCaption));
    const auto buttons = boxA->findChild<QButtonGroup*>()->buttons();
    for (QAbstractButton* button : buttons) {
      const int id = boxA->findChild<QButtonGroup*>()->id(button);
      // An id of -1, which Qt gives for a button without one, would index far outside the four
      // flags. Buttons are hidden and not removed, so the remaining ids still match the positions
      // in WDTBoxA: a PIC24H part shows just 1 and 2.
      if (id >= 0 && id < 4) button->setVisible(page.boxAShown[size_t(id)]);
    }
  });
  QVBoxLayout* t1 = Group(outer, "Timer1");
  auto* t1row = new QHBoxLayout;
  t1->addLayout(t1row);
  b.Radio(t1row, "Timer1Source", "Source", page.Timer1Source, 1, click);
  b.Radio(t1row, "Timer1ResBox", "Resolution", page.Timer1ResBox, 1, click);
  b.Number(Form(t1), "T1Frequency", "Frequncy:", page.T1Frequency, 0, 99999999, &page.T1FrequencyEnabled);
  // These two boxes need no action, since no enabled flag depends on their ticks; GenerateCode
  // reads them directly.
  b.Check(t1, "T1RTC", "External RTC", page.T1RTC);
  b.Check(t1, "T1ExternalSync", "External Sync", page.T1ExternalSync);
  layout->addStretch();
  return w;
}

// Shows one timer pair at a time. The controls edit the page's working fields, and the actions
// make the page copy them into the record of the selected pair.
QWidget* TimersView(PageBinder& b, TTimersPage& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  QVBoxLayout* g = Group(layout, "16/32 Bit Timers");
  b.Check(g, "UseTimerChk", "Use Timer", page.UseTimerChk, [&page] { page.UseTimerChkClick(); });
  // The action passes the page's own index back, so that index must already hold the new choice
  // when it runs. TimerBCGroupClick then loads the record of that pair into the fields.
  b.Radio(g, "TimerBCGroupBox", "Timers", page.TimerBCGroupBox, 4,
          [&page] { page.TimerBCGroupClick(page.TimerBCGroupBox.index); });
  b.Check(g, "Timer32Bit", "Use 32 Bit Mode", page.Timer32Bit, [&page] { page.Timer32BitClick(); });
  // Both timers of the pair share this action because the page stores the pair as one record.
  const Action changed = [&page] { page.TypeBSourceBoxClick(); };
  auto* row = new QHBoxLayout;
  g->addLayout(row);
  // The members are references, so copying a Side in the loop still leaves the controls bound to
  // the page's fields.
  struct Side {
    const char* group;
    const char* source;
    const char* res;
    const char* period;
    ComboControl& sourceBox;
    ComboControl& resBox;
    long long& value;
    std::string& caption;
  };
  for (Side side : {Side{"TypeBTimer", "TypeBSource", "TypeBRes", "t2pEdit", page.TypeBSource, page.TypeBRes,
                         page.t2pEdit, page.typeBCaption},
                    Side{"TypeCTimer", "TypeCSource", "TypeCRes", "t3pedit", page.TypeCSource, page.TypeCRes,
                         page.t3pedit, page.typeCCaption}}) {
    QGroupBox* box = nullptr;
    QVBoxLayout* t = Group(row, "", &box);
    box->setObjectName(side.group);
    // This flag follows "Use Timer" alone. Finer rules, such as the second timer being off in
    // 32-bit mode, are in the enabled flags of the controls inside.
    b.Enabled(box, page.TimerGroupsEnabled);
    // The capture binds to the caption string in the page. Capturing side itself would leave a
    // dangling reference after this pass of the loop.
    b.OnShow([box, &caption = side.caption] { box->setTitle(Q(caption)); });
    b.Radio(t, side.source, "Source", side.sourceBox, 1, changed);
    b.Radio(t, side.res, "Resolution", side.resBox, 2, changed);
    // The upper limit is the largest 16-bit value. Without the action a typed period would not
    // reach the pair's record and would be lost on switching pairs.
    b.Number(Form(t), side.period, "Timer Period", side.value, 0, 65535, nullptr, changed);
  }
  layout->addStretch();
  return w;
}

// The channel list is wired by hand in both directions: itemChanged writes a tick into the page,
// and the OnShow callback rebuilds the list from the page.
QWidget* AnalogView(PageBinder& b, TADCSetupPage& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  QVBoxLayout* g = Group(layout, "ADCMainBox");
  b.Check(g, "UseADCk", "Use ADC", page.UseADCk, [&page] { page.UseADCkClick(); });
  QGroupBox* channelBox = nullptr;
  QVBoxLayout* channels = Group(g, "Channel Select", &channelBox);
  auto* list = new QListWidget;
  list->setObjectName("AnaCheckBox");
  // Flowing downwards with wrapping starts a new column once the limited height is filled.
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setMaximumHeight(190);
  channels->addWidget(list);
  QObject::connect(list, &QListWidget::itemChanged, [list, &page](QListWidgetItem* item) {
    const size_t row = size_t(list->row(item));
    // row() gives -1 for an item that is not in the list; cast to size_t that is a huge number,
    // which this test rejects along with rows beyond the stored states.
    if (row < page.AnaCheckBox.states.size()) page.AnaCheckBox.states[row] = item->checkState() == Qt::Checked;
  });
  b.OnShow([list, channelBox, &page] {
    // Filling the list would emit itemChanged for items still being set up and write back into the
    // page, so signals stay blocked until the rebuild is done.
    list->blockSignals(true);
    list->clear();
    for (size_t i = 0; i < page.AnaCheckBox.items.size(); ++i) {
      auto* item = new QListWidgetItem(Q(page.AnaCheckBox.items[i]), list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(page.AnaCheckBox.Checked(i) ? Qt::Checked : Qt::Unchecked);
    }
    list->blockSignals(false);
    channelBox->setEnabled(page.AnaEnabled);
  });
  QFormLayout* f = Form(g);
  b.Combo(f, "ADCRange", "Range:", page.ADCRange);
  b.Combo(f, "ADCBits", "Result:", page.ADCBits);
  b.Combo(f, "ADCClock", "Clock:", page.ADCClock);
  b.Combo(f, "ADCtad", "Acquisition:", page.ADCtad);
  b.Combo(f, "AdcInterrupt", "Interrupt:", page.AdcInterrupt);
  layout->addStretch();
  return w;
}

// One set of controls serves the capture channels in turn: choosing a channel runs CaptureXChange,
// while the other choices run Update_label, which also stores them in the channel's record.
QWidget* CaptureView(PageBinder& b, TSetupInputCapture& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  QVBoxLayout* g = Group(layout, "Input Capture");
  b.Check(g, "CapChk", "Use Input Capture", page.CapChk, [&page] { page.CapChkClick(); });
  b.Combo(Form(g), "CaptureX", "Select Capture Input", page.CaptureX, [&page] { page.CaptureXChange(page.CaptureX.index); });
  auto* row = new QHBoxLayout;
  g->addLayout(row);
  const Action label = [&page] { page.Update_label(); };
  b.Radio(row, "CaptureXInput", "Input", page.CaptureXInput, 1, label);
  b.Radio(row, "CaptureXEdge", "Edge", page.CaptureXEdge, 1, label);
  b.Radio(row, "CaptureXTimer", "Select Timer", page.CaptureXTimer, 1, label);
  b.Text(g, "CaptureLbl1", page.CaptureLbl1);
  b.Text(g, "CaptureLbl2", page.CaptureLbl2);
  layout->addStretch();
  return w;
}

// Works per channel like the capture page, with compareShown deciding whether the compare or the
// PWM controls are visible.
QWidget* CompareView(PageBinder& b, TOutputCompare& page) {
  QVBoxLayout* layout = nullptr;
  QWidget* w = NewPage(layout);
  QVBoxLayout* g = Group(layout, "Output Compare / PWM Setup");
  const Action label = [&page] { page.Update_label(); };
  b.Check(g, "PwmChk", "Use PWM/ Compare", page.PwmChk, [&page] { page.PwmChkClick(); });
  b.Combo(Form(g), "OutputCompX", "Select Channel", page.OutputCompX,
          [&page] { page.OutputCompXChange(page.OutputCompX.index); });
  auto* row = new QHBoxLayout;
  g->addLayout(row);
  b.Radio(row, "CPSelect", "Compare /PWM Select", page.CPSelect, 1, label);
  b.Radio(row, "CompTimer", "Timer", page.CompTimer, 1, label);
  QGroupBox* match = b.Radio(g, "CompMatch", "Compare Setup", page.CompMatch, 2, label);
  b.Visible(match, page.compareShown);
  QFormLayout* f = Form(g);
  QSpinBox* duty = b.Number(f, "PwmDuty", "Duty Cycle %", page.PwmDuty, 0, 100, nullptr, label);
  QSpinBox* frequency = b.Number(f, "PWMFrequency", "Set PMW Frequency", page.PWMFrequency, 0, 99999999, nullptr, label);
  // These two fields need the opposite of compareShown, hence a callback of their own. The form's
  // label is a separate widget and would stay behind if only the field were hidden; labelForField
  // may return null.
  b.OnShow([f, duty, frequency, &page] {
    for (QWidget* field : {static_cast<QWidget*>(duty), static_cast<QWidget*>(frequency)}) {
      field->setVisible(!page.compareShown);
      if (QWidget* l = f->labelForField(field)) l->setVisible(!page.compareShown);
    }
  });
  auto* timerRow = new QHBoxLayout;
  g->addLayout(timerRow);
  b.Radio(timerRow, "TimerSource", "Timer Source", page.TimerSource, 1, label);
  b.Radio(timerRow, "TimerRes", "Timer Resolution", page.TimerRes, 2, label);
  b.Number(Form(g), "TimerPeriod", "Timer Period", page.TimerPeriod, 0, 65535, nullptr, label);
  // The flag in each tuple names the mode a text belongs to: the first two appear for compare, the
  // last two for PWM.
  for (auto [name, text, compare] : {std::tuple{"OutputCPLbl1", &page.OutputCPLbl1, true},
                                     std::tuple{"OutputCPLbl2", &page.OutputCPLbl2, true},
                                     std::tuple{"PwmFreqRangeLbl", &page.PwmFreqRangeLbl, false},
                                     std::tuple{"PwmActualLbl", &page.PwmActualLbl, false}}) {
    QLabel* l = b.Text(g, name, *text);
    b.OnShow([l, &page, compare = compare] { l->setVisible(page.compareShown == compare); });
  }
  layout->addStretch();
  return w;
}

// A page taller than the dialog scrolls rather than squeezing its groups.
QWidget* Scrolled(QWidget* view) {
  auto* scroll = new QScrollArea;
  // Lets the view grow to the width of the area; otherwise it would keep its own size. setWidget
  // also hands the view's ownership to the scroll area.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(view);
  return scroll;
}

// The page classes are siblings under TwizOpsPage, so at most one cast succeeds and their order is
// free. A new page class needs a branch here, or it gets no view.
QWidget* PageView(PageBinder& b, TwizOpsPage& page) {
  if (auto* p = dynamic_cast<TUartSetupPage*>(&page)) return UartView(b, *p);
  if (auto* p = dynamic_cast<TI2CSPIPage*>(&page)) return I2cSpiView(b, *p);
  if (auto* p = dynamic_cast<TWDTSetupPage*>(&page)) return WdtView(b, *p);
  if (auto* p = dynamic_cast<TTimersPage*>(&page)) return TimersView(b, *p);
  if (auto* p = dynamic_cast<TADCSetupPage*>(&page)) return AnalogView(b, *p);
  if (auto* p = dynamic_cast<TSetupInputCapture*>(&page)) return CaptureView(b, *p);
  if (auto* p = dynamic_cast<TOutputCompare*>(&page)) return CompareView(b, *p);
  return nullptr;
}

}  // namespace

// Returns nullptr for an unknown page type. The widget has no parent yet, so the caller has to
// place or delete it.
QWidget* BuildJaskOptionPageView(PageBinder& b, TwizOpsPage& page) {
  QWidget* view = PageView(b, page);
  return view ? Scrolled(view) : nullptr;
}

}  // namespace wiz
