/*
 * Runs the component over the synthesized sentences of SpeechFixtures at 8 and 16 kHz, in 20 ms
 * frames. Its answers must match a plain speexdsp detector plus the hang-over on every frame. They
 * must not change when the same mono signal is copied into 2 or 4 channels. They must cover nearly
 * all loud frames and few trailing silent ones, and the caller's samples must stay as they were.
 */
#include "AudioComponent.h"
#include "IAudioComponent.h"
#include "support/ComponentPtr.h"
#include "support/ReferenceDetector.h"
#include "support/SpeechFixtures.h"

#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <ostream>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using soundkit_testing::ComponentPtr;
using soundkit_testing::DetectorDecisions;
using soundkit_testing::LevelDbfs;
using soundkit_testing::ReferenceDetector;
using soundkit_testing::SpeechFixtures;
using soundkit_testing::WithHangOver;

namespace {

constexpr int kFramesPerSecond { 50 };  // 20 ms frames
constexpr int kHangOver { AudioComponent::kHangOverFrames };
constexpr double kSpokenLevelDbfs { -40.0 };

// 8000 Hz gives 160 samples per frame, 16000 Hz gives 320.
int SamplesPerFrame(int sampleRate) { return sampleRate / kFramesPerSecond; }

std::vector<bool> ComponentDecisions(const int16_t* samples, size_t count, int sampleRate, int channels) {
  // Samples per frame times channels: at 8 kHz stereo that is 320 interleaved samples, or 640
  // bytes.
  const size_t frameSamples = static_cast<size_t>(SamplesPerFrame(sampleRate)) * channels;
  const auto frameBytes = static_cast<int32_t>(frameSamples * sizeof(int16_t));
  ComponentPtr component(CreateAudioComponent(frameBytes, sampleRate, channels));
  std::vector<bool> decisions;
  // If the factory refuses, the result is an empty vector, which the callers assert against or
  // compare as text.
  if (component == nullptr) return decisions;
  // Only whole frames are fed; a partial last frame is dropped.
  for (size_t at = 0; at + frameSamples <= count; at += frameSamples) {
    decisions.push_back(component->ProcessFrame(reinterpret_cast<const char*>(samples + at), frameBytes));
  }
  return decisions;
}

std::vector<bool> ComponentDecisions(const std::vector<int16_t>& samples, int sampleRate, int channels) {
  return ComponentDecisions(samples.data(), samples.size(), sampleRate, channels);
}

std::vector<double> FrameLevels(const std::vector<int16_t>& mono, int sampleRate) {
  const size_t frameSamples = SamplesPerFrame(sampleRate);
  std::vector<double> levels;
  for (size_t at = 0; at + frameSamples <= mono.size(); at += frameSamples) {
    // One level per whole frame, so index i matches the component's decision for the same 20 ms.
    levels.push_back(LevelDbfs(mono.data() + at, frameSamples));
  }
  return levels;
}

std::string Text(const std::vector<bool>& decisions) {
  std::string text;
  for (bool speech : decisions) text += speech ? '1' : '0';
  return text;
}

// A copy of the samples in pages that cannot be written: a write through the caller's pointer faults.
class ReadOnlyCopy {
 public:
  explicit ReadOnlyCopy(const std::vector<int16_t>& samples) : m_bytes(samples.size() * sizeof(int16_t)) {
    // Mapped writable only long enough to copy the samples in, then made read-only, so the
    // component can read through samples() but a write faults.
    m_memory = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_memory == MAP_FAILED) throw std::runtime_error("mmap failed");
    std::memcpy(m_memory, samples.data(), m_bytes);
    if (mprotect(m_memory, m_bytes, PROT_READ) != 0) throw std::runtime_error("mprotect failed");
  }
  ~ReadOnlyCopy() { munmap(m_memory, m_bytes); }
  ReadOnlyCopy(const ReadOnlyCopy&) = delete;
  ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

  const int16_t* samples() const { return static_cast<const int16_t*>(m_memory); }
  size_t count() const { return m_bytes / sizeof(int16_t); }

 private:
  size_t m_bytes { 0 };
  void* m_memory { nullptr };
};

// Figures measured on the espeak-ng sentences of SpeechFixtures (espeak-ng 1.51, sox 14.4.2, speexdsp
// 1.2.1), 20 ms frames; the thresholds below leave room for other versions of the three.
// The detector itself goes on hearing speech for 3 (8 kHz) or 5 (16 kHz) frames of digital silence
// after the last spoken frame; the hang-over follows those, so of the 149 trailing frames beyond 16
// frames after the last spoken one, 19 and 21 are answered speech.
struct RateCase {
  int sampleRate;
  double measuredSpokenShare;    // spoken frames after the warm-up answered speech: 202/202, 204/204
  double measuredTrailingShare;  // digital silence beyond the hang-over answered speech
};

// The measured shares appear only in failure messages; passing is judged by the two constants
// below.
const RateCase kRates[] {
  { 8000, 1.000, 0.128 },
  { 16000, 1.000, 0.141 },
};

// gtest prints the parameter by its rate instead of as raw bytes.
void PrintTo(const RateCase& rate, std::ostream* out) { *out << rate.sampleRate << " Hz"; }

// At least 90% of loud frames must answer speech, and at most 25% of the trailing silence may.
constexpr double kMinimumSpokenShare { 0.9 };
constexpr double kMaximumTrailingShare { 0.25 };

class SpeechDetectionTest : public ::testing::TestWithParam<RateCase> {
 protected:
  int rate() const { return GetParam().sampleRate; }

