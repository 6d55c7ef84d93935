// The automation script language, end to end against a running app.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/app/script_parser.h"
#include "engine/app/script_runner.h"
#include "mini_game.h"
#include "test_support.h"

using namespace engine;

namespace {

// What one run leaves behind, copied out of the test support's result so that a test can check it
// after the app has finished. The tests tell three endings apart: 0 when the script held, 1 when a
// line failed while running, 2 when a line was malformed.
struct ScriptRun {
  // Stays -1 until a run fills it in, a value none of the tests expect, so a result that was never
  // assigned cannot pass for a finished run.
  int status = -1;
  std::vector<nlohmann::json> lines;
  std::string err;
  // The path the run reports back, which lets a test open the saved profile afterwards even when
  // it passed none in.
  std::filesystem::path profile;
};

// The mini game on `script`; `lines` are what the script printed.
ScriptRun RunScript(const std::string& script, std::filesystem::path profile = {}) {
  // The set-up is fixed to the mini game here. A test that needs more in the app, as the
  // frozen-time one does, has to call RunAppScript itself.
  testing_support::RunResult run = testing_support::RunAppScript({.script = script, .profile = profile, .setUp = mini::Register});
  return {run.status, run.JsonLines(), run.err, run.profile};
}

}  // namespace

TEST(Script, ARunEndToEnd) {
  // Expected values follow from the lines before them. The counter gains 2 on each physics step,
  // so 5 steps give 10, and pausing it keeps it at 10 through 30 frames. Add 5 leaves one entry in
  // the history, which is why history.count is 1 and the printed array is [5].
  ScriptRun r = RunScript(R"(# the counter adds its step every physics step
expect Counter.count == 0
steps 5
expect Counter.count == 10
set Counter.paused true
frames 30
expect Counter.count == 10
call Counter.Add 5
call Counter.Label "two words"
expect Counter.label == "two words"
get Counter.history
expect Counter.history.count == 1
expect Counter.record.levelNumber == 3
set Counter.record.name "Level 0.7"
get Counter.record
call Counter.CountTo 20
until Counter.count >= 20 within 1
until prefs Counted == 20
seconds 0.5
expect time.real >= 0.5
get node:GUI/PlayUI/Interaction.active
expect node:GUI/PlayUI.activeSelf == false
set node:GUI/PlayUI.activeSelf true
expect node:GUI/PlayUI/Interaction.active == true
expect node:GUI/Nothing.exists == false
expect node:Counter.position ~= [0, 0, 0]
prefs set "Stats Slushies" 12
prefs set "Settings Volume" 0.5
prefs set "Selected Level" "Level 0.1"
prefs get "Stats Slushies"
expect prefs "Settings Volume" ~= 0.5
expect prefs Missing == null
date 2026-12-22 23:59:50
log on
quit
frames 10
)");
  EXPECT_EQ(r.status, 0) << r.err;
  // An expect or until that holds prints nothing, so the four lines are the three gets and the one
  // prefs get. Logging is switched on only just before quit; earlier, logged messages could add
  // lines of their own and shift the indices below.
  ASSERT_EQ(r.lines.size(), 4u) << r.err;
  EXPECT_EQ(r.lines[0], nlohmann::json::parse(R"({"get": "Counter.history", "value": [5]})"));
  EXPECT_EQ(r.lines[1]["value"]["name"], "Level 0.7");
  EXPECT_EQ(r.lines[2], nlohmann::json::parse(R"({"get": "node:GUI/PlayUI/Interaction.active", "value": false})"));
  EXPECT_EQ(r.lines[3], nlohmann::json::parse(R"({"prefs": "Stats Slushies", "value": 12})"));
  // quit flushed the profile
  Prefs saved(r.profile);
  EXPECT_EQ(saved.GetInt("Stats Slushies"), 12);
  // The type is settled by how the script spells the number: 0.5 has a point and is stored as a
  // float, while 12 is stored as an integer.
  EXPECT_EQ(saved.TypeOf("Settings Volume"), Prefs::Type::Float);
  EXPECT_EQ(saved.GetString("Selected Level"), "Level 0.1");
  // The script never sets this key, it only waits for it, so finding it in the file shows that
  // values written by the game are saved too.
  EXPECT_EQ(saved.GetInt("Counted"), 20);
}

