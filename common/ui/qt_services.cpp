#include "qt_services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTimer>
#include <QStringDecoder>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTreeView>
#include <QToolTip>
#include <QUrl>

#include "help_window.h"
#include "modal_stacking.h"
#include "platform/places.h"
#include "teskhelp.h"
#include "utility.h"

namespace kxui {

namespace {

QString FromBytes(const std::string& s) { return TextFromBytes(s); }
std::string ToBytes(const QString& s) { return s.toLatin1().toStdString(); }
// Paths are the file system's bytes, not Latin-1 text: "ä" in a name is
// two bytes in a UTF-8 system.
QString FromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

class QtHooks : public kx::UiHooks {
 public:
  void ProcessMessages() override { QApplication::processEvents(); }
  void SetApplicationEnabled(bool on) override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isWindow() && w->isVisible()) w->setEnabled(on);
  }
  void CancelHint() override { QToolTip::hideText(); }
  void SendMainFormToBack() override {}
};

// A message box that a letter typed without Alt does not answer: a user
// typing into the editor when it pops up must not answer it unseen. Alt
// with the underlined letter still presses a button.
class QuestionBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool plain = !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    if (plain && !e->text().isEmpty() && e->text().at(0).isLetterOrNumber()) return;
    QMessageBox::keyPressEvent(e);
  }
};

