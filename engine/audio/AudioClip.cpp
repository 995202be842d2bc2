// In-memory PCM sound.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>

namespace qb {

namespace {
// Normalises raw PCM into a clip with a positive rate, one or two channels and an id drawn from an
// atomic counter.
std::atomic<std::uint64_t> nextClipId{1};
}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)), id_(nextClipId.fetch_add(1)), sampleRate_(std::max(sampleRate, 1)),
      channels_(std::clamp(channels, 1, 2)), samples_(std::move(samples)) {
  // Drops a partial last frame: 5 stereo samples become 4.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

} // namespace qb
