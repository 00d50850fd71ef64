/*
 * Checks the component's frame-by-frame answers against a plain speexdsp detector run over the
 * same synthetic frames of digital silence and seeded noise. The component's answers must equal
 * the detector's decisions widened by the hang-over. Other cases check that frames of another size
 * or null leave the count untouched, the factory's limits on its arguments, huge frames created in
 * child processes, the down-mix arithmetic and the fixed probabilities. The last cases load the
 * built library, call the operations through raw virtual-table slots and check which symbols it
 * exports. Each test makes its own detector and component, so both start with the same history at
 * frame zero.
 */
#include "AudioComponent.h"
#include "IAudioComponent.h"
#include "support/ComponentPtr.h"
#include "support/ReferenceDetector.h"

#include "testing/BuildPaths.h"
#include "testing/ExportedSymbols.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

using soundkit_testing::ComponentPtr;
using soundkit_testing::DetectorDecisions;
using soundkit_testing::ReferenceDetector;
using soundkit_testing::WithHangOver;

namespace {

constexpr int kSampleRate { 8000 };
constexpr int kSamplesPerFrame { 160 };  // 20 ms
// Two bytes per 16-bit mono sample: 160 samples make 320 bytes.
constexpr int32_t kFrameBytes { kSamplesPerFrame * 2 };
// Taken from the class, so the expectations follow any change to the hang-over length.
constexpr int kHangOver { AudioComponent::kHangOverFrames };

// One frame per character: '.' digital silence, 'n' loud noise. The detector hears speech from a
// burst of noise on for a while and nothing in long digital silence.
std::vector<int16_t> Stimulus(const std::string& pattern) {
  // A fixed seed gives the same noise on every run, so the detector's decisions, which the asserts
  // below rely on, can be reproduced.
  std::mt19937 noise(1);
  std::vector<int16_t> samples;
  for (char frame : pattern) {
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      // noise() % 16001 lies in 0..16000; minus 8000 puts each noisy sample in -8000..8000, well
      // inside the int16 range.
      const int32_t value = frame == 'n' ? static_cast<int32_t>(noise() % 16001) - 8000 : 0;
      samples.push_back(static_cast<int16_t>(value));
    }
  }
  return samples;
}

const char* FrameAt(const std::vector<int16_t>& samples, size_t frame) {
  // Frame 3 starts at sample 480, which is byte 960. There is no bounds check; callers stay below
  // samples.size() / kSamplesPerFrame.
  return reinterpret_cast<const char*>(samples.data() + frame * kSamplesPerFrame);
}

std::vector<bool> ComponentDecisions(IAudioComponent& component, const std::vector<int16_t>& samples) {
  std::vector<bool> decisions;
  // Only whole frames are fed; a trailing partial frame is skipped.
  for (size_t frame = 0; frame < samples.size() / kSamplesPerFrame; ++frame) {
    decisions.push_back(component.ProcessFrame(FrameAt(samples, frame), kFrameBytes));
  }
  return decisions;
}

// Index of the last frame of the detector's first run of speech, or -1.
int EndOfFirstSpeech(const std::vector<bool>& detector) {
  const auto first = std::find(detector.begin(), detector.end(), true);
  if (first == detector.end()) return -1;
  // Finds the first false after the first true, and one less is the last true. If the speech runs
  // to the end, find returns end and the result is size - 1.
  return static_cast<int>(std::find(first, detector.end(), false) - detector.begin()) - 1;
}

std::string Text(const std::vector<bool>& decisions) {
  std::string text;
  // One character per frame, so a failed comparison prints two readable strings of 0 and 1.
  for (bool speech : decisions) text += speech ? '1' : '0';
  return text;
}

}  // namespace

