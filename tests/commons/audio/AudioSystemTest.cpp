/*
 * Runs the audio system against real WAV files and a JSON library in a temporary content
 * directory. AudioWorld writes the content, sets up an engine with its resource and audio modules,
 * and starts the system on demand; tests then play sounds, raise level events and step frames, and
 * look at the clip registry and the mixer. The audio system and the level events are static state
 * shared between tests, so each world has to clear them when it goes.
 */
#include "commons/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commons/audio/SoundProducer.h"
#include "commons/init/Errors.h"
#include "commons/levels/LevelEvents.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/WavFile.h"
#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempContent.h"

namespace tarvo::Commons::Audio {
namespace {

using Levels::LevelEvents;

// Wraps bare clip entries in a complete settings document, so a test spells out just the list. The
// entries must already be joined by commas, and an empty text gives an empty list.
std::string Library(const std::string& clips) {
  return R"({"type": "tarvo.Commons.Audio.AudioLibrary", "fields": {"clips": [)" + clips + "]}}";
}

// Tap and Home name no level and load when the system starts; Boom and Chime carry loadLevel and
// come with a level. That is where the counts of 2 and 4 loaded clips in the tests come from.
const char* kClips = R"(
  {"name": "Tap", "file": "Tap.wav", "channel": "Interface"},
  {"name": "Home", "file": "Home.wav", "channel": "Music", "loop": true},
  {"name": "Boom", "file": "Boom.wav", "loadLevel": "Level"},
  {"name": "Chime", "file": "Chime.wav", "loadLevel": "Level", "volume": 0.5})";

// An engine with an audio module and content holding four short clips, two of them for levels.
class AudioWorld {
 public:
  // The library is written here but read in Start, so a test can still add or change files between
  // the two. Each WAV file holds 4410 samples at 44100 Hz, which is 0.1 s of sound.
  explicit AudioWorld(const std::string& clips = kClips) : content("vantor-audio") {
    RegisterAudioTypes();
    std::filesystem::create_directories(content.root() / "audio");
    std::filesystem::create_directories(content.root() / "settings");
    for (const char* name : {"Tap", "Home", "Boom", "Chime"})
      platform::WriteWavFile(content.root() / "audio" / (std::string(name) + ".wav"),
                             std::vector<float>(4410, 0.25f), 44100);
    content.Write("settings/Sounds.json", Library(clips));
    resources = &engine.AddModule<platform::content::Resources>(engine, content.root());
    RegisterAudioLoader(*resources);
    audio = &engine.AddModule<platform::AudioModule>(engine);
  }
  // Runs before the members are destroyed, so the system stops while the engine and its mixer
  // still exist. Without ClearAll, handlers of this world would still be called in the next test.
  ~AudioWorld() {
    AudioSystem::Stop();
    LevelEvents::ClearAll();
  }

  // Reads the library and its clips, so mistakes in the content surface here as a ContentError.
  AudioSystem& Start() {
    return AudioSystem::Start(resources->LoadSettings<AudioLibrary>("Sounds"));
  }
  void CycleLevel(int level) {
    LevelEvents::TriggerLevelCreated(level);
    engine.RunFrame();
    LevelEvents::TriggerLevelDestroying(level);
    LevelEvents::TriggerLevelDestroyed(level);
  }

