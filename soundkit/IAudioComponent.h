#pragma once
// The voice activity component as outside programs see it: one factory exported by name, and an
// object reached through its virtual table.

#include <cstdint>

#define SOUNDKIT_EXPORT __attribute__((visibility("default")))

// Callers outside the library reach these operations by their position in the virtual table, so the
// slot order is part of the interface. There is no virtual destructor (g++ would give it two slots);
// the object is ended by Destroy.
class IAudioComponent {
 public:
  virtual void Destroy() = 0;
  virtual bool ProcessFrame(const char* data, int32_t bytes) = 0;
  virtual void SetSpeechProbabilities(int32_t ignored) = 0;
  virtual int32_t GetStartProbability() = 0;

 protected:
  ~IAudioComponent() = default;
};

// frameBytes is the size of one interleaved frame of signed 16-bit little-endian samples. Returns null
// when the arguments leave the detector nothing to work with (channels below 1, frameBytes not holding
// one sample per channel, sampleRate not positive) or when memory runs out.
extern "C" SOUNDKIT_EXPORT IAudioComponent* CreateAudioComponent(int32_t frameBytes, int32_t sampleRate,
                                                                 int32_t channels);
