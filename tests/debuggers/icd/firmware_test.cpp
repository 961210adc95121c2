// The firmware finder over generated firmware folders (HEX records by
// srec_cat, archives by GNU tar in its three formats), the check of a
// chosen image, the selection windows' models and the update runs on the
// fake driver.
#include <gtest/gtest.h>

#include <filesystem>

#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "firmwarefinder.h"
#include "fwarchiveaccess.h"
#include "fwselection.h"
#include "fwupdate.h"
#include "icd_fixture.h"
#include "kx_dirs.h"
#include "progressview.h"
#include "run_tool.h"
#include "targetstate.h"
#include "versioncompare.h"

namespace {

namespace fs = std::filesystem;
using fw::FirmwareFinder;

// Checks the plain text helpers, which need no folder or driver.
TEST(FirmwareTexts, HexNumbersFamiliesAndLegacyNames) {
  // Text up to a small x is dropped, so "abcx0C" leaves 0C, which is 12. Surrounding blanks are
  // ignored, nothing left gives 0, and a character that is no hex digit, such as the capital X,
  // gives -1.
  const std::pair<const char*, long long> hex[] = {{"0x1F", 31}, {"0X1F", -1}, {"", 0},  {"x", 0},
                                                   {" 0a ", 10}, {"1G", -1},   {"15", 21}, {"abcx0C", 12}};
  for (const auto& [text, value] : hex) EXPECT_EQ(fw::HexStrToInt(text), value) << text;
  // The families are bits: 1 is PIC16, 2 is PIC18 and 4 is DSPIC, so 7 names all three and 8 names
  // none.
  EXPECT_EQ(fw::TargetFamilyNames(7), "PIC16, PIC18, DSPIC");
  EXPECT_EQ(fw::TargetFamilyNames(4), "DSPIC");
  EXPECT_EQ(fw::TargetFamilyNames(8), "");
  struct Legacy {
    int kind;
    bool newGeneration;
    const char* name;
  };
  // Units of the new generation have no legacy file name, and neither has 0xFF, the kind used for
  // "Other".
  const Legacy legacy[] = {{0x80, false, "vixicd.hex"},   {0x41, false, "vixicd20.hex"}, {0xA3, false, "vixicd40.hex"},
                           {0xC1, false, "vixicd64.hex"}, {0x61, true, ""},              {0xFF, false, ""}};
  for (const Legacy& l : legacy) EXPECT_EQ(fw::LegacyFirmwareName(l.kind, l.newGeneration), l.name) << l.kind;
  // Only the file name counts, in any case; the folder before it is ignored.
  EXPECT_TRUE(fw::LegacyNameFits(0xFF, "/x/VIXICD40.hex", false)) << "Other takes any of the three";
  EXPECT_FALSE(fw::LegacyNameFits(0xFF, "vixicd64.hex", false));
  EXPECT_FALSE(fw::LegacyNameFits(0x61, "vixicd40.hex", true));
  EXPECT_FALSE(fw::RevisionKnown(0xE0));
  EXPECT_TRUE(fw::RevisionKnown(0xC1));
}

// A firmware folder in a test's installation; the temporary folder is the
// test's own, so what is left there can be counted.
class FirmwareFolder : public icdtest::IcdFixture {
 protected:
  FirmwareFolder() {
    dir.MakeDir("tmp");
    dir.MakeDir("src");
    // TMPDIR belongs to the whole process, so it is set for each test and removed in the
    // destructor.
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  }
  ~FirmwareFolder() override {
    // The finder's archive access is shared between tests, so its files and entries go here,
    // before the test's folder does.
    fw::ArchiveAccess().DeleteTempFiles();
    unsetenv("TMPDIR");
  }