  ks_testing::TempHome m_home;
  // Declared after m_home because members are built in declaration order, so m_home.path() is
  // ready when this one is built.
  SpeechFixtures m_fixtures { m_home.path() };
};

}  // namespace

TEST_P(SpeechDetectionTest, DecisionsEqualThePlainDetectorsWithTheHangOverOnEveryFrame) {
  const auto mono = m_fixtures.Mono(rate());
  const auto detector = DetectorDecisions(mono, SamplesPerFrame(rate()), rate());
  // The detector must hear both speech and silence in the fixture, or matching it would show
  // little.
  ASSERT_NE(std::count(detector.begin(), detector.end(), true), 0);
  ASSERT_NE(std::count(detector.begin(), detector.end(), false), 0);

  const auto answers = ComponentDecisions(mono, rate(), 1);

  EXPECT_EQ(Text(answers), Text(WithHangOver(detector, kHangOver)));
}

TEST_P(SpeechDetectionTest, EqualChannelsDecideAsTheMonoFile) {
  const auto mono = m_fixtures.Mono(rate());
  const auto monoAnswers = ComponentDecisions(mono, rate(), 1);
  ASSERT_FALSE(monoAnswers.empty());

  for (int channels : { 2, 4 }) {
    const auto mixed = m_fixtures.MultiChannel(rate(), channels);
    ASSERT_EQ(mixed.size(), mono.size() * channels);
    // Each interleaved sample equals the mono sample at its position, so averaging equal copies
    // gives back the mono value exactly.
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], mono[i / channels]) << i;

    const auto answers = ComponentDecisions(mixed, rate(), channels);

    EXPECT_EQ(Text(answers), Text(monoAnswers)) << channels << " channels";
  }
}

TEST_P(SpeechDetectionTest, TellsSpeechFromSilence) {
  const auto mono = m_fixtures.Mono(rate());
  const auto levels = FrameLevels(mono, rate());
  const auto answers = ComponentDecisions(mono, rate(), 1);
  ASSERT_EQ(answers.size(), levels.size());

  // The first second (50 frames) is left out of the shares while the detector adapts; frames in it
  // are only checked to answer silence.
  const size_t warmUp = kFramesPerSecond;
  size_t spoken = 0;
  size_t spokenAsSpeech = 0;
  size_t lastSpoken = 0;
  for (size_t i = warmUp; i < levels.size(); ++i) {
    // Frames above -40 dBFS count as spoken.
    if (levels[i] <= kSpokenLevelDbfs) continue;
    ++spoken;
    spokenAsSpeech += answers[i] ? 1 : 0;
    lastSpoken = i;
  }
  ASSERT_GT(spoken, static_cast<size_t>(kFramesPerSecond)) << "too little speech in the fixture";

  size_t trailing = 0;
  size_t trailingAsSpeech = 0;
  // Starts past the hang-over after the last spoken frame, so any speech answer here comes from
  // the detector's own lingering decisions.
  for (size_t i = lastSpoken + kHangOver + 1; i < levels.size(); ++i) {
    ASSERT_LT(levels[i], -200.0) << "frame " << i << " should be digital silence";
    ++trailing;
    trailingAsSpeech += answers[i] ? 1 : 0;
  }
  // At least two seconds of trailing silence, so the trailing share rests on 100 frames or more.
  ASSERT_GE(trailing, static_cast<size_t>(2 * kFramesPerSecond));

  const double spokenShare = static_cast<double>(spokenAsSpeech) / spoken;
  const double trailingShare = static_cast<double>(trailingAsSpeech) / trailing;
  EXPECT_GE(spokenShare, kMinimumSpokenShare) << "measured " << GetParam().measuredSpokenShare;
  EXPECT_LE(trailingShare, kMaximumTrailingShare) << "measured " << GetParam().measuredTrailingShare;
  // The last 50 frames must all answer silence.
  const auto lastSecond = answers.end() - kFramesPerSecond;
  EXPECT_EQ(std::count(lastSecond, answers.end(), true), 0) << Text(answers);
  const auto beforeSpeech = answers.begin() + warmUp;
  EXPECT_EQ(std::count(answers.begin(), beforeSpeech, true), 0) << Text(answers);
}

TEST_P(SpeechDetectionTest, CallersFramesAreNeverModified) {
  const auto mono = m_fixtures.Mono(rate());
  const auto stereo = m_fixtures.MultiChannel(rate(), 2);
  // The detector rewrites the frames it is given: handing it the caller's frame would show here.
  auto processed = mono;
  ReferenceDetector reference(SamplesPerFrame(rate()), rate());
  for (size_t at = 0; at + SamplesPerFrame(rate()) <= processed.size(); at += SamplesPerFrame(rate())) {
    reference.IsSpeechInPlace(processed.data() + at);
  }
  ASSERT_NE(processed, mono);

  for (const auto* samples : { &mono, &stereo }) {
    const int channels = samples == &mono ? 1 : 2;
    // Both mono and stereo are read from read-only pages, and the contents are compared with the
    // originals afterwards.
    const ReadOnlyCopy copy(*samples);
    const auto answers = ComponentDecisions(copy.samples(), copy.count(), rate(), channels);
    ASSERT_FALSE(answers.empty());
    EXPECT_TRUE(std::equal(samples->begin(), samples->end(), copy.samples())) << channels << " channels";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, SpeechDetectionTest, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           // Test names end in Rate8000 or Rate16000.
                           return "Rate" + std::to_string(info.param.sampleRate);
                         });
