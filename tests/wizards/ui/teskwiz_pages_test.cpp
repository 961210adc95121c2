// The peripheral pages of the "PIC Wizard" dialog, shown for a 14-bit and
// a PIC18 part and clicked the way a user does: each page's pictures, the
// page's code view against the model's text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include "dialog_fixture.h"
#include "teskwiz_pages.h"

namespace {

// Holds one dialog on one part and gives the tests short calls to work it. A test opens a page by
// its caption, changes widgets by name through Get, Click and Choose, and reads the result with
// Code, which also compares the code view with the model's text on every call. Open has to come
// first, because it both shows the page and records the index that Code passes to the model. Each
// PageRun has its own core and temporary folder, so several parts can be open in one test without
// sharing state.
class PageRun {
 public:
  // The part is set before anything else, so that the pages, the tree and the widgets are all made
  // for it and not for the default part. ShowState fills the widgets from that state before the
  // window appears.
  explicit PageRun(const char* part) {
    f.core.State().general.np_device = part;
    f.core.update_general_page();
    f.core.RememberPart();
    f.core.State().MAIN_NAME = "/home/user/projects/main.pjt";
    dialog.BuildNavigationTree();
    dialog.ShowState();
    dialog.show();
    part_ = part;
  }

  // Selecting the tree item is what switches the page. A failed ASSERT leaves only this method, so
  // the calling test carries on with the page it had before.
  void Open(const char* page) {
    const QList<QTreeWidgetItem*> found = dialog.tree()->findItems(page, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << page;
    dialog.tree()->setCurrentItem(found[0]);
    page_ = page;
    // The caption is matched against the notebook names to find the index for Code; with no match,
    // the index of the page opened earlier stays.
    for (int p = 0; p < wiz::kPageCount; ++p)
      if (page_ == wiz::kNotebookPageNames[p]) pageIndex_ = p;
  }

  // Finds a widget whether or not it is visible, which lets tests check that one is hidden. An
  // unknown name is recorded as a failure and comes back as null.
  template <typename T>
  T* Get(const char* name) {
    T* w = dialog.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // A click on a check box's or radio button's indicator.
  static void ClickButton(QAbstractButton* button) {
    // Without a point, mouseClick aims at the widget's centre, which in a button stretched wider
    // than its caption can lie outside the area that reacts. For a button 20 pixels high this
    // clicks at (8, 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  void Click(const char* name) { ClickButton(Get<QAbstractButton>(name)); }
  // Button `i` of a radio group.
  void Choose(const char* group, int i) {
    // Indexes count from 0 over all radio buttons in the group, hidden ones included, so
    // Choose("ccp1mode", 3) presses the fourth.
    QList<QRadioButton*> buttons = Get<QGroupBox>(group)->findChildren<QRadioButton*>();
    ASSERT_LT(i, buttons.size()) << group;
    ClickButton(buttons[i]);
  }
  // Shows the page again after another one.
  void Reopen() {
    // Copied first, because opening General overwrites page_. The detour is needed for the page to
    // be left and shown anew.
    const QString page = page_;
    Open("General");
    Open(page.toLatin1().constData());
  }
  bool Chosen(const char* group, int i) { return Get<QGroupBox>(group)->findChildren<QRadioButton*>()[i]->isChecked(); }
  QString Label(const char* name) { return Get<QLabel>(name)->text(); }

  // The page's code view; it shows the model's text.
  std::string Code() {
    // The view must be on the code tab while it is read, and goes back to the options tab
    // afterwards so that the next clicks reach the page's widgets. The model's text is returned
    // with its \r\n, so callers write \r\n in their expectations; only the comparison folds it to
    // \n.
    dialog.viewTab()->setCurrentIndex(1);
    const QString shown = Get<QPlainTextEdit>("GenCodeWindow")->toPlainText();
    std::string model = f.core.Generate_code(pageIndex_);
    EXPECT_EQ(shown, QString::fromLatin1(model.c_str()).replace("\r\n", "\n")) << page_.toStdString();
    dialog.viewTab()->setCurrentIndex(0);
    return model;
  }
  // The state suffix keeps several pictures of one page and part apart. "SPI and LCD" on a
  // PIC16F877A without a suffix is saved as SPI_and_LCD_PIC16F877A.
  void Picture(const char* state = "") {
    QString name = page_ + "_" + part_ + state;
    EXPECT_TRUE(wiztest::Picture(dialog, name.replace('/', '_').replace(' ', '_')));
  }

  // Must stay ahead of dialog: members are built in this order and destroyed in reverse, and the
  // dialog works on this fixture's core.
  wiztest::Fixture f;
  wiz::Tfteskwizard dialog{f.core};

 private:
  QString page_, part_;
  int pageIndex_ = 0;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TeskwizPages, Communications) {
  PageRun a("PIC16F877A");
  a.Open("Communications");
  // Read before any click, so this is the serial port setup the page starts with.
  EXPECT_TRUE(Has(a.Code(), "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=8)\r\n"));
  a.Click("NP_I2C");
  // Entry 1 is the fast slave mode. The address field is checked for being enabled before anything
  // is typed, as a disabled field would ignore the keys.
  a.Get<QComboBox>("np_i2c_mode")->setCurrentIndex(1);
  EXPECT_TRUE(a.Get<QLineEdit>("np_i2c_add")->isEnabled());
  QTest::keyClicks(a.Get<QLineEdit>("np_i2c_add"), "A0");
  EXPECT_TRUE(Has(a.Code(), "#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,address=0xA0)\r\n"));
  a.Picture("_I2C");
  PageRun b("PIC18F452");
  b.Open("Communications");
  b.Click("NP_PSP");
  EXPECT_TRUE(Has(b.Code(), "   setup_psp(PSP_ENABLED);"));
  b.Picture();
}

TEST(TeskwizPages, SpiAndLcd) {
  PageRun a("PIC16F877A");
  a.Open("SPI and LCD");
  a.Click("NP_SPI");
  // The three choices appear in the code as the edge pair, the Timer 2 clock and the sampling
  // flag, in that order after SPI_MASTER.
  a.Get<QComboBox>("SPI_DATA")->setCurrentIndex(2);
  a.Get<QComboBox>("SPI_CLOCK")->setCurrentIndex(3);
  a.Click("spi_se");
  EXPECT_TRUE(Has(a.Code(), "   setup_spi(SPI_MASTER|SPI_H_TO_L|SPI_XMIT_L_TO_H|SPI_CLK_T2|SPI_SAMPLE_AT_END);"));
  a.Choose("SPI_MS", 1);
  EXPECT_FALSE(a.Get<QComboBox>("SPI_DATA")->isEnabled()) << "a slave takes its clock from the master";
  a.Picture();
  PageRun b("PIC18F452");
  b.Open("SPI and LCD");
  EXPECT_TRUE(Has(b.Code(), "   setup_spi(SPI_SS_DISABLED);"));
  b.Picture();
}

TEST(TeskwizPages, Timers) {
  PageRun a("PIC16F877A");
  a.Open("Timers");
  // At 20 MHz an instruction cycle lasts 0.2 us, and Timer 0 overflows after 256 of them: 51.2 us.
  EXPECT_EQ(a.Label("overflow0"), "51.2 us");
  a.Click("t2enabled");
  a.Choose("t2resolution", 1);
  // The period counts from 0, so 249 stands for 250 counts. With the divider of 4 that is 250 * 4
  // * 0.2 us = 200 us, and an interrupt on every 10th period gives 2.0 ms.
  a.Get<QSpinBox>("t2p")->setValue(249);
  a.Get<QSpinBox>("t2i")->setValue(10);
  EXPECT_EQ(a.Label("t2ptime"), "200 us");
  EXPECT_EQ(a.Label("t2itime"), "2.0 ms");
  EXPECT_TRUE(Has(a.Code(), "   setup_timer_2(T2_DIV_BY_4,249,10);"));
  // The watchdog on 36 ms with a Timer 0 prescale: one hint, prescale 1.
  a.Choose("t0resbox", 3);
  a.Click("nowdt");
  a.Choose("wdtsbox", 1);
  // Counted over the whole log of the run, so a hint repeated by a later refresh of the page would
  // fail the test too.
  int hints = 0;
  for (const std::string& line : a.f.dialogs.log) hints += Has(line, "Hint: Timer0 prescale is set to 1");
  EXPECT_EQ(hints, 1);
  EXPECT_TRUE(a.Chosen("t0resbox", 0));
  EXPECT_TRUE(Has(a.Code(), "   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);setup_wdt(WDT_36MS);"));
  a.Picture();
  PageRun b("PIC18F452");
  b.Open("Timers");
  EXPECT_TRUE(b.Get<QAbstractButton>("np_rtcc8bit")->isEnabled());
  EXPECT_TRUE(Has(b.Code(), "   setup_wdt(WDT_OFF);\r\n   setup_timer_0(RTCC_INTERNAL);"));
  b.Picture();
  b.Open("KESHTimers");
  b.Get<QComboBox>("t3_mode")->setCurrentIndex(1);
  EXPECT_TRUE(Has(b.Code(), "   setup_timer_3(T3_INTERNAL|T3_DIV_BY_1);"));
  b.Picture();
  // The earlier run is still open and keeps its state; on this part the page adds no code at all,
  // and Code has also checked that the view is empty.
  a.Open("KESHTimers");
  EXPECT_EQ(a.Code(), "") << "PIC18 only";
  a.Picture();
}

// Typed digits stay where they are typed: the group separators come back
// only when the field is not being edited.
TEST(TeskwizPages, TimerFrequencyTakesTypedDigits) {
  PageRun a("PIC16F877A");
  a.Open("Timers");
  a.Choose("t0srcbox", 1);  // an external clock: the frequency is asked
  QSpinBox* frequency = a.Get<QSpinBox>("frequency0");
  ASSERT_TRUE(frequency->isEnabled());
  // Both numbers are long enough for a group separator, and the shorter one comes second, so
  // digits left over from the first would show.
  for (const char* typed : {"123456", "32768"}) {
    frequency->setFocus();
    frequency->selectAll();
    QTest::keyClicks(frequency, typed);
    EXPECT_EQ(frequency->value(), std::stoi(typed)) << frequency->text().toStdString();
    // The core must follow the typing at once, without the field being left.
    EXPECT_EQ(a.f.core.State().timers.frequency0, std::stoi(typed));
  }
}

// The 14-bit and PIC18 converters with their choices from the installed
// TESK.HT: channels and clocks shown, and code naming them.
TEST(TeskwizPages, Analog) {
  PageRun a("PIC16F877A");
  a.Open("Analog");
  QComboBox* clock = a.Get<QComboBox>("adcclock");
  ASSERT_EQ(clock->count(), 8);
  EXPECT_EQ(clock->itemText(0), "Converter off");
  EXPECT_EQ(clock->itemText(5), "Clock 6.4 us");  // ADC_CLOCK_DIV_32 at 20 MHz
  EXPECT_EQ(clock->itemText(7), "Internal RC clock");
  const QList<QRadioButton*> ports = a.Get<QGroupBox>("adc_pinsrb")->findChildren<QRadioButton*>();
  ASSERT_EQ(ports.size(), 15);
  EXPECT_EQ(ports[1]->text(), "A0 A1 A2 A3 A5 E0 E1 E2");
  // Index 5 is a plain set of analog pins. The whole text is compared here, so the page may add
  // nothing beyond these two lines.
  a.Choose("adc_pinsrb", 5);
  clock->setCurrentIndex(5);
  EXPECT_EQ(a.Code(), "\r\nInserted into .c file in main():\r\n\r\n   setup_adc_ports(AN0_AN1_AN3);\r\n"
                      "   setup_adc(ADC_CLOCK_DIV_32);\r\n");
  // Index 6 brings in a reference pin, and the choice must reach another page: row 3 of the pin
  // table then names it as (Vrefh).
  a.Choose("adc_pinsrb", 6);
  a.Picture();
  a.Open("I/O Pins");
  EXPECT_NE(a.f.core.State().iopins.pintable.Rows()[3].identifiers.find("(Vrefh)"), std::string::npos);

  // One box a channel, and the reference range.
  PageRun b("PIC16F886");
  b.Open("Analog");
  EXPECT_FALSE(b.Get<QGroupBox>("adc_pinsrb")->isVisible());
  EXPECT_EQ(b.Get<QAbstractButton>("CheckBox6")->text(), "B2");
  EXPECT_FALSE(b.Get<QAbstractButton>("CheckBox12")->isVisible());
  // Boxes are numbered without gaps, not by channel: box 1 is sAN0, but box 11 is sAN13. The part
  // uses eleven of them, which is why box 12 is hidden above.
  b.Click("CheckBox1");
  b.Click("CheckBox11");
  b.Get<QComboBox>("adcrange")->setCurrentIndex(1);
  b.Get<QComboBox>("adcclock")->setCurrentIndex(4);
  EXPECT_TRUE(Has(b.Code(), "   setup_adc_ports(sAN0|sAN13|VSS_VREF);\r\n   setup_adc(ADC_CLOCK_INTERNAL);"));
  b.Picture();

  // The acquisition time joins the clock.
  PageRun c("PIC18F4520");
  c.Open("Analog");
  ASSERT_TRUE(c.Get<QComboBox>("adctad")->isVisible());
  EXPECT_EQ(c.Get<QComboBox>("adctad")->itemText(4), "Acquisition time 1.6 us");  // 8 cycles at 5 MHz
  // The reference range is left alone, so VSS_VDD in the code is its starting value.
  c.Choose("adc_pinsrb", 1);
  c.Get<QComboBox>("adcclock")->setCurrentIndex(7);
  c.Get<QComboBox>("adctad")->setCurrentIndex(4);
  EXPECT_TRUE(Has(c.Code(), "   setup_adc_ports(ALL_ANALOG|VSS_VDD);\r\n   setup_adc(ADC_CLOCK_INTERNAL|ADC_TAD_MUL_8);"));
  c.Picture();
}

// The 12-bit converters, their choices read from the installed TESK.HT:
// check boxes, one a pin, on the PIC10F220; pin sets and the clock
// divisions on the PIC12F510.
TEST(TeskwizPages, AnalogOfThe12BitConverters) {
  PageRun a("PIC10F220");
  a.Open("Analog");
  EXPECT_FALSE(a.Get<QGroupBox>("adc_pinsrb")->isVisible());
  EXPECT_EQ(a.Get<QAbstractButton>("CheckBox1")->text(), "B0");
  EXPECT_FALSE(a.Get<QAbstractButton>("CheckBox3")->isVisible());
  // With no box ticked, the code still names both calls, with the pins digital and the converter
  // off.
  EXPECT_TRUE(Has(a.Code(), "   setup_adc_ports(NO_ANALOGS);\r\n   setup_adc(ADC_OFF);"));
  // Box 2 is sAN1, as the boxes count from 1 and the channels from 0. On this part entry 1 of the
  // clock list is simply ADC_ON.
  a.Click("CheckBox2");
  a.Get<QComboBox>("adcclock")->setCurrentIndex(1);
  EXPECT_TRUE(Has(a.Code(), "   setup_adc_ports(sAN1);\r\n   setup_adc(ADC_ON);"));
  a.Picture();
  PageRun b("PIC12F510");
  b.Open("Analog");
  QComboBox* clock = b.Get<QComboBox>("adcclock");
  EXPECT_EQ(clock->itemText(1).toStdString(), "Clock 6.4 us") << "ADC_CLOCK_DIV_32 at the 20 MHz the page starts with";
  EXPECT_EQ(clock->currentText().toStdString(), "Converter off") << "the remembered choice 0";
  b.Choose("adc_pinsrb", 2);
  // Entry 2 is the division by 16 here, while on the PIC16F877A the division by 32 is entry 5: the
  // list is made for each part, so an index means nothing without it.
  clock->setCurrentIndex(2);
  EXPECT_TRUE(Has(b.Code(), "   setup_adc_ports(AN0_AN2);\r\n   setup_adc(ADC_CLOCK_DIV_16);"));
  b.Picture();
}

TEST(TeskwizPages, OtherCcpComparatorAndReference) {
  PageRun a("PIC16F877A");
  a.Open("Other");
  // The unit is picked first, because the mode and PWM fields show the unit selected here; entry 0
  // is CCP1.
  a.Get<QComboBox>("ccpx")->setCurrentIndex(0);
  a.Choose("ccp1mode", 3);
  a.Get<QSpinBox>("PWMFrequency")->setValue(10000);
  // At 20 MHz a 10000 Hz period is 500 instruction cycles, which is 125 counts of Timer 2 with a
  // prescale of 4. The duty is given in quarter counts, so the full scale is 500 and 50 percent
  // gives 250.
  a.Get<QSpinBox>("PWMDuty")->setValue(50);
  EXPECT_EQ(a.Label("ccp1l7"), "Actual frequecny is       10000.0000 Hz");
  const std::string code = a.Code();
  EXPECT_TRUE(Has(code, "   setup_ccp1(CCP_PWM);\r\n   set_pwm1_duty(250);\r\n")) << code;
  // One press moves the comparator to its next arrangement, and the label and the code must change
  // together.
  a.Click("np_spin_down");
  EXPECT_EQ(a.Label("c1x"), "A3");
  EXPECT_TRUE(Has(a.Code(), "   setup_comparator(A3_A2_A1_A2);"));
  a.Picture("_PWM");
  PageRun b("PIC18F4520");
  b.Open("Other");
  b.Get<QComboBox>("ccpx")->setCurrentIndex(0);
  // The same button gives plain CCP_PWM on the PIC16F877A; this part's enhanced unit adds the
  // bridge and shutdown settings, here with their starting values.
  b.Choose("ccp1mode", 3);
  EXPECT_TRUE(Has(b.Code(), "   setup_ccp1(CCP_PWM_FULL_BRIDGE|CCP_SHUTDOWN_AC_L|CCP_SHUTDOWN_BD_L);"));
  b.Picture("_ECCP");
  PageRun c("PIC18F452");
  c.Open("Other");
  c.Get<QComboBox>("ccpx")->setCurrentIndex(1);
  c.Choose("ccp1mode", 3);
  EXPECT_TRUE(Has(c.Code(), "   setup_ccp2(CCP_PWM);")) << "no bridge on the PIC18F452";
  c.Picture("_CCP2");
}

// The 16F886's enhanced unit (ECCP byte 8, "1,9B,9C,9D": unit 1) takes the
// bridge and shutdown choices the page shows.
TEST(TeskwizPages, EnhancedCcpChoicesReachTheCode) {
  PageRun a("PIC16F886");
  a.Open("Other");
  a.Get<QComboBox>("ccpx")->setCurrentIndex(0);
  a.Choose("ccp1mode", 3);
  EXPECT_TRUE(a.Get<QComboBox>("eccp_out")->isEnabled());
  // Each index maps to one word of the code: output 2 to HALF_BRIDGE, shutdown source 1 to COMP1,
  // and pins A and C at 2 to AC_F. The B and D choice is not touched and keeps its L.
  a.Get<QComboBox>("eccp_out")->setCurrentIndex(2);
  a.Get<QComboBox>("eccp_off")->setCurrentIndex(1);
  a.Get<QComboBox>("eccp_ac")->setCurrentIndex(2);
  EXPECT_TRUE(Has(a.Code(), "   setup_ccp1(CCP_PWM_HALF_BRIDGE|CCP_SHUTDOWN_ON_COMP1|CCP_SHUTDOWN_AC_F|CCP_SHUTDOWN_BD_L);"))
      << a.Code();
}

// A 12-bit part's pull-ups stay on when the I/O Pins page is shown again.
TEST(TeskwizPages, PullupsStayOnWhenThePageIsShownAgain) {
  PageRun a("PIC12F509");
  a.Open("I/O Pins");
  EXPECT_FALSE(a.Get<QCheckBox>("pullups")->isChecked());
  a.Click("pullups");
  // The box is filled again when the page returns, so it stays ticked only if the click had
  // reached the stored state.
  a.Reopen();
  EXPECT_TRUE(a.Get<QCheckBox>("pullups")->isChecked());
  EXPECT_TRUE(Has(a.Code(), "   port_b_pullups(TRUE);\r\n"));
}

TEST(TeskwizPages, VoltageDetectAndOscillator) {
  PageRun a("PIC18F452");
  a.Open("High/Low Voltage");
  a.Click("lvd_enable");
  EXPECT_FALSE(a.Get<QGroupBox>("lvd_volt")->isEnabled()) << "the limits follow at the next showing";
  // The limits are still disabled until the page is shown again, so choosing one before this line
  // would have no effect.
  a.Reopen();
  a.Choose("lvd_volt", 14);
  EXPECT_TRUE(Has(a.Code(), "   setup_low_volt_detect(LVD_19);"));
  a.Picture();
  a.Open("Intr Oscillator Config");
  EXPECT_FALSE(a.Get<QAbstractButton>("osc_enable")->isEnabled()) << "no OSCCON";
  EXPECT_EQ(a.Code(), "");
  PageRun b("PIC18F4520");
  b.Open("High/Low Voltage");
  b.Click("hlvd_enable");
  b.Reopen();
  // No limit was chosen, so LVD_LVDIN and the trigger direction are what the page starts with once
  // detection is on.
  EXPECT_TRUE(Has(b.Code(), "   setup_low_volt_detect(LVD_LVDIN|LVD_TRIGGER_ABOVE);"));
  b.Picture();
  b.Open("Intr Oscillator Config");
  b.Click("osc_enable");
  // Button 1 selects the Timer 1 source. The 4 MHz in the code was not chosen here; it is the
  // frequency the page starts with.
  b.Choose("osc_mode", 1);
  b.Click("osc_idle");
  EXPECT_TRUE(Has(b.Code(), "   setup_oscillator(OSC_4MHZ|OSC_TIMER1|OSC_IDLE_MODE);"));
  b.Picture();
}

}  // namespace
