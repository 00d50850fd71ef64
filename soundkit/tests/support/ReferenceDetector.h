#pragma once
// A plain speexdsp preprocessor with voice detection on, set up as the component sets up its own, to
// run side by side with the component on the same frames.

#include <speex/speex_preprocess.h>

#include <cstdint>
#include <vector>

namespace soundkit_testing {

class ReferenceDetector {
 public:
  ReferenceDetector(int samplesPerFrame, int sampleRate);
  ~ReferenceDetector();
  ReferenceDetector(const ReferenceDetector&) = delete;
  ReferenceDetector& operator=(const ReferenceDetector&) = delete;

  // Runs the detector on a copy of one mono frame.
  bool IsSpeech(const int16_t* frame);
  // Runs the detector on the frame itself, which it overwrites with the processed audio.
  bool IsSpeechInPlace(int16_t* frame);

  int32_t StartProbability() const;

 private:
  SpeexPreprocessState* m_state { nullptr };
  std::vector<int16_t> m_work;
};

// The decisions of one mono stream, frame by frame.
std::vector<bool> DetectorDecisions(const std::vector<int16_t>& mono, int samplesPerFrame, int sampleRate);

// What a listener with a hang-over answers: speech when the detector heard speech in this frame or in
// one of the `hangOver` frames before it.
std::vector<bool> WithHangOver(const std::vector<bool>& detector, int hangOver);

}  // namespace soundkit_testing
