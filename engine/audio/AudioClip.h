// A sound held in memory as 16-bit PCM, interleaved when it has two channels. Each clip has a process-unique id
// that backends key their decoded copies by.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class AudioClip {
public:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  const std::string& Name() const { return name_; }
  std::uint64_t Id() const { return id_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  const std::vector<std::int16_t>& Samples() const { return samples_; }
  std::size_t FrameCount() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
  double LengthSeconds() const { return sampleRate_ > 0 ? static_cast<double>(FrameCount()) / sampleRate_ : 0; }

private:
  std::string name_;
  std::uint64_t id_;
  int sampleRate_;
  int channels_;
  std::vector<std::int16_t> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace qb
