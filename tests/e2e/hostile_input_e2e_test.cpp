// Pasted text with escape sequences in it, and characters that have no code page 437 byte,
// through the real terminal: the sequences and those characters are dropped, everything else
// arrives as typed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "program_folder.h"
#include "pty_session.h"

namespace e2e {
namespace {

class HostileInputTest : public InProgramFolder<> {
 protected:
};

// Colour, title, bracketed-paste, cursor-report and device-control sequences.
const std::string kSequences[] = {"\x1b[1;31m",          "\x1b]0;title\x07", "\x1b[200~",
                                  "\x1b[201~",           "\x1b[12;40R",      "\x1bP1$r0m\x1b\\",
                                  "\x1b]52;c;aGk=\x1b\\"};

TEST_F(HostileInputTest, PastedSequencesAndUnknownCharactersVanishFromAnswers) {
  auto s = StartAtMenu(E2E_BLATHERMILL_PATH);
  // "1" and "4" with every sequence and some characters without a byte between them: the menu
  // reads 14 and the program ends.
  std::string paste = "1";
  for (const auto& seq : kSequences) paste += seq;
  paste += "\u2713\U0001F600\u0100";
  paste += "4\r";
  s->Send(paste);
  const auto end = s->WaitExit();
  ASSERT_TRUE(end) << s->Dump();
  EXPECT_TRUE(end->exited && end->code == 0) << Describe(*end) << "\n" << s->Dump();
  EXPECT_TRUE(SameModes(s->Modes(), s->InitialModes())) << DescribeModes(s->Modes());
}

TEST_F(HostileInputTest, PastedTextReachesAnEntryWithoutItsSequences) {
  auto s = StartAtMenu(E2E_BLATHERMILL_PATH);
  s->Send("1\r1\r");
  ASSERT_TRUE(s->WaitForText("Currently:"));
  std::string paste = "Tom";
  for (const auto& seq : kSequences) paste += seq + " ";
  paste += "\u2713caf\u00e9\u00bd!\r";  // a check mark has no byte; e-acute and one-half do
  s->Send(paste);
  ASSERT_TRUE(s->WaitForText("Number of items used:  1"));
  s->Send("0\r");
  ASSERT_TRUE(s->WaitForText("Your Choice:"));
  s->Send("9\r");
  ASSERT_TRUE(s->WaitForText("Enter the filename without extension:"));
  s->Send("P\r");
  ASSERT_TRUE(s->WaitForText("File Loaded:  P.BMD"));
  s->Send("14\r");
  ASSERT_TRUE(s->WaitExit());

  const std::string data = Bytes("P.BMD");
  const std::string want = "Tom" + std::string(std::size(kSequences), ' ') + "caf\x82\xab!\r\n";
  EXPECT_EQ(data.substr(0, want.size()), want);
  EXPECT_EQ(data.size(), want.size() + 549 * 3);
}

}  // namespace
}  // namespace e2e