TEST(AudioComponentTest, HoldsSpeechForSixteenFramesAndDropsItOnTheSeventeenth) {
  // 50 silent frames let the detector settle before the 5-frame burst, and 60 after it leave room
  // for the hang-over to run out.
  const auto samples = Stimulus(std::string(50, '.') + std::string(5, 'n') + std::string(60, '.'));
  const auto detector = DetectorDecisions(samples, kSamplesPerFrame, kSampleRate);
  const int first = static_cast<int>(std::find(detector.begin(), detector.end(), true) - detector.begin());
  const int last = EndOfFirstSpeech(detector);
  ASSERT_GE(last, 0) << Text(detector);
  // The number of true frames equals the length of the first run, so the detector heard one
  // contiguous run; the three ranges checked below assume it.
  ASSERT_EQ(std::count(detector.begin(), detector.end(), true), last - first + 1) << Text(detector);
  // At least one frame must follow the hang-over, so the drop back to silence can be seen.
  ASSERT_LT(last + kHangOver + 1, static_cast<int>(detector.size()));

  ComponentPtr component(CreateAudioComponent(kFrameBytes, kSampleRate, 1));
  ASSERT_NE(component, nullptr);
  const auto answers = ComponentDecisions(*component, samples);

  for (int i = 0; i < first; ++i) EXPECT_FALSE(answers[i]) << "before the first speech, frame " << i;
  // If the detector's run ends at frame 58, say, frames up to 74 answer speech and frame 75 does
  // not.
  for (int i = first; i <= last + kHangOver; ++i) EXPECT_TRUE(answers[i]) << "frame " << i;
  for (size_t i = last + kHangOver + 1; i < answers.size(); ++i) EXPECT_FALSE(answers[i]) << "frame " << i;
}

TEST(AudioComponentTest, SpeechDuringTheHangOverStartsTheCountAgain) {
  // A one-frame burst 40 frames after the first, to land inside the first run's hang-over.
  const auto samples = Stimulus(std::string(50, '.') + std::string(5, 'n') + std::string(40, '.') + "n" +
                                std::string(60, '.'));
  const auto detector = DetectorDecisions(samples, kSamplesPerFrame, kSampleRate);
  const int firstEnd = EndOfFirstSpeech(detector);
  ASSERT_GE(firstEnd, 0) << Text(detector);
  const int secondStart =
      static_cast<int>(std::find(detector.begin() + firstEnd + 1, detector.end(), true) - detector.begin());
  // This is asserted, not assumed, because the gap depends on how long the detector keeps hearing
  // speech after each burst.
  ASSERT_LE(secondStart - firstEnd, kHangOver) << "the second burst must be heard inside the hang-over: "
                                               << Text(detector);
  const int secondEnd = static_cast<int>(std::find(detector.begin() + secondStart, detector.end(), false) -
                                         detector.begin()) - 1;
  ASSERT_LT(secondEnd + kHangOver + 1, static_cast<int>(detector.size()));

  ComponentPtr component(CreateAudioComponent(kFrameBytes, kSampleRate, 1));
  const auto answers = ComponentDecisions(*component, samples);

  EXPECT_EQ(Text(answers), Text(WithHangOver(detector, kHangOver)));
  // The count restarts with the second run, so the last speech answer is at secondEnd + 16, not at
  // the end of the first run plus 16.
  EXPECT_TRUE(answers[secondEnd + kHangOver]);
  EXPECT_FALSE(answers[secondEnd + kHangOver + 1]);
}

