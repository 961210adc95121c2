/*
 * Builds the panel's three tabs and turns what the user does in them into project file edits,
 * callbacks and refreshed trees. The toolbars and context menus send a numeric command code to
 * NavigatorCommand, which hands it to FilesCommand or ProjectsCommand according to the page. The
 * shared state is base_, the project's path without its extension, with tree_ and mainUnit_; the
 * project file, its folder and the symbol file names are derived from base_. Commands that add or
 * remove units or documents change the project file first and then call RefreshProjectTree, which
 * reads the tree again from disk. A callback may be unset, so it is tested before it is called.
 */
#include "navigator_form.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "doc_description.h"
#include "kx_dirs.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "projectfileu.h"
#include "utility.h"

namespace shell_qt {

namespace {

// Data slots on the tree items, numbered from Qt::UserRole to stay clear of Qt's own roles. The
// first four carry the fields of a TfileObj on the files tree and are read back by Selected.
// kEntryRole is used on identifier items and holds a pointer to a TlineData.
enum Role { kFileRole = Qt::UserRole, kKindRole, kTitleRole, kProgramRole, kEntryRole };

// Text and Std are a pair using the same local 8-bit encoding, so a path that the encoding can
// express comes back from an item with the same bytes and can be compared with mainUnit_.
QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string Std(const QVariant& v) { return v.toString().toLocal8Bit().toStdString(); }

// Ties a command code to its caption. A code has a meaning only together with its page: 1 is "Add
// Unit" for FilesCommand but "Add file to list" for ProjectsCommand.
struct CommandDef {
  int code;
  const char* caption;
};
// The files tree's pop-up and the toolbars, by command code.
const CommandDef kFilesMenu[] = {{0, "Open"},
                                 {1, "Add Unit"},
                                 {2, "Remove file"},
                                 {5, "Add document"},
                                 {6, "Compile unit"},
                                 {7, "Build All"},
                                 {8, "Build what is needed"},
                                 {9, "Delete output files"},
                                 {10, "Make current unit"},
                                 {11, "Search for text"},
                                 {12, "Print all source"},
                                 {13, "Open all source"},
                                 {14, "Properties"},
                                 {15, "Expand Tree"},
                                 {16, "Collapse Tree"}};
// The codes are those of kFilesMenu, so a button and its menu entry run the same case of
// FilesCommand even where the captions differ, as for code 0.
const CommandDef kFilesToolbar[] = {{0, "Open Unit"},
                                    {1, "Add Unit"},
                                    {2, "Remove Unit"},
                                    {5, "Add Documentation"},
                                    {8, "Build what is needed"},
                                    {15, "Expand Tree"},
                                    {16, "Collapse Tree"}};
// Codes 3 and 4 exist for this page only and are handled in ProjectsCommand.
const CommandDef kProjectsToolbar[] = {
    {0, "Open Project"}, {1, "Add file to list"}, {2, "Remove file"}, {3, "Move up"}, {4, "Move down"}};

// The path of an item as its collapsed state is remembered.
std::string ItemPath(const QTreeWidgetItem* item) {
  // Collected from the item up to the root, so a unit main in the project demo gives main, Source,
  // demo. Texts serve as identity because a refresh destroys the items and pointers to them would
  // not survive it.
  std::vector<std::string> texts;
  for (; item; item = item->parent()) texts.push_back(item->text(0).toLocal8Bit().toStdString());
  return shell::CollapsedPath(texts);
}

// Visits the item before its children. f must not delete the item, which is used again afterwards
// to reach the children.
void ForEachItem(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& f) {
  f(item);
  for (int i = 0; i < item->childCount(); ++i) ForEachItem(item->child(i), f);
}

// Makes one text button per definition. Each connection keeps its own copy of run and of the code,
// so neither has to outlive this call, and the bar as context object ends the connections when it
// is destroyed. The code is also stored as the action's data, by which FilesToolbarAction finds
// it.
QToolBar* MakeToolBar(QWidget* parent, const CommandDef* defs, size_t count, const std::function<void(int)>& run) {
  auto* bar = new QToolBar(parent);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (size_t i = 0; i < count; ++i) {
    QAction* a = bar->addAction(defs[i].caption);
    a->setToolTip(defs[i].caption);
    a->setData(defs[i].code);
    const int code = defs[i].code;
    QObject::connect(a, &QAction::triggered, bar, [run, code] { run(code); });
  }
  return bar;
}

}  // namespace

Tftesknavigate::Tftesknavigate(QWidget* parent) : QDockWidget("Project", parent) {
  // Qt's saveState and restoreState know a dock widget by its object name, so a layout stored
  // under this name no longer matches if the name changes.
  setObjectName("ftesknavigate");
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  pages_ = new QTabWidget(this);
  pages_->setTabPosition(QTabWidget::South);

  auto* filesPage = new QWidget(pages_);
  auto* filesLayout = new QVBoxLayout(filesPage);
  filesLayout->setContentsMargins(0, 0, 0, 0);
  files_ = new QTreeWidget(filesPage);
  files_->setObjectName("FilesTree");
  files_->setHeaderHidden(true);
  files_->setContextMenuPolicy(Qt::CustomContextMenu);
  filesToolbar_ = MakeToolBar(filesPage, kFilesToolbar, std::size(kFilesToolbar),
                              [this](int code) { NavigatorCommand(code, kFilesPage); });
  filesLayout->addWidget(filesToolbar_);
  filesLayout->addWidget(files_);

  auto* projectsPage = new QWidget(pages_);
  auto* projectsLayout = new QVBoxLayout(projectsPage);
  projectsLayout->setContentsMargins(0, 0, 0, 0);
  projectList_ = new QListWidget(projectsPage);
  projectList_->setObjectName("ProjectList");
  projectList_->setContextMenuPolicy(Qt::CustomContextMenu);
  projectsLayout->addWidget(MakeToolBar(projectsPage, kProjectsToolbar, std::size(kProjectsToolbar),
                                        [this](int code) { NavigatorCommand(code, kProjectsPage); }));
  projectsLayout->addWidget(projectList_);

  identifiers_ = new QTreeWidget(pages_);
  identifiers_->setObjectName("IdList");
  identifiers_->setHeaderHidden(true);
  // ShowPage uses a Page value directly as the tab index, so the order of these addTab calls has
  // to agree with that enum.
  pages_->addTab(filesPage, "Files");
  pages_->addTab(projectsPage, "Projects");
  pages_->addTab(identifiers_, "Identifiers");
  setWidget(pages_);
  unitMenu_ = new QMenu(this);
  unitMenu_->setObjectName("CompileUnitDropDown");
  unitGroup_ = new QActionGroup(unitMenu_);
  // Mouse presses in a scroll area arrive at its viewport, so a filter on the list itself would
  // not see them.
  for (QWidget* list : std::initializer_list<QWidget*>{files_, projectList_, identifiers_})
    static_cast<QAbstractScrollArea*>(list)->viewport()->installEventFilter(this);

  // A double-click on a unit marks it as the main unit within this panel, without going through
  // setMainFile. Any other item is opened with command 0.
  connect(files_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const int kind = item->data(0, kKindRole).toInt();
    if (kind == shell::kNavUnit) {
      mainUnit_ = Std(item->data(0, kFileRole));
      MarkMainUnit();
      return;
    }
    NavigatorCommand(0, kFilesPage);
  });
  connect(identifiers_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenIdentifier(item); });
  connect(files_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowFilesMenu(at); });
  connect(projectList_, &QListWidget::itemDoubleClicked, this, [this] { NavigatorCommand(0, kProjectsPage); });
  connect(projectList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction("Open", this, [this] { NavigatorCommand(0, kProjectsPage); });
    menu.addAction("Remove", this, [this] { NavigatorCommand(2, kProjectsPage); });
    menu.addAction("Properties", this, [this] { NavigatorCommand(14, kProjectsPage); });
    // For a scroll area the requested point is in viewport coordinates, hence the mapping through
    // viewport().
    menu.exec(projectList_->viewport()->mapToGlobal(at));
  });
  // Brings the panel to the same empty state as a closed project. It touches the unit menu and
  // both trees, so they have to be created before this call.
  ClearTrees();
}