TEST(Script, FailingExpectAndUntilEndWithStatusOne) {
  ScriptRun r = RunScript("steps 2\nexpect Counter.count == 5\nframes 1\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], nlohmann::json::parse(R"({"expect": "Counter.count", "op": "==", "want": 5, "got": 4, "line": 2})"));

  // The target is far out of reach in half a second, so the until can only end by running out of
  // time. It then counts as a failed line, like an expect, and not as a malformed one.
  r = RunScript("until Counter.count > 1000000 within 0.5\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0]["until"], "Counter.count");
  EXPECT_EQ(r.lines[0]["line"], 1);

  // With a step of 0 the counter no longer grows by itself, so the 1 comes from Add alone, however
  // many physics steps run between the commands.
  r = RunScript("set Counter.step 0\ncall Counter.Add 1\nexpect Counter.count == 1\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Script, MalformedLinesEndWithStatusTwoNamingTheLine) {
  // Each error is the start of the expected message, not the whole of it, so an entry may stop
  // where wording from a library begins. In the two UTF-8 cases the bad byte follows the five
  // bytes of get, space and quote, which makes it byte 6 counted from 1.
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"frames 1\njump 3\n", "unknown command jump"},
      {"call Counter.Label \"open\n", "unclosed quote"},
      {"frames many\n", "frames takes a whole count"},
      {"expect Counter.count = 1\n", "expect takes PATH OP VALUE"},
      {"get Nobody.field\n", "no manager named Nobody"},
      {"get Counter.nothing\n", "Counter has no field nothing"},
      {"call Counter.Add\n", "Counter.Add takes 1 argument(s), got 0"},
      // A bad argument, not a fault of the operation; the rest of the text is the library's.
      {"call Counter.Add \"x\"\n", "Counter.Add: "},
      {"call Nobody.Run\n", "no operation named Nobody.Run"},
      {"prefs set Key maybe\n", "prefs set takes an integer, a number with a point or a quoted string"},
      {"date 2026-02-30 10:00:00\n", "not a date and time: 2026-02-30 10:00:00"},
      {"frames 1\nget \"\xae\"\n", "not UTF-8 text at byte 6 of the line"},
      {"get \"\xc3\"\n", "not UTF-8 text at byte 6"},
  };
  for (auto& c : cases) {
    ScriptRun r = RunScript(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    ASSERT_FALSE(r.lines.empty()) << c.script;
    // rfind with position 0 can match only at the very start, so this is a prefix test. The last
    // line is read because lines before the error may have printed something as well.
    EXPECT_EQ(r.lines.back()["error"].get<std::string>().rfind(c.error, 0), 0u)
        << c.script << " gave " << r.lines.back().dump();
  }
}

// Counts and values past what a script can mean are refused, naming the limit, instead of
// running for ever, truncating, or reaching a field as a wrapped or infinite number.
TEST(Script, CountsAndValuesPastTheirLimitsAreMalformed) {
  // Here says may occur anywhere in the message. Several inputs are picked for what they would
  // become in a narrower type: 4294967296 is 2^32 and would wrap to 0 in 32 bits, and
  // 18446744073709551617 is 2^64 + 1 and would wrap to 1 in 64.
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"frames 1.7", "frames takes a whole count from 0 to 10000000, got 1.7"},
      {"frames 1e300", "got 1e300"},
      {"frames 4294967296", "got 4294967296"},
      {"frames 18446744073709551617", "whole count"},
      {"steps -1", "steps takes a whole count"},
      {"seconds 1e10", "seconds takes seconds from 0 to 86400"},
      {"seconds inf", "seconds takes seconds"},
      {"until Counter.count > 5 within 4294967296", "within takes seconds from 0 to 86400"},
      {"set Counter.step 1e300", "Counter.step takes a whole number from -2147483648 to 2147483647, got 1e+300"},
      {"set Counter.step 2147483648", "whole number"},
      {"set Counter.step 2.5", "whole number"},
      {"set Counter.paused 1", "takes true or false"},
      {"set Counter.record.levelNumber -1e300", "Counter.record.levelNumber takes a whole number"},
      {"set Counter.record {\"levelNumber\": 0.5}", "levelNumber takes a whole number"},
      {"prefs set Weight 3000000000", "integer out of range"},
      {"prefs set Weight 1e300", "out of float's range"},
      {"set node:GUI/PlayUI.position [1e300, 0, 0]", "cannot set position"},
  };
  for (const Case& c : cases) {
    // The second line is there to be unreachable. If the first were accepted, the run would go on
    // past it, and the status and line checks below would notice.
    ScriptRun r = RunScript(std::string(c.line) + "\nexpect Counter.step == 1\n");
    EXPECT_EQ(r.status, 2) << c.line;
    ASSERT_FALSE(r.lines.empty()) << c.line;
    EXPECT_NE(r.lines.back()["error"].get<std::string>().find(c.says), std::string::npos)
        << c.line << " gave " << r.lines.back().dump();
    EXPECT_EQ(r.lines.back()["line"], 1) << c.line;
  }
  // The ends of the ranges are taken.
  ScriptRun r = RunScript(
      "set Counter.step 2147483647\nexpect Counter.step == 2147483647\nset Counter.step -2147483648\n"
      "set Counter.step 3.0\nexpect Counter.step == 3\nframes 0\nseconds 0\nprefs set Weight 2.5\n");
  // 3.0 is taken although it is written with a point, because its value is whole; 2.5 in the table
  // above is refused. A count of 0 is valid too and simply waits for nothing.
  EXPECT_EQ(r.status, 0) << r.err;
}