  // Declared before the engine and therefore destroyed after it, so the directory outlives the
  // modules that read from it.
  vantor::test::TempContent content;
  platform::Engine engine;
  platform::content::Resources* resources;
  platform::AudioModule* audio;
};

TEST(AudioSystemTest, LevelClipsComeWithALevelAndLeaveNothingBehindOverACycleOfLevels) {
  AudioWorld w;
  AudioSystem& system = w.Start();
  EXPECT_EQ(system.Registry().LoadedCount(), 2u) << "the game's clips, not the levels'";
  EXPECT_FALSE(system.PlaySound("Boom")) << "a level clip outside a level plays nothing";

  // Weak pointers watch the clips without owning them; a shared pointer kept here would itself
  // hold a clip in memory and spoil the check.
  std::vector<std::weak_ptr<const platform::AudioClip>> earlier;
  for (int level = 0; level < 5; ++level) {
    LevelEvents::TriggerLevelCreated(level);
    EXPECT_EQ(system.Registry().LoadedCount(), 4u);
    earlier.push_back(system.Registry().Find("Boom").clip);
    ASSERT_TRUE(system.PlaySound("Boom"));
    w.engine.RunFrame();
    LevelEvents::TriggerLevelDestroying(level);
    // Silence is due at the destroying event already, one step before the clips are given up at
    // the destroyed event.
    EXPECT_EQ(w.audio->mixer().PlayingVoices(), 0) << "a released clip stops at once";
    LevelEvents::TriggerLevelDestroyed(level);
    EXPECT_EQ(system.Registry().LoadedCount(), 2u);
    // Clips of earlier rounds are checked again too, so one that came back to life or was held by
    // a later level would show.
    for (const auto& clip : earlier)
      EXPECT_TRUE(clip.expired()) << "level " << level << " left a clip in memory";
  }
  EXPECT_FALSE(system.Registry().Find("Tap").clip == nullptr) << "the game's clips stay";
}

TEST(AudioSystemTest, BadLibrariesAreErrorsNamingTheFileAndTheField) {
  struct Case {
    const char* name;
    std::string clips;
    const char* message;
  };
  const Case cases[] = {
      {"no name", R"({"file": "Tap.wav"})", "settings/Sounds.json: field 'clips[0].name'"},
      {"no file", R"({"name": "Tap"})",
       "settings/Sounds.json: field 'clips[0].file': clip 'Tap' names no file"},
      {"twice", R"({"name": "Tap", "file": "Tap.wav"}, {"name": "Tap", "file": "Home.wav"})",
       "settings/Sounds.json: field 'clips[1].name': clip 'Tap' is listed twice"},
      {"missing file",
       R"({"name": "Tap", "file": "Tap.wav"}, {"name": "Gone", "file": "Gone.wav"})",
       "settings/Sounds.json: field 'clips[1].file': clip 'Gone': audio/Gone.wav: no such audio"},
      {"not a wav", R"({"name": "Bad", "file": "Bad.wav"})",
       "settings/Sounds.json: field 'clips[0].file': clip 'Bad': audio/Bad.wav: not a WAV file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioWorld w(c.clips);
    // Written before Start because that is when clip files are opened. Just the last case refers
    // to it.
    w.content.Write("audio/Bad.wav", "RIFX, but not quite");
    try {
      w.Start();
      // Reached when nothing was thrown. ADD_FAILURE records the failure without throwing, so the
      // loop goes on to the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const platform::content::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The same wrong name is tried two ways: a direct call throws KeyNotFoundError, while a component
// in a scene file gives a ContentError that also says where in the content the name stands.
TEST(AudioSystemTest, AClipNameTheLibraryLacksIsAnErrorNamingWhereItWasAsked) {
  AudioWorld w;
  AudioSystem& system = w.Start();
  try {
    system.PlaySound("Chimes");
    ADD_FAILURE() << "played";
  } catch (const KeyNotFoundError& e) {
    EXPECT_NE(std::string(e.what()).find("settings/Sounds.json: no clip named 'Chimes'"),
              std::string::npos)
        << e.what();
  }
  // A producer in content that names a missing clip stops the game when its scene arrives,
  // naming the file, the object and the field.
  w.content.Write("scenes/Bell.json", R"({"objects": [{"name": "Bell", "components": [
      {"type": "tarvo.Commons.Audio.SoundProducer", "fields": {"clip": "Chimes"}}]}]})");
  w.engine.sceneManager().LoadSceneAsync("Bell");
  std::string error;
  try {
    // The scene loads asynchronously and its error comes out of RunFrame, so up to ten frames are
    // allowed. If none throws, error stays empty and the check below fails.
    for (int i = 0; i < 10; ++i)
      w.engine.RunFrame();
  } catch (const platform::content::ContentError& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("scenes/Bell.json: object 'Bell': component "
                       "tarvo.Commons.Audio.SoundProducer: field 'clip': no clip named 'Chimes' "
                       "in settings/Sounds.json"),
            std::string::npos)
      << error;
}

TEST(AudioSystemTest, PlayingFollowsTheSoundSwitchAndStartsAClipOncePerFrame) {
  AudioWorld w;
  AudioSystem& system = w.Start();
  std::vector<std::string> played;
  // The address of played serves as the subscriber's key. The event is static and the handler
  // refers to a local, so it has to be removed before the test returns.
  AudioSystem::OnSoundPlayed.Subscribe(
      &played, [&](const std::string& name, AudioChannel) { played.push_back(name); });
  EXPECT_TRUE(system.PlaySound("Tap"));
  EXPECT_FALSE(system.PlaySound("Tap")) << "twice in one frame is only louder";
  // The new frame lifts the once-per-frame limit, so the refusal that follows can come from the
  // switch alone.
  w.engine.RunFrame();
  system.SetSoundOn(false);
  EXPECT_FALSE(system.PlaySound("Tap"));
  system.SetSoundOn(true);
  // Still the same frame as the refused call, which shows that a refused sound does not use up its
  // turn. Refused calls raise no event either, hence two entries in played.
  EXPECT_TRUE(system.PlaySound("Tap"));
  EXPECT_EQ(played, (std::vector<std::string>{"Tap", "Tap"}));
  AudioSystem::OnSoundPlayed.UnsubscribeAll(&played);
}

TEST(AudioSystemTest, MusicCrossFadesAndKeepsAPieceThatIsAlreadyPlaying) {
  // Both pieces loop; at 0.1 s per file they would otherwise end by themselves and the voice
  // counts would say nothing about fading.
  AudioWorld w(R"({"name": "A", "file": "Tap.wav", "channel": "Music", "loop": true},
                  {"name": "B", "file": "Home.wav", "channel": "Music", "loop": true})");
  AudioSystem& system = w.Start();
  platform::Mixer& mixer = w.audio->mixer();
  system.PlayMusic("A", 0.5f);
  system.PlayMusic("A", 0.5f);
  EXPECT_EQ(mixer.PlayingVoices(), 1) << "the piece playing goes on";
  w.engine.RunFrames(60);
  system.PlayMusic("B", 0.5f);
  // The new piece counts as the one playing at once, although the old one can still be heard.
  EXPECT_EQ(system.MusicPlaying(), "B");
  // The counts need ten frames to fall inside the half-second fade and forty to reach past it, so
  // a frame must last between 12.5 and 50 ms.
  w.engine.RunFrames(10);
  EXPECT_EQ(mixer.PlayingVoices(), 2) << "both sound while they cross";
  w.engine.RunFrames(30);
  EXPECT_EQ(mixer.PlayingVoices(), 1) << "the old piece is gone once faded";
}

TEST(AudioSystemTest, PlayingAllocatesNothing) {
  AudioWorld w;
  AudioSystem& system = w.Start();
  // Loading the level clips and starting the music may allocate, so both happen, with a frame
  // after each, before the count is taken.
  LevelEvents::TriggerLevelCreated(0);
  w.engine.RunFrame();
  system.PlayMusic("Home", 1.0f);
  w.engine.RunFrame();
  // Built ahead of the loop so that making the strings cannot be counted against the audio system.
  const std::string chime = "Chime", boom = "Boom";
  const std::size_t before = vantor::testing::AllocationCount();
  // RunFrame is inside the measured stretch, so the frame's own work must not allocate either. It
  // also lets both clips start again on the next pass. The third argument climbs from 1.00 to
  // 1.29, so no two passes ask for the same sound.
  for (int frame = 0; frame < 30; ++frame) {
    system.PlaySound(chime, 1.0f, 1.0f + 0.01f * static_cast<float>(frame));
    system.PlaySound(boom);
    w.engine.RunFrame();
  }
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace tarvo::Commons::Audio