// A right-button press on a list notes where information balloons go: left
// of the press, an item and a half (and the cursor's hot spot) higher.
bool Tftesknavigate::eventFilter(QObject* watched, QEvent* event) {
  // Each path returns false, so the list still handles the press itself. The event's type is
  // tested before the cast because only a mouse event may be read as QMouseEvent.
  if (event->type() != QEvent::MouseButtonPress) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::RightButton) return false;
  const auto* viewport = static_cast<QWidget*>(watched);
  const int itemHeight = viewport->fontMetrics().height() + 2;
  const QPoint at = viewport->mapToGlobal(mouse->position().toPoint());
  // With a font height of 16 the item height is 18, so the balloon goes 18 * 3 / 2 = 27 pixels
  // above the press, plus the hot spot's offset.
  balloonAt_ = QPoint(at.x(), at.y() - itemHeight * 3 / 2 - QCursor().hotSpot().y());
  return false;
}

// Gives null for a code without a button, such as 6, which is found in the pop-up menu only;
// callers have to test the result.
QAction* Tftesknavigate::FilesToolbarAction(int code) const {
  for (QAction* a : filesToolbar_->actions())
    if (a->data().toInt() == code) return a;
  return nullptr;
}

// The pop-up's visibility rules of Open, Add Unit and Remove also enable
// the files toolbar's buttons of those commands.
void Tftesknavigate::ApplyPopupRulesToToolbar(int kind) {
  for (int code : {0, 1, 2})
    if (QAction* a = FilesToolbarAction(code)) a->setEnabled(shell::PopupItemVisible(code, kind));
}