TEST(AudioComponentTest, FrameOfAnotherSizeAnswersSpeechAndLeavesTheCountAlone) {
  const auto samples = Stimulus(std::string(50, '.') + std::string(5, 'n') + std::string(60, '.'));
  const auto detector = DetectorDecisions(samples, kSamplesPerFrame, kSampleRate);
  const int last = EndOfFirstSpeech(detector);
  ASSERT_GE(last, 0) << Text(detector);
  // Stray frames are sent before frame 10, before any speech has been heard, then 5 frames into
  // the hang-over and at its last frame.
  const std::vector<int> strangerBefore { 10, last + 5, last + kHangOver };
  // One sample short, one sample long, double, zero and negative; each must answer speech, even
  // before any speech has been heard.
  const std::array<int32_t, 5> otherSizes { kFrameBytes - 2, kFrameBytes + 2, kFrameBytes * 2, 0, -1 };

  ComponentPtr component(CreateAudioComponent(kFrameBytes, kSampleRate, 1));
  std::vector<bool> answers;
  for (size_t frame = 0; frame < detector.size(); ++frame) {
    // The stray calls come before the frame's regular call, so the regular sequence is unchanged
    // and must still match the reference.
    if (std::count(strangerBefore.begin(), strangerBefore.end(), static_cast<int>(frame)) != 0) {
      for (int32_t size : otherSizes) {
        EXPECT_TRUE(component->ProcessFrame(FrameAt(samples, frame), size)) << size << " bytes at " << frame;
      }
    }
    answers.push_back(component->ProcessFrame(FrameAt(samples, frame), kFrameBytes));
  }

  EXPECT_EQ(Text(answers), Text(WithHangOver(detector, kHangOver)));
}

// A null frame answers silence whatever size it claims, also in the hang-over where any frame of the
// right size answers speech, and leaves the count where it was.
TEST(AudioComponentTest, NullFrameAnswersSilenceAndLeavesTheCountAlone) {
  const auto samples = Stimulus(std::string(50, '.') + std::string(5, 'n') + std::string(60, '.'));
  const auto detector = DetectorDecisions(samples, kSamplesPerFrame, kSampleRate);
  const int last = EndOfFirstSpeech(detector);
  ASSERT_GE(last, 0) << Text(detector);
  // Null frames at the very start, in the silence, at the last speech frame, right after it and at
  // the end of the hang-over.
  const std::vector<int> nullBefore { 0, 10, last, last + 1, last + kHangOver };
  const std::array<int32_t, 5> sizes { kFrameBytes, kFrameBytes - 2, kFrameBytes * 2, 0, -1 };

  // The stereo component is only given null frames; it shows that the null answer does not depend
  // on the channel count.
  ComponentPtr component(CreateAudioComponent(kFrameBytes, kSampleRate, 2));
  ComponentPtr mono(CreateAudioComponent(kFrameBytes, kSampleRate, 1));
  std::vector<bool> answers;
  for (size_t frame = 0; frame < detector.size(); ++frame) {
    if (std::count(nullBefore.begin(), nullBefore.end(), static_cast<int>(frame)) != 0) {
      for (int32_t size : sizes) {
        EXPECT_FALSE(mono->ProcessFrame(nullptr, size)) << size << " bytes at " << frame;
        EXPECT_FALSE(component->ProcessFrame(nullptr, size)) << size << " bytes at " << frame << ", stereo";
      }
    }
    answers.push_back(mono->ProcessFrame(FrameAt(samples, frame), kFrameBytes));
  }

  EXPECT_EQ(Text(answers), Text(WithHangOver(detector, kHangOver)));
}

