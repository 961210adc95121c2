#pragma once
// Editing a diagram through commands that can be undone and redone, and
// the diagram's modified state.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "strovan_model.h"

namespace strovan {

// One change of the item list: items taken out (at their old positions)
// and items put in (at their new positions), and the id counter.
struct Command {
  std::vector<std::pair<int, Item>> removed;
  std::vector<std::pair<int, Item>> inserted;
  int nextIdBefore = 1, nextIdAfter = 1;
  void Apply(Diagram& d) const;
  void Revert(Diagram& d) const;
};

class Editor {
 public:
  const Diagram& Model() const { return diagram_; }
  bool Modified() const { return modified_; }
  void SetModified(bool on);
  // Called whenever the modified flag changes.
  std::function<void(bool)> onModifiedChanged;

  // Replaces the whole diagram (new, open); clears the undo stack and the
  // modified flag.
  void Reset(Diagram diagram);
  // View settings are not undone.
  void SetView(const ViewSettings& view);

  int AddBlock(const std::string& kind, double x, double y, double width, double height, const std::string& text = "");
  int Connect(const std::string& kind, const LinkEnd& source, const LinkEnd& target);
  void Move(const std::vector<int>& ids, double dx, double dy);
  void Resize(int id, double x, double y, double width, double height);
  void SetText(int id, const std::string& text);
  void SetPicture(int id, const std::string& bytes);
  // Applies `change` to the style of every item of `ids`.
  void Restyle(const std::vector<int>& ids, const std::function<void(Style&)>& change);
  void SetArrows(int linkId, ArrowShape source, ArrowShape target);
  void BringToFront(const std::vector<int>& ids);
  void SendToBack(const std::vector<int>& ids);
  // Deletes the items and the links that end on deleted blocks.
  void Delete(const std::vector<int>& ids);
  // The items as a diagram text of their own (the clipboard's content).
  std::string Copy(const std::vector<int>& ids) const;
  std::string Cut(const std::vector<int>& ids);
  // Adds the items of a copied text, moved by (dx, dy), with new ids;
  // returns them (empty when the text is no diagram).
  std::vector<int> Paste(const std::string& text, double dx = 10, double dy = 10);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < commands_.size(); }
  void Undo();
  void Redo();

 private:
  void Run(Command command);
  // A command that replaces the listed items with edited copies.
  void Modify(const std::vector<int>& ids, const std::function<void(Item&)>& edit);
  void Reorder(const std::vector<int>& ids, bool toFront);

  Diagram diagram_;
  std::vector<Command> commands_;
  size_t done_ = 0;
  bool modified_ = false;
};

}  // namespace strovan