// When the dock shares its place with others as tabs, show alone can leave it behind them; raise
// brings it to the front.
void Tftesknavigate::ShowPage(Page page) {
  pages_->setCurrentIndex(page);
  show();
  raise();
}

// A hidden panel answers -1, so the tab that was last open is not taken for a page on screen.
int Tftesknavigate::ShownPage() const { return isVisible() ? pages_->currentIndex() : -1; }

// Copies a node and, by recursion, its whole subtree into tree items. A null parent makes a
// top-level item. The items belong to the tree from construction on, so files_->clear() deletes
// them.
QTreeWidgetItem* Tftesknavigate::AddNode(QTreeWidgetItem* parent, const shell::NavigatorNode& node) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(files_);
  item->setText(0, Text(node.text));
  item->setData(0, kFileRole, Text(node.obj.file));
  item->setData(0, kKindRole, node.obj.kind);
  item->setData(0, kTitleRole, Text(node.obj.title));
  item->setData(0, kProgramRole, Text(node.obj.program));
  for (const shell::NavigatorNode& child : node.children) AddNode(item, child);
  return item;
}

// Rebuilds the files tree while keeping what the user had collapsed: the collapsed paths are
// noted, the items replaced, everything expanded, and the noted paths collapsed again. A node that
// was not there before therefore appears expanded. Items without children are not noted, since
// they have no state worth keeping.
void Tftesknavigate::RefreshProjectTree(const std::string& projectBase) {
  std::set<std::string> collapsed;
  for (int i = 0; i < files_->topLevelItemCount(); ++i)
    ForEachItem(files_->topLevelItem(i), [&collapsed](QTreeWidgetItem* item) {
      if (item->childCount() > 0 && !item->isExpanded()) collapsed.insert(ItemPath(item));
    });
  files_->setUpdatesEnabled(false);
  files_->clear();
  // Commands pass base_ itself, so projectBase may be the same string; it is not read after this
  // point, where base_ may be shortened.
  base_ = projectBase;
  // Cuts the four characters of the extension, so demo.pjt becomes demo and other extensions can
  // be appended to base_.
  if (plat::LowerCase(kx::FileExtOf(base_)) == "pjt") base_.resize(base_.size() - 4);
  tree_ = shell::BuildProjectTree(base_);
  // The first unit is the default only while no main unit is set. The folder is joined on because
  // MarkMainUnit compares mainUnit_ with the full paths held by the items.
  if (mainUnit_.empty() && !tree_.units.empty()) mainUnit_ = plat::JoinPath(plat::FolderOf(base_), tree_.units[0]);
  // The menu has to be filled before MarkMainUnit runs, which also sets the check marks of its
  // entries.
  RefreshUnitMenu();
  QTreeWidgetItem* root = AddNode(nullptr, tree_.root);
  MarkMainUnit();
  files_->expandAll();
  ForEachItem(root, [&collapsed](QTreeWidgetItem* item) {
    if (collapsed.count(ItemPath(item))) item->setExpanded(false);
  });
  files_->scrollToTop();
  files_->setUpdatesEnabled(true);
  // Passes base_ rather than the argument because the extension must be gone before ".sym" and
  // ".esym" are appended.
  RefreshIdentifierTree(base_);
}

