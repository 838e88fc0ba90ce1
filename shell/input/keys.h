// The key catalogue: every key code the program acts on, by name, each name
// keeping the code as its value. A key is one 16-bit code:
//
//   1 - 255      characters (control characters 1 - 31, Ctrl+A - Ctrl+Z
//                being 1 - 26)
//   256 + scan   extended keys (the keyboard gave character 0 or 0xE0)
//   426 - 441    keypad keys that deliver a character
//   513 - 2047   logical keys, produced by the key map; 530 - 537 are the
//                attribute marks K_COLR_0 - K_COLR_7
//   2048 -       double-byte characters: lead byte low, trail byte high
//
// The physical keys' codes are fixed by the numbering and written here.
// The logical keys come from one list, the catalogue data/keys/ZQSYSVAR.txt,
// which gives each its code, its name (the installation's ZQ$SYS.VAR and the
// key maps use it) and its meaning; tools/zqkeys writes their constants
// (kKeyAccept = 513, kKeyLineStart = 526, ...) into the build tree.
//
// To add a logical key (any subsystem): write its line in ZQSYSVAR.txt
// ("<code> <NAME> <meaning>", the code the key has in the system), then act
// on kKey<Name> (NAME in mixed case). Code never writes a key's bare code.
#pragma once

namespace zq {

// ---- Control characters with names of their own ----
constexpr int kKeyBs = 8, kKeyTab = 9, kKeyLineFeed = 10, kKeyEnter = 13, kKeyEsc = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyCtrlBs = 127;
constexpr int kKeySpecFirst = 208, kKeySpecLast = 221;  // also named K_SPEC_1 .. K_SPEC_14
constexpr int kKeyNul = 255;

// ---- Extended keys: 256 + the scan code ----
constexpr int kKeyExtended = 256;
constexpr int kKeyShiftTab = 271;
constexpr int kKeyAltFirst = 272, kKeyAltLast = 306;  // Alt+letter, by scan code (Q at 272)
constexpr int kKeyF1 = 315, kKeyF4 = 318, kKeyF10 = 324;
// The cursor block, in scan-code order.
constexpr int kKeyHome = 327, kKeyUp = 328, kKeyPgUp = 329, kKeyGreyMinus = 330, kKeyLeft = 331,
              kKeyCentre = 332, kKeyRight = 333, kKeyGreyPlus = 334, kKeyEnd = 335, kKeyDown = 336,
              kKeyPgDn = 337, kKeyIns = 338, kKeyDel = 339;
constexpr int kKeyShiftF1 = 340, kKeyCtrlF1 = 350, kKeyAltF1 = 360, kKeyAltF10 = 369;
constexpr int kKeyCtrlPrtScr = 370;
constexpr int kKeyCtrlLeft = 371, kKeyCtrlPgDn = 374, kKeyCtrlHome = 375;  // Ctrl+Left, Right, End, PgDn, Home
constexpr int kKeyAlt1 = 376, kKeyAlt9 = 384, kKeyAltEquals = 387;  // Alt+1 .. 0, -, =
constexpr int kKeyCtrlPgUp = 388;

// ---- Keypad keys that deliver a character: scan code + 355 ----
constexpr int kKeyNumHome = 426, kKeyNumMinus = 429, kKeyNumCentre = 431, kKeyNumPlus = 433,
              kKeyNumDel = 438;  // the cursor block's order
constexpr int kKeyNumStar = 439, kKeyNumSlash = 440, kKeyNumEnter = 441;

// ---- Logical keys ----
constexpr int kKeyLogicalFirst = 513;
// The attribute marks K_COLR_0 .. K_COLR_7 (in lists the first four choose
// the colour pair of the cursor bar).
constexpr int kKeyMarkFirst = 530, kKeyMarkLast = 537;
// Keys that the interview's replay drops while it runs.
constexpr int kKeyReplayDroppedFirst = 664, kKeyReplayDroppedLast = 669;

// One line of the logical-key catalogue, for the checks.
struct LogicalKeyName {
  int code;
  const char* name;  // as written after "K_"
};

#include "shell/input/key_list.inc"

// ---- Where double-byte characters begin ----
// The keyboard delivers a double-byte character as lead byte + 256 x trail
// byte. A trail byte is never below 0x40 in a double-byte code page, so
// every such code lies above both thresholds, which differ only for codes
// that no keyboard produces:
// - kKeyDoubleByte (2048), the end of the logical keys: the key reader, the
//   key map and the multi-line text area take any code from here up as a
//   character of two bytes.
// - kKeyTextDoubleByte (8192), where the routines that keep keys in texts
//   take a code as a character: the editor's line fields keep the codes 530
//   to 8191 as two-byte marks, so the panels' text fields take codes from
//   8192 up as characters, and key names and the one-line field those above
//   8192, naming or refusing the rest.
constexpr int kKeyDoubleByte = 2048;
constexpr int kKeyTextDoubleByte = 8192;

}  // namespace zq