TEST(AudioComponentTest, FactoryRefusesArgumentsTheDetectorCannotWorkWith) {
  struct Arguments {
    int32_t frameBytes, sampleRate, channels;
  };
  // Refused here: no channels, no bytes, fewer bytes than one sample per channel, a rate that is
  // not positive, more than one second of samples per channel, and a rate above 384000.
  const Arguments refused[] {
    { 320, 8000, 0 }, { 320, 8000, -1 }, { 0, 8000, 1 }, { -320, 8000, 1 },
    { 1, 8000, 1 },   // less than one sample
    { 3, 8000, 2 },   // one sample for two channels
    { 7, 8000, 4 },   // less than one sample per channel
    { 320, 0, 1 },    { 320, -8000, 1 },
    { 16002, 8000, 1 },       // one sample more than a second
    { 64008, 8000, 4 },       // one sample per channel more than a second
    { 640, 384001, 1 },       // a sample rate above any audio interface's
  };
  for (const auto& a : refused) {
    ComponentPtr component(CreateAudioComponent(a.frameBytes, a.sampleRate, a.channels));
    EXPECT_EQ(component, nullptr) << a.frameBytes << " bytes, " << a.sampleRate << " Hz, " << a.channels
                                  << " channels";
  }

  // These sit at the edges: 2 bytes mono is exactly one sample, 4 bytes stereo is one per channel,
  // and 16000 bytes at 8000 Hz mono is exactly one second.
  const Arguments accepted[] {
    { 320, 8000, 1 }, { 1280, 16000, 2 }, { 2, 8000, 1 }, { 4, 8000, 2 }, { 7, 8000, 1 }, { 8, 44100, 4 },
    { 16000, 8000, 1 }, { 64000, 8000, 4 }, { 7680, 384000, 1 },  // a second per channel; the highest rate
  };
  for (const auto& a : accepted) {
    ComponentPtr component(CreateAudioComponent(a.frameBytes, a.sampleRate, a.channels));
    ASSERT_NE(component, nullptr) << a.frameBytes << " bytes, " << a.sampleRate << " Hz, " << a.channels
                                  << " channels";
    // Each accepted component must also take a frame of its own size; digital silence answers no
    // speech.
    const std::vector<char> silence(a.frameBytes, 0);
    EXPECT_FALSE(component->ProcessFrame(silence.data(), a.frameBytes));
  }
}

// Huge frames crashed inside speexdsp or took many seconds and gigabytes; each runs in a process
// of its own, so that a crash fails this test alone.
TEST(AudioComponentTest, HugeFramesAreRefusedWithoutCrashing) {
  constexpr int32_t kMiB { 1 << 20 };
  for (const int32_t frameBytes : { 128 * kMiB, 256 * kMiB, 1024 * kMiB }) {
    // The child exits 0 only when the factory returns null, so a frame that is accepted, or a
    // crash in the child, fails the expectation.
    ks_testing::ChildProcess child([frameBytes] { return CreateAudioComponent(frameBytes, 48000, 1) == nullptr ? 0 : 1; });
    EXPECT_EQ(child.exitCode(std::chrono::seconds(60)), 0) << frameBytes << " bytes";
  }
}

TEST(AudioComponentTest, DownMixAveragesChannelsTruncatingTowardZero) {
  struct Case {
    std::vector<int16_t> interleaved;
    int32_t channels;
    std::vector<int16_t> mono;
  };
  // (1000 + -3001) / 2 = -1000.5, truncated toward zero to -1000; (-5 - 5 - 6) / 3 = -5.33 gives
  // -5, and (7 + 8 + 9) / 3 gives 8.
  const Case cases[] {
    { { 1000, -3001 }, 2, { -1000 } },
    { { 30000, 30000, 30000, 30000 }, 4, { 30000 } },
    { { -32768, -32768, -32768, -32768 }, 4, { -32768 } },
    { { 32767, 32767, 32767 }, 3, { 32767 } },
    { { -1, 0, 1, 2, 3, 4 }, 2, { 0, 1, 3 } },
    { { -5, -5, -6, 7, 8, 9 }, 3, { -5, 8 } },
    { { 12, -7, 32767, -32768 }, 1, { 12, -7, 32767, -32768 } },
    { std::vector<int16_t>(100000, 32767), 100000, { 32767 } },  // past a 32-bit sum
    { std::vector<int16_t>(100000, -32768), 100000, { -32768 } },
  };
  for (const auto& c : cases) {
    // The extra slot holds 4321; a write past frameBytes / 2 / channels samples would change it.
    std::vector<int16_t> mono(c.mono.size() + 1, 4321);
    const auto bytes = static_cast<int32_t>(c.interleaved.size() * 2);
    AudioComponent::DownMix(reinterpret_cast<const char*>(c.interleaved.data()), bytes, c.channels, mono.data());
    EXPECT_EQ(std::vector<int16_t>(mono.begin(), mono.end() - 1), c.mono) << c.channels << " channels";
    EXPECT_EQ(mono.back(), 4321) << "wrote past the mono frame";
  }
}

