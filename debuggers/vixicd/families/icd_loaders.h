#pragma once
// Program file loaders: the file kind goes by the extension, and each kind's
// loader hands every block of program memory to the chip object, which
// places, splits and checks them. One registry for the whole library.
#include <memory>
#include <string>
#include <vector>

namespace icd {

class TVirtualChip;

class IFileLoader {
 public:
  virtual ~IFileLoader() = default;
  // Loads the file into `chip`; `errorText` is empty on success.
  virtual void Load(TVirtualChip& chip, std::string& errorText) = 0;
  virtual void GetExtensions(std::vector<std::string>& list) const = 0;
  virtual std::shared_ptr<IFileLoader> NewLoader() const = 0;
  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& GetFileName() const { return fileName_; }
  // The part the file names (a HEX file's closing ";" line, a COFF file's
  // device), from the read Load made; empty when it names none.
  const std::string& NamedPart() const { return namedPart_; }
  // A HEX file's ";" lines after its records; empty for other files.
  const std::vector<std::string>& ClosingComments() const { return closingComments_; }

 protected:
  void SetNamedPart(const std::string& part, std::vector<std::string> closingComments = {}) {
    namedPart_ = part;
    closingComments_ = std::move(closingComments);
  }

 private:
  std::string fileName_;
  std::string namedPart_;
  std::vector<std::string> closingComments_;
};

class THexFileLoader : public IFileLoader {
 public:
  void Load(TVirtualChip& chip, std::string& errorText) override;
  void GetExtensions(std::vector<std::string>& list) const override;
  std::shared_ptr<IFileLoader> NewLoader() const override;
};

class TCoffFileLoader : public IFileLoader {
 public:
  void Load(TVirtualChip& chip, std::string& errorText) override;
  void GetExtensions(std::vector<std::string>& list) const override;
  std::shared_ptr<IFileLoader> NewLoader() const override;
};

class TGetFileLoader {
 public:
  // The registry, with the COFF loader first and the HEX loader second.
  static TGetFileLoader& Instance();
  void Register(std::shared_ptr<IFileLoader> loader) { loaders_.push_back(std::move(loader)); }
  // The registered loader for the file's extension (its file name set to
  // `fileName`), or none.
  IFileLoader* GetLoader(const std::string& fileName);

 private:
  std::vector<std::shared_ptr<IFileLoader>> loaders_;
};

}  // namespace icd
