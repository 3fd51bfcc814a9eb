// Placeholder until the codec lands: silence both ways, frames of the right
// size, so the payload and SDP side can be built against the interface.
#include "ilbc.h"

#include <cstring>

namespace sip::media::ilbc {

struct Encoder::State {
    Mode mode;
};
struct Decoder::State {
    Mode mode;
};

Encoder::Encoder(Mode mode) : s_(std::make_unique<State>(State{mode})) {}
Encoder::~Encoder() = default;
Mode Encoder::mode() const { return s_->mode; }
void Encoder::encode(const int16_t *, uint8_t *out) { std::memset(out, 0, frame_bytes(s_->mode)); }

Decoder::Decoder(Mode mode, bool) : s_(std::make_unique<State>(State{mode})) {}
Decoder::~Decoder() = default;
Mode Decoder::mode() const { return s_->mode; }
bool Decoder::decode(const uint8_t *, size_t len, int16_t *pcm) {
    std::memset(pcm, 0, frame_samples(s_->mode) * sizeof(int16_t));
    return len == frame_bytes(s_->mode);
}
void Decoder::conceal(int16_t *pcm) { std::memset(pcm, 0, frame_samples(s_->mode) * sizeof(int16_t)); }

}  // namespace sip::media::ilbc