TEST(AudioComponentTest, SetSpeechProbabilitiesPutsBothAtSixtyWhateverTheArgument) {
  for (int32_t argument : { 90, 0, -1, 60 }) {
    // Made by Create rather than the factory, so the test can reach the testing accessor; Destroy
    // ends it.
    AudioComponent* component = AudioComponent::Create(kFrameBytes, kSampleRate, 1);
    ASSERT_NE(component, nullptr);
    component->SetSpeechProbabilities(argument);
    EXPECT_EQ(component->GetStartProbability(), 60) << argument;
    EXPECT_EQ(component->GetContinueProbabilityForTesting(), 60) << argument;
    component->Destroy();
  }
}

// An outside program knows only the factory's name and the slot order; it calls each slot as a plain
// function that takes the object first.
TEST(AudioComponentTest, OutsideCallerReachesTheOperationsByVirtualTableSlot) {
  using Factory = void* (*)(int32_t, int32_t, int32_t);
  using DestroySlot = void (*)(void*);
  using ProcessFrameSlot = bool (*)(void*, const char*, int32_t);
  using SetSpeechProbabilitiesSlot = void (*)(void*, int32_t);
  using GetStartProbabilitySlot = int32_t (*)(void*);

  // Loaded the way an outside program would load it; the factory is reached only by its name.
  void* library = dlopen((ks_testing::LibDir() / "libsoundkit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto create = reinterpret_cast<Factory>(dlsym(library, "CreateAudioComponent"));
  ASSERT_NE(create, nullptr);
  void* component = create(kFrameBytes, kSampleRate, 1);
  ASSERT_NE(component, nullptr);
  // Under g++ the object's first word points to its virtual table. Slots 0 to 3 follow the
  // declaration order in IAudioComponent, because no virtual destructor takes slots ahead of them.
  void* const* table = *static_cast<void* const* const*>(component);
  const auto destroy = reinterpret_cast<DestroySlot>(table[0]);
  const auto processFrame = reinterpret_cast<ProcessFrameSlot>(table[1]);
  const auto setSpeechProbabilities = reinterpret_cast<SetSpeechProbabilitiesSlot>(table[2]);
  const auto getStartProbability = reinterpret_cast<GetStartProbabilitySlot>(table[3]);
  // 20 silent frames then 5 noisy ones; the two asserts below make sure the expected answers begin
  // with silence and end with speech.
  const auto samples = Stimulus(std::string(20, '.') + std::string(5, 'n'));
  const auto expected = WithHangOver(DetectorDecisions(samples, kSamplesPerFrame, kSampleRate), kHangOver);
  ASSERT_FALSE(expected.front());
  ASSERT_TRUE(expected.back());
  ReferenceDetector reference(kSamplesPerFrame, kSampleRate);
  // The detector's default start probability must differ from 60, or the check after the setter
  // could not show a change.
  ASSERT_NE(reference.StartProbability(), 60);

  // A frame one byte short answers speech and must not disturb the sequence that follows.
  EXPECT_TRUE(processFrame(component, FrameAt(samples, 0), kFrameBytes - 1));
  for (size_t frame = 0; frame < expected.size(); ++frame) {
    EXPECT_EQ(processFrame(component, FrameAt(samples, frame), kFrameBytes), expected[frame]) << frame;
  }
  // Before the setter, the component reports the detector's default.
  EXPECT_EQ(getStartProbability(component), reference.StartProbability());
  setSpeechProbabilities(component, 90);
  EXPECT_EQ(getStartProbability(component), 60);
  destroy(component);  // the leak checker of the sanitizer build tells whether this freed the object

  dlclose(library);
}

TEST(AudioComponentTest, LibraryExportsOnlyTheFactory) {
  // Any other defined dynamic symbol fails the comparison.
  EXPECT_EQ(ks_testing::DefinedDynamicSymbols(ks_testing::LibDir() / "libsoundkit.so"),
            std::set<std::string> { "CreateAudioComponent" });
}
