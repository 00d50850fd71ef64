#pragma once
// Spoken audio made at test time: espeak-ng speaks a few sentences, sox resamples them, pads them with
// digital silence and mixes them to several channels. Everything is written into the folder given (a TempHome).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundkit_testing {

class SpeechFixtures {
 public:
  static constexpr double kLeadingSilenceSeconds { 1.5 };
  static constexpr double kTrailingSilenceSeconds { 3.0 };

  explicit SpeechFixtures(std::filesystem::path folder);

  // The speech at this rate, digital silence before and after, signed 16-bit samples.
  std::vector<int16_t> Mono(int sampleRate);
  // The same file on `channels` equal channels, interleaved.
  std::vector<int16_t> MultiChannel(int sampleRate, int channels);

 private:
  std::filesystem::path Spoken();
  std::filesystem::path MonoFile(int sampleRate);

  std::filesystem::path m_folder;
};

// Runs a program with these arguments (no shell) and waits a bounded time for it; throws when it
// cannot start, fails or hangs.
void RunProgram(const std::vector<std::string>& arguments);

std::vector<int16_t> ReadSamples(const std::filesystem::path& rawFile);

// The level of a stretch of samples relative to full scale, in dB (very low for digital silence).
double LevelDbfs(const int16_t* samples, size_t count);

}  // namespace soundkit_testing