// The identifiers of the project's extended symbol file, by category; each
// category keeps its expanded state (one without entries counts as expanded).
void Tftesknavigate::RefreshIdentifierTree(const std::string& projectBase) {
  std::map<QString, bool> expanded;
  for (int i = 0; i < identifiers_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* c = identifiers_->topLevelItem(i);
    expanded[c->text(0)] = c->childCount() == 0 || c->isExpanded();
  }
  identifiers_->setUpdatesEnabled(false);
  // The old items hold raw pointers to entries of symbols_, so they are removed before the load
  // below replaces that data.
  identifiers_->clear();
  if (symbols_) {
    symbols_->SymFileName = projectBase + ".sym";
    std::string error;
    // A failed load goes to the debug output only; the categories are still built from whatever
    // symbols_ holds afterwards.
    if (!symbols_->LoadFromFile(projectBase + ".esym", &error)) plat::DebugOutput("tesk: identifiers: " + error);
  }
  const shell::TesymFileData empty;
  // Both arms of the conditional are lvalues, so *symbols_ is bound by reference and not copied.
  // That matters because the returned entries point into the data and are stored in the items.
  // Without symbol data the categories appear empty.
  for (const shell::IdentifierCategory& category : shell::BuildIdentifierTree(symbols_ ? *symbols_ : empty)) {
    auto* node = new QTreeWidgetItem(identifiers_, QStringList(category.caption));
    for (const shell::TlineData* entry : category.entries) {
      auto* item = new QTreeWidgetItem(node, QStringList(Text(entry->Name)));
      item->setData(0, kEntryRole, QVariant::fromValue(static_cast<const void*>(entry)));
    }
    const auto was = expanded.find(node->text(0));
    // A caption not seen before, as on the first fill, starts expanded.
    node->setExpanded(was == expanded.end() || was->second);
  }
  identifiers_->setUpdatesEnabled(true);
}

// An identifier's declaration, opened from the project's symbol files.
void Tftesknavigate::OpenIdentifier(QTreeWidgetItem* item) {
  // Category headings carry no entry, so their pointer is null and a double-click on them opens
  // nothing.
  const void* entry = item->data(0, kEntryRole).value<const void*>();
  if (!entry || !callbacks.openFile) return;
  const auto [file, line] = shell::IdentifierLocation(*static_cast<const shell::TlineData*>(entry), base_);
  if (!file.empty()) callbacks.openFile(file, line);
}

// One radio item per unit; choosing one makes it the main compile file.
void Tftesknavigate::RefreshUnitMenu() {
  // Clearing deletes the old actions, which the menu owns, and that also takes them out of
  // unitGroup_. The group is exclusive by default, which makes the new entries behave as radio
  // items.
  unitMenu_->clear();
  const std::string folder = plat::FolderOf(base_);
  for (const std::string& unit : tree_.units) {
    QAction* item = unitMenu_->addAction(Text(plat::NameOf(unit)));
    item->setCheckable(true);
    item->setActionGroup(unitGroup_);
    const std::string file = plat::JoinPath(folder, unit);
    item->setData(Text(file));
    // Captures the path by value, since the loop's string is gone and tree_ may have been replaced
    // when the action is triggered.
    connect(item, &QAction::triggered, this, [this, file] {
      if (callbacks.setMainFile) callbacks.setMainFile(file);
      mainUnit_ = file;
      MarkMainUnit();
    });
  }
}

