// The programs started with arguments: --help, --version, usage errors, and blathermill's
// sentences on standard output. Each runs the real binary in a new session with no terminal,
// standard input from /dev/null and TERM unset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The version comes from the build as a macro, so the expected output follows the project's
// version without an edit here.
const std::string kVersion = TITSCR_TEST_VERSION;

// Where a run's descriptor 1 leads. Only kFile leaves something to read back; with the other three
// Result::out is empty, so those tests judge a run by its exit code and its standard error.
enum class StandardOutput { kFile, kFull, kClosed, kPipeWithoutReader };

struct Result {
  // Stays -1 only when Run gives up before starting the program because the pipe could not be
  // made. An exit status or 128 plus a signal number is never negative, so no expectation can
  // mistake it for a real outcome.
  int code = -1;
  std::string out, err;
};

// Reads in binary, so carriage returns and other bytes reach the comparisons unchanged. A file
// that cannot be opened yields an empty string rather than an error; Run relies on this when
// standard output did not go to a file.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own scratch folder, which is also the working directory of each program it
// runs. Bare names such as "fixture" in the arguments therefore mean files the test itself wrote
// there.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir_ can
    // be taken from that string only after the call.
    std::string tmpl = (fs::temp_directory_path() / "titscr-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `exe` with `args` in the scratch folder; `env` is the whole environment but PATH.
  // Standard output goes to a file, or is the one given.
  Result Run(const std::string& exe, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}, StandardOutput to = StandardOutput::kFile) {
    // Both captures live in the scratch folder under dotted names, away from the data files the
    // tests write. The old output is removed first, since a run that writes elsewhere would
    // otherwise hand back the text of the run before it.
    const fs::path out = dir_ / ".out", err = dir_ / ".err";
    fs::remove(out);
    int pipe_ends[2] = {-1, -1};
    // The pipe has to exist before the fork so that parent and child share it.
    if (to == StandardOutput::kPipeWithoutReader && pipe(pipe_ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      // A new session also keeps the program from reaching the tester's terminal through /dev/tty,
      // so the answers are the same from a shell and from a build server.
      setsid();   // no controlling terminal
      // A pending alarm survives execve, so the limit of 20 seconds holds for the program under
      // test and not just for this setup code.
      alarm(20);  // a run that never ends is ended, as SIGALRM: 142
      // The folder changes before execve, so `exe` has to be an absolute path. Failures here leave
      // through _exit, because exit would run the test program's own exit handlers and flush its
      // copied output buffers a second time.
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int in = open("/dev/null", O_RDONLY);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(e, 2);
      switch (to) {
        case StandardOutput::kFile:
          dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
          break;
        case StandardOutput::kFull:
          // On Linux /dev/full opens normally and refuses each write with ENOSPC, so the failure
          // shows up while writing and not while opening.
          dup2(open("/dev/full", O_WRONLY), 1);
          break;
        case StandardOutput::kClosed:
          // With descriptor 1 closed, a write to it fails with EBADF, which is the "Bad file
          // descriptor" the tests expect.
          close(1);
          break;
        case StandardOutput::kPipeWithoutReader:
          // The child drops its own copy of the read end; as long as any process holds one, the
          // pipe still counts as having a reader and writes do not fail.
          close(pipe_ends[0]);
          dup2(pipe_ends[1], 1);
          // An ignored signal stays ignored across execve. With the default action the program
          // would die of SIGPIPE and the code would be 141 (128 + 13), with no message to check.
          signal(SIGPIPE, SIG_IGN);  // so the write fails, as under a shell that ignores it
          break;
      }
      // The environment is built from nothing, so a TITSCR_SEED, DISPLAY or NO_COLOR set in the
      // tester's shell cannot change a result. A test that wants a variable must pass it in `env`.
      std::vector<std::string> all_env = env;
      all_env.push_back("PATH=/usr/bin:/bin");
      // These arrays only borrow pointers into exe, args and all_env. all_env must be complete
      // before its pointers are taken, since a later push_back could move the strings and leave
      // them dangling.
      std::vector<char*> argv{const_cast<char*>(exe.c_str())}, envp;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      for (const auto& v : all_env) envp.push_back(const_cast<char*>(v.c_str()));
      // execve finds the end of each array by its null pointer, so both need one, even when there
      // are no arguments.
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(exe.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    // The parent must close both ends before it waits. If it kept the read end, a program that
    // filled the pipe would block there until the alarm ended it, instead of seeing a broken pipe.
    if (pipe_ends[0] >= 0) {
      close(pipe_ends[0]);
      close(pipe_ends[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // Follows the shell's convention: exit status 2 gives 2, while death by SIGSEGV (11) gives
    // 139. A crash therefore cannot pass for the 0, 1 or 2 that the tests expect.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  Result Blathermill(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     StandardOutput to = StandardOutput::kFile) {
    return Run(BLATHERMILL_PATH, args, env, to);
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

// Counts line ends, so a last line without its newline is not counted. A test that expects 25 thus
// also requires the 25th sentence to be terminated.
std::size_t Lines(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

TEST_F(CommandLine, VersionAndHelpGoToStandardOutput) {
  for (const std::string exe : {BLATHERMILL_PATH, GOBRIKBOARD_PATH}) {
    const std::string name = fs::path(exe).filename().string();
    const Result v = Run(exe, {"--version"});
    EXPECT_EQ(v.code, 0) << name;
    // As GNU programs give it: name and number, then copyright and licence.
    EXPECT_EQ(v.out, name + " " + kVersion +
                         "\n"
                         "Copyright (C) 2026 The titscr developers\n"
                         "License MIT: <https://opensource.org/licenses/MIT>\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(v.err, "");
    const Result short_v = Run(exe, {"-V"});
    EXPECT_EQ(short_v.code, 0) << name;
    EXPECT_EQ(short_v.out, v.out) << name;

    const Result h = Run(exe, {"--help"});
    EXPECT_EQ(h.code, 0) << name;
    EXPECT_EQ(h.out.rfind(name + " " + kVersion + "\n", 0), 0u) << h.out;
    for (const char* part :
         {"Usage:", "Keys:", "TITSCR_SEED", "NO_COLOR", "TITSCR_PALETTE=terminal", "ESCDELAY",
          "TERM", "Files:", "Exit status"})
      EXPECT_NE(h.out.find(part), std::string::npos) << name << " --help lacks " << part;
    EXPECT_EQ(h.err, "");
    const Result short_h = Run(exe, {"-h"});
    EXPECT_EQ(short_h.code, 0) << name;
    EXPECT_EQ(short_h.out, h.out) << name;
  }
  const Result b = Blathermill({"--help"});
  EXPECT_NE(b.out.find("--sentences N FILE"), std::string::npos);
  EXPECT_NE(b.out.find("TITSCR_DRIVE_<letter>"), std::string::npos);
}

TEST_F(CommandLine, AnythingElseNamesTheArgumentThenTheUsageAndExitCode2) {
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  };
  const Case both[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"--bogus=1"}, "unrecognized option '--bogus'"},
      {{"-h", "x"}, "extra operand 'x'"},
      {{"-V", "--help"}, "extra operand '--help'"},
      {{"--help", "--version"}, "extra operand '--version'"},
      {{"--version", "x"}, "extra operand 'x'"},
      {{"--window", "--help"}, "unrecognized option '--help'"},
      {{"--help", "--window"}, "extra operand '--window'"},
      {{"--window=yes"}, "option '--window' doesn't allow an argument"},
      {{"--window", "--window"}, "option '--window' given twice"},
  };
  const Case blathermill_only[] = {
      {{"--sentences"}, "option '--sentences' needs a number and a data file"},
      {{"--sentences", "3"}, "option '--sentences' needs a number and a data file"},
      {{"--sentences", "x", "F"}, "invalid number of sentences: 'x'"},
      {{"--sentences", "-1", "F"}, "invalid number of sentences: '-1'"},
      {{"--sentences", "+1", "F"}, "invalid number of sentences: '+1'"},
      {{"--sentences", "", "F"}, "invalid number of sentences: ''"},
      {{"--sentences", "99999999999999999999", "F"},
       "invalid number of sentences: '99999999999999999999'"},
      {{"--sentences", "1", "F", "G"}, "extra operand 'G'"},
      {{"--sentences=", "F"}, "invalid number of sentences: ''"},
      {{"--sentences=x", "F"}, "invalid number of sentences: 'x'"},
      {{"--sentences", "1", "F", "--sentences", "1"}, "option '--sentences' given twice"},
      {{"--sentences", "1", "--sentences=1", "F"}, "option '--sentences' given twice"},
      {{"--sentences", "1", "F", "--window"}, "option '--window' does not go with '--sentences'"},
      {{""}, "invalid data file name: ''"},
      {{"--window", ""}, "invalid data file name: ''"},
      {{"F", "G"}, "extra operand 'G'"},
      {{"--window", "F", "G"}, "extra operand 'G'"},
  };
  auto check = [&](const std::string& exe, const std::vector<std::string>& args,
                   const std::string& complaint, const std::string& usage) {
    const Result r = Run(exe, args);
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err, fs::path(exe).filename().string() + ": " + complaint + "\n" + usage) << shown;
  };
  const std::string bm =
      "usage: blathermill [--window] [FILE]\n"
      "   or: blathermill --sentences N FILE\n"
      "   or: blathermill --help | --version\n";
  const std::string gb =
      "usage: gobrikboard [--window] [--strength N] [--pace PACE]\n"
      "   or: gobrikboard [--window] --resume [FILE] | --replay FILE [--speed N]\n"
      "   or: gobrikboard --scores | --help | --version\n";
  for (const auto& c : both) {
    check(BLATHERMILL_PATH, c.args, c.complaint, bm);
    check(GOBRIKBOARD_PATH, c.args, c.complaint, gb);
  }
  for (const auto& c : blathermill_only) check(BLATHERMILL_PATH, c.args, c.complaint, bm);
  const Case gobrikboard_only[] = {
      {{"--sentences", "1", "F"}, "unrecognized option '--sentences'"},
      {{"--replay"}, "option '--replay' needs a journal"},
      {{"--speed", "2"}, "option '--speed' goes with '--replay'"},
      {{"--resume", "--speed", "2"}, "option '--speed' goes with '--replay'"},
      {{"--replay", "F", "--speed"}, "option '--speed' needs a number"},
      {{"--replay", "F", "--speed", "0"}, "invalid speed: '0'"},
      {{"--replay", "F", "--speed", "x"}, "invalid speed: 'x'"},
      {{"--replay", "F", "--speed", "1001"}, "invalid speed: '1001'"},
      {{"--resume", "F", "G"}, "extra operand 'G'"},
      {{"--resume", "--replay", "F"}, "option '--replay' goes alone"},
      {{"--replay", "F", "--resume"}, "option '--resume' goes alone"},
      {{"help"}, "extra operand 'help'"},
      {{"-"}, "extra operand '-'"},
      {{""}, "extra operand ''"},
      {{"--replay", ""}, "invalid journal name: ''"},
      {{"--replay="}, "invalid journal name: ''"},
      {{"--resume", ""}, "invalid journal name: ''"},
      {{"--resume="}, "invalid journal name: ''"},
      {{"--replay=F", "--speed=0"}, "invalid speed: '0'"},
      {{"--strength=4"}, "invalid strength: '4'"},
      {{"--pace="}, "invalid pace: ''"},
      {{"--window", "x"}, "extra operand 'x'"},
      {{"--scores", "--resume"}, "option '--resume' goes alone"},
      {{"--replay", "F", "--scores"}, "option '--scores' goes alone"},
      {{"--scores", "--window"}, "option '--scores' goes alone"},
      {{"--scores", "--strength", "1"}, "option '--strength' is for a new game"},
      {{"--scores=all"}, "option '--scores' doesn't allow an argument"},
      // Given twice is refused whatever the first value was, an empty one included.
      {{"--replay", "F", "--replay", "G"}, "option '--replay' given twice"},
      {{"--replay", "", "--replay", "x"}, "option '--replay' given twice"},
      {{"--resume", "--resume"}, "option '--resume' given twice"},
      {{"--resume=", "--resume", "x"}, "option '--resume' given twice"},
      {{"--replay", "F", "--speed", "2", "--speed=2"}, "option '--speed' given twice"},
      {{"--pace=fast", "--pace", "fast"}, "option '--pace' given twice"},
      {{"--strength", "1", "--strength=1"}, "option '--strength' given twice"},
      {{"--strength"}, "option '--strength' needs 1, 2 or 3"},
      {{"--strength", "0"}, "invalid strength: '0'"},
      {{"--strength", "4"}, "invalid strength: '4'"},
      {{"--strength", "12"}, "invalid strength: '12'"},
      {{"--strength", "1", "--strength", "2"}, "option '--strength' given twice"},
      {{"--pace"}, "option '--pace' needs slow, normal or fast"},
      {{"--pace", "warp"}, "invalid pace: 'warp'"},
      {{"--pace", "FAST"}, "invalid pace: 'FAST'"},
      {{"--pace", "fast", "x"}, "extra operand 'x'"},
      {{"--pace", "fast", "--help"}, "unrecognized option '--help'"},
      {{"--strength", "2", "--resume"}, "option '--strength' is for a new game"},
      {{"--replay", "F", "--pace", "fast"}, "option '--pace' is for a new game"},
      {{"--window", "--strength", "2", "--window"}, "option '--window' given twice"},
  };
  for (const auto& c : gobrikboard_only) check(GOBRIKBOARD_PATH, c.args, c.complaint, gb);
}

// Output that cannot be written is a failure said in one line, never a silent success.
TEST_F(CommandLine, AnswersThatCannotBeWrittenSayWhyAndExitCode1) {
  // The reasons are the system's own texts for ENOSPC and EBADF, matched word for word.
  const struct {
    StandardOutput to;
    std::string reason;
  } outputs[] = {{StandardOutput::kFull, "No space left on device"},
                 {StandardOutput::kClosed, "Bad file descriptor"}};
  for (const std::string exe : {BLATHERMILL_PATH, GOBRIKBOARD_PATH}) {
    const std::string name = fs::path(exe).filename().string();
    for (const auto& o : outputs)
      for (const std::string what : {"help", "version"}) {
        const Result r = Run(exe, {"--" + what}, {}, o.to);
        EXPECT_EQ(r.code, 1) << name << " --" << what << " " << o.reason;
        EXPECT_EQ(r.err, name + ": cannot write the " + what + ": " + o.reason + "\n");
      }
  }
  const std::string sample = std::string(TITSCR_TEST_DATA_DIR) + "/SAMPLE.BMD";
  const Result full = Blathermill({"--sentences", "3", sample}, {}, StandardOutput::kFull);
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "blathermill: cannot write the sentences: No space left on device\n");
  // Enough sentences to fill the pipe, so that a write fails while more are still to come.
  const Result gone =
      Blathermill({"--sentences", "100000", sample}, {}, StandardOutput::kPipeWithoutReader);
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.err, "blathermill: cannot write the sentences: Broken pipe\n");
}

// Without a display a window cannot open; a build without the window says so. Either way one
// line, and the program never falls back to the terminal it was not asked for.
TEST_F(CommandLine, AWindowWithoutADisplayOrSupportIsOneLine) {
  const struct {
    std::string exe;
    std::vector<std::string> args;
  } cases[] = {
      {BLATHERMILL_PATH, {"--window"}},
      {GOBRIKBOARD_PATH, {"--window"}},
      {GOBRIKBOARD_PATH, {"--strength", "1", "--window"}},
      {GOBRIKBOARD_PATH, {"--window", "--pace", "fast"}},
  };
  for (const auto& c : cases) {
    const std::string name = fs::path(c.exe).filename().string();
    const Result r = Run(c.exe, c.args);
    const std::string shown = name + " " + std::to_string(c.args.size());
#ifdef TITSCR_TEST_HAS_WINDOW
    EXPECT_EQ(r.code, 1) << shown;
    EXPECT_EQ(r.err, name +
                         ": cannot start: no display for the window (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set)\n")
        << shown;
#else
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_EQ(r.err, name + ": this build has no window (it was built without SDL2)\n") << shown;
#endif
    EXPECT_EQ(r.out, "") << shown;
    const Result help = Run(c.exe, {"--help"});
    EXPECT_NE(help.out.find("--window"), std::string::npos) << name;
  }
}

#ifdef TITSCR_TEST_HAS_WINDOW
// SDL's library is loaded only for a window: where it cannot be (a broken install, here a mount
// namespace with /dev/null over it), --window says so in one line.
TEST_F(CommandLine, AWindowWithoutSdlsLibraryIsOneLine) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and mount namespaces";
  for (const std::string exe : {BLATHERMILL_PATH, GOBRIKBOARD_PATH}) {
    const std::string name = fs::path(exe).filename().string();
    const Result r = Run("/usr/bin/unshare",
                         {"-m", "sh", "-c",
                          "PATH=/usr/sbin:/sbin:$PATH; lib=$(ldconfig -p | awk '/libSDL2-2.0.so.0 "
                          "/{print $NF; exit}') && "
                          "mount --bind /dev/null \"$lib\" && exec \"$0\" --window",
                          exe},
                         {"DISPLAY=:99"});
    EXPECT_EQ(r.code, 1) << name << ": " << r.err;
    EXPECT_EQ(r.err.rfind(name + ": cannot start: the window needs SDL 2's library: ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}
#endif

// The computers' strength and pace start a game: without a terminal it cannot start, which it
// says as for no arguments at all.
TEST_F(CommandLine, TheComputersStrengthAndPaceStartAGame) {
  const std::vector<std::vector<std::string>> cases = {{},
                                                       {"--strength", "1"},
                                                       {"--pace", "slow"},
                                                       {"--pace", "fast", "--strength", "3"},
                                                       {"--pace=fast", "--strength=2"},
                                                       {"--"}};
  for (const auto& args : cases) {
    const Result r = Run(GOBRIKBOARD_PATH, args);
    EXPECT_EQ(r.code, 1) << args.size();
    EXPECT_EQ(r.err, "gobrikboard: cannot start: standard input is not a terminal\n")
        << args.size();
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
    const Result joined = Blathermill({"--sentences=3", "--", name});
    EXPECT_EQ(joined.out, sentence + sentence + sentence) << name << ": " << joined.err;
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
  // No TITSCR_SEED is passed to these two runs, and none can leak in from the tester's shell,
  // because Run builds the environment afresh.
  const Result clock1 = Blathermill({"--sentences", "25", sample});
  const Result clock2 = Blathermill({"--sentences", "25", sample});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(Lines(a.out), 25u);
  // Data lines end in CR LF, so a reader that cut them only at the LF would carry a CR into the
  // sentences.
  EXPECT_EQ(a.out.find('\r'), std::string::npos);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
  EXPECT_EQ(Lines(clock1.out), 25u);
  EXPECT_NE(clock1.out, clock2.out) << "without a seed the clock seeds each run afresh";
}

// A seed that cannot be taken is refused before anything runs: a run meant to repeat never
// falls back to the clock.
TEST_F(CommandLine, ASeedThatIsNoWholeNumberIsOneLineAndExitCode2) {
  const std::string sample = std::string(TITSCR_TEST_DATA_DIR) + "/SAMPLE.BMD";
  // 9223372036854775808 is 2^63, one more than a signed 64-bit number can hold, and
  // -9223372036854775809 is one less than the lowest. " 5" is listed because the C library's
  // number parsers skip leading blanks, so a plain strtoll would let it through.
  for (const std::string seed :
       {"abc", "12x", " 5", "5 ", "+", "-", "+-5", "0x10", "9223372036854775808",
        "-9223372036854775809", "99999999999999999999"}) {
    const std::string line = "TITSCR_SEED is not a whole number of 64 bits: '" + seed + "'\n";
    const Result r = Blathermill({"--sentences", "2", sample}, {"TITSCR_SEED=" + seed});
    EXPECT_EQ(r.code, 2) << seed;
    EXPECT_EQ(r.out, "") << seed;
    EXPECT_EQ(r.err, "blathermill: " + line);
    // Refused before the game looks for a terminal, which it has none of here.
    const Result game = Run(GOBRIKBOARD_PATH, {}, {"TITSCR_SEED=" + seed});
    EXPECT_EQ(game.code, 2) << seed;
    EXPECT_EQ(game.err, "gobrikboard: " + line);
  }
  // Both ends of the signed 64-bit range are themselves valid. Unlike the count after --sentences,
  // a seed may carry a plus sign, and an empty TITSCR_SEED is no error.
  for (const std::string seed : {"9223372036854775807", "-9223372036854775808", "+5", "0", ""}) {
    const Result r = Blathermill({"--sentences", "2", sample}, {"TITSCR_SEED=" + seed});
    EXPECT_EQ(r.code, 0) << seed << ": " << r.err;
    EXPECT_EQ(Lines(r.out), 2u) << seed;
  }
  const Result a = Blathermill({"--sentences", "5", sample}, {"TITSCR_SEED=+5"});
  const Result b = Blathermill({"--sentences", "5", sample}, {"TITSCR_SEED=5"});
  EXPECT_EQ(a.out, b.out) << "+5 and 5 are one seed";
}

// What the lines echo from outside (an argument, a file name, the environment) comes with its
// control bytes written as their codes: a title, a clear or a clipboard write in it never reaches
// the terminal that shows standard error.
TEST_F(CommandLine, TextsFromOutsideAreEchoedWithTheirControlBytesVisible) {
  const std::string hostile =
      "\x1b]2;x\a\x1b[2J\x1b]52;c;eA==\a\r\xc2\x9b"
      "2J";
  const std::string shown = "\\x1b]2;x\\x07\\x1b[2J\\x1b]52;c;eA==\\x07\\x0d\\xc2\\x9b2J";
  fs::create_directory(dir_ / hostile);
  const struct {
    const char* what;
    std::string exe;
    std::vector<std::string> args, env;
    std::string err;
  } cases[] = {
      {"a data file's name",
       BLATHERMILL_PATH,
       {"--sentences", "1", hostile},
       {},
       "blathermill: cannot read " + shown + ": Is a directory\n"},
      // An option is named up to its "=", as GNU programs name it.
      {"an option",
       BLATHERMILL_PATH,
       {"--" + hostile},
       {},
       "blathermill: unrecognized option '--" + shown.substr(0, shown.find('=')) + "'\n"},
      {"a count",
       BLATHERMILL_PATH,
       {"--sentences", hostile, "x"},
       {},
       "blathermill: invalid number of sentences: '" + shown + "'\n"},
      {"a seed",
       BLATHERMILL_PATH,
       {},
       {"TITSCR_SEED=" + hostile},
       "blathermill: TITSCR_SEED is not a whole number of 64 bits: '" + shown + "'\n"},
      {"an operand",
       GOBRIKBOARD_PATH,
       {hostile},
       {},
       "gobrikboard: extra operand '" + shown + "'\n"},
      {"a journal's name",
       GOBRIKBOARD_PATH,
       {"--replay", hostile},
       {},
       "gobrikboard: cannot replay " + (dir_ / shown).string() + ": Is a directory\n"},
      {"the state folder",
       GOBRIKBOARD_PATH,
       {"--resume"},
       {"XDG_STATE_HOME=" + (dir_ / hostile).string()},
       "gobrikboard: no unfinished game to resume in " + (dir_ / shown).string() + "/titscr\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.exe, c.args, c.env);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.what;
  }
  // On standard output too: the best scores' file and --help's state folder.
  const std::string state = "XDG_STATE_HOME=" + (dir_ / hostile).string();
  const Result scores = Run(GOBRIKBOARD_PATH, {"--scores"}, {state});
  EXPECT_EQ(scores.out.substr(0, scores.out.find('\n') + 1),
            "Best scores, kept in " + (dir_ / shown).string() + "/titscr/gobrikboard.scores:\n");
  const Result help = Run(GOBRIKBOARD_PATH, {"--help"}, {state});
  EXPECT_NE(help.out.find((dir_ / shown).string() + "/titscr/"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << help.out;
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
    // The program started with the file is refused the same way, before it looks for a terminal.
    const Result started = Blathermill({c.name});
    EXPECT_EQ(started.code, 1) << c.name;
    EXPECT_EQ(started.err, c.line);
  }
  WriteData("THERE.BMD", {{1, "Ann"}});
  for (const std::string name : {"THERE", "there.bmd"}) {
    const Result r = Blathermill({name});
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_EQ(r.err, "blathermill: cannot start: standard input is not a terminal\n") << name;
  }
}

// The best scores as --scores prints them: best first, a line the table does not understand
// passed over, and a table not made yet said as such.
TEST_F(CommandLine, TheBestScoresArePrintedBestFirst) {
  const fs::path state = dir_ / "state";
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string()};
  const Result none = Run(GOBRIKBOARD_PATH, {"--scores"}, env);
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "Best scores, kept in " + (state / "titscr/gobrikboard.scores").string() +
                          ":\n(none yet: a game's scores are kept once it is finished)\n");
  fs::create_directories(state / "titscr");
  std::ofstream(state / "titscr/gobrikboard.scores", std::ios::binary)
      << "gobrikboard best scores 1\n"
         "120\t2026-12-01\tperson\t0\tAnn\n"
         "not a score\n"
         "4520\t2026-12-02\tcomputer\t3\tHAL\n"
         "120\t2026-12-03\tperson\t0\tCaf\x82 Bob\n"
         "99\t2026-12-04\tperson\t0\tcut sho";
  const Result r = Run(GOBRIKBOARD_PATH, {"--scores"}, env);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Best scores, kept in " + (state / "titscr/gobrikboard.scores").string() +
                       ":\n"
                       "Rank     Score  Name        Date        Played by\n"
                       "   1      4520  HAL         2026-12-02  the computer, strength 3\n"
                       "   2       120  Ann         2026-12-01  a person\n"
                       "   3       120  Café Bob    2026-12-03  a person\n");
}

// A file whose 550 lines do not end within a megabyte is no data file, however it goes on; one
// whose lines do end in time is read, whatever follows them. A device is none either: it never
// ends, or holds noise whose lines do end in time.
TEST_F(CommandLine, AFileThatCannotBeADataFileIsOneLineAndExitCode1) {
  const std::string too_long =
      ": too long for a data file (550 lines not ended within 1048576 bytes)\n";
  {
    std::ofstream f(dir_ / "WIDE.BMD", std::ios::binary);
    f << "Ann\r\n" << std::string(2 << 20, 'w') << "\r\n";
  }
  WriteData("TAIL.BMD", {{1, "Ann"}, {101, "sings"}});
  std::ofstream(dir_ / "TAIL.BMD", std::ios::binary | std::ios::app) << std::string(2 << 20, 't');
  const struct {
    std::string name;
    int code;
    std::string err;
  } cases[] = {
      {"/dev/zero", 1, "blathermill: cannot read /dev/zero: a device, not a data file\n"},
      {"/dev/urandom", 1, "blathermill: cannot read /dev/urandom: a device, not a data file\n"},
      {"WIDE", 1, "blathermill: cannot read WIDE.BMD" + too_long},
      {"TAIL", 0, ""},
  };
  for (const auto& c : cases) {
    const Result r = Blathermill({"--sentences", "1", c.name});
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, c.code == 0 ? "Ann sings.\n" : "") << c.name;
  }
  // The file to start with is refused the same way, before the screen is taken.
  const Result start = Blathermill({"/dev/urandom"});
  EXPECT_EQ(start.code, 1);
  EXPECT_EQ(start.err, "blathermill: cannot read /dev/urandom: a device, not a data file\n");
}

// An install put under any prefix, and then moved, finds its own board and sample file; its
// manuals name the data where that prefix put it.
TEST_F(CommandLine, AnInstallFindsItsDataWhereverItIsPut) {
  const fs::path first = dir_ / "first";
  const std::string install = std::string("'") + TITSCR_TEST_CMAKE + "' --install '" +
                              TITSCR_TEST_BUILD_DIR + "' --prefix '" + first.string() +
                              "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const struct {
    fs::path manual, data;
  } manuals[] = {
      {fs::path(TITSCR_TEST_MANDIR) / "man1/blathermill.1",
       fs::path(BLATHERMILL_DATADIR) / "SAMPLE.BMD"},
      {fs::path(TITSCR_TEST_MANDIR) / "man6/gobrikboard.6",
       fs::path(GOBRIKBOARD_DATADIR) / "board.dat"},
  };
  for (const auto& m : manuals) {
    const std::string page = Slurp(first / m.manual);
    ASSERT_FALSE(page.empty()) << m.manual;
    EXPECT_NE(page.find("\n.I " + (first / m.data).string() + "\n"), std::string::npos)
        << m.manual << " does not name " << (first / m.data);
    EXPECT_NE(page.find("\ncp " + (first / m.data).string() + " "), std::string::npos)
        << m.manual << "'s example does not copy " << (first / m.data);
  }

#ifdef TITSCR_TEST_DESKTOP_DATADIR
  // A desktop's menu starts the installed program by the full path its entry names, into its
  // window, under the icon installed beside it.
  // blathermill's begins with the sample's lists, so that its sentences are a choice away.
  const struct {
    std::string name;
    fs::path program;
    std::string after;
  } entries[] = {{"blathermill", first / BLATHERMILL_BINDIR / "blathermill",
                  " " + (first / BLATHERMILL_DATADIR / "SAMPLE.BMD").string()},
                 {"gobrikboard", first / GOBRIKBOARD_BINDIR / "gobrikboard", ""}};
  for (const auto& e : entries) {
    const fs::path share = first / TITSCR_TEST_DESKTOP_DATADIR;
    const std::string entry = Slurp(share / "applications" / (e.name + ".desktop"));
    EXPECT_NE(entry.find("\nExec=" + e.program.string() + " --window" + e.after + "\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nIcon=" + e.name + "\n"), std::string::npos) << entry;
    for (const char* size : {"16x16", "48x48", "256x256"})
      EXPECT_TRUE(fs::exists(share / "icons/hicolor" / size / "apps" / (e.name + ".png")))
          << e.name << " " << size;
  }
#endif

  // Moved into a folder whose name holds a title and a bell: --help names the data with them
  // shown as their codes.
  const fs::path moved = dir_ / "moved\x1b]2;x\a";
  const fs::path shown = dir_ / "moved\\x1b]2;x\\x07";
  fs::rename(first, moved);
  const fs::path board = moved / GOBRIKBOARD_DATADIR / "board.dat";
  const fs::path sample = moved / BLATHERMILL_DATADIR / "SAMPLE.BMD";
  ASSERT_TRUE(fs::exists(board));
  ASSERT_TRUE(fs::exists(sample));

  const fs::path game = moved / GOBRIKBOARD_BINDIR / "gobrikboard";
  const fs::path mill = moved / BLATHERMILL_BINDIR / "blathermill";
  const Result game_help = Run(game.string(), {"--help"});
  EXPECT_NE(
      game_help.out.find("\n  " + (shown / GOBRIKBOARD_DATADIR / "board.dat").string() + "\n"),
      std::string::npos)
      << game_help.out;
  const Result help = Run(mill.string(), {"--help"});
  EXPECT_NE(help.out.find("\n  " + (shown / BLATHERMILL_DATADIR / "SAMPLE.BMD").string() + "\n"),
            std::string::npos)
      << help.out;
  const Result sentences =
      Run(mill.string(), {"--sentences", "2", (sample.parent_path() / "SAMPLE").string()});
  EXPECT_EQ(sentences.code, 0) << sentences.err;
  EXPECT_EQ(Lines(sentences.out), 2u);

  // The uninstall the README gives takes away every file and folder the install made, and
  // nothing of the prefix's own.
  const fs::path again = dir_ / "again";
  fs::create_directories(again / "bin");
  std::ofstream(again / "bin/mine") << "the user's own\n";
  ASSERT_EQ(std::system(("'" + std::string(TITSCR_TEST_CMAKE) + "' --install '" +
                         TITSCR_TEST_BUILD_DIR + "' --prefix '" + again.string() + "' >/dev/null")
                            .c_str()),
            0);
  ASSERT_TRUE(fs::exists(again / GOBRIKBOARD_BINDIR / "gobrikboard"));
  ASSERT_EQ(std::system(("'" + std::string(TITSCR_TEST_DATA_DIR) + "/../scripts/uninstall.sh' '" +
                         TITSCR_TEST_BUILD_DIR + "' >/dev/null")
                            .c_str()),
            0);
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(again))
    left.push_back(e.path().lexically_relative(again).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin", "bin/mine"}));
}

// A program copied away from its data says in --help that it found none, rather than name a
// file that is not there.
TEST_F(CommandLine, HelpSaysWhenNoShippedDataWasFound) {
  const struct {
    std::string exe, line;
  } cases[] = {
      {BLATHERMILL_PATH, "\n  (none found: the sample was not installed)\n"},
      {GOBRIKBOARD_PATH, "\n  (none found: the game's board was not installed)\n"},
  };
  for (const auto& c : cases) {
    // Both programs are copied into the same folder, where neither has any data beside it;
    // create_directories accepts that the folder already exists the second time.
    const fs::path alone = dir_ / "alone" / fs::path(c.exe).filename();
    fs::create_directories(alone.parent_path());
    fs::copy_file(c.exe, alone);
    const Result r = Run(alone.string(), {"--help"});
    // Missing data does not make the help fail: it still exits with 0 and says so in the place
    // where the path would have stood.
    EXPECT_EQ(r.code, 0) << alone;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
}

}  // namespace
