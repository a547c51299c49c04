// The sentence generator on the real terminal, in a pseudo-terminal: lists typed in, saved under a
// new name, loaded again in a second run, and sentences copied into a file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "program_folder.h"
#include "pty_session.h"

namespace e2e {
namespace {

// Drives the program through its prompts and checks both the screen and the files it leaves in the
// test's folder. The two runs share only that folder: the first writes NEW.BMD, which is compared
// byte for byte, and the second loads it. Each list gets a single item, so the sentence must come
// out the same whatever the generator picks. Both runs end through QuitAndCheck, so the files are
// read after the program has exited.
class BlathermillTest : public InProgramFolder<> {
 protected:
  std::unique_ptr<PtySession> Start() {
    Launch l;
    l.program = E2E_BLATHERMILL_PATH;
    l.env = {{"TITSCR_SEED", "42"}};
    l.cwd = dir_.string();
    return std::make_unique<PtySession>(l);
  }

  // Waits for `text`, then types `keys`.
  static testing::AssertionResult Answer(PtySession& s, std::string_view text,
                                         std::string_view keys) {
    auto r = s.WaitForText(text);
    // Keys go out only once the prompt is up; otherwise nothing is typed and the failed result
    // goes back to the caller's ASSERT_TRUE.
    if (r) s.Send(keys);
    return r;
  }

  // Ends the program from the menu and checks that it gave the terminal back with its farewell
  // standing on the normal screen, the cursor below it.
  static void QuitAndCheck(PtySession& s) {
    ASSERT_TRUE(Answer(s, "Your Choice:", "14\r"));
    const auto status = s.WaitExit();
    // The status is dereferenced below, so an empty one must leave the helper here.
    ASSERT_TRUE(status) << s.Dump();
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_TRUE(GaveTheTerminalBack(s));
    EXPECT_EQ(s.screen().Row(1), "I hope you enjoyed the program.") << s.Dump();
    EXPECT_EQ(s.screen().Row(2), "Have a nice life.") << s.Dump();
    EXPECT_EQ(s.screen().Row(3), "");
    EXPECT_EQ(s.screen().CursorX(), 1);
    EXPECT_EQ(s.screen().CursorY(), 3);
  }
};

TEST_F(BlathermillTest, ListsSavedInOneRunGiveSentencesAndACopyInTheNext) {
  {
    auto s = Start();
    ASSERT_TRUE(Answer(*s, "Press any key to continue", " "));
    const std::pair<const char*, const char*> entries[] = {
        {"1\r", "Tom"}, {"2\r", "sings"}, {"3\r", "because (s) can"}};
    for (const auto& [entry, text] : entries) {
      ASSERT_TRUE(Answer(*s, "Your Choice:", entry));
      ASSERT_TRUE(Answer(*s, "Which one do you want to add or edit?", "1\r"));
      ASSERT_TRUE(Answer(*s, "Currently:", std::string(text) + "\r"));
      ASSERT_TRUE(Answer(*s, "Number of items used:  1", "0\r"));
    }
    ASSERT_TRUE(Answer(*s, "Your Choice:", "8\r"));
    ASSERT_TRUE(Answer(*s, "Enter the filename without extension:", "NEW\r"));
    ASSERT_TRUE(s->WaitForText("File Loaded:  NEW.BMD"));
    QuitAndCheck(*s);
  }

  std::string expected;
  for (int n = 1; n <= 550; ++n) {
    const char* line = n == 1 ? "Tom" : n == 101 ? "sings" : n == 201 ? "because (s) can" : nullptr;
    // An empty item is one NUL byte, 3 bytes with its CR LF. The counted constructor is needed
    // because a string made from the literal "\0" would be empty.
    expected += line ? std::string(line) : std::string(1, '\0');
    expected += "\r\n";
  }
  EXPECT_EQ(Bytes("NEW.BMD"), expected);

  {
    auto s = Start();
    ASSERT_TRUE(Answer(*s, "Press any key to continue", " "));
    ASSERT_TRUE(Answer(*s, "Your Choice:", "10\r"));
    ASSERT_TRUE(Answer(*s, "Enter the filename without extension:", "NEW\r"));
    ASSERT_TRUE(Answer(*s, "File Loaded:  NEW.BMD", "7\r"));
    ASSERT_TRUE(Answer(*s, "Enter delay time:", "100\r"));
    ASSERT_TRUE(Answer(*s, "Do you want to have the data in a file also?", "y\r"));
    ASSERT_TRUE(Answer(*s, "Enter the full filename:", "copy.txt\r"));
    ASSERT_TRUE(s->WaitUntil([&] { return s->screen().Row(3) == "Tom sings because Tom can."; },
                             "three sentences"));
    s->Send("x");
    ASSERT_TRUE(Answer(*s, "Press a key to return to menu", "q"));
    QuitAndCheck(*s);
  }

  const std::string copy = Bytes("copy.txt");
  int lines = 0;
  for (std::size_t p = 0; p < copy.size(); ++lines) {
    const auto e = copy.find("\r\n", p);
    // Without this stop, npos + 2 would wrap round to 1 and the loop would search the same text
    // again.
    ASSERT_NE(e, std::string::npos) << "every line ends with CR LF";
    EXPECT_EQ(copy.substr(p, e - p), "Tom sings because Tom can.");
    // Steps over CR LF: the sentence has 26 characters, so the second line starts at offset 28.
    p = e + 2;
  }
  EXPECT_GE(lines, 3);
}

}  // namespace
}  // namespace e2e
