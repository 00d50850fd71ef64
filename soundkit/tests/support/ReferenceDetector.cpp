/*
 * Wraps a speexdsp preprocessor with voice detection switched on, as the tests' measure of what
 * the component should answer. IsSpeech copies the frame into the object's own buffer before the
 * detector rewrites it, while IsSpeechInPlace lets the caller's frame be rewritten.
 * DetectorDecisions runs one fresh detector over whole frames, and WithHangOver marks each frame
 * as speech when it or one of the hangOver frames before it was.
 */
#include "support/ReferenceDetector.h"

#include <algorithm>
#include <stdexcept>

namespace soundkit_testing {

ReferenceDetector::ReferenceDetector(int samplesPerFrame, int sampleRate)
    : m_state(speex_preprocess_state_init(samplesPerFrame, sampleRate)),
      m_work(static_cast<size_t>(samplesPerFrame)) {
  if (m_state == nullptr) throw std::runtime_error("speex_preprocess_state_init failed");
  spx_int32_t on = 1;
  speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_VAD, &on);
}

ReferenceDetector::~ReferenceDetector() { speex_preprocess_state_destroy(m_state); }

bool ReferenceDetector::IsSpeech(const int16_t* frame) {
  // Copies exactly the samplesPerFrame given at construction, which is the length the state was
  // built for.
  std::copy(frame, frame + m_work.size(), m_work.begin());
  return IsSpeechInPlace(m_work.data());
}

// With voice detection on, speex_preprocess returns nonzero when it judges the frame to be speech.
bool ReferenceDetector::IsSpeechInPlace(int16_t* frame) { return speex_preprocess(m_state, frame, nullptr) != 0; }

int32_t ReferenceDetector::StartProbability() const {
  spx_int32_t start = 0;
  speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_GET_PROB_START, &start);
  return start;
}

std::vector<bool> DetectorDecisions(const std::vector<int16_t>& mono, int samplesPerFrame, int sampleRate) {
  ReferenceDetector detector(samplesPerFrame, sampleRate);
  std::vector<bool> decisions;
  for (size_t at = 0; at + samplesPerFrame <= mono.size(); at += samplesPerFrame) {
    decisions.push_back(detector.IsSpeech(mono.data() + at));
  }
  return decisions;
}

std::vector<bool> WithHangOver(const std::vector<bool>& detector, int hangOver) {
  std::vector<bool> answers(detector.size(), false);
  for (size_t i = 0; i < detector.size(); ++i) {
    // The window is clipped at the start: with hangOver 16, frame 20 looks at frames 4 to 20, and
    // frame 3 at frames 0 to 3.
    const size_t from = i >= static_cast<size_t>(hangOver) ? i - hangOver : 0;
    answers[i] = std::any_of(detector.begin() + from, detector.begin() + i + 1, [](bool speech) { return speech; });
  }
  return answers;
}

}  // namespace soundkit_testing
