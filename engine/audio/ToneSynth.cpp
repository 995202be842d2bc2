// Stand-in sound synthesiser and WAV writer.
#include "engine/audio/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {

// Renders notes sample by sample into mono 16-bit PCM, and packs clips into WAV bytes. Phase and
// noise state carry over from note to note but start from fixed values on each call, which makes
// the output repeatable. MakeClip wraps a rendering in a clip, which EncodeWav can serialise.
std::vector<std::int16_t> ToneSynth::Render(const std::vector<ToneNote>& notes) {
  std::vector<std::int16_t> samples;
  std::uint32_t noise = 0x12345678u; // xorshift state: deterministic noise
  double phase = 0;
  for (const ToneNote& note : notes) {
    const auto count = static_cast<std::size_t>(std::max(0.0f, note.seconds) * kSampleRate);
    // The closing fade lasts 10 ms, or a quarter of a shorter note: 0.02 s fades over its last 5
    // ms.
    const double release = std::min(0.01, note.seconds * 0.25);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // The last sample lands on endHz; a one-sample note stays at startHz instead of dividing by
      // zero.
      const double progress = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
      const double hz = note.startHz + (note.endHz - note.startHz) * progress;
      // Phase counts cycles and accumulates, keeping the wave continuous through sweeps; at 441 Hz
      // each sample adds 0.01.
      phase += hz / kSampleRate;
      phase -= std::floor(phase);
      double value = 0;
      switch (note.waveform) {
      case Waveform::Sine: value = std::sin(2 * std::numbers::pi * phase); break;
      case Waveform::Square: value = phase < 0.5 ? 0.6 : -0.6; break;
      case Waveform::Triangle: value = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
      case Waveform::Noise:
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Maps the 32-bit state to -1 up to just under 1.
        value = static_cast<double>(noise) / 2147483648.0 - 1;
        break;
      }
      double envelope = note.attackSeconds > 0 ? std::min(1.0, t / note.attackSeconds) : 1;
      if (note.decaySeconds > 0) envelope *= std::exp(-t / note.decaySeconds);
      const double remaining = note.seconds - t;
      if (release > 0 && remaining < release) envelope *= std::max(0.0, remaining / release);
      const double sample = std::clamp(value * envelope * note.volume, -1.0, 1.0);
      // Scaling by 32767 fits both ends; 32768 would overflow at 1.0.
      samples.push_back(static_cast<std::int16_t>(std::lround(sample * 32767)));
    }
  }
  return samples;
}

std::shared_ptr<AudioClip> ToneSynth::MakeClip(std::string name, const std::vector<ToneNote>& notes) {
  return std::make_shared<AudioClip>(std::move(name), kSampleRate, 1, Render(notes));
}

std::vector<std::uint8_t> EncodeWav(const AudioClip& clip) {
  std::vector<std::uint8_t> out;
  out.reserve(44 + clip.Samples().size() * 2); // the 44-byte header, then 16-bit samples
  // Low byte first, as WAV requires, whatever the host's byte order.
  const auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const auto tag = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  const auto channels = static_cast<std::uint32_t>(clip.Channels());
  const auto rate = static_cast<std::uint32_t>(clip.SampleRate());
  const auto dataBytes = static_cast<std::uint32_t>(clip.Samples().size() * 2);
  tag("RIFF");
  // The RIFF size excludes its tag and itself: 44 - 8 = 36, plus the data.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1); // PCM
  put16(channels);
  put32(rate);
  // Bytes per second, then bytes per frame: 44100 Hz mono gives 88200 and 2.
  put32(rate * channels * 2);
  put16(channels * 2);
  put16(16);
  tag("data");
  put32(dataBytes);
  for (std::int16_t s : clip.Samples()) put16(static_cast<std::uint16_t>(s));
  return out;
}

} // namespace qb
