#pragma once
// The "Registry Entries" dialog: the file associations grid, the project
// folder, the installation's registry entries; the Windows places bar and
// the MPLAB plug-in pages say that they are not available here.
#include <QDialog>
#include <vector>

#include "teskfileass.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;

namespace shell_qt {

class TFteskfileass : public QDialog {
 public:
  explicit TFteskfileass(QWidget* parent = nullptr);
  QTableWidget& Grid() { return *grid_; }
  QComboBox* ChoiceBox(int row) const;
  QLineEdit& ProjectFolder() { return *projectDir_; }
  QComboBox& PlaceBox(int index) { return *placeBoxes_[index]; }
  QCheckBox& PlacesEnabled() { return *placesEnabled_; }
  QStackedWidget& Pages() { return *pages_; }
  void ShowPage(int index);
  // "Apply": the settings, the file types, the changed rows, the places
  // bar when it changed; false when the project folder could not be made
  // (the dialog stays open).
  bool Apply();

 private:
  void FillLocations();
  QWidget* PlacesPage();
  void ShowPlaces(const shell::PlacesBar& bar);
  shell::FileAssociations associations_;
  std::vector<shell::AssociationRow> rows_;
  QStackedWidget* pages_;
  QTableWidget* grid_;
  QLineEdit* projectDir_;
  QCheckBox* projectDefault_;
  QComboBox* placeBoxes_[shell::kPlaceCount];
  QCheckBox* placesEnabled_;
  bool placesChanged_ = false;
  std::vector<QLabel*> locations_;
  bool switching_ = false;
};

// Shows the dialog modally (the "File Associations" command).
void ShowFileAssociations(QWidget* parent);

}  // namespace shell_qt