  // An image: the free comment, the header's settings, then records.
  std::string Image(const std::string& relative, const std::vector<std::string>& keys, int seed = 1,
                    const std::string& comment = "") {
    const std::string records = dir / "records.hex";
    // Fills 0x40 bytes with the seed value, so images with different seeds differ in content and a
    // mix-up shows when files are compared.
    EXPECT_EQ(testsupport::RunCaptured({"srec_cat", "-generate", "0", "0x40", "-constant", std::to_string(seed), "-o",
                                        records, "-intel"},
                                       dir / "srec.txt"),
              0);
    std::string text = comment.empty() ? "" : ";" + comment + "\n";
    // The ";$" line divides the free comment from the settings. An image with the comment "Adds
    // the dsPIC parts" starts with that line, then ";$", then ";FIRMWARE_MAJOR=0x0A".
    text += ";$\n";
    for (const std::string& key : keys) text += ";" + key + "\n";
    return dir.Write(relative, text + testsupport::ReadFile(records));
  }
  // Types are a comma list of unit kinds in hex without a prefix, and targets a comma list of
  // family bits, so "1,2" means PIC16 and PIC18.
  static std::vector<std::string> Keys(const char* major, const char* minor, const char* types, const char* targets) {
    return {std::string("FIRMWARE_MAJOR=") + major, std::string("FIRMWARE_MINOR=") + minor,
            std::string("FIRMWARE_TYPES=") + types, std::string("TARGET_TYPES=") + targets};
  }
  // A tar archive of files in src/ (`format`: ustar, gnu or pax).
  std::string Archive(const std::string& name, const std::string& format, const std::vector<std::string>& members) {
    // -P keeps leading slashes and "../" in member names, which the test of members that lead
    // elsewhere depends on. -C makes relative members start at src/.
    std::vector<std::string> args = {"tar", "-P", "--format=" + format, "-cf", Folder() + name, "-C", dir / "src"};
    args.insert(args.end(), members.begin(), members.end());
    EXPECT_EQ(testsupport::RunCaptured(args, dir / "tar.txt"), 0) << testsupport::ReadFile(dir / "tar.txt");
    return Folder() + name;
  }
  // The result ends with a separator, as the file names are appended to it directly.
  std::string Folder() const { return kx::GetCaldraDir(); }
  size_t TempFiles() const {
    return size_t(std::distance(fs::directory_iterator(dir / "tmp"), fs::directory_iterator()));
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> list;
    FirmwareFinder().ListFirmwareFiles(Folder(), list);
    // Cuts off the folder so that expectations can be written as "a.hex" or "pack.fw|b.hex".
    for (std::string& reference : list) reference = reference.substr(Folder().size());
    return list;
  }

