// The programs started with arguments: --help, --version, usage errors, and blathermill's
// sentences on standard output. Each runs the real binary in a new session with no terminal,
// standard input from /dev/null and TERM unset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kVersion = TITSCR_TEST_VERSION;

struct Result {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "titscr-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `exe` with `args` in the scratch folder; `env` is the whole environment but PATH.
  Result Run(const std::string& exe, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}) {
    const fs::path out = dir_ / ".out", err = dir_ / ".err";
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();  // no controlling terminal
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<std::string> all_env = env;
      all_env.push_back("PATH=/usr/bin:/bin");
      std::vector<char*> argv{const_cast<char*>(exe.c_str())}, envp;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      for (const auto& v : all_env) envp.push_back(const_cast<char*>(v.c_str()));
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(exe.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  Result Blathermill(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}) {
    return Run(BLATHERMILL_PATH, args, env);
  }

  // A data file in the scratch folder: `lines` maps line numbers (1-550) to their text; every
  // other entry is free.
  void WriteData(const std::string& name, const std::vector<std::pair<int, std::string>>& lines) {
    std::vector<std::string> all(550, std::string(1, '\0'));
    for (const auto& [n, text] : lines) all[static_cast<std::size_t>(n - 1)] = text;
    std::ofstream f(dir_ / name, std::ios::binary);
    for (const auto& l : all) f << l << "\r\n";
  }

  fs::path dir_;
};

std::size_t Lines(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

TEST_F(CommandLine, VersionAndHelpGoToStandardOutput) {
  for (const std::string exe : {BLATHERMILL_PATH, GOBRIKBOARD_PATH}) {
    const std::string name = fs::path(exe).filename().string();
    const Result v = Run(exe, {"--version"});
    EXPECT_EQ(v.code, 0) << name;
    EXPECT_EQ(v.out, name + " " + kVersion + "\n");
    EXPECT_EQ(v.err, "");

    const Result h = Run(exe, {"--help"});
    EXPECT_EQ(h.code, 0) << name;
    EXPECT_EQ(h.out.rfind(name + " " + kVersion + "\n", 0), 0u) << h.out;
    for (const char* part : {"Usage:", "Keys:", "TITSCR_SEED", "NO_COLOR", "ESCDELAY", "TERM",
                             "Files:", "Exit status"})
      EXPECT_NE(h.out.find(part), std::string::npos) << name << " --help lacks " << part;
    EXPECT_EQ(h.err, "");
  }
  const Result b = Blathermill({"--help"});
  EXPECT_NE(b.out.find("--sentences N FILE"), std::string::npos);
  EXPECT_NE(b.out.find("TITSCR_DRIVE_<letter>"), std::string::npos);
}

TEST_F(CommandLine, AnythingElseIsOneUsageLineAndExitCode2) {
  const std::vector<std::vector<std::string>> both = {
      {"--bogus"},        {"-h"}, {"help"},          {"--help", "--version"},
      {"--version", "x"}, {""},   {"--window", "x"}, {"--help", "--window"}};
  const std::vector<std::vector<std::string>> blathermill_only = {
      {"--sentences"},
      {"--sentences", "3"},
      {"--sentences", "x", "F"},
      {"--sentences", "-1", "F"},
      {"--sentences", "+1", "F"},
      {"--sentences", "", "F"},
      {"--sentences", "99999999999999999999", "F"},
      {"--sentences", "1", "F", "G"}};
  auto check = [&](const std::string& exe, const std::vector<std::string>& args,
                   const std::string& usage) {
    const Result r = Run(exe, args);
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err, usage) << shown;
  };
  const std::string bm =
      "usage: blathermill [--help | --version | --window | --sentences N FILE]\n";
  const std::string gb = "usage: gobrikboard [--help | --version | --window]\n";
  for (const auto& args : both) {
    check(BLATHERMILL_PATH, args, bm);
    check(GOBRIKBOARD_PATH, args, gb);
  }
  for (const auto& args : blathermill_only) check(BLATHERMILL_PATH, args, bm);
  check(GOBRIKBOARD_PATH, {"--sentences", "1", "F"}, gb);
}

