/*
 * Builds spoken test audio on demand and keeps each result as a file in the fixture's folder.
 * Spoken has espeak-ng write a WAV. MonoFile has sox resample it to one channel of little-endian
 * signed 16-bit raw samples with silence padded around it. MultiChannel remixes that mono file
 * into interleaved equal channels. Each step runs its program only when its output file is
 * missing, so later calls with the same rate or channel count just read the files already made;
 * RunProgram starts each tool without a shell and throws on a time-out or a non-zero exit.
 */
#include "support/SpeechFixtures.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "testing/ChildProcess.h"

namespace soundkit_testing {

namespace {

// Passed to espeak-ng as a single argument, so both sentences are spoken in one file.
constexpr char kSentences[] {
    "The quick brown fox jumps over the lazy dog. Please call me back when you have a moment."};
// How long RunProgram waits for any one tool before it throws.
constexpr auto kProgramTimeLimit { std::chrono::seconds(60) };

// The raw form every file is written in: what the component takes.
const std::vector<std::string> kRawSamples { "-t", "raw", "-e", "signed-integer", "-b", "16", "-L" };

// std::to_string writes six decimals, so 1.5 becomes "1.500000", which sox reads as seconds.
std::string SecondsText(double seconds) { return std::to_string(seconds); }

// Takes the first list by value and returns it with the second appended; the callers reassign the
// result to build one argument list step by step.
std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

SpeechFixtures::SpeechFixtures(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path SpeechFixtures::Spoken() {
  const auto wav = m_folder / "spoken.wav";
  // The WAV is made only when absent, so every rate shares one spoken file.
  if (!std::filesystem::exists(wav)) RunProgram({ "espeak-ng", "-w", wav.string(), kSentences });
  return wav;
}

std::filesystem::path SpeechFixtures::MonoFile(int sampleRate) {
  // One cached file per rate, for example "mono-16000.raw" for 16000 Hz.
  const auto raw = m_folder / ("mono-" + std::to_string(sampleRate) + ".raw");
  if (std::filesystem::exists(raw)) return raw;
  // -D: no dither, so that the padding stays digital silence and every run gives the same samples.
  auto arguments = Join({ "sox", "-D", Spoken().string(), "-r", std::to_string(sampleRate), "-c", "1" },
                        kRawSamples);
  // The pad effect adds 1.5 s of zeros before the speech and 3.0 s after it; at 16000 Hz that is
  // 24000 and 48000 samples.
  arguments = Join(arguments, { raw.string(), "pad", SecondsText(kLeadingSilenceSeconds),
                                SecondsText(kTrailingSilenceSeconds) });
  RunProgram(arguments);
  return raw;
}

std::vector<int16_t> SpeechFixtures::Mono(int sampleRate) { return ReadSamples(MonoFile(sampleRate)); }

std::vector<int16_t> SpeechFixtures::MultiChannel(int sampleRate, int channels) {
  // Named by both channel count and rate, so each combination is built once.
  const auto raw = m_folder / ("mix-" + std::to_string(channels) + "-" + std::to_string(sampleRate) + ".raw");
  if (!std::filesystem::exists(raw)) {
    // The input is headerless raw audio, so its rate, channel count and sample form must come
    // before its name; the second kRawSamples after "-c channels" describes the output.
    auto arguments = Join({ "sox", "-D", "-r", std::to_string(sampleRate), "-c", "1" }, kRawSamples);
    arguments.push_back(MonoFile(sampleRate).string());
    arguments = Join(arguments, { "-c", std::to_string(channels) });
    arguments = Join(arguments, kRawSamples);
    arguments = Join(arguments, { raw.string(), "remix" });
    // One "1" per output channel copies input channel 1 into each of them; with 2 channels the
    // effect is "remix 1 1", so each frame holds the same sample twice.
    for (int channel = 0; channel < channels; ++channel) arguments.push_back("1");
    RunProgram(arguments);
  }
  return ReadSamples(raw);
}

void RunProgram(const std::vector<std::string>& arguments) {
  ks_testing::ChildProcess::Options options;
  options.captureOutput = false;
  // The first argument names the program and the rest are its arguments; its output is not
  // captured.
  ks_testing::ChildProcess program(arguments[0], { arguments.begin() + 1, arguments.end() }, options);
  // An empty result means the time limit passed before the program exited.
  const std::optional<ks_testing::ChildProcess::Exit> exit = program.wait(kProgramTimeLimit);
  if (!exit) throw std::runtime_error(arguments[0] + " did not finish in time");
  if (exit->code() != 0) throw std::runtime_error(arguments[0] + " failed");
}

std::vector<int16_t> ReadSamples(const std::filesystem::path& rawFile) {
  std::ifstream in(rawFile, std::ios::binary);
  // The whole file is read into memory at once.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two bytes per sample; an odd last byte is dropped.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    // Low byte first, as the "-L" option writes them: bytes 0x00 0x80 give 0x8000, which is
    // -32768.
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }
  return samples;
}

double LevelDbfs(const int16_t* samples, size_t count) {
  double energy = 0;
  for (size_t i = 0; i < count; ++i) energy += static_cast<double>(samples[i]) * samples[i];
  constexpr double kFullScale { 32768.0 };
  // Mean square over full scale squared, in decibels; the 1e-30 keeps log10 away from zero, so
  // digital silence gives -300 dB. A count of zero gives 0/0 and so no number.
  return 10.0 * std::log10(energy / static_cast<double>(count) / (kFullScale * kFullScale) + 1e-30);
}

}  // namespace soundkit_testing
