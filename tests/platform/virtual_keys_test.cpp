/*
 * Checks the tables that turn USB key numbers into engine key codes, and sided modifiers into the
 * plain ones that key messages carry.
 */
#include "platform/virtual_keys.h"

#include <gtest/gtest.h>

namespace kivra::platform {
namespace {

// Codes without a key (0, 3) and numbers past the table (300) must give 0. Both Enter keys, 40 and
// 88, give 13.
TEST(VirtualKeys, UsbUsagesMapToTheEngineKeyCodes) {
  struct Case {
    int usb, vk;
  } cases[] = {
      {4, 'A'},   {29, 'Z'},  {30, '1'},  {38, '9'},  {39, '0'},  {40, 13},  {41, 27},
      {42, 8},    {43, 9},    {44, 32},   {58, 112},  {69, 123},  {79, 39},  {80, 37},
      {81, 40},   {82, 38},   {73, 45},   {76, 46},   {74, 36},   {77, 35},  {75, 33},
      {78, 34},   {89, 97},   {97, 105},  {98, 96},   {88, 13},   {225, 160}, {229, 161},
      {224, 162}, {228, 163}, {226, 164}, {230, 165}, {135, 226}, {137, 220}, {0, 0},
      {3, 0},     {300, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(virtual_key_from_usb(c.usb), c.vk) << c.usb;
}

TEST(VirtualKeys, KeyMessagesCarryUnsidedModifiers) {
  EXPECT_EQ(message_virtual_key(160), 16);
  EXPECT_EQ(message_virtual_key(161), 16);
  EXPECT_EQ(message_virtual_key(162), 17);
  EXPECT_EQ(message_virtual_key(165), 18);
  EXPECT_EQ(message_virtual_key('A'), 'A');
}

}  // namespace
}  // namespace kivra::platform
