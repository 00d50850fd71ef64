#pragma once

#include "IAudioComponent.h"

#include <speex/speex_preprocess.h>

#include <cstdint>
#include <vector>

// Tells, frame by frame, whether a stream of interleaved 16-bit PCM carries speech. The decision is the
// speexdsp preprocessor's voice detector on the mono mix of each frame; once speech has been heard the
// component keeps answering "speech" for kHangOverFrames more frames, so that short pauses between
// words do not cut the speaker off. One thread at a time; separate objects are independent.
class AudioComponent final : public IAudioComponent {
 public:
  static constexpr int32_t kHangOverFrames { 16 };

  // Null when the arguments leave the detector nothing to work with or memory runs out.
  static AudioComponent* Create(int32_t frameBytes, int32_t sampleRate, int32_t channels);

  // Averages each group of interleaved samples of one frame into one mono sample (truncated toward
  // zero); writes frameBytes / 2 / channels samples to mono.
  static void DownMix(const char* frame, int32_t frameBytes, int32_t channels, spx_int16_t* mono);

  // The slot order is part of the interface (see IAudioComponent).
  void Destroy() override;
  bool ProcessFrame(const char* data, int32_t bytes) override;
  void SetSpeechProbabilities(int32_t ignored) override;
  int32_t GetStartProbability() override;

  // For tests: the detector's continue probability, in percent.
  int32_t GetContinueProbabilityForTesting() const;

 private:
  AudioComponent(int32_t frameBytes, int32_t sampleRate, int32_t channels);
  ~AudioComponent();
  AudioComponent(const AudioComponent&) = delete;
  AudioComponent& operator=(const AudioComponent&) = delete;

  SpeexPreprocessState* m_preprocessor { nullptr };
  // -1 until the first speech frame, 0 right after one, then the silent frames since, up to 16.
  int32_t m_silenceCounter { -1 };
  int32_t m_frameBytes { 0 };
  int32_t m_channels { 1 };
  // The detector processes its input in place; the caller's frame is copied here first.
  std::vector<spx_int16_t> m_work;
};
