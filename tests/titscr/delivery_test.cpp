// The keys on their way to the queue: the suspend key cut out of what was typed (never out of an
// extended key's scan code), what follows it held for the return, keys held while the screen
// cannot be seen, and which suspend key may be read as input.
#include "delivery.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

using titscr::KeyDelivery;

namespace {

constexpr int kCtrlZ = 26;
constexpr int kCtrlC = 3, kCtrlBackslash = 28;

std::string Queued(const std::deque<char>& keys) {
  return std::string(keys.begin(), keys.end());
}

TEST(KeyDelivery, ASignalKeyIsReadAsInputOnlyWhenItIsNoOtherKey) {
  struct Case {
    int susp;
    int expected;
  } const cases[] = {
      {kCtrlZ, kCtrlZ},      // the usual one
      {25, 25},              // Ctrl-Y, a stty susp of one's own
      {0, -1},               // disabled
      {255, -1},             // _POSIX_VDISABLE on some systems
      {'z', -1},             // a printable key is the programs' own
      {27, -1},              // Escape
      {13, -1},              // Enter
      {10, -1},              // a line end
      {9, -1},               // Tab
      {8, -1},               // Backspace
      {kCtrlC, -1},          // the interrupt key
      {kCtrlBackslash, -1},  // the quit key
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyDelivery::ReadAsInput(c.susp, kCtrlC, kCtrlBackslash), c.expected) << c.susp;
}

TEST(KeyDelivery, CutsAtTheSuspendKeyAndHoldsWhatFollowsForTheReturn) {
  struct Case {
    const char* name;
    std::string typed;
    bool hidden;
    std::string queued;  // what reaches the queue now
    bool suspend;        // a suspension is asked for
    std::string later;   // what the next release gives
  } const cases[] = {
      {"plain keys", "ab", false, "ab", false, ""},
      {"the key alone", "\x1a", false, "", true, ""},
      {"keys before and after",
       "ab\x1a"
       "cd",
       false, "ab", true, "cd"},
      {"a second suspend key stays a key for after the return",
       "a\x1a"
       "b\x1a"
       "c",
       false, "a", true,
       "b\x1a"
       "c"},
      {"an extended key whose scan code is the suspend key",
       std::string("\0\x1a"
                   "x",
                   3),
       false,
       std::string("\0\x1a"
                   "x",
                   3),
       false, ""},
      {"a hidden screen holds everything",
       "ab\x1a"
       "cd",
       true, "", true, "abcd"},
  };
  for (const Case& c : cases) {
    KeyDelivery d;
    d.SetSuspendKey(kCtrlZ);
    std::deque<char> keys;
    EXPECT_EQ(d.Deliver(c.typed, c.hidden, keys), !c.queued.empty()) << c.name;
    EXPECT_EQ(Queued(keys), c.queued) << c.name;
    EXPECT_EQ(d.TakeSuspendAsked(), c.suspend) << c.name;
    EXPECT_FALSE(d.TakeSuspendAsked()) << c.name << ": the look clears it";
    keys.clear();
    EXPECT_EQ(d.Release(false, keys), !c.later.empty()) << c.name;
    EXPECT_EQ(Queued(keys), c.later) << c.name;
  }
}

TEST(KeyDelivery, TheQuitKeyAsksForTheEndAndDropsWhatFollows) {
  struct Case {
    const char* name;
    std::string typed;
    bool hidden;
    std::string queued;
  } const cases[] = {
      {"the key alone", "\x1c", false, ""},
      {"keys before it reach the queue, those after it never do",
       "ab\x1c"
       "cd\x1a",
       false, "ab"},
      {"after the suspend key: the suspension is asked for, the end too",
       "a\x1a"
       "b\x1c"
       "c",
       false, "a"},
      {"an extended key whose scan code is the quit key", std::string("\0\x1c", 2), false,
       std::string("\0\x1c", 2)},
  };
  for (const Case& c : cases) {
    KeyDelivery d;
    d.SetSuspendKey(kCtrlZ);
    d.SetQuitKey(kCtrlBackslash);
    std::deque<char> keys;
    d.Deliver(c.typed, c.hidden, keys);
    EXPECT_EQ(Queued(keys), c.queued) << c.name;
    const bool quit = c.typed.find('\x1c') != std::string::npos && c.typed[0] != '\0';
    EXPECT_EQ(d.quit_asked(), quit) << c.name;
    keys.clear();
    d.Release(false, keys);
    // What followed a suspend key before the quit key is held; nothing after the quit key is.
    EXPECT_EQ(Queued(keys).find('c'), std::string::npos) << c.name;
  }
}

TEST(KeyDelivery, WithoutASuspendKeyEveryByteIsAKey) {
  KeyDelivery d;
  std::deque<char> keys;
  EXPECT_TRUE(
      d.Deliver("a\x1a"
                "b",
                false, keys));
  EXPECT_EQ(Queued(keys),
            "a\x1a"
            "b");
  EXPECT_FALSE(d.TakeSuspendAsked());
}

TEST(KeyDelivery, HeldKeysWaitWhileHiddenAndComeInTheirOrder) {
  KeyDelivery d;
  d.SetSuspendKey(kCtrlZ);
  std::deque<char> keys;
  EXPECT_FALSE(d.Deliver("ab", true, keys));
  EXPECT_FALSE(d.Deliver("c", true, keys));
  EXPECT_FALSE(d.Release(true, keys)) << "still hidden";
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(d.Release(false, keys));
  EXPECT_EQ(Queued(keys), "abc");
  EXPECT_FALSE(d.Release(false, keys)) << "given once";
}

TEST(KeyDelivery, KeysReadWhileEndingAreKeptButAskForNothing) {
  KeyDelivery d;
  d.SetSuspendKey(kCtrlZ);
  d.SetQuitKey(kCtrlBackslash);
  d.Hold(
      "a\x1a"
      "b\x1a");
  d.Hold(
      "\x1c"
      "c");
  EXPECT_FALSE(d.TakeSuspendAsked());
  EXPECT_FALSE(d.quit_asked());
  std::deque<char> keys;
  EXPECT_TRUE(d.Release(false, keys));
  EXPECT_EQ(Queued(keys), "abc");
}

}  // namespace