// Emptying mainUnit_ lets the next RefreshProjectTree choose the new project's first unit. With no
// top-level item left, NavigatorCommand ignores the files page's commands.
void Tftesknavigate::ClearTrees() {
  unitMenu_->clear();
  files_->clear();
  identifiers_->clear();
  tree_ = {};
  base_.clear();
  mainUnit_.clear();
}

void Tftesknavigate::SetMainUnit(const std::string& mainUnit, const std::string& projectBase) {
  // Nothing changed means no work: going on would read the symbol file again and rebuild the
  // identifiers.
  if (mainUnit == mainUnit_ && projectBase == base_) return;
  mainUnit_ = mainUnit;
  base_ = projectBase;
  RefreshIdentifierTree(base_);
  MarkMainUnit();
}

// The main unit in bold under "Source" and checked in the unit pop-up.
void Tftesknavigate::MarkMainUnit() {
  for (QAction* item : unitMenu_->actions()) item->setChecked(Std(item->data()) == mainUnit_);
  if (files_->topLevelItemCount() == 0) return;
  // BuildProjectTree puts "Source" first under the root, so child 0 is that folder. Unit nodes
  // under "Output" are not set in bold.
  QTreeWidgetItem* source = files_->topLevelItem(0)->child(0);
  for (int i = 0; source && i < source->childCount(); ++i) {
    QTreeWidgetItem* unit = source->child(i);
    QFont font = unit->font(0);
    font.setBold(Std(unit->data(0, kFileRole)) == mainUnit_);
    unit->setFont(0, font);
  }
}

void Tftesknavigate::LoadProjectList(const plat::IniFile& settings) {
  projects_.Load(settings);
  RefreshProjectList();
}

void Tftesknavigate::NoteRecentProject(const std::string& projectFile) {
  projects_.Note(projectFile);
  RefreshProjectList();
}

// Row i of the list shows projects_.Files()[i], and ProjectsCommand relies on this when it uses
// the current row as an index. So a change to projects_ has to be followed by this call.
void Tftesknavigate::RefreshProjectList() {
  projectList_->clear();
  for (const std::string& file : projects_.Files()) {
    auto* item = new QListWidgetItem(Text(shell::ProjectListText(file)), projectList_);
    item->setToolTip(Text(file));
  }
  // Rebuilding loses the selection, so the last row becomes current; a caller that wants another
  // row sets it afterwards.
  if (projectList_->count() > 0) projectList_->setCurrentRow(projectList_->count() - 1);
}

// Without a current item the result is a default TfileObj, which cannot be told from its fields
// alone; commands that need a real selection test currentItem themselves.
shell::TfileObj Tftesknavigate::Selected() const {
  shell::TfileObj obj;
  const QTreeWidgetItem* item = files_->currentItem();
  if (!item) return obj;
  obj.file = Std(item->data(0, kFileRole));
  obj.kind = item->data(0, kKindRole).toInt();
  obj.title = Std(item->data(0, kTitleRole));
  obj.program = Std(item->data(0, kProgramRole));
  return obj;
}

void Tftesknavigate::ShowFilesMenu(const QPoint& at) {
  if (!files_->currentItem()) return;
  const int kind = Selected().kind;
  ApplyPopupRulesToToolbar(kind);
  QMenu menu(this);
  for (const CommandDef& def : kFilesMenu) {
    if (def.code == 14) menu.addSeparator();
    // An entry is created for each code and then hidden if it does not apply to this kind, so one
    // table serves every kind of node.
    QAction* a = menu.addAction(def.caption, this, [this, code = def.code] { NavigatorCommand(code, kFilesPage); });
    a->setVisible(shell::PopupItemVisible(def.code, kind));
  }
  menu.exec(files_->viewport()->mapToGlobal(at));
}

void Tftesknavigate::ShowInformation(const std::string& text) {
  information_ = text;
  // The text is escaped before its line breaks become <br>; the other way round the tags would be
  // escaped too and shown as text. Before the first right-button press balloonAt_ is null and the
  // cursor's position is used.
  QToolTip::showText(balloonAt_.isNull() ? QCursor::pos() : balloonAt_,
                     "<b>Information</b><br>" + Text(text).toHtmlEscaped().replace("\n", "<br>"), this);
}

