#include "platform/virtual_keys.h"

namespace kivra::platform {

int virtual_key_from_usb(int u) {
  if (u >= 4 && u <= 29) return 'A' + (u - 4);          // letters
  if (u >= 30 && u <= 38) return '1' + (u - 30);        // 1..9
  if (u >= 58 && u <= 69) return 112 + (u - 58);        // F1..F12
  if (u >= 89 && u <= 97) return 97 + (u - 89);         // keypad 1..9
  if (u >= 104 && u <= 115) return 124 + (u - 104);     // F13..F24
  switch (u) {
    case 39: return '0';
    case 40: return 13;    // return
    case 41: return 27;    // escape
    case 42: return 8;     // backspace
    case 43: return 9;     // tab
    case 44: return 32;    // space
    // Punctuation keys by their position on a US keyboard.
    case 45: return 189;   // -
    case 46: return 187;   // =
    case 47: return 219;   // [
    case 48: return 221;   // ]
    case 49: return 220;   // backslash
    case 50: return 222;   // non-US #
    case 51: return 186;   // ;
    case 52: return 222;   // '
    case 53: return 192;   // `
    case 54: return 188;   // ,
    case 55: return 190;   // .
    case 56: return 191;   // /
    case 57: return 20;    // caps lock
    case 70: return 44;    // print screen
    case 71: return 145;   // scroll lock
    case 72: return 19;    // pause
    case 73: return 45;    // insert
    case 74: return 36;    // home
    case 75: return 33;    // page up
    case 76: return 46;    // delete
    case 77: return 35;    // end
    case 78: return 34;    // page down
    case 79: return 39;    // right
    case 80: return 37;    // left
    case 81: return 40;    // down
    case 82: return 38;    // up
    case 83: return 144;   // num lock
    case 84: return 111;   // keypad /
    case 85: return 106;   // keypad *
    case 86: return 109;   // keypad -
    case 87: return 107;   // keypad +
    case 88: return 13;    // keypad enter
    case 98: return 96;    // keypad 0
    case 99: return 110;   // keypad .
    case 100: return 226;  // non-US backslash
    case 101: return 93;   // application (menu) key
    case 135: return 226;  // JIS ro (backslash, underscore)
    case 136: return 21;   // JIS katakana/hiragana (kana)
    case 137: return 220;  // JIS yen
    case 138: return 28;   // JIS henkan (convert)
    case 139: return 29;   // JIS muhenkan (non-convert)
    case 224: return vk::lcontrol;
    case 225: return vk::lshift;
    case 226: return vk::lmenu;
    case 227: return 91;   // left Windows/GUI
    case 228: return vk::rcontrol;
    case 229: return vk::rshift;
    case 230: return vk::rmenu;
    case 231: return 92;   // right Windows/GUI
    default: return 0;
  }
}

int message_virtual_key(int k) {
  switch (k) {
    case vk::lshift: case vk::rshift: return vk::shift;
    case vk::lcontrol: case vk::rcontrol: return vk::control;
    case vk::lmenu: case vk::rmenu: return vk::menu;
    default: return k;
  }
}

}  // namespace kivra::platform