// A command that throws is the game's fault: its line fails (status 1) naming the error, the
// error is logged, and the run does not end in an uncaught exception.
TEST(Script, ACommandThatThrowsFailsItsLine) {
  // The return type has to be spelled out: a body that only throws would be deduced as returning
  // void, which does not fit a command that must yield a ScriptOutcome.
  ScriptExtensions::AddCommand("explode", [](ScriptContext&, const std::vector<ScriptWord>&) -> ScriptOutcome {
    throw std::runtime_error("boom");
  });
  // Logging is turned on first so that the logged exception appears among the printed lines, where
  // the loop below looks for it.
  ScriptRun r = RunScript("log on\nframes 1\nexplode\nframes 1\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), nlohmann::json::parse(R"({"error": "the command raised an error: boom", "line": 3})"));
  bool logged = false;
  // The contains check must come first, since reading a missing key from a const JSON object is
  // not allowed.
  for (const auto& l : r.lines) logged |= l.contains("log") && l["log"] == "exception";
  EXPECT_TRUE(logged);
}

TEST(Script, StepsFailWhenTimeIsFrozen) {
  // Start runs ahead of the first physics step, so with this component in the scene game time
  // never begins to advance.
  struct Freezer : Behaviour<Freezer> {
    void Start() override { scene().time().timeScale = 0; }
  };
  // A manager field can freeze time too; here the script pauses the counter and a real
  // freeze comes from time scale 0 set through a frozen scene.
  ScriptRun r = RunScript("frames 1\n");
  EXPECT_EQ(r.status, 0);
  testing_support::RunResult frozen = testing_support::RunAppScript({.script = "steps 1\n", .setUp = [](App& app) {
    mini::Register(app);
    // Added after the mini game, and as a subsystem, because the callback is handed the app whose
    // scene the node goes into.
    app.AddSubsystem("freezer", [](App& a) { a.scene().CreateNode("freezer")->AddComponent<Freezer>(); });
  }});
  EXPECT_EQ(frozen.status, 1);
  // Without a cap on frames, steps would wait for ever on a clock that stands still. The line
  // itself is well formed, so the status is 1 and not 2.
  EXPECT_NE(frozen.err.find("no physics steps ran in 100000 frames"), std::string::npos) << frozen.err;
}

TEST(Script, WordsSplitOnSpacesWithQuotesAndJson) {
  std::vector<ScriptWord> w;
  std::string error;
  ASSERT_TRUE(TokenizeScriptLine(R"(call GameManager.SelectLevel "Level 0.7" [1, 2, 3] {"a": "b c"} # note)", w, error));
  // The words are call, the operation name, the quoted text, the array and the object. Spaces
  // inside quotes, brackets and braces do not split, and the comment after # yields no word.
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[2].text, "Level 0.7");
  // The quotes are stripped from the text, so this flag is what still tells a quoted word from a
  // bare one.
  EXPECT_TRUE(w[2].quoted);
  EXPECT_EQ(w[3].text, "[1, 2, 3]");
  EXPECT_EQ(w[4].text, R"({"a": "b c"})");
  // A bracket left open fails the whole line instead of giving a partial word.
  EXPECT_FALSE(TokenizeScriptLine("set X [1, 2", w, error));
}

TEST(Script, GameBinaryCommandLine) {
  // Unknown flags print usage and exit 2; a broken content folder stops start-up with 1.
  auto run = [](std::vector<std::string> args) { return testing_support::LaunchGame(args).status; };
  // A profile in a temporary folder keeps these launches away from any real saved one.
  const auto profile = (testing_support::TempDir("cli") / "p.json").string();
  EXPECT_EQ(run({"--headless", "--bogus"}), 2);
  // A known flag with its value missing is treated like an unknown flag.
  EXPECT_EQ(run({"--headless", "--frames"}), 2);
  EXPECT_EQ(run({"--headless", "--frames", "3", "--profile", profile}), 0);
  EXPECT_EQ(run({"--headless", "--frames", "3", "--content",
                 std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/content/broken_field", "--profile", profile}),
            1);
}
