// Repeated children: a run of alike nodes written once must load as the same nodes spelt out.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/content/content_error.h"
#include "engine/content/node_repeat.h"

using namespace engine;
using J = nlohmann::ordered_json;

namespace {

// A file that cannot be opened leaves nothing to parse, so J::parse throws and the calling test
// fails here instead of comparing an empty document.
J Read(const std::string& path) {
  std::ifstream in(path);
  return J::parse(in);
}

// Equal as the loader stores them: field order aside, numbers as the floats nodes keep.
void ExpectSame(const J& a, const J& b, const std::string& path) {
  // Numbers are handled before the type check because JSON keeps 1 and 1.0 as different types.
  // Rounding to float also lets a position computed as 0.30000000000000004 match a written 0.3.
  if (a.is_number() && b.is_number()) {
    EXPECT_EQ(static_cast<float>(a.get<double>()), static_cast<float>(b.get<double>())) << path;
    return;
  }
  // A failed ASSERT returns from this call only, so the caller goes on with the remaining siblings
  // and one run can report several differences.
  ASSERT_EQ(a.type(), b.type()) << path;
  if (a.is_object()) {
    // With equal sizes, finding each key of a in b is enough to show that b has no extra fields.
    // The dump is cut to 200 characters to identify the node without flooding the log.
    ASSERT_EQ(a.size(), b.size()) << path << ": " << a.dump().substr(0, 200);
    // Fields are looked up by key because ordered_json's own equality also compares the order of
    // fields.
    for (auto it = a.begin(); it != a.end(); ++it) {
      ASSERT_TRUE(b.contains(it.key())) << path << "/" << it.key();
      ExpectSame(*it, b[it.key()], path + "/" + it.key());
    }
  } else if (a.is_array()) {
    ASSERT_EQ(a.size(), b.size()) << path;
    // Array order does count: elements are paired by index, so children or components in another
    // order fail.
    for (size_t i = 0; i < a.size(); ++i) ExpectSame(a[i], b[i], path + "/" + std::to_string(i));
  } else {
    EXPECT_EQ(a, b) << path;
  }
}

}  // namespace

TEST(NodeRepeat, LevelRunCrowdLoadsAsTheFourteenSpeltOutPursuers) {
  const std::string root = QUARNEL_SOURCE_DIR;
  J crowd = Read(root + "/content/levels/level_run_crowd.json");
  ExpandNodeRepeats(crowd, "levels/level_run_crowd.json");
  ExpectSame(crowd, Read(root + "/tests/fixtures/level_run_crowd_spelt_out.json"), "");
}

