// Frames per second of the voice activity component, made through the exported factory, against a
// plain speexdsp loop over the same audio in the same run. The plain loop does the work the component
// cannot avoid: it copies each frame (the preprocessor overwrites its input) and, for stereo, mixes it
// down the same way. The goal is the component at 95% or more of the plain loop.

#include "BenchGoal.h"
#include "IAudioComponent.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerSecond { 50 };  // 20 ms frames
constexpr int kAudioSeconds { 20 };
constexpr int kPassesPerRound { 10 };
constexpr int kRounds { 7 };
constexpr double kGoal { 0.95 };

struct Setup {
  const char* name;
  int sampleRate;
  int channels;
};

const Setup kSetups[] {
  { "mono 8 kHz / 20 ms", 8000, 1 },
  { "stereo 16 kHz / 20 ms", 16000, 2 },
};

// Alternating seconds of a voiced sound (a buzz with harmonics over a little noise) and digital
// silence, so that the detector spends time in both of its states (it takes even faint noise for
// speech). Channels differ by their noise.
std::vector<int16_t> MakeAudio(const Setup& setup) {
  std::mt19937 noise(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const size_t samples = static_cast<size_t>(setup.sampleRate) * kAudioSeconds;
  std::vector<int16_t> audio;
  audio.reserve(samples * setup.channels);
  for (size_t i = 0; i < samples; ++i) {
    const bool voiced = (i / setup.sampleRate) % 2 == 0;
    const double t = static_cast<double>(i) / setup.sampleRate;
    double buzz = 0;
    if (voiced) {
      for (int harmonic = 1; harmonic <= 12; ++harmonic) buzz += std::sin(2 * M_PI * 140 * harmonic * t) / harmonic;
    }
    for (int channel = 0; channel < setup.channels; ++channel) {
      const double value = 6000 * buzz + (voiced ? 300 * unit(noise) : 0.0);
      audio.push_back(static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)));
    }
  }
  return audio;
}

struct Run {
  double seconds;
  long speechFrames;  // kept so that no work can be left out
};

Run RunComponent(const Setup& setup, const std::vector<int16_t>& audio) {
  const size_t frameSamples = static_cast<size_t>(setup.sampleRate / kFramesPerSecond) * setup.channels;
  const auto frameBytes = static_cast<int32_t>(frameSamples * sizeof(int16_t));
  IAudioComponent* component = CreateAudioComponent(frameBytes, setup.sampleRate, setup.channels);
  if (component == nullptr) return { 0, 0 };
  long speech = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPassesPerRound; ++pass) {
    for (size_t at = 0; at + frameSamples <= audio.size(); at += frameSamples) {
      speech += component->ProcessFrame(reinterpret_cast<const char*>(audio.data() + at), frameBytes) ? 1 : 0;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  component->Destroy();
  return { elapsed.count(), speech };
}

Run RunPlainLoop(const Setup& setup, const std::vector<int16_t>& audio) {
  const int monoSamples = setup.sampleRate / kFramesPerSecond;
  const size_t frameSamples = static_cast<size_t>(monoSamples) * setup.channels;
  SpeexPreprocessState* state = speex_preprocess_state_init(monoSamples, setup.sampleRate);
  spx_int32_t on = 1;
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_VAD, &on);
  std::vector<spx_int16_t> work(monoSamples);
  long speech = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPassesPerRound; ++pass) {
    for (size_t at = 0; at + frameSamples <= audio.size(); at += frameSamples) {
      const int16_t* frame = audio.data() + at;
      if (setup.channels == 1) {
        std::memcpy(work.data(), frame, monoSamples * sizeof(int16_t));
      } else {
        for (int i = 0; i < monoSamples; ++i) {
          int32_t sum = 0;
          for (int c = 0; c < setup.channels; ++c) sum += frame[i * setup.channels + c];
          work[i] = static_cast<spx_int16_t>(std::clamp<int32_t>(sum / setup.channels, -32768, 32767));
        }
      }
      speech += speex_preprocess(state, work.data(), nullptr) != 0 ? 1 : 0;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  speex_preprocess_state_destroy(state);
  return { elapsed.count(), speech };
}

}  // namespace

int main() {
  for (const auto& setup : kSetups) {
    const auto audio = MakeAudio(setup);
    const double frames = static_cast<double>(kPassesPerRound) * kFramesPerSecond * kAudioSeconds;
    // Rounds alternate so that both sides see the same state of the machine; the fastest round of
    // each counts, as the one least disturbed by other work.
    double componentBest = std::numeric_limits<double>::max();
    double plainBest = std::numeric_limits<double>::max();
    long componentSpeech = 0;
    long plainSpeech = 0;
    for (int round = 0; round < kRounds; ++round) {
      const Run component = RunComponent(setup, audio);
      const Run plain = RunPlainLoop(setup, audio);
      componentBest = std::min(componentBest, component.seconds);
      plainBest = std::min(plainBest, plain.seconds);
      componentSpeech = component.speechFrames;
      plainSpeech = plain.speechFrames;
    }
    const double componentRate = frames / componentBest;
    const double plainRate = frames / plainBest;
    const double ratio = componentRate / plainRate;
    const std::string what = std::string(setup.name) + ", component / plain speexdsp";
    const std::string verdict = ks_bench::CheckGoal(what.c_str(), ratio, ks_bench::Bound::AtLeast, kGoal);
    std::printf("%-22s component %10.0f frames/s   plain speexdsp %10.0f frames/s   ratio %.3f  (%s)\n",
                setup.name, componentRate, plainRate, ratio, verdict.c_str());
    std::printf("%-22s speech frames per round: component %ld, plain detector %ld (the component adds the "
                "hang-over)\n",
                "", componentSpeech, plainSpeech);
  }
  return 0;
}