  // The folder most tests use: Mirelo40 rev 1 images as plain files and
  // in an archive, legacy images, an unknown one.
  void StandardFolder() {
    Image("suite/a.hex", Keys("0x02", "0x15", "60,61", "1,2"));
    // Without types or targets in the header, an image is recognised by its legacy file name, or,
    // like other.hex, not at all.
    Image("suite/vixicd40.hex", {"FIRMWARE_MAJOR=0x01", "FIRMWARE_MINOR=0x05"});
    Image("suite/vixicd64.hex", {"FIRMWARE_MAJOR=0x01", "FIRMWARE_MINOR=0x05"});
    Image("suite/mpl876.hex", {});
    Image("suite/other.hex", {"FIRMWARE_MAJOR=0x09"});
    // Has the same version as a.hex on purpose, so that ties between a plain file and an archive
    // member can be tested.
    Image("src/b.hex", Keys("0x02", "0x15", "61", "1"), 2);
    // The newest image, 0A.00, is for DSPIC only and so drops out whenever the family mask lacks
    // bit 4.
    Image("src/c.hex", Keys("0x0A", "0x00", "61,A3,00,80", "4"), 3);
    // Not an image, but its text becomes the description of the archive as a whole.
    dir.Write("src/ver.txt", "2.21 for all units\n");
    dir.Write("src/notes.txt", "not an image\n");
    Archive("pack.fw", "ustar", {"b.hex", "c.hex", "ver.txt", "notes.txt"});
  }
};

TEST_F(FirmwareFolder, ImagesAreListedDescribedAndRanked) {
  StandardFolder();
  // Long member names need the gnu and pax formats' own records.
  const std::string longName = std::string(120, 'n') + ".hex";
  Image("src/" + longName, Keys("0x02", "0x16", "65", "1"), 4);
  Image("src/pax.hex", Keys("0x02", "0x14", "65", "1"), 5);
  Archive("gnu.fw", "gnu", {longName});
  Archive("pax.fw", "pax", {"pax.hex"});

  // Plain files come first, then the archives in name order with their members. The two text files
  // in pack.fw are left out.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a.hex", "mpl876.hex", "other.hex", "vixicd40.hex", "vixicd64.hex",
                                                "gnu.fw|" + longName, "pack.fw|b.hex", "pack.fw|c.hex",
                                                "pax.fw|pax.hex"}));
  const std::pair<std::string, std::string> described[] = {
      {"a.hex", "VIX MIRELO-40 or MIRELO-40 for PIC16, PIC18 targets v02.15"},
      {"pack.fw|c.hex", "VIX MIRELO-40 or CALDRA-40 or CALDRA for DSPIC targets v0A.00"},
      {"vixicd40.hex", "VIX MIRELO-40 Firmware v01.05"},
      {"mpl876.hex", "Microchip MPLAB Firmware"},
      {"vixicd64.hex", ""},
      {"other.hex", ""}};
  for (const auto& [file, text] : described) EXPECT_EQ(FirmwareFinder().DescribeFirmware(Folder() + file), text);
  const fw::TFirmwareInfo c = FirmwareFinder().ReadFirmwareInfo(Folder() + "pack.fw|c.hex");
  EXPECT_EQ(c.VersionText, "0A.00");
  EXPECT_EQ(c.Families, 4);
  // The header of vixicd40.hex names no types; these two come from its file name.
  EXPECT_EQ(FirmwareFinder().ReadFirmwareInfo(Folder() + "vixicd40.hex").TypeList, "60,A0");

  // Equal versions: the plain file before the member; a newer one for all families.
  EXPECT_EQ(FirmwareFinder().NewestFirmware(0x61, 3), Folder() + "a.hex");
  // With DSPIC allowed c.hex wins, as its major number 0A is 10 against 2.
  EXPECT_EQ(FirmwareFinder().NewestFirmware(0x61, fw::kAllFamilies), Folder() + "pack.fw|c.hex");
  EXPECT_EQ(FirmwareFinder().NewestFirmware(0x60, fw::kAllFamilies), Folder() + "a.hex")
      << "a legacy 1.05 is older";
  EXPECT_EQ(FirmwareFinder().NewestFirmware(0xC0, fw::kAllFamilies), "") << "vixicd64.hex is not offered";
  std::vector<std::string> latest;
  FirmwareFinder().LatestPerFamily(0x61, latest);
  // a.hex takes the slots of PIC16 and PIC18 and c.hex that of DSPIC, so two images cover three
  // families.
  EXPECT_EQ(latest, (std::vector<std::string>{Folder() + "a.hex", Folder() + "pack.fw|c.hex"}))
      << "b.hex finds its only family taken by an equal version";
  FirmwareFinder().LatestPerFamily(0x65, latest);
  EXPECT_EQ(latest, std::vector<std::string>{Folder() + "gnu.fw|" + longName}) << "one slot, the newer version";

  // Kind 61 fits only images that name it.
  EXPECT_FALSE(FirmwareFinder().FirmwareFits(Folder() + "vixicd40.hex", 0x61, true, fw::kAllFamilies));
  // The same legacy image fits kind 60, which its name stands for.
  EXPECT_TRUE(FirmwareFinder().FirmwareFits(Folder() + "vixicd40.hex", 0x60, false, fw::kAllFamilies));
  EXPECT_TRUE(FirmwareFinder().FirmwareFits(Folder() + "pack.fw|b.hex", 0x61, true, fw::kAllFamilies));
  EXPECT_FALSE(FirmwareFinder().FirmwareFits(Folder() + "pack.fw|c.hex", 0x61, true, 3)) << "dsPIC outside the mask";

  // 2.15 against 0x16 is older; equal and newer are not.
  EXPECT_TRUE(FirmwareFinder().FirmwareUpdateAvailable(0x65, fw::kAllFamilies, "2.15"));
  // The leading zero makes no difference: 02.16 equals the best image for 65, so there is nothing
  // to update to.
  EXPECT_FALSE(FirmwareFinder().FirmwareUpdateAvailable(0x65, fw::kAllFamilies, "02.16"));
  EXPECT_FALSE(FirmwareFinder().FirmwareUpdateAvailable(0x65, fw::kAllFamilies, "3.0"));
  EXPECT_FALSE(FirmwareFinder().FirmwareUpdateAvailable(0x20, fw::kAllFamilies, "0.0")) << "nothing for the kind";

  // The four are the long-named member, pax.hex, b.hex and c.hex. Each call above used a new
  // finder, so the reuse comes from the shared archive access.
  EXPECT_EQ(TempFiles(), 4u) << "each described member extracted once";
  fw::ArchiveAccess().DeleteTempFiles();
  EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(FirmwareFolder, ArchivesGiveMembersOnlyThroughTemporaryFiles) {
  StandardFolder();
  // A separate access object with its own entries; the shared one used by the finder does not know
  // its files, so it has to clean up itself.
  fw::TFWArchiveAccess access;
  const std::string member = access.ExtractMember(Folder() + "pack.fw", "b.hex");
  EXPECT_EQ(fs::path(member).parent_path(), fs::path(dir / "tmp"));
  // rfind with position 0 tests for a prefix: the name must start with "icd".
  EXPECT_EQ(fs::path(member).filename().string().rfind("icd", 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(member), testsupport::ReadFile(dir / "src/b.hex"));
  EXPECT_EQ(access.GetFile(Folder() + "PACK.FW|B.HEX"), member) << "registered once, found ignoring case";
  EXPECT_EQ(access.ArchiveOfFile(member), Folder() + "pack.fw");
  // An entry joins the archive, the member and the temporary file with bars.
  EXPECT_EQ(access.EntryOfFile(member), Folder() + "pack.fw|b.hex|" + member);
  // A path that came from no archive is handed back as it is, so callers need not tell the two
  // cases apart.
  EXPECT_EQ(access.ArchiveOfFile(dir / "mine.hex"), dir / "mine.hex");
  access.ReleaseEntry(dir / "src/b.hex");
  EXPECT_TRUE(fs::exists(dir / "src/b.hex")) << "a user's own file is never deleted";
  access.ReleaseEntry(access.EntryOfFile(member));
  EXPECT_FALSE(fs::exists(member));

  // Member names that lead elsewhere are only names.
  Image("evil.hex", Keys("0x02", "0x15", "61", "1"));
  Image("abs.hex", Keys("0x02", "0x15", "61", "1"), 2);
  Archive("evil.fw", "ustar", {"../evil.hex", dir / "abs.hex"});
  // Read now, because the original is removed before the extraction it is compared with.
  const std::string absContent = testsupport::ReadFile(dir / "abs.hex");
  // Both originals must be gone, or the checks below could not tell an old file from one written
  // by an extraction.
  fs::remove(dir / "evil.hex");
  fs::remove(dir / "abs.hex");
  std::vector<std::string> members;
  access.ListMembers(Folder() + "evil.fw", members, true);
  // Fatal on purpose, since members[1] is used below.
  ASSERT_EQ(members.size(), 2u);
  for (const std::string& name : members) {
    const std::string path = access.ExtractMember(Folder() + "evil.fw", name);
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir / "tmp")) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "evil.hex"));
  EXPECT_FALSE(fs::exists(dir / "abs.hex"));
  // The absolute name still finds its own member's content; just the place it is written to
  // differs.
  EXPECT_EQ(testsupport::ReadFile(access.ExtractMember(Folder() + "evil.fw", members[1])), absContent);
  access.DeleteTempFiles();
  EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(FirmwareFolder, BrokenArchivesAndFoldersSayWhy) {
  StandardFolder();
  fw::TFWArchiveAccess access;
  // Runs a step and returns the text of its ArchiveError, or an empty string if none came. An
  // exception of another type passes through and fails the test.
  auto error = [&](auto run) -> std::string {
    try {
      run();
    } catch (const fw::ArchiveError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(error([&] { access.ExtractMember(Folder() + "pack.fw", "z.hex"); }),
            "z.hex is not in the firmware archive " + Folder() + "pack.fw.");
  dir.Write("suite/notar.fw", std::string(2000, 'x'));
  // One bad archive makes the whole listing throw, so the file is removed again before the next
  // step.
  EXPECT_NE(error([&] { Listed(); }).find("notar.fw is not a firmware archive"), std::string::npos);
  fs::remove(Folder() + "notar.fw");
  const std::string whole = testsupport::ReadFile(Folder() + "pack.fw");
  // The tar header takes the first 512 bytes, which leaves 188 of b.hex, less than the member
  // needs. The wording of the error is left open.
  dir.Write("suite/cut.fw", whole.substr(0, 700));
  EXPECT_NE(error([&] { access.ExtractMember(Folder() + "cut.fw", "b.hex"); }), "");
  fs::remove(Folder() + "cut.fw");
  std::vector<std::string> none;
  // A folder that does not exist gives an empty list and no exception.
  FirmwareFinder().ListFirmwareFiles(dir / "nowhere", none);
  EXPECT_TRUE(none.empty());
  // Without write permission no temporary file can be created there.
  fs::permissions(dir / "tmp", fs::perms::owner_read | fs::perms::owner_exec);
  // Root is not held back by permission bits, so this check is skipped for it. The missing folder
  // below fails for every user.
  if (::geteuid() != 0) {
    EXPECT_EQ(error([&] { access.ExtractMember(Folder() + "pack.fw", "b.hex"); }),
              "Internal error on getting temp file name");
  }
  setenv("TMPDIR", (dir / "missing").c_str(), 1);
  EXPECT_EQ(error([&] { access.ExtractMember(Folder() + "pack.fw", "c.hex"); }),
            "Internal error on getting temp file name");
  // Restores the permissions so that the test's folder can be cleared away.
  fs::permissions(dir / "tmp", fs::perms::owner_all);
  // None of the failed extractions may leave an entry or a half-written file behind.
  EXPECT_TRUE(access.Entries().empty());
  EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(FirmwareFolder, AChosenImageIsJudgedAgainstTheUnit) {
  StandardFolder();
  // `message` is the expected start of the text, empty if the image is accepted. `ask` marks
  // images that the user may still confirm instead of having them refused.
  struct Case {
    int kind;
    const char* file;
    bool newGeneration, mplabUnit;
    const char* message;
    bool ask;
  };
  const char* wrong = "The hex file chosen is wrong for the ICD revision.";
  // The unit's generation changes the result: 0x61 of the old generation is looked up as 60, while
  // 0x63 of the new one stays 63, which a.hex does not list. Where a legacy name exists for the
  // kind, the refusal tells which file to use.
  const Case cases[] = {
      {0x00, "mpl876.hex", false, true, "The connected ICD has Microchip firmware. Please update to VIX firmware", false},
      {0x00, "vixicd40.hex", false, true, "The hex file chosen is wrong for the ICD revision, use: vixicd.hex", false},
      {0x20, "mpl876.hex", false, false, "MPLAB firmware is not supported on this ICD.", false},
      {0x00, "mpl876.hex", false, false, "You are about to download MPLAB firmware.", true},
      {0x61, "mpl876.hex", true, false, wrong, false},
      {0x00, "mpl876.hex", true, false, "The hex file chosen is wrong for the ICD revision, use: vixicd.hex", false},
      {0x61, "a.hex", true, false, "", false},
      {0x61, "a.hex", false, false, "", false},  // masked to 60, which it lists
      {0x63, "a.hex", true, false, wrong, false},
      {0x61, "other.hex", true, false, wrong, false},
      {0x61, "pack.fw|b.hex", true, true, "", false},
  };
  for (const Case& c : cases) {
    const icd::TFirmwareCheck check = icd::CheckFirmwareFile(c.kind, Folder() + c.file, c.newGeneration, c.mplabUnit);
    EXPECT_EQ(check.Message.substr(0, std::string(c.message).size()), c.message) << c.file << " " << c.kind;
    // An empty expected text is a prefix of everything, so the line above would accept an unwanted
    // message; emptiness is compared separately.
    EXPECT_EQ(check.Message.empty(), std::string(c.message).empty()) << c.file << " " << c.kind;
    EXPECT_EQ(check.AskInstead, c.ask) << c.file;
  }
}

TEST_F(FirmwareFolder, TheSelectionWindowsChooseAsPresetAndAsAnswered) {
  StandardFolder();
  // One object serves all the steps below, so each choice also has to replace the result of the
  // one before.
  icd::TFirmwareSelection selection;
  // "VIX Firmware" preset with no latest image: the window decides.
  selection.UpdateVIXList({}, {}, {});
  // The 7 is a mask of the choices on offer and the last argument the preset, where 0 leaves the
  // choice to the window. No handler is set, so the window opens and counts as cancelled.
  EXPECT_EQ(selection.Choose(7, 0x61, false, true, 1), icd::kChoseNothing);
  EXPECT_EQ(windows.log, std::vector<std::string>{"firmware selection"});
  EXPECT_EQ(selection.Choose(7, 0x61, true, true, 1), icd::kChoseMaker) << "unattended: its defaults";
  EXPECT_EQ(selection.SelectedFile(), "");
  // One reference with no description to go with it is refused.
  EXPECT_THROW(selection.UpdateVIXList({"a"}, {}, {}), std::runtime_error);

  // With lists: the preset takes the first latest; the window's latest item and list.
  selection.UpdateVIXList({"r0", "r1", "r2"}, {"d0", "d1", "d2"}, {2, 0});
  EXPECT_EQ(selection.Choose(7, 0x61, false, true, 1), icd::kChoseMaker);
  EXPECT_EQ(selection.SelectedFile(), "r2");
  windows.onFirmwareSelection = [](icd::TFirmwareSelection& s) {
    EXPECT_EQ(s.LatestDescriptions(), (std::vector<std::string>{"d2", "d0"}));
    EXPECT_EQ(s.LatestIndex(), 0);
    // Item 1 of the latest list is position 0 of the full list, hence r0 below.
    s.ClickLatest(1);
    return s.Ok();
  };
  EXPECT_EQ(selection.Choose(7, 0x61, false, true, 0), icd::kChoseMaker);
  EXPECT_EQ(selection.SelectedFile(), "r0");
  windows.onFirmwareSelection = [](icd::TFirmwareSelection& s) {
    s.CheckVix();
    // Here the number is a position in the full list, so 1 is r1 and not a latest item.
    s.SelectListItem(1);
    return true;
  };
  EXPECT_EQ(selection.Choose(7, 0x61, false, true, 0), icd::kChoseMaker);
  EXPECT_EQ(selection.SelectedFile(), "r1");
  windows.onFirmwareSelection = [](icd::TFirmwareSelection& s) {
    s.CheckMplab();
    return true;
  };
  // 5 is 7 without bit 2, the Microchip choice. The handler's OK does not count, as that choice
  // was not on offer.
  EXPECT_EQ(selection.Choose(5, 0x61, false, true, 0), icd::kChoseNothing) << "Microchip not offered";

  // "Other" preset with an archive: only the fitting members are listed.
  dialogs.Text(Folder() + "pack.fw");
  std::vector<std::string> offered;
  windows.onArchiveSelection = [&](icd::TArchiveSel& s) {
    offered = s.Descriptions;
    // Closing with OK only if that is possible lets an empty list end as a cancelled window.
    return s.CanAccept();
  };
  EXPECT_EQ(selection.Choose(7, 0x61, false, true, 3), icd::kChoseOther);
  EXPECT_EQ(offered, (std::vector<std::string>{"VIX MIRELO-40 for PIC16 targets v02.15",
                                               "VIX MIRELO-40 or CALDRA-40 or CALDRA for DSPIC targets v0A.00"}))
      << "the fitting members of every family";
  // Nothing was clicked in the archive window, so its first member is taken.
  EXPECT_EQ(selection.SelectedFile(), Folder() + "pack.fw|b.hex");
  dialogs.Text(Folder() + "pack.fw");
  EXPECT_EQ(selection.Choose(7, 0x21, false, true, 3), icd::kChoseNothing) << "nothing fits: OK is not possible";
  EXPECT_TRUE(offered.empty());

  // The hand-chosen file's description follows each change once.
  windows.onFirmwareSelection = [&](icd::TFirmwareSelection& s) {
    s.CheckOther();
    // This refusal also shows the error that is checked in the dialog log below.
    EXPECT_FALSE(s.Ok()) << "no file yet";
    s.SetFileField(Folder() + "pack.fw");
    s.RefreshDescription();
    // The field has not changed since the last call, so this one is not counted: two files give
    // two refreshes.
    s.RefreshDescription();
    EXPECT_EQ(s.FileDescription(), "VIX Firmware 2.21 for all units");
    s.SetFileField(Folder() + "a.hex");
    s.RefreshDescription();
    EXPECT_EQ(s.FileDescription(), "VIX MIRELO-40 or MIRELO-40 for PIC16, PIC18 targets v02.15");
    EXPECT_EQ(s.Refreshes(), 2);
    return s.Ok();
  };
  EXPECT_EQ(selection.Choose(7, 0x61, false, true, 0), icd::kChoseOther);
  EXPECT_EQ(selection.SelectedFile(), Folder() + "a.hex");
  EXPECT_EQ(dialogs.log.back(), "ICD Error: Please select a valid firmware file.");
  fw::ArchiveAccess().DeleteTempFiles();
  EXPECT_EQ(TempFiles(), 0u) << "ver.txt released after reading";

  icd::TIcdSelection unit;
  // No unit is marked at the start, so the window cannot be continued.
  EXPECT_FALSE(unit.Continue());
  unit.ItemIndex = 6;
  EXPECT_EQ(unit.SelectedKind(), 0x61);
  unit.ItemIndex = 12;
  EXPECT_EQ(unit.SelectedKind(), 0xFF);
}

// The update runs on the fake driver: a Mirelo40 board revision 1 with the
// newer firmware over USB.
class FirmwareUpdate : public FirmwareFolder {
 protected:
  // The order matters: the drivers, images and script must be in place before Connect, which
  // already talks to the fake.
  FirmwareUpdate() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    fs::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat");
    StandardFolder();
    // Replaces the standard c.hex with one that is for 61 only and carries a comment. It has to be
    // written before pack.fw is packed again.
    Image("src/c.hex", Keys("0x0A", "0x00", "61", "4"), 3, "Adds the dsPIC parts");
    Archive("pack.fw", "ustar", {"b.hex", "c.hex", "ver.txt"});
    Unit("0x61");
    window.FormCreate();
    state.AddListener(&window);
    EXPECT_TRUE(window.Connect(true));
    // Drops the calls of this first connection, so that Connections() counts only those of the run
    // under test.
    script.ClearLog();
    // What the driver was handed, read while it runs.
    windows.onProgressShown = [this](icd::TProgressView&) {
      const std::vector<std::string> calls = Calls("vixmirelo DBG_UPDATE_FIRMWARE");
      ASSERT_FALSE(calls.empty());
      const std::string& line = calls.back();
      // The path is what stands between the first and the last quote of the logged call.
      sentPath = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
      sent = testsupport::ReadFile(sentPath);
    };
  }
  // The target state is a single instance that outlives the window, so the window must not stay
  // registered with it.
  ~FirmwareUpdate() override { state.ClearListeners(); }
  // Replaces the whole script. `extra` adds sections, such as one bound to vixmirelo that is used
  // ahead of the general one for the same call.
  void Unit(const std::string& revision, const std::string& extra = "") {
    script.Set(extra +
               "[DBG_GET_OPTIONS]\nline = Baud Rate;I;;19200\nline = ICD F/W;SR;;VIX 2.10\n"
               "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo40;MI01\n[DBG_READ_REVISION]\nrevision = " +
               revision + "\n[DBG_UPDATE_FIRMWARE]\nprogress = 0,50,100\n");
  }
  size_t Connections() { return Calls("vixmirelo DBG_ESTABLISH_COMMUNICATION").size(); }
  // Takes the latest item `index` in the firmware selection.
  void TakeLatest(int index) {
    // The index is captured by value, since the handler runs after this function has returned.
    windows.onFirmwareSelection = [index](icd::TFirmwareSelection& s) {
      s.ClickLatest(index);
      return s.Ok();
    };
  }

  // Members are built in this order, and it has to stay so: the window takes the state and the
  // search, and the update takes the window.
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
  icd::TFirmwareUpdate update{icd::Drivers(), window, state};
  std::string sentPath, sent;
};

TEST_F(FirmwareUpdate, TheChosenMemberReachesTheUnitAfterTheQuestions) {
  // The latest list is a.hex for PIC16 and PIC18, then c.hex for DSPIC, so item 1 is the archive
  // member.
  TakeLatest(1);
  // Button 3 answers yes and 2 answers no. The queued answers are used in the order of the
  // questions.
  dialogs.Button(3);  // the image's comment
  dialogs.Button(3);  // the last question
  update.Interactive();
  EXPECT_EQ(sent, testsupport::ReadFile(dir / "src/c.hex")) << "exactly the member";
  EXPECT_EQ(fs::path(sentPath).parent_path(), fs::path(dir / "tmp"));
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_EQ(dialogs.log[0], "ICD: Adds the dsPIC parts\r\rAre you sure you want to continue?");
  // The question names the archive only, not the member or its temporary file.
  EXPECT_EQ(dialogs.log[1], "ICD: Are you sure you want to update your firmware to: " + Folder() + "pack.fw?");
  EXPECT_EQ(Connections(), 3u) << "before the choice, after it and after the update";
  EXPECT_EQ(TempFiles(), 0u);
  EXPECT_TRUE(window.Enabled(icd::Control::downloadtotarget));
  EXPECT_FALSE(window.Busy());

  // No at either question: the unit is left alone, nothing is left behind.
  for (int question = 0; question < 2; ++question) {
    script.ClearLog();
    TakeLatest(1);
    // In the second round the comment is accepted first, so that the no meets the last question.
    if (question == 1) dialogs.Button(3);
    dialogs.Button(2);
    update.Interactive();
    EXPECT_TRUE(Calls("vixmirelo DBG_UPDATE_FIRMWARE").empty()) << question;
    EXPECT_EQ(TempFiles(), 0u) << question;
    EXPECT_TRUE(window.Enabled(icd::Control::downloadtotarget)) << question;
  }
  // A cancelled selection window, and an image for another unit.
  script.ClearLog();
  // Without a handler the window counts as cancelled.
  windows.onFirmwareSelection = nullptr;
  update.Interactive();
  windows.onFirmwareSelection = [this](icd::TFirmwareSelection& s) {
    s.CheckOther();
    s.SetFileField(Folder() + "vixicd40.hex");
    return s.Ok();
  };
  dialogs.log.clear();
  update.Interactive();
  // The image is refused before either question is asked, so the error is the only dialog.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: The hex file chosen is wrong for the ICD revision."});
  EXPECT_TRUE(Calls("vixmirelo DBG_UPDATE_FIRMWARE").empty());
}

TEST_F(FirmwareUpdate, AnUnrecordedRevisionAsksForTheUnit) {
  // E5 is not a recorded revision, so the user has to say which unit it is before images can be
  // offered.
  Unit("0xE5");
  std::vector<std::string> offered;
  windows.onFirmwareSelection = [&](icd::TFirmwareSelection& s) {
    offered = s.Descriptions();
    // Cancels after noting what was offered; this test is about the list and not about an update.
    return false;
  };
  windows.onIcdSelection = [](icd::TIcdSelection& s) {
    s.ItemIndex = 6;  // Mirelo40 Rev 1
    return s.Continue();
  };
  update.Interactive();
  EXPECT_EQ(offered.size(), 3u) << "a.hex, b.hex and c.hex are for 61";
  windows.onIcdSelection = [](icd::TIcdSelection& s) {
    s.ItemIndex = 12;  // Other: the revision read
    return s.Continue();
  };
  update.Interactive();
  // The list held three items before, so an empty one shows that the window did open again.
  EXPECT_TRUE(offered.empty()) << "nothing is for E5";
  windows.log.clear();
  windows.onIcdSelection = nullptr;
  update.Interactive();
  EXPECT_EQ(windows.log, std::vector<std::string>{"icd selection"}) << "Cancel ends the run";
}

TEST_F(FirmwareUpdate, ADriverFailureIsReportedAndTheUnitReconnected) {
  // Bound to the library, this section wins over the general one that Unit() appends. The failure
  // comes after 50, when the progress window is already open.
  Unit("0x61", "[vixmirelo:DBG_UPDATE_FIRMWARE]\nresult = 0\nerr = The bootloader stopped answering\nprogress = 0,50\n");
  TakeLatest(0);
  // One answer is enough: a.hex has no comment, so only the last question is asked.
  dialogs.Button(3);
  update.Interactive();
  EXPECT_EQ(sentPath, Folder() + "a.hex") << "a plain image goes as it is";
  EXPECT_EQ(dialogs.log.back(), "ICD Error: The bootloader stopped answering");
  EXPECT_FALSE(icd::ProgressView().Visible());
  EXPECT_EQ(Connections(), 3u) << "the last one after the failure";
  // Cleaning up after a run must remove extracted members only, never an image of the user's own
  // folder.
  EXPECT_TRUE(fs::exists(Folder() + "a.hex"));
}

// No image is shipped with the suite: the unattended run names the folder
// it searched instead of ending without a word.
TEST_F(FirmwareUpdate, TheBatchRunWithoutAnImageNamesTheFolder) {
  // Archives have to go too, as their members would be offered as well.
  for (const auto& entry : fs::directory_iterator(Folder()))
    if (entry.path().extension() == ".hex" || entry.path().extension() == ".fw") fs::remove(entry.path());
  EXPECT_FALSE(update.Batch());
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back(), "ICD Error: No firmware image for the connected unit was found in " + Folder());
  EXPECT_TRUE(Calls("vixmirelo DBG_UPDATE_FIRMWARE").empty());
}

TEST_F(FirmwareUpdate, TheBatchRunTakesTheNewestAndFailsOnDifferences) {
  // Sends errors to the error file, where ErrorText() finds them, instead of to dialogs.
  icd::SetErrorsToFile(true);
  icd::ErrorFile().Open();
  EXPECT_TRUE(update.Batch());
  EXPECT_EQ(sentPath, Folder() + "a.hex") << "the first latest image, no questions";
  EXPECT_TRUE(dialogs.log.empty());
  // The update call itself succeeds here; the reported difference alone makes the run fail.
  Unit("0x61", "[DBG_GET_VERIFICATION_RESULTS]\nreport = 0x0010: 3FFF read, 2834 expected\n");
  EXPECT_FALSE(update.Batch());
  EXPECT_NE(ErrorText().find("Verification errors"), std::string::npos);
  EXPECT_NE(ErrorText().find("0x0010: 3FFF read"), std::string::npos);
  // Now the driver call fails, and its own text has to reach the error file.
  Unit("0x61", "[vixmirelo:DBG_UPDATE_FIRMWARE]\nresult = 0\nerr = Checksum failed\n");
  EXPECT_FALSE(update.Batch());
  EXPECT_NE(ErrorText().find("Checksum failed"), std::string::npos);
  EXPECT_EQ(TempFiles(), 0u);
}

}  // namespace