TEST(NodeRepeat, CopiesAreNamedPlacedAndTouchedUp) {
  // A is written once with a count of 3 and Last follows it, so Root should end with four
  // children. The three entries of "each" belong to copies 0, 1 and 2, and the empty one leaves
  // copy 0 as written.
  J doc = J::parse(R"({"name": "Root", "children": [
    {"name": "A", "position": [1, 0, 0], "scale": [2, 2, 2],
     "repeat": {"count": 3, "spacing": [0, 0, 0.5], "each": [
       {}, {"offset": [0, 1, 0], "scale": [3, 3, 3]},
       {"components": [{"type": "Light", "range": 4}, {"type": "Light", "range": 6}, {"type": "Box"}],
        "children": [{"name": "Body", "rotation": [5, 0, 0]}, {"name": "Hat"}]}]},
     "components": [{"type": "Light", "range": 1, "kind": "point"}, {"type": "Light", "range": 2}],
     "children": [{"name": "Body", "children": [{"name": "Inner", "repeat": {"count": 2}}]}]},
    {"name": "Last"}]})");
  ExpandNodeRepeats(doc, "t.json");
  const J& c = doc["children"];
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0]["name"], "A 0");
  EXPECT_EQ(c[2]["name"], "A 2");
  EXPECT_EQ(c[3]["name"], "Last");
  EXPECT_EQ(c[0]["position"], J::parse("[1.0, 0.0, 0.0]"));
  // Position is the written one plus index times spacing plus the copy's offset: [1, 0, 0] + 1 *
  // [0, 0, 0.5] + [0, 1, 0] = [1, 1, 0.5].
  EXPECT_EQ(c[1]["position"], J::parse("[1.0, 1.0, 0.5]"));
  EXPECT_EQ(c[2]["position"], J::parse("[1.0, 0.0, 1.0]"));
  EXPECT_EQ(c[0]["scale"], J::parse("[2, 2, 2]"));
  // A copy's scale replaces the written one and does not multiply it: 3, not 2 * 3 = 6.
  EXPECT_EQ(c[1]["scale"], J::parse("[3, 3, 3]"));
  // Both fields are instructions to the expansion and must not remain in the nodes it produces.
  EXPECT_FALSE(c[1].contains("offset"));
  EXPECT_FALSE(c[1].contains("repeat"));
  // Components meet by type and order; what matches nothing is added.
  const J& comps = c[2]["components"];
  // Two Lights are written and copy 2 lists two Lights and a Box: the Lights pair up first with
  // first and second with second, and the Box makes three.
  ASSERT_EQ(comps.size(), 3u);
  // Fields merge one by one: range changes from 1 to 4, while kind, which the copy does not
  // mention, survives.
  EXPECT_EQ(comps[0], J::parse(R"({"type": "Light", "range": 4, "kind": "point"})"));
  EXPECT_EQ(comps[1], J::parse(R"({"type": "Light", "range": 6})"));
  EXPECT_EQ(comps[2]["type"], "Box");
  // Copy 2's range of 4 must not leak into its siblings, so copy 0 still has the written 1.
  EXPECT_EQ(c[0]["components"][0]["range"], 1);
  // Children meet by name, and a repeat inside a copy expands in every copy.
  const J& kids = c[2]["children"];
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]["rotation"], J::parse("[5, 0, 0]"));
  EXPECT_EQ(kids[1]["name"], "Hat");
  for (int i = 0; i < 3; ++i) {
    // Index 0 is Body, whose single Inner becomes Inner 0 and Inner 1. Copy 2 also touches up
    // Body's rotation, and that must not lose these children.
    ASSERT_EQ(c[i]["children"][0]["children"].size(), 2u);
    EXPECT_EQ(c[i]["children"][0]["children"][1]["name"], "Inner 1");
  }
  // Inner has no position, spacing or offset, so the expansion must not invent a position field
  // for it.
  EXPECT_FALSE(c[0]["children"][0]["children"][0].contains("position"));
}

TEST(NodeRepeat, MalformedRepeatsNameTheField) {
  // Each row holds the value of "repeat" as raw JSON, then the exact path and message its error
  // must carry.
  struct Case {
    const char* repeat;
    const char* path;
    const char* message;
  } cases[] = {
      {R"({"count": 0})", "/children/0/repeat/count", "expected 1 to 1000 copies"},
      {R"({"count": 1001})", "/children/0/repeat/count", "expected 1 to 1000 copies"},
      {R"({"count": 2.5})", "/children/0/repeat/count", "expected a whole number"},
      {R"({})", "/children/0/repeat/count", "expected a whole number"},
      {R"({"count": 2, "spacing": [1, 2]})", "/children/0/repeat/spacing", "expected three numbers"},
      {R"({"count": 2, "each": [{}]})", "/children/0/repeat/each", "expected one entry for each of the 2 copies"},
      {R"({"count": 1, "each": [{"offset": "x"}]})", "/children/0/repeat/each/0/offset", "expected three numbers"},
      {R"({"count": 1, "each": [{"repeat": {"count": 2}}]})", "/children/0/repeat/each/0/repeat",
       "a copy cannot repeat itself"},
      {R"({"count": 2, "spacng": [1, 0, 0]})", "/children/0/repeat/spacng", "unknown field \"spacng\""},
      {R"(3)", "/children/0/repeat", "expected an object"},
  };
  for (const Case& k : cases) {
    // The value is spliced into the root's first child, which is why each expected path starts
    // with /children/0/repeat.
    J doc = J::parse(std::string(R"({"name": "R", "children": [{"name": "A", "repeat": )") + k.repeat + "}]}");
    try {
      ExpandNodeRepeats(doc, "t.json");
      // Reached only when nothing was thrown; without it, a malformed repeat that was accepted
      // would pass unnoticed.
      ADD_FAILURE() << k.repeat << " expanded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "t.json") << k.repeat;
      EXPECT_EQ(e.path(), k.path) << k.repeat;
      EXPECT_EQ(e.message(), k.message) << k.repeat;
    }
  }
}

