// "Select" offscreen: which entries of the caller's list stay after
// "Continue", after a tick, and after the window is closed without it.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "teskchecklist.h"
#include "window_fixture.h"

namespace {

using List = std::vector<std::string>;

class CheckList : public shelltest::WindowTest {
 protected:
  // Shows `list` and runs `step` on the dialog once it is up.
  static List Select(List list, std::function<void(tools_qt::Tfteskchecklist&)> step) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, step] {
      auto* dialog = dynamic_cast<tools_qt::Tfteskchecklist*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll.stop();
      step(*dialog);
    });
    poll.start(5);
    tools_qt::SelectFromCheckList(list);
    return list;
  }
};

void Continue(tools_qt::Tfteskchecklist& d) { d.ContinueButton().click(); }

TEST_F(CheckList, KeepsTheCheckedEntries) {
  const List list{"a.c", "~b.lst", "c.h", "~d.sym"};
  EXPECT_EQ(Select(list, Continue), (List{"a.c", "c.h"}));
  EXPECT_EQ(Select(list,
                   [](tools_qt::Tfteskchecklist& d) {
                     EXPECT_EQ(d.windowTitle(), "Select");
                     EXPECT_EQ(d.List().item(1)->text(), "b.lst");
                     d.List().item(1)->setCheckState(Qt::Checked);
                     d.List().item(2)->setCheckState(Qt::Unchecked);
                     ScreenOf(d, "select_check_list");
                     Continue(d);
                   }),
            (List{"a.c", "b.lst"}));
  EXPECT_EQ(Select({}, Continue), List{});
}

TEST_F(CheckList, ClosingWithoutContinueEmptiesTheList) {
  EXPECT_EQ(Select({"a.c", "b.c"}, [](tools_qt::Tfteskchecklist& d) { d.close(); }), List{});
  EXPECT_EQ(Select({"a.c"}, [](tools_qt::Tfteskchecklist& d) { d.reject(); }), List{});
}

}  // namespace
