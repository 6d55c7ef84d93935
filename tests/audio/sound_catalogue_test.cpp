// The sound catalogue as content: the checks made at load, and the shipped catalogue itself
// (every name the game plays, types, variety, clean clip edges, balanced levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/sound_content.h"
#include "engine/audio/audio_content.h"
#include "engine/audio/dsp.h"
#include "engine/audio/sound_library.h"
#include "engine/content/content_db.h"
#include "game_base/object_manager.h"
#include "game/game_content.h"

using namespace quarnel;
using nlohmann::ordered_json;
using Sound = AudioManager::Sound;

namespace {

const ordered_json kBeep = {{"type", "soundRecipe"}, {"duration", 0.05},
                            {"layers", {{{"source", "sine"}, {"frequency", 440}}}}};

// A database with the recipe "beep", the soundArray "set" (given records) and the scene "m"
// whose node carries an AudioManager with the given fields.
struct Db {
  // Declared ahead of db because registration hands it over; members are destroyed in reverse
  // order, so the library outlives the database that was given it.
  engine::SoundLibrary library{engine::SoundLibrary::Options{.diskCache = {}, .threads = 0}};
  engine::ContentDb db;
  Db() {
    engine::RegisterAudioAssets(db, library);
    RegisterAudioContent(db);
    db.AddJson("beep.json", kBeep);
  }
  // set stays null when a case needs no array, and then no "set.json" is added. The manager's
  // fields are copied before the type is put in, so callers pass only the fields. Bad content
  // leaves this method as an engine::ContentError.
  void Load(const ordered_json& manager, const ordered_json& set = nullptr) {
    if (!set.is_null()) db.AddJson("set.json", {{"type", "soundArray"}, {"sounds", set}});
    ordered_json component = manager;
    component["type"] = "AudioManager";
    db.AddJson("m.json", {{"type", "template"}, {"name", "Managers"}, {"components", {component}}});
    db.LoadAll();
  }
};

// Extra fields are laid over the two basic ones and may replace them: Rec("M", {{"type", 3}})
// gives the name "M", the clip "beep" and type 3.
ordered_json Rec(const std::string& name, ordered_json extra = ordered_json::object()) {
  ordered_json r = {{"soundName", name}, {"clips", {"beep"}}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

// Every name the game plays through AudioManager::Play or the fades.
const char* const kPlayedNames[] = {
    "Level 0", "Level 0.1", "Level 0.7", "Level Run", "Heartbeat", "Level Run Music", "Dying", "Player hit", "Locker",
    "Unlock", "interactables_item_almond", "interactables_item_battery", "interactables_item_key",
    "interactables_item_galactic", "interactables_item_flashlight", "Steps Player Carpet Walking",
    "Steps Player Carpet Running", "Open Door", "Close Door"};

// Maps 16-bit values to [-1, 1): -32768 becomes -1 and 32767 just under 1.
float Sample(const engine::AudioClip& c, size_t i) { return c.int16Data()[i] / 32768.f; }

double Rms(const engine::AudioClip& c, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(Sample(c, i)) * Sample(c, i);
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Loudness as a listener meets it: the loudest 100 ms of the clip, in dB.
double LoudestDb(const engine::AudioClip& c, float volume) {
  // At 44100 Hz the window is 4410 samples and moves on by 1102, so neighbours overlap by about
  // three quarters and a short hit is not split between windows. A clip shorter than one window
  // leaves best at 0 and the result at -240 dB.
  const size_t w = static_cast<size_t>(c.frequency() / 10);
  double best = 0;
  for (size_t at = 0; at + w <= c.samples(); at += w / 4) best = std::max(best, Rms(c, at, at + w));
  // The volume scales the amplitude before the logarithm, so 0.5 costs about 6 dB. The tiny addend
  // keeps the result for a silent clip finite.
  return 20 * std::log10(best * volume + 1e-12);
}

double Decibels(double x) { return 20 * std::log10(x + 1e-12); }

}  // namespace

TEST(SoundContent, BadCataloguesAreContentErrorsNamingTheFileAndField) {
  struct Case {
    const char* what;
    ordered_json manager;
    ordered_json set;
    // A piece of the message and not the whole of it, so an entry can pin just the field path
    // where the wording does not matter.
    const char* expected;
  };
  // For a repeated name the error sits at the later record and quotes the earlier place. A record
  // that came through the array is placed as "set/sounds/0", and a repeat inside the array is
  // reported against "set.json" rather than against the template that uses it.
  const Case cases[] = {
      {"a name twice across categories", {{"uiSounds", {Rec("Open Door")}}, {"itemSounds", {Rec("Open Door")}}}, nullptr,
       "m.json: /components/0/itemSounds: global sound \"Open Door\" at itemSounds/0 is already defined at uiSounds/0"},
      {"a name twice through a soundArray", {{"uiSounds", "set"}, {"itemSounds", {Rec("Unlock")}}}, {Rec("Unlock")},
       "global sound \"Unlock\" at itemSounds/0 is already defined at set/sounds/0"},
      {"a name twice inside one soundArray", {{"uiSounds", "set"}}, {Rec("A"), Rec("A")},
       "set.json: /sounds: global sound \"A\" at sounds/1 is already defined at sounds/0"},
      {"no clips", {{"uiSounds", {{{"soundName", "A"}, {"clips", ordered_json::array()}}}}}, nullptr,
       "/components/0/uiSounds/0/clips: a sound needs at least one clip"},
      {"clips missing", {{"uiSounds", {{{"soundName", "A"}}}}}, nullptr, "/uiSounds/0/clips: missing required field"},
      {"a clip that is no recipe", {{"uiSounds", {{{"soundName", "A"}, {"clips", {"nothing"}}}}}}, nullptr,
       "no asset with id \"nothing\""},
      {"a global sound without a name", {{"uiSounds", {{{"clips", {"beep"}}}}}}, nullptr,
       "/uiSounds/0/soundName: a global sound needs a name"},
      {"an unknown type", {{"musicSounds", {Rec("M", {{"type", 3}})}}}, nullptr, "/musicSounds/0/type: must be 0"},
      {"run-time state written as content", {{"uiSounds", {Rec("A", {{"lastSound", 1}})}}}, nullptr,
       "/uiSounds/0/lastSound"},
      {"a volume past full", {{"uiSounds", {Rec("A", {{"volume", 1.5}})}}}, nullptr, "/uiSounds/0/volume: must lie in [0, 1]"},
      {"a category of the wrong kind", {{"uiSounds", 3}}, nullptr, "/uiSounds: expected the id of a soundArray"},
  };
  for (const Case& c : cases) {
    Db d;
    try {
      d.Load(c.manager, c.set);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const engine::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(SoundContent, RecordsReadWithTheirDefaultsAndPositionalNamesMayRepeat) {
  Db d;
  // The same record twice would be refused if it were global, as the table above shows. Index 1 is
  // read back below to check that the second copy was kept with its own fields.
  ordered_json positional = Rec("Idle", {{"isGlobal", false}, {"maxDistance", 25}});
  ASSERT_NO_THROW(d.Load({{"playerSounds", {Rec("Click")}}, {"stepSounds", {positional, positional}}}));
  auto tree = d.db.Template("m");
  auto* am = tree->GetComponent<AudioManager>();
  ASSERT_NE(am, nullptr);
  ASSERT_EQ(am->playerSounds.size(), 1u);
  const Sound& s = am->playerSounds[0];
  EXPECT_EQ(s.type, 0);
  EXPECT_EQ(s.volume, 1.f);
  EXPECT_EQ(s.pitch, 1.f);
  EXPECT_EQ(s.maxDistance, 3000.f);
  EXPECT_TRUE(s.isGlobal);
  EXPECT_FALSE(s.useOneSource);
  EXPECT_FALSE(s.loop);
  ASSERT_EQ(s.clips.size(), 1u);
  EXPECT_EQ(am->stepSounds[1].maxDistance, 25.f);
  EXPECT_FALSE(am->stepSounds[1].isGlobal);
}

// The content is loaded once for the whole suite, and the tests only read it. am points into
// content held by app, so it is valid just between SetUpTestSuite and TearDownTestSuite.
struct ShippedCatalogue : ::testing::Test {
  static inline std::unique_ptr<engine::App> app;
  static inline const AudioManager* am = nullptr;
  static void SetUpTestSuite() {
    app = testing_support::LoadGameContent();
    am = app->content().Template("scene")->FindChild("Managers")->GetComponent<AudioManager>();
  }
  static void TearDownTestSuite() { app.reset(); }
  // Keyed by name, so a later record of the same name would replace an earlier one; the load check
  // refuses such repeats among global sounds. The pointers lead into the manager's own vectors.
  static std::map<std::string, const Sound*> Global() {
    std::map<std::string, const Sound*> out;
    for (auto* list : {&am->ambientSounds, &am->musicSounds, &am->uiSounds, &am->playerSounds, &am->stepSounds,
                       &am->itemSounds})
      for (const Sound& s : *list) out[s.soundName] = &s;
    return out;
  }
  // Adds the records of every soundArray to the global ones, which brings in the positional entity
  // sounds. A sound may come up twice if a category refers to an array; the per-clip checks then
  // give the same answer both times.
  static std::vector<const Sound*> All() {
    std::vector<const Sound*> out;
    for (auto& [name, s] : Global()) out.push_back(s);
    for (const std::string& id : app->content().Ids("soundArray"))
      for (const Sound& s : app->content().Get<SoundArray>(id)->sounds) out.push_back(&s);
    return out;
  }
};

TEST_F(ShippedCatalogue, HoldsEveryNameTheGamePlaysWithTheTypesTheCodeNeeds) {
  ASSERT_NE(am, nullptr) << "the node \"Managers\" carries the AudioManager";
  const auto global = Global();
  for (const char* name : kPlayedNames) {
    ASSERT_TRUE(global.count(name)) << name;
    EXPECT_TRUE(global.at(name)->isGlobal) << name;
  }
  // Each level of the catalogue has its looping bed, muted with the ambient setting.
  const auto* om = app->content().Template("scene")->FindChild("Managers")->GetComponent<ObjectManager>();
  ASSERT_NE(om, nullptr);
  // The link between a level and its bed is the name alone: levelNumber has to equal the soundName
  // of an ambient sound.
  for (const Level& level : om->levels) {
    ASSERT_TRUE(global.count(level.levelNumber)) << level.levelNumber;
    EXPECT_EQ(global.at(level.levelNumber)->type, AudioManager::kAmbient) << level.levelNumber;
    EXPECT_TRUE(global.at(level.levelNumber)->loop) << level.levelNumber;
  }
  // The chase music is current while it plays, long enough for three slushies.
  const Sound& music = *global.at("Level Run Music");
  EXPECT_EQ(music.type, AudioManager::kMusic);
  EXPECT_GE(music.clips[0]->length(), 150.0);
  EXPECT_TRUE(global.at("Heartbeat")->loop) << "the heartbeat routine plays it until sanity recovers";
  EXPECT_EQ(global.at("Heartbeat")->type, AudioManager::kSoundEffects) << "the ambient setting must not silence it";
  for (const char* name : {"Steps Player Carpet Walking", "Steps Player Carpet Running", "Player hit", "Locker"})
    EXPECT_GE(global.at(name)->clips.size(), 2u) << name << ": variety where sounds repeat";
}

TEST_F(ShippedCatalogue, EntitySetsArePositionalAndHoldWhatEachSpeciesPlays) {
  const std::map<std::string, std::vector<std::string>> species = {
      // The hunt tests the record at index 1 before attacking again: the attack must sit there.
      {"sounds/entities/bacteria", {"Bacteria Idle", "Bacteria Attack"}},
      {"sounds/entities/lurker", {"Lurker Sighting", "Lurker Attack", "Lurker Idle"}},
      // Its routines test the records at index 1 and 2 before murmuring: the order is content.
      {"sounds/entities/skin_stealer", {"SkinStealer Steps", "SkinStealer Idle", "SkinStealer Attack"}},
      {"sounds/entities/smiler", {"Smiler Idle", "Smiler Attack"}}};
  for (auto& [id, names] : species) {
    auto set = app->content().Get<SoundArray>(id);
    // The sizes have to agree before the loop indexes sounds by position. Names are compared index
    // by index, so a reordered set fails even when it holds the same records.
    ASSERT_EQ(set->sounds.size(), names.size()) << id;
    for (size_t i = 0; i < names.size(); ++i) {
      const Sound& s = set->sounds[i];
      EXPECT_EQ(s.soundName, names[i]) << id;
      EXPECT_FALSE(s.isGlobal) << s.soundName;
      EXPECT_GE(s.maxDistance, 10.f) << s.soundName;
      EXPECT_LE(s.maxDistance, 60.f) << s.soundName << ": a sound heard across the whole maze gives nothing away";
      if (s.soundName.find("Idle") != std::string::npos) {
        EXPECT_GE(s.clips.size(), 2u) << s.soundName;
      }
    }
  }
}

TEST_F(ShippedCatalogue, ClipsHaveNoClicksAtTheirEdges) {
  for (const Sound* s : All())
    for (const auto& clip : s->clips) {
      // More than 100 samples also guarantees that last does not wrap below zero and that the
      // percentile index lies inside steps.
      ASSERT_GT(clip->samples(), 100u) << clip->name();
      const size_t last = clip->samples() - 1;
      if (!s->loop) {
        // 2e-3 is about 65 of the 32768 steps of a 16-bit sample.
        EXPECT_LT(std::fabs(Sample(*clip, 0)), 2e-3f) << clip->name() << " starts with a click";
        EXPECT_LT(std::fabs(Sample(*clip, last)), 2e-3f) << clip->name() << " ends with a click";
        continue;
      }
      // A loop's seam is a step like any other inside the clip, not a jump out of it.
      std::vector<float> steps;
      for (size_t i = 1; i <= last; ++i) steps.push_back(std::fabs(Sample(*clip, i) - Sample(*clip, i - 1)));
      // nth_element puts the 99th-percentile step in its place without a full sort; with 1000
      // steps that is index 990. The limit comes from the clip itself, so one with large steps
      // throughout is allowed a larger seam than a smooth one.
      std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
      const float p99 = steps[steps.size() * 99 / 100];
      EXPECT_LE(std::fabs(Sample(*clip, last) - Sample(*clip, 0)), p99) << clip->name() << " clicks where it loops";
    }
}

TEST_F(ShippedCatalogue, LevelsAreBalancedAgainstEachOther) {
  const auto global = Global();
  // The four beds sit at one level, so a level change never jumps in loudness.
  std::vector<double> beds;
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    const Sound& s = *global.at(level);
    // A bed runs on under everything else, so the average over its whole clip is taken. Pick-ups
    // and steps are measured by their loudest 100 ms instead, as silence around a short sound
    // would pull an average down.
    beds.push_back(Decibels(Rms(*s.clips[0], 0, s.clips[0]->samples()) * s.volume));
  }
  // These are iterators into beds and are read again further down, so beds must not change after
  // this. With beds at -20, -21.5 and -19 dB the spread is 2.5 and passes.
  const auto [quietBed, loudBed] = std::minmax_element(beds.begin(), beds.end());
  EXPECT_LT(*loudBed - *quietBed, 3.0);
  // Pick-ups are equally clear, and they and the steps stand above the bed they play over.
  std::vector<double> pickups;
  for (const char* item : {"interactables_item_almond", "interactables_item_battery", "interactables_item_key",
                           "interactables_item_galactic", "interactables_item_flashlight"})
    pickups.push_back(LoudestDb(*global.at(item)->clips[0], global.at(item)->volume));
  const auto [quietPick, loudPick] = std::minmax_element(pickups.begin(), pickups.end());
  EXPECT_LT(*loudPick - *quietPick, 6.0);
  // The quietest pick-up is held against the loudest bed, so the margin covers every other pairing
  // as well. 6 dB is about twice the amplitude.
  EXPECT_GT(*quietPick, *loudBed + 6.0);
  const Sound& walk = *global.at("Steps Player Carpet Walking");
  const Sound& run = *global.at("Steps Player Carpet Running");
  double walkDb = 0, runDb = 0;
  // The mean is taken in decibels over the clips: two at -20 and -24 give -10 - 12 = -22.
  for (auto& c : walk.clips) walkDb += LoudestDb(*c, walk.volume) / double(walk.clips.size());
  for (auto& c : run.clips) runDb += LoudestDb(*c, run.volume) / double(run.clips.size());
  EXPECT_GT(walkDb, *loudBed + 3.0);
  EXPECT_GT(runDb, walkDb) << "running is heavier than walking";
  // Nothing of the game's own is louder than dying.
  const Sound& dying = *global.at("Dying");
  const double dyingDb = LoudestDb(*dying.clips[0], dying.volume);
  for (auto& [name, s] : global) {
    // Music is left out of the comparison. The half decibel lets clips about as loud as "Dying"
    // through, and only the first clip of "Dying" sets the limit.
    if (s->type == AudioManager::kMusic) continue;
    for (auto& c : s->clips) EXPECT_LE(LoudestDb(*c, s->volume), dyingDb + 0.5) << name;
  }
}

namespace {

// Share of a clip's energy that passes a filter: how much of it a given band carries.
double BandShare(const engine::AudioClip& c, engine::dsp::FilterKind kind, double cutoffHz) {
  engine::dsp::Biquad a, b;  // two in series: 24 dB per octave, so the bands barely overlap
  a.Set(kind, cutoffHz, 0.7071, c.frequency());
  b.Set(kind, cutoffHz, 0.7071, c.frequency());
  double all = 0, band = 0;
  for (size_t i = 0; i < c.samples(); ++i) {
    const float x = Sample(c, i), y = b.Process(a.Process(x));
    all += double(x) * x;
    band += double(y) * y;
  }
  // A silent clip gives 0. That passes an upper limit but fails a lower one, so a silent bed is
  // still caught by the check above 2 kHz.
  return all > 0 ? band / all : 0;
}

}  // namespace

// A phone's speaker plays almost nothing below 200 Hz: a bed made only of rumble is silence there.
TEST_F(ShippedCatalogue, BedsCarryDetailAPhoneSpeakerPlays) {
  using engine::dsp::FilterKind;
  const auto global = Global();
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    const engine::AudioClip& clip = *global.at(level)->clips[0];
    const double low = BandShare(clip, FilterKind::Lowpass, 200), high = BandShare(clip, FilterKind::Highpass, 2000);
    const double mix = Decibels(Rms(clip, 0, clip.samples()) * global.at(level)->volume);
    EXPECT_LT(low, 0.5) << level << ": most of its energy is below what a phone plays";
    EXPECT_GT(high, 0.03) << level << ": no hiss, air or distant detail above 2 kHz";
    // -24 dB is an amplitude of about 0.063 with the volume applied.
    EXPECT_GT(mix, -24.0) << level << ": the bed sits at the loudness phone games play at";
  }
}
