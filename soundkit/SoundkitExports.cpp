/*
 * Exports the factory by its C name; it passes the arguments unchanged to AudioComponent::Create
 * and returns that result.
 */
#include "AudioComponent.h"
#include "IAudioComponent.h"

extern "C" SOUNDKIT_EXPORT IAudioComponent* CreateAudioComponent(int32_t frameBytes, int32_t sampleRate,
                                                                 int32_t channels) {
  return AudioComponent::Create(frameBytes, sampleRate, channels);
}
