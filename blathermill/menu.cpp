// The main menu: every entry is one call to an editor, the sentences, the data file, the backup
// or the screen saver.
#include "menu.h"

#include <array>
#include <string>

#include "editors.h"
#include "generate.h"
#include "lists.h"
#include "recovery.h"
#include "version.h"

namespace blathermill {

namespace {

constexpr const char* kMenu[] = {
    "1-    Change, Delete, or Enter Subjects",
    "2-    Change, Delete, or Enter Verbs",
    "3-    Change, Delete, or Enter Reasons Set #1",
    "4-    Change, Delete, or Enter Reasons Set #2",
    "5-    Change, Delete, or Enter Reasons Set #3",
    "6-    Change, Delete, or Enter Side Comments",
    "7-    Start Sentences",
    "8-    Save Data with a different filename",
    "9-    Save Data",
    "10-   Load Data",
    "11-   Save and Exit",
    "12-   Backup Data",
    "13-   Screen Saver",
    "14-   Quit",
};

const titscr::Charset kYesNo = titscr::Chars("NY");

// What the title screen tells a newcomer: where to begin, with the sample's name as the load
// takes it when it fits the line, and the keys.
std::array<std::string, 4> TitleNotes() {
  std::string sample = SampleFile();
  if (sample.ends_with(kDataExtension)) sample.resize(sample.size() - 4);
  const std::string such = "such as the sample: " + sample;
  return {"To begin, choose 10 (Load Data) and type a data file's name,",
          !sample.empty() && such.size() <= 64
              ? such
              : std::string("such as the sample that --help names."),
          "Then 7 starts the sentences, any key stops them; 14 quits.",
          "Typing a line: Backspace, Escape clears it, Enter ends it."};
}

// Shows the menu and reads a choice into `m`, showing the menu again under each wrong one.
void Choose(State& g) {
  for (;;) {
    titscr::WriteLn("Choose one of the following:");
    titscr::WriteLn();
    for (const char* line : kMenu) titscr::WriteLn(line);
    if (!g.fn.empty()) {
      titscr::Write("File Loaded:  ");
      titscr::WriteLn(g.fn);
    }
    titscr::WriteLn();
    titscr::Write("Your Choice:  ");
    int16_t n = 0;
    if (titscr::ReadLnNumber(n) && n >= 1 && n <= 14) {
      g.m = n;
      return;
    }
    titscr::WriteLn("Invalid Number!");
  }
}

// Asks for the pace and the copy file, then runs the sentences.
void StartSentences(State& g) {
  titscr::WriteLn("Press any key to stop the sentences");
  titscr::WriteLn("Delay Time:  1000 = 1 second");
  int16_t delay = 0;
  for (;;) {
    titscr::Write("Enter delay time:  (100-10000) ");
    if (titscr::ReadLnNumber(delay) && delay >= 100 && delay <= 10000) break;
    titscr::WriteLn("Invalid number!");
  }
  titscr::AnsQues("Do you want to have the data in a file also?  (Y/N) ", "Answer a Y or N please!",
                  kYesNo, g.ch);
  Go(g, delay, g.ch);
}

// Offers to save unsaved changes, then backs data files up.
void Backup(State& g) {
  if (g.modify) {
    titscr::WriteLn("You've made some changes to the current file!");
    titscr::AnsQues("Save?  (Y/N) ", "Answer a Y or N please!", kYesNo, g.ch);
    if (g.ch == 'Y') SaveData(g);
  }
  titscr::BackupFiles(kDataExtension);
}

// Ends the menu unless there are unsaved changes the user wants to keep.
void Quit(State& g) {
  if (g.modify) {
    titscr::WriteLn("Your changes haven't been saved!");
    titscr::AnsQues("Are you sure?  (Y/N) ", "Answer a Y or N please!", kYesNo, g.ch);
  }
  if (!g.modify || g.ch == 'Y') g.m = 11;
}

// Carries out menu entry `m`.
void Carry(State& g) {
  switch (g.m) {
    case 1:
      return Subjects(g);
    case 2:
      return Verbs(g);
    case 3:
    case 4:
    case 5:
      return Reasons(g, g.m);
    case 6:
      return Sides(g);
    case 7:
      return StartSentences(g);
    case 8:
    case 9:
      SaveData(g);
      return;
    case 10:
      return LoadData(g);
    case 11:
      // The program ends only once the data is safely on disk.
      if (!SaveData(g)) g.m = 0;
      return;
    case 12:
      return Backup(g);
    case 13:
      return titscr::ScreenSaver();
    case 14:
      return Quit(g);
  }
}

}  // namespace

std::string SampleFile() {
  const std::string home = titscr::ProgramFolder();
  const std::string found =
      home.empty() ? std::string()
                   : titscr::FSearch(home + "/" BLATHERMILL_DATA_FROM_BIN "/SAMPLE.BMD");
  return found.empty() ? found : titscr::FExpand(found);
}

void Menu(State& g, const std::string& file) {
  titscr::ClrScr();
  titscr::SetTitleNotes(TitleNotes());
  bool evm = false;
  titscr::PrintScreen("Blathermill", kCredit, release::kVersionNumber, false, evm);
  g.Clear();
  if (!file.empty()) LoadNamed(g, file);
  do {
    titscr::ClrScr();
    Choose(g);
    Carry(g);
  } while (g.m != 11);
  titscr::ClrScr();
  titscr::WriteLn("I hope you enjoyed the program.");
  titscr::WriteLn("Have a nice life.");
}

void Main() {
  MainWith({});
}

void MainWith(const std::string& file) {
  State g;
  RunKeepingChanges(g, [&file](State& s) { Menu(s, file); });
}

}  // namespace blathermill
