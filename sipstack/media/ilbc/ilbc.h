// iLBC (RFC 3951): the 20 ms and 30 ms frame modes, our own encoder and
// decoder. One object per direction; neither is thread-safe, each belongs to
// the thread that drives its stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sip::media::ilbc {

enum class Mode { ms20 = 20, ms30 = 30 };

constexpr size_t frame_samples(Mode m) { return m == Mode::ms20 ? 160 : 240; }
constexpr size_t frame_bytes(Mode m) { return m == Mode::ms20 ? 38 : 50; }

class Encoder {
public:
    explicit Encoder(Mode mode);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    Mode mode() const;
    // Encodes frame_samples(mode()) samples into frame_bytes(mode()) bytes.
    void encode(const int16_t *pcm, uint8_t *out);

private:
    struct State;
    std::unique_ptr<State> s_;
};

class Decoder {
public:
    explicit Decoder(Mode mode, bool enhancer = true);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    Mode mode() const;
    // Decodes one frame of frame_bytes(mode()) bytes into frame_samples(mode())
    // samples. A frame that cannot be decoded (wrong size, the empty-frame
    // bit set, indices out of range) is concealed instead and false returned.
    bool decode(const uint8_t *bits, size_t len, int16_t *pcm);
    // A lost frame: the decoder's packet-loss concealment.
    void conceal(int16_t *pcm);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace sip::media::ilbc