class QtMessageBox : public kx::MessageBoxProvider {
 public:
  // A short message would make the box narrower than its title, which the
  // window manager shows with the program's name ("ICD — ICD Interface
  // Program") and would cut: the box is kept as wide as that title.
  static void KeepTitleReadable(QMessageBox& box) {
    QString title = box.windowTitle();
    if (const QString program = QGuiApplication::applicationDisplayName(); !program.isEmpty() && program != title)
      title += QString::fromUtf8(" \u2014 ") + program;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = box.fontMetrics().horizontalAdvance(title) + kTitleBarButtons;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  // The room a title bar's buttons take beside the title.
  static constexpr int kTitleBarButtons = 120;

  int Show(const std::string& message, const std::string& caption, kx::MessageButtons buttons) override {
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    switch (buttons) {
      case kx::MessageButtons::Ok: set = QMessageBox::Ok; break;
      case kx::MessageButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
      case kx::MessageButtons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
      case kx::MessageButtons::YesNo:
      case kx::MessageButtons::YesNoDefaultNo: set = QMessageBox::Yes | QMessageBox::No; break;
    }
    QuestionBox box(QMessageBox::NoIcon, FromBytes(caption), FromBytes(message), set, QApplication::activeWindow());
    KeepTitleReadable(box);
    if (buttons == kx::MessageButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
      case QMessageBox::Ok: return 0;
      case QMessageBox::Cancel: return 1;
      case QMessageBox::No: return 2;
      case QMessageBox::Yes: return 3;
      default: return 4;
    }
  }
  void ShowError(const std::string& message) override {
    QMessageBox::critical(QApplication::activeWindow(), "Error", FromBytes(message));
  }
  bool InputText(const std::string& prompt, const std::string& caption, std::string& text) override {
    return InputTextWithHelp(prompt, caption, text, 0);
  }
  bool InputTextWithHelp(const std::string& prompt, const std::string& caption, std::string& text,
                         uint32_t helpContext) override {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(FromBytes(caption));
    dialog.setLabelText(FromBytes(prompt));
    dialog.setTextValue(QString::fromLatin1(text.data(), qsizetype(text.size())));
    dialog.sizeHint();  // the dialog lays itself out: its layout and buttons exist from here
    // Wide enough that the window manager's frame shows the whole title
    // (the dialog's layout sets its minimum size: the room is a spacer).
    dialog.layout()->addItem(new QSpacerItem(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) * 3 / 2 + 160,
                                             0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(); buttons && helpContext)
      QObject::connect(buttons->addButton(QDialogButtonBox::Help), &QAbstractButton::clicked,
                       [helpContext] { kx::ShowMessageHelp(helpContext); });
    if (dialog.exec() != QDialog::Accepted) return false;
    text = ToBytes(dialog.textValue());
    return true;
  }
  bool InputNumber(const std::string& prompt, const std::string& caption, double& value) override {
    bool ok = false;
    double answer = QInputDialog::getDouble(QApplication::activeWindow(), FromBytes(caption), FromBytes(prompt), value,
                                            -1e12, 1e12, 0, &ok);
    if (ok) value = answer;
    return ok;
  }
  bool ChooseFileName(const kx::FileDialogRequest& request, std::string& path) override {
    QFileDialog dialog(QApplication::activeWindow(), FromBytes(request.title), FromPath(request.fileName),
                       QtFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList answer = Run(dialog);
    if (answer.isEmpty()) return false;
    path = ToPath(answer.first());
    return true;
  }
  bool ChooseFileNames(const kx::FileDialogRequest& request, std::vector<std::string>& paths,
                       int& filterIndex) override {
    const QStringList filters = QtFilter(request.filter).split(";;");
    QFileDialog dialog(QApplication::activeWindow(), FromBytes(request.title), FromPath(request.fileName),
                       filters.join(";;"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (filterIndex > 0 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
    const QStringList answer = Run(dialog);
    if (answer.isEmpty()) return false;
    paths.clear();
    for (const QString& file : answer) paths.push_back(ToPath(file));
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
  }

 private:
  // Shows a file dialog with the desktop's places (GTK's bookmarks, the
  // suite's among them) in its sidebar; the chosen files, none on Cancel.
  static QStringList Run(QFileDialog& dialog) {
    QList<QUrl> sidebar = dialog.sidebarUrls();
    std::vector<plat::Place> places;
    std::string error;
    if (plat::ReadPlaces(plat::PlacesFile(), places, error))
      for (const plat::Place& place : places) {
        const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(place.folder.c_str()));
        if (!sidebar.contains(url)) sidebar.append(url);
      }
    dialog.setSidebarUrls(sidebar);
    FitColumns(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
  }
  // The detail view's columns show their whole texts (name, size, type,
  // date) in each folder the dialog loads.
  static void FitColumns(QFileDialog& dialog) {
    dialog.resize(std::max(dialog.width(), 800), std::max(dialog.height(), 480));
    // The places show their whole names, once the dialog has laid itself out.
    QTimer::singleShot(0, &dialog, [&dialog] {
      auto* places = dialog.findChild<QListView*>("sidebar");
      auto* splitter = dialog.findChild<QSplitter*>("splitter");
      if (!places || !splitter || splitter->count() != 2) return;
      const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
      QList<int> sizes = splitter->sizes();
      if (sizes[0] >= wanted) return;
      sizes[1] -= wanted - sizes[0];
      sizes[0] = wanted;
      splitter->setSizes(sizes);
    });
    auto* view = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model) return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
      for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column)
        view->resizeColumnToContents(column);
    });
  }
  // "Caption|*.a|Other|*.b" -> "Caption (*.a);;Other (*.b)".
  static QString QtFilter(const std::string& filter) {
    QStringList parts = FromBytes(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1].replace(';', ' ') + ")";
    return out.join(";;");
  }
};

}  // namespace

void InstallQtServices() {
  static QtHooks hooks;
  static QtMessageBox box;
  kx::SetUiHooks(&hooks);
  kx::SetMessageBoxProvider(&box);
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    InstallHelpWindow(*app);
    KeepModalDialogsInFront(*app);
  }
  kx::LoadHtmlHelp();
}

QString TextFromBytes(const std::string& bytes) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  return utf8.hasError() ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size())) : text;
}

void CopySelectedRowsToClipboard(QAbstractItemView* list) {
  if (!list || !list->model() || !list->selectionModel()) return;
  QAbstractItemModel* model = list->model();
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> selected;
  for (int r = 0; r < model->rowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < model->columnCount(); ++c) cells.push_back(ToBytes(model->index(r, c).data().toString()));
    rows.push_back(std::move(cells));
    selected.push_back(list->selectionModel()->isRowSelected(r, QModelIndex()));
  }
  std::string text = kx::SelectedRowsText(rows, selected);
  if (!text.empty()) QApplication::clipboard()->setText(FromBytes(text));
}

}  // namespace kxui
