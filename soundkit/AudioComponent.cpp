#include "AudioComponent.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int32_t kBytesPerSample { 2 };
// Above this the detector's buffers grow without use; no audio interface runs faster.
constexpr int32_t kMaxSampleRate { 384000 };
// Both detector probabilities, in percent, that SetSpeechProbabilities puts in place.
constexpr spx_int32_t kSpeechProbability { 60 };

int32_t SamplesPerChannel(int32_t frameBytes, int32_t channels) {
  return frameBytes / kBytesPerSample / channels;
}

// The detector divides by the frame size and the sample rate and crashes on 0; its memory and time
// grow with the frame, and it crashes on frames of 256 MiB and more. A frame holds at most one
// second of audio per channel.
bool ArgumentsUsable(int32_t frameBytes, int32_t sampleRate, int32_t channels) {
  if (channels < 1 || frameBytes <= 0 || sampleRate <= 0 || sampleRate > kMaxSampleRate) return false;
  const int32_t samples = SamplesPerChannel(frameBytes, channels);
  return samples >= 1 && samples <= sampleRate;
}

// Samples are little-endian whatever the host; the frame may be unaligned.
int32_t SampleAt(const char* frame, int32_t index) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame) + index * kBytesPerSample;
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace

AudioComponent* AudioComponent::Create(int32_t frameBytes, int32_t sampleRate, int32_t channels) {
  if (!ArgumentsUsable(frameBytes, sampleRate, channels)) return nullptr;
  AudioComponent* component = nullptr;
  try {
    component = new AudioComponent(frameBytes, sampleRate, channels);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (component->m_preprocessor == nullptr) {
    component->Destroy();
    return nullptr;
  }
  return component;
}

AudioComponent::AudioComponent(int32_t frameBytes, int32_t sampleRate, int32_t channels)
    : m_frameBytes(frameBytes),
      m_channels(channels),
      m_work(static_cast<size_t>(SamplesPerChannel(frameBytes, channels))) {
  m_preprocessor = speex_preprocess_state_init(static_cast<int>(m_work.size()), sampleRate);
  if (m_preprocessor == nullptr) return;
  spx_int32_t on = 1;
  speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_VAD, &on);
}

AudioComponent::~AudioComponent() {
  if (m_preprocessor != nullptr) speex_preprocess_state_destroy(m_preprocessor);
}

void AudioComponent::Destroy() { delete this; }

bool AudioComponent::ProcessFrame(const char* data, int32_t bytes) {
  // No frame carries no speech, whatever size it claims; the count is left as it is.
  if (data == nullptr) return false;
  // A frame of another size cannot be analysed; it neither ends speech nor moves the hang-over.
  if (bytes != m_frameBytes) return true;

  DownMix(data, bytes, m_channels, m_work.data());
  const bool speech = speex_preprocess(m_preprocessor, m_work.data(), nullptr) != 0;

  if (speech) {
    m_silenceCounter = 0;
    return true;
  }
  if (m_silenceCounter == -1 || m_silenceCounter >= kHangOverFrames) return false;
  ++m_silenceCounter;
  return true;
}

void AudioComponent::SetSpeechProbabilities(int32_t /*ignored*/) {
  spx_int32_t start = kSpeechProbability;
  speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_PROB_START, &start);
  spx_int32_t continuing = kSpeechProbability;
  speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_PROB_CONTINUE, &continuing);
}

int32_t AudioComponent::GetStartProbability() {
  spx_int32_t start = 0;
  speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_GET_PROB_START, &start);
  return start;
}

int32_t AudioComponent::GetContinueProbabilityForTesting() const {
  spx_int32_t continuing = 0;
  speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_GET_PROB_CONTINUE, &continuing);
  return continuing;
}

void AudioComponent::DownMix(const char* frame, int32_t frameBytes, int32_t channels, spx_int16_t* mono) {
  const int32_t samples = SamplesPerChannel(frameBytes, channels);
  if (channels <= 1) {
    for (int32_t i = 0; i < samples; ++i) mono[i] = static_cast<spx_int16_t>(SampleAt(frame, i));
    return;
  }
  for (int32_t i = 0; i < samples; ++i) {
    // 64 bits: 65,538 channels of full-scale samples already overflow 32.
    int64_t sum = 0;
    for (int32_t c = 0; c < channels; ++c) sum += SampleAt(frame, i * channels + c);
    const int64_t mean = sum / channels;
    mono[i] = static_cast<spx_int16_t>(std::clamp<int64_t>(mean, std::numeric_limits<int16_t>::min(),
                                                           std::numeric_limits<int16_t>::max()));
  }
}
