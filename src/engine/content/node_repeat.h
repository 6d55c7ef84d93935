#pragma once
// A run of alike nodes written once: a child that carries "repeat" stands for `count` copies of
// itself, the i-th moved by i times `spacing`, named from a pattern, and each optionally touched
// up by its own entry of "each". It is undone in the JSON, before any loader reads the file, so a
// repeated child loads exactly as the same children spelt out would.
//
//   {"name": "Pursuer", "repeat": {"count": 3, "spacing": [0.5, 0, 0], "name": "Pursuer {i}",
//     "each": [{"offset": [0, 0, -1]}, {}, {"components": [{"type": "Animator", "strideLength": 1.4}],
//                                           "children": [{"name": "Body", "rotation": [8, 0, 2]}]}]},
//    "components": [...], "children": [...]}
//
// An "each" entry overrides the copy's fields: objects field by field, "components" by type (the
// n-th entry of a type meets the n-th component of that type) and "children" by name, anything
// else by replacement; entries that match nothing are added. Its "offset" adds to the position
// instead, for figures that stand a little off the line. An override {"name": ..., "remove": true}
// among "children" drops that child.
//
// A file may also keep named node patterns at its top, {"patterns": {"level row": {...}}}, and
// any child may be written {"like": "level row", ...its own fields}: the pattern with the same
// overrides as above (a pattern may itself be "like" another). The "patterns" key is removed.
#include <nlohmann/json.hpp>

#include <string>

namespace engine {

// Expands every "like" and "repeat" in the children lists of `doc`, in place. Throws ContentError (naming
// `file` and the JSON path) for a malformed repeat or an unknown pattern.
void ExpandNodeRepeats(nlohmann::ordered_json& doc, const std::string& file);

// The most copies one repeat may stand for: a typo in a count must not eat the memory.
inline constexpr int kMaxRepeatCount = 1000;
// The most nodes one file's patterns and repeats may spell out, repeats within repeats included.
inline constexpr long long kMaxSpeltOutNodes = 200000;

}  // namespace engine