// Without a display a window cannot open; a build without the window says so. Either way one
// line, and the program never falls back to the terminal it was not asked for.
TEST_F(CommandLine, AWindowWithoutADisplayOrSupportIsOneLine) {
  for (const std::string exe : {BLATHERMILL_PATH, GOBRIKBOARD_PATH}) {
    const std::string name = fs::path(exe).filename().string();
    const Result r = Run(exe, {"--window"});
#ifdef TITSCR_TEST_HAS_WINDOW
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_EQ(r.err, name +
                         ": cannot open the window: no display (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set)\n");
#else
    EXPECT_EQ(r.code, 2) << name;
    EXPECT_EQ(r.err, name + ": this build has no window (it was built without SDL2)\n");
#endif
    EXPECT_EQ(r.out, "") << name;
    const Result help = Run(exe, {"--help"});
    EXPECT_NE(help.out.find("--window"), std::string::npos) << name;
  }
}

// Entries chosen so that every sentence is the same: one used entry in each list and no side
// comment. They show the spacing rules, the subject marker, code page 437 bytes and a sentence
// longer than the screen's 80 columns.
TEST_F(CommandLine, SentencesAreBuiltAsTheStreamBuildsThemOneToALine) {
  WriteData("FIXTURE.BMD", {{7, "The caf\x82 owner"},
                            {150, "sang"},
                            {201, "to (s)"},
                            {333, ", of course"},
                            {500,
                             "--under a sky the colour of a very old and much loved \xAE"
                             "teapot\xAF, twice"}});
  const std::string sentence =
      "The café owner sang to The café owner, of course--under a sky the colour of a very old "
      "and much loved «teapot», twice.\n";
  for (const std::string name : {"FIXTURE.BMD", "fixture", "Fixture.bmd", "./FIXTURE"}) {
    const Result r = Blathermill({"--sentences", "3", name});
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, sentence + sentence + sentence) << name;
    EXPECT_EQ(r.err, "") << name;
  }
  const Result none = Blathermill({"--sentences", "0", "fixture"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
}

TEST_F(CommandLine, TheSeedRepeatsTheSentences) {
  const std::string sample = std::string(TITSCR_TEST_DATA_DIR) + "/SAMPLE.BMD";
  const Result a = Blathermill({"--sentences", "25", sample}, {"TITSCR_SEED=42"});
  const Result b = Blathermill({"--sentences", "25", sample}, {"TITSCR_SEED=42"});
  const Result c = Blathermill({"--sentences", "25", sample}, {"TITSCR_SEED=43"});
  const Result clock1 = Blathermill({"--sentences", "25", sample});
  const Result clock2 = Blathermill({"--sentences", "25", sample});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(Lines(a.out), 25u);
  EXPECT_EQ(a.out.find('\r'), std::string::npos);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
  EXPECT_EQ(Lines(clock1.out), 25u);
  EXPECT_NE(clock1.out, clock2.out) << "without a seed the clock seeds each run afresh";
}

TEST_F(CommandLine, AFileThatCannotBeReadIsOneLineAndExitCode1) {
  fs::create_directory(dir_ / "FOLDER.BMD");
  const struct {
    std::string name, line;
  } cases[] = {
      {"nothere", "blathermill: cannot read nothere: No such file or directory\n"},
      {"FOLDER.BMD", "blathermill: cannot read FOLDER.BMD: Is a directory\n"},
  };
  for (const auto& c : cases) {
    const Result r = Blathermill({"--sentences", "2", c.name});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.line);
  }
}

// An install put under any prefix, and then moved, finds its own board and sample file.
TEST_F(CommandLine, AnInstallFindsItsDataWhereverItIsPut) {
  const fs::path first = dir_ / "first";
  const std::string install = std::string("'") + TITSCR_TEST_CMAKE + "' --install '" +
                              TITSCR_TEST_BUILD_DIR + "' --prefix '" + first.string() +
                              "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path moved = dir_ / "moved";
  fs::rename(first, moved);
  const fs::path data = moved / TITSCR_TEST_DATADIR / "titscr";
  ASSERT_TRUE(fs::exists(data / "board.dat"));
  ASSERT_TRUE(fs::exists(data / "SAMPLE.BMD"));

  const Result game = Run((moved / TITSCR_TEST_BINDIR / "gobrikboard").string(), {"--help"});
  EXPECT_NE(game.out.find("\n  " + (data / "board.dat").string() + "\n"), std::string::npos)
      << game.out;
  const Result help = Run((moved / TITSCR_TEST_BINDIR / "blathermill").string(), {"--help"});
  EXPECT_NE(help.out.find("\n  " + (data / "SAMPLE.BMD").string() + "\n"), std::string::npos)
      << help.out;
  const Result sentences = Run((moved / TITSCR_TEST_BINDIR / "blathermill").string(),
                               {"--sentences", "2", (data / "SAMPLE").string()});
  EXPECT_EQ(sentences.code, 0) << sentences.err;
  EXPECT_EQ(Lines(sentences.out), 2u);
}

}  // namespace
