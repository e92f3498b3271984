// The registry store's file format and the overlay over the seed.
#include "system/registry_store.h"

#include <gtest/gtest.h>

namespace kivra::system {
namespace {

TEST(RegistryFile, ParsesKeysValuesTombstonesAndPassesOverDamage) {
  const RegistryLayer l = parse_registry(
      "; a comment\r\nstray=before any key\n[HKEY_CURRENT_USER\\\\Software\\Maker\\]\r\nPath=C:\\G=1\n@=dflt\n"
      "-Gone\n[broken\nno equals sign\n=nameless\n[]\n[-HKEY_LOCAL_MACHINE\\Old]\n"
      "[hkey_current_user\\software\\MAKER]\npath=second\n");
  ASSERT_EQ(l.keys.size(), 3u);
  const auto& k = l.keys.at("HKEY_CURRENT_USER\\software\\maker");
  EXPECT_EQ(k.path, "HKEY_CURRENT_USER\\Software\\Maker");
  EXPECT_EQ(k.values.at("path").text, "C:\\G=1");  // the first spelling and "=" inside the value kept
  EXPECT_EQ(k.values.at("@").text, "dflt");
  EXPECT_FALSE(k.values.at("gone").text.has_value());
  EXPECT_TRUE(l.keys.at("HKEY_LOCAL_MACHINE\\old").removed);
  // A root spelt in another case is another root.
  EXPECT_EQ(l.keys.at("hkey_current_user\\software\\maker").values.at("path").text, "second");
  EXPECT_EQ(parse_registry(format_registry(l)), l);
}

TEST(RegistryStore, OverlayWinsTombstonesHideAndKeysWithSubKeysStay) {
  std::vector<std::string> saved;
  bool save_ok = true;
  RegistryStore store(parse_registry("[R\\A]\nx=seed\ny=seed\n[R\\A\\B]\nz=1\n[R\\C]\n"),
                      parse_registry("[R\\A]\ny=mine\n[-R\\C]\n"), [&](const std::string& t) {
                        saved.push_back(t);
                        return save_ok;
                      });
  EXPECT_EQ(store.read("R\\a", "X"), "seed");
  EXPECT_EQ(store.read("R\\A", "y"), "mine");
  EXPECT_FALSE(store.key_exists("R\\C"));
  EXPECT_FALSE(store.delete_key("R\\A"));  // has R\A\B
  EXPECT_FALSE(store.delete_value("R\\A", "none"));
  save_ok = false;
  EXPECT_FALSE(store.delete_value("R\\A", "x"));  // a failed save changes nothing
  EXPECT_EQ(store.read("R\\A", "x"), "seed");
  save_ok = true;
  EXPECT_TRUE(store.delete_value("R\\A", "x"));
  EXPECT_FALSE(store.read("R\\A", "x"));
  EXPECT_TRUE(store.delete_key("R\\A\\B"));
  EXPECT_TRUE(store.delete_key("R\\A"));
  EXPECT_FALSE(store.read("R\\A", "y"));
  // What was saved last reads back as the store's overlay.
  EXPECT_EQ(parse_registry(saved.back()), store.overlay());
  EXPECT_EQ(saved.size(), 4u);
}

TEST(RegistryStore, LongValuesReadAsTheirFirst1024Bytes) {
  RegistryStore store(parse_registry("[R\\K]\nv=" + std::string(1024, 'a') + "b\n@=d\n"), {}, {});
  EXPECT_EQ(store.read("R\\K", "v"), std::string(1024, 'a'));
  EXPECT_EQ(store.read("R\\K", ""), "d");  // no name: the default value
}

}  // namespace
}  // namespace kivra::system