void Tftesknavigate::NavigatorCommand(int code, Page page) {
  // The files page's commands depend on base_, which is empty without a project. The projects page
  // works without one.
  if (files_->topLevelItemCount() == 0 && page == kFilesPage) return;
  // An ini write that fails inside a command ends up here as a dialog, and the rest of that
  // command, such as its refresh, is skipped.
  try {
    page == kProjectsPage ? ProjectsCommand(code) : FilesCommand(code);
  } catch (const plat::IniFileError& e) {  // a project file that cannot be written
    kx::ShowErrorDialog(e.what());
  }
}

void Tftesknavigate::ProjectsCommand(int code) {
  const int row = projectList_->currentRow();
  const bool selected = row >= 0 && size_t(row) < projects_.Files().size();
  // A copy, because a callback that leads to NoteRecentProject reorders the list while the name is
  // still in use.
  const std::string file = selected ? projects_.Files()[size_t(row)] : "";
  switch (code) {
    case 0:
      if (selected && callbacks.openProject) callbacks.openProject(file);
      break;
    case 1: {
      kx::FileDialogRequest request{false, "Add file", "Project Files|*.pjt", ""};
      std::string path;
      if (kx::AskFileName(request, path)) NoteRecentProject(path);
      break;
    }
    case 2:
      // With no row selected, -1 turns into a huge size_t, which fails the range test in Remove
      // and changes nothing.
      projects_.Remove(size_t(row));
      RefreshProjectList();
      break;
    case 3:
    case 4:
      if (!selected) break;
      {
        // Move returns where the entry ended up: row 2 moved up gives 1, row 0 stays 0. The row is
        // set after the refresh, because RefreshProjectList selects the last one.
        const size_t to = projects_.Move(size_t(row), code == 3);
        RefreshProjectList();
        projectList_->setCurrentRow(int(to));
      }
      break;
    case 14:
      if (selected)
        ShowInformation(
            file + "\nLast Compiled: " + shell::FileDateText(plat::FolderOf(file) + kx::FileNameWithExt(file, ".sym")));
      break;
    default: break;
  }
}

void Tftesknavigate::FilesCommand(int code) {
  // A snapshot by value, since RefreshProjectTree deletes the item it was taken from.
  const shell::TfileObj n = Selected();
  const std::string folder = plat::FolderOf(base_);
  switch (code) {
    case 0:
      if (plat::DirectoryExists(folder)) plat::SetCurrentDirectory(folder);
      if (n.kind == shell::kNavDocDefault) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Text(plat::JoinPath(folder, n.file))));
      } else if (n.kind == shell::kNavDocProgram) {
        OpenWithProgram(n);
      } else if (n.kind == shell::kNavUnit) {
        // A unit node holds its path without an extension, so the source file's ".c" is added
        // here.
        if (callbacks.openFile) callbacks.openFile(n.file + ".c", 0);
      } else if ((n.kind == shell::kNavDocInIde || n.kind == shell::kNavSource || n.kind == shell::kNavOutput) &&
                 callbacks.openFile) {
        // Source and output nodes already hold absolute paths, while documentation entries may be
        // relative to the project folder.
        callbacks.openFile(plat::IsAbsolutePath(n.file) ? n.file : plat::JoinPath(folder, n.file), 0);
      }
      break;
    case 1: {
      kx::FileDialogRequest request{false, "Main File Name", "Source Files|*.c;*.h", ""};
      std::string path;
      if (!files_->currentItem() || !kx::AskFileName(request, path)) break;
      kx::TprojectIni ini(base_ + ".pjt");
      ini.AddUnit(path);
      RefreshProjectTree(base_);
      break;
    }
    case 2:
      if (n.kind == shell::kNavUnit) {
        kx::TprojectIni ini(base_ + ".pjt");
        // The project file lists units relative to its folder and with extension: /work/demo/main
        // in /work/demo becomes main.c.
        ini.RemoveUnit(plat::RelativePath(n.file + ".c", folder));
        RefreshProjectTree(base_);
      }
      break;
    case 5: AddDocumentation(); break;
    case 6:
      if (n.kind == shell::kNavUnit && callbacks.compileUnit) callbacks.compileUnit(n.file);
      break;
    case 7:
    case 8:
      // Both codes build the project; 7 passes incremental as false to build everything, 8 passes
      // true.
      if (callbacks.build) callbacks.build(true, code == 8);
      break;
    case 9:
      if (!callbacks.deleteOutputFiles) break;
      callbacks.deleteOutputFiles();
      RefreshProjectTree(base_);
      break;
    case 10:
      if (n.kind == shell::kNavUnit && callbacks.setMainFile) callbacks.setMainFile(n.file);
      break;
    case 11:
      if (callbacks.findInFiles) callbacks.findInFiles();
      break;
    case 12:
      if (callbacks.printAllSource) callbacks.printAllSource();
      break;
    case 13:
      if (callbacks.openAllSource) callbacks.openAllSource();
      break;
    case 14:
      if (files_->currentItem()) ShowInformation(shell::PropertiesText(n));
      break;
    case 15:
      files_->expandAll();
      files_->scrollToTop();
      break;
    case 16: CollapseTree(); break;
    default: break;
  }
}