TEST(NodeRepeat, RowsWrittenLikeAPatternTakeTheirOwnFields) {
  // "wide row" is itself made from "row", so B goes through two layers of merging and A through
  // one.
  J doc = J::parse(R"({"name": "GUI", "patterns": {
      "row": {"name": "Row", "components": [{"type": "Rect", "at": [0, 0]}, {"type": "Button", "args": ["x"]}],
              "children": [{"name": "Text", "components": [{"type": "Text", "key": "k"}]}, {"name": "Lock"}]},
      "wide row": {"like": "row", "components": [{"type": "Rect", "size": [9, 1]}]}},
    "children": [
      {"like": "row", "name": "A", "components": [{"type": "Rect", "at": [5, 0]}],
       "children": [{"name": "Text", "components": [{"type": "Text", "key": "a"}]}, {"name": "Lock", "remove": true}]},
      {"like": "wide row", "name": "B", "active": false}]})");
  ExpandNodeRepeats(doc, "gui.json");
  EXPECT_FALSE(doc.contains("patterns"));
  const J& a = doc["children"][0];
  // A's Rect takes [5, 0] in place of the whole [0, 0] array, Button comes through untouched, and
  // "remove" drops Lock. Neither "like" nor "remove" may be left behind.
  EXPECT_EQ(a, J::parse(R"({"name": "A", "components": [{"type": "Rect", "at": [5, 0]}, {"type": "Button", "args": ["x"]}],
      "children": [{"name": "Text", "components": [{"type": "Text", "key": "a"}]}]})"));
  const J& b = doc["children"][1];
  EXPECT_EQ(b["name"], "B");
  EXPECT_EQ(b["active"], false);
  // "at" comes from "row" and "size" from "wide row", so B's Rect shows that both layers were
  // applied.
  EXPECT_EQ(b["components"][0], J::parse(R"({"type": "Rect", "at": [0, 0], "size": [9, 1]})"));
  // Text and Lock are both here: A's removal of Lock applied to A alone and left the pattern
  // intact.
  EXPECT_EQ(b["children"].size(), 2u);

  // The cases are an unknown name, two patterns that lead to each other, a pattern nested among
  // its own descendants, too many nodes, and a name that is not a string. In the fourth, each
  // count is within the limit of 1000, but nested they ask for 1000 * 1000 = 1,000,000 copies of
  // b, far over 200,000.
  for (auto [text, message] : {std::pair{R"({"patterns": {}, "children": [{"like": "row"}]})",
                                         "no pattern named \"row\" in this file's \"patterns\""},
                               std::pair{R"({"patterns": {"a": {"like": "b"}, "b": {"like": "a"}}, "children": [{"like": "a"}]})",
                                         "pattern \"a\" is made from itself"},
                               std::pair{R"({"patterns": {"a": {"name": "x", "children": [{"name": "y", "children": [{"like": "a"}]}]}},
                                           "children": [{"like": "a"}]})",
                                         "pattern \"a\" is made from itself"},
                               std::pair{R"({"children": [{"name": "a", "repeat": {"count": 1000}, "children": [
                                           {"name": "b", "repeat": {"count": 1000}}]}]})",
                                         "patterns and repeats stand for more than 200000 nodes"},
                               std::pair{R"({"children": [{"like": 3}]})", "expected a pattern name"}}) {
    J bad = J::parse(text);
    try {
      ExpandNodeRepeats(bad, "gui.json");
      ADD_FAILURE() << text;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.message(), message) << text;
    }
  }
}

// gui.json's rows are written as patterns by tools/gui_rows.py, which keeps the spelt-out form it
// started from; the loader must spell the file out to exactly that. After a hand edit of gui.json
// run the tool again (it rewrites both).
TEST(NodeRepeat, GuiRowsSpellOutAsBefore) {
  const std::string root = QUARNEL_SOURCE_DIR;
  J gui = Read(root + "/content/gui.json");
  // Without this check, a gui.json already spelt out in full would match the fixture while testing
  // no pattern at all.
  ASSERT_TRUE(gui.contains("patterns"));
  ExpandNodeRepeats(gui, "gui.json");
  ExpectSame(gui, Read(root + "/tests/fixtures/gui_spelt_out.json"), "");
}
