// The save folder: the mode of kvsfs.dat, the rule over the user's XDG
// folders, and the refusal of identifiers that are not plain folder names.
#include "engine/config/save_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/host_files.h"
#include "tools/kbn/config_writers.h"

namespace kivra::config {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The writer and the reader each have their own constant for the field. If they drifted apart, the
// files made below would carry the mode where the reader does not look.
static_assert(kbn::kSaveLocationIndex == kSaveLocationIndex);

TEST(SaveLocation, PlainFolderNames) {
  // A plain name has 1 to 255 bytes of printable ASCII, spaces included, with no slash of either
  // kind, and is not made of dots alone. Dots beside other characters are fine. The explicit
  // length 5 keeps the zero byte inside the string, which would otherwise be cut to an acceptable
  // "nul".
  const std::pair<std::string, bool> cases[] = {
      {"KIVRA", true},        {"My Game 2", true},  {"a..b", true},     {".hidden", true},
      {std::string(255, 'n'), true},
      {"", false},            {".", false},         {"..", false},      {"...", false},
      {"a/b", false},         {"a\\b", false},      {"/abs", false},    {"..\\up", false},
      {"\x83\x51", false},    {"tab\there", false}, {std::string("nul\0x", 5), false},
      {std::string(256, 'n'), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(is_plain_folder_name(name), plain) << name;
}

TEST(SaveLocation, ModeOfTheFile) {
  EXPECT_EQ(save_mode_from(kbn::write_save_location(3)), SaveMode::my_games);
  EXPECT_EQ(save_mode_from(kbn::write_save_location(1)), SaveMode::data_home);
  // 0x101 has the low byte 1, yet it must not be taken for data_home: the whole integer is
  // compared.
  for (int bad : {4, -1, 0x101})
    EXPECT_EQ(save_mode_from(kbn::write_save_location(bad)), SaveMode::program_folder) << bad;
  // Only field 21 counts; a file too short to hold it reads mode 0.
  Bytes others(128, 0x02);
  // Field 21 starts at byte 21 * 4 = 84 and takes four bytes.
  others[84] = others[85] = others[86] = others[87] = 0;
  EXPECT_EQ(save_mode_from(others), SaveMode::program_folder);
  Bytes cut = kbn::write_save_location(2);
  // 85 bytes include only the lowest byte of the field, the 2. The three missing ones read as 0,
  // which still gives mode 2. One byte less and nothing of the field is left.
  EXPECT_EQ(save_mode_from(Bytes(cut.begin(), cut.begin() + 85)), SaveMode::documents);  // low byte present
  EXPECT_EQ(save_mode_from(Bytes(cut.begin(), cut.begin() + 84)), SaveMode::program_folder);
}

// The environment special_folders_from sees in one case.
const std::map<std::string, std::string>* g_env = nullptr;
// Like getenv, it takes only a name and gives null for an unset variable, so the map has to reach
// it through g_env. The returned pointer belongs to the map and holds only while that entry is
// unchanged.
const char* fake_env(const char* name) {
  auto it = g_env->find(name);
  return it == g_env->end() ? nullptr : it->second.c_str();
}

TEST(SaveLocation, FolderRuleOverModesAndEnvironments) {
  struct Env {
    const char* what;
    std::map<std::string, std::string> vars;
    std::string user_dirs;
    std::string data, documents;  // what the user-folder modes build on
  };
  // The trailing slash of "/srv/data/" must go, or the joined path would have two. $HOME inside
  // the user-dirs text is replaced by the HOME of the same case.
  const Env envs[] = {
      {"home only", {{"HOME", "/home/ann"}}, "", "/home/ann/.local/share", "/home/ann/Documents"},
      {"XDG folders set",
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/srv/data/"}},
       "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
       "/srv/data",
       "/home/ann/Docs"},
      {"relative XDG_DATA_HOME is ignored",
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}},
       "",
       "/home/ann/.local/share",
       "/home/ann/Documents"},
  };
  const SaveIdentity identity{"Maker", "Tale"};
  const std::string suffix = "Maker_SaveData/Tale/save/";
  for (const Env& env : envs) {
    SCOPED_TRACE(env.what);
    g_env = &env.vars;
    const platform::SpecialFolders folders = platform::special_folders_from(fake_env, env.user_dirs);
    // Cleared straight after the call, since the folders are worked out there and nothing later
    // may ask for the environment.
    g_env = nullptr;
    const std::pair<SaveMode, std::string> expected[] = {
        {SaveMode::program_folder, "/games/tale/save/"},
        {SaveMode::data_home, env.data + "/" + suffix},
        {SaveMode::documents, env.documents + "/" + suffix},
        {SaveMode::my_games, env.documents + "/My Games/" + suffix},
    };
    for (const auto& [mode, path] : expected) {
      // The program folder comes without a trailing slash here and with one in the next test; both
      // must give a single slash before "save".
      SaveFolder f = save_folder_for(mode, "/games/tale", folders, identity);
      EXPECT_EQ(f.path, path) << static_cast<int>(mode);
      EXPECT_EQ(f.mode, mode);
      EXPECT_TRUE(f.problem.empty());
    }
  }
}

TEST(SaveLocation, UnusableUserFoldersFallBackToTheProgramFolder) {
  platform::SpecialFolders folders;
  folders.data_home = "/home/ann/.local/share";
  folders.documents = "/home/ann/Documents";
  // One bad identifier is enough, whether maker or game. Joined unchecked, "../../etc" would lead
  // out of the user's folder.
  const SaveIdentity bad_identities[] = {{"..", "Tale"}, {"Maker", "../../etc"}, {"", "Tale"},
                                        {"Ma/ker", "Tale"}, {"Maker", "Ta\\le"}};
  for (const SaveIdentity& id : bad_identities) {
    for (SaveMode mode : {SaveMode::data_home, SaveMode::documents, SaveMode::my_games}) {
      SaveFolder f = save_folder_for(mode, "/games/tale/", folders, id);
      EXPECT_EQ(f.path, "/games/tale/save/") << id.maker << " " << id.game;
      // The mode tells which folder is really used, not which was asked for, and the problem text
      // tells the caller why they differ.
      EXPECT_EQ(f.mode, SaveMode::program_folder);
      EXPECT_FALSE(f.problem.empty());
    }
    // The program folder needs no identifiers.
    SaveFolder f = save_folder_for(SaveMode::program_folder, "/games/tale/", folders, id);
    EXPECT_EQ(f.path, "/games/tale/save/");
    EXPECT_TRUE(f.problem.empty());
  }

  platform::SpecialFolders unknown;  // no documents folder known
  // A known data folder does not stand in for the documents folder that my_games builds on.
  unknown.data_home = "/home/ann/.local/share";
  SaveFolder f = save_folder_for(SaveMode::my_games, "/games/tale", unknown, SaveIdentity{});
  EXPECT_EQ(f.mode, SaveMode::program_folder);
  EXPECT_EQ(f.path, "/games/tale/save/");
  EXPECT_FALSE(f.problem.empty());
}

TEST(SaveLocation, ReadsTheProgramFoldersFile) {
  // The process id keeps test runs going on at the same time apart, and the removal below clears
  // what an earlier run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("kivra-save-location-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  platform::HostFiles files(root.string());
  platform::SpecialFolders folders;
  folders.data_home = "/d";
  folders.documents = "/docs";

  EXPECT_EQ(read_save_location(files, folders, {"M", "G"}).path, root.string() + "/save/");  // no file: mode 0
  Bytes bytes = kbn::write_save_location(3);
  // The upper-case name must be found as kvsfs.dat, although the file did not exist when files was
  // made or first read. The unnamed stream closes at the end of the statement, so the bytes are on
  // disk before the next read.
  std::ofstream(root / "KVSFS.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  SaveFolder f = read_save_location(files, folders, {"M", "G"});
  EXPECT_EQ(f.path, "/docs/My Games/M_SaveData/G/save/");
  EXPECT_EQ(f.mode, SaveMode::my_games);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kivra::config