void Tftesknavigate::OpenWithProgram(const shell::TfileObj& entry) {
  const std::string folder = plat::FolderOf(base_), project = base_ + ".pjt";
  const std::string program = shell::DocumentationProgramPath(entry.program, folder);
  if (program.empty()) return kx::ShowErrorDialog("The program " + entry.program + " was not found.");
  plat::IniFile settings(kx::GetSettingsFileName());
  // An agreement belongs to a pair of project file and resolved program path, so the same program
  // in another project, or another path in this one, brings up the question again.
  if (!shell::DocumentationProgramAgreed(settings, project, program)) {
    constexpr uint8_t kYesNo = 8 | 4;
    constexpr int kYes = 3;
    // Any answer but yes leaves without starting the program and without storing anything, so the
    // next attempt asks again.
    if (kx::ShowXMessageBox(shell::DocumentationProgramQuestion(project, entry, program), "Confirm", kYesNo) != kYes)
      return;
    shell::AgreeToDocumentationProgram(settings, project, program);
  }
  plat::Process process;
  // AddDocumentation stores the file relative to the project folder, so the program gets that
  // relative name and folder is passed along with it.
  if (!process.Start(program, {entry.file}, folder)) kx::ShowErrorDialog(process.Error());
}

void Tftesknavigate::AddDocumentation() {
  kx::FileDialogRequest request{false, "Add Documentation", "All Files|*", ""};
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  const std::string folder = plat::FolderOf(base_);
  std::string title = plat::RelativePath(path, folder), program;
  int openWith = 0;
  GetDocDescription(title, openWith, program, this);
  // The whole list is read, extended and written back, because SaveDocumentation numbers the
  // entries from 1 in the order it is given.
  std::vector<shell::TfileObj> docs = shell::ReadDocumentation(base_ + ".pjt");
  // The dialog's index is stored unchanged as the entry's kind, so the order of its choices has to
  // match the values of kNavDocInIde, kNavDocDefault and kNavDocProgram.
  docs.push_back({plat::RelativePath(path, folder), title, program, openWith});
  shell::SaveDocumentation(base_ + ".pjt", docs);
  // The user named the program here: no question when it first runs.
  const std::string chosen = shell::DocumentationProgramPath(program, folder);
  // A program that cannot be found yet gets no agreement; OpenWithProgram then asks once it can be
  // found.
  if (openWith == shell::kNavDocProgram && !chosen.empty()) {
    plat::IniFile settings(kx::GetSettingsFileName());
    shell::AgreeToDocumentationProgram(settings, base_ + ".pjt", chosen);
  }
  RefreshProjectTree(base_);
}

void Tftesknavigate::CollapseTree() {
  if (files_->topLevelItemCount() == 0) return;
  QTreeWidgetItem* root = files_->topLevelItem(0);
  // Children 0 and 1 of the root are "Source" and "Output". Only the nodes inside them are closed,
  // so the folders themselves stay as they are, and so does "Documentation".
  for (int folder = 0; folder < 2 && folder < root->childCount(); ++folder)
    for (int i = 0; i < root->child(folder)->childCount(); ++i) root->child(folder)->child(i)->setExpanded(false);
  files_->scrollToTop();
}

}  // namespace shell_qt
