// Cost of one 20 ms frame on one core: each codec's encode+decode, a bridge
// tick with 19 ports (the engine's 18 tones plus a call), and the whole media
// path of one call (bridge, encode, RTP out, RTP in, jitter buffer, decode).
#include "ilbc.h"
#include "internal.h"
#include "stream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace sip;
using namespace sip::media;

namespace {

void fill_speech_like(std::vector<int16_t> &v, unsigned rate) {
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = int16_t(3000 * std::sin(2 * M_PI * 300 * i / rate) + 2000 * std::sin(2 * M_PI * 1100 * i / rate) +
                       500 * ((i * 7919) % 97 - 48) / 48.0);
}

void BM_Codec(benchmark::State &st, const char *id) {
    const CodecDesc *d = nullptr;
    for (auto &c : codec_table())
        if (std::string(c.id) == id) d = &c;
    auto codec = d->make(8);
    std::vector<int16_t> pcm(codec->frame_samples() * 50), out(codec->frame_samples());
    fill_speech_like(pcm, d->clock_rate);
    uint8_t payload[1500];
    size_t f = 0;
    for (auto _ : st) {
        const int16_t *in = pcm.data() + (f++ % 50) * codec->frame_samples();
        const size_t len = codec->encode(in, payload, sizeof payload);
        codec->decode(payload, len, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// iLBC on its own, encode and decode apart; "xRT" is seconds of audio per
// second of CPU (its inverse is the share of one core a stream takes).
void BM_Ilbc(benchmark::State &st, ilbc::Mode mode, bool encode) {
    const size_t fs = ilbc::frame_samples(mode), fb = ilbc::frame_bytes(mode);
    constexpr size_t kFrames = 50;
    std::vector<int16_t> pcm(fs * kFrames), out(fs);
    fill_speech_like(pcm, 8000);
    ilbc::Encoder enc(mode);
    std::vector<uint8_t> bits(fb * kFrames);
    for (size_t f = 0; f < kFrames; ++f)
        enc.encode(pcm.data() + f * fs, bits.data() + f * fb);
    ilbc::Decoder dec(mode);
    size_t f = 0;
    for (auto _ : st) {
        const size_t i = f++ % kFrames;
        if (encode)
            enc.encode(pcm.data() + i * fs, bits.data() + i * fb);
        else
            dec.decode(bits.data() + i * fb, fb, out.data());
        benchmark::DoNotOptimize(bits.data());
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["xRT"] = benchmark::Counter(double(st.iterations()) * double(fs) / 8000.0, benchmark::Counter::kIsRate);
}

// 18 tone generators (16 key tones at 8 kHz, two ring tones at 16 kHz) and one
// 8 kHz port, everything connected to the sound device, and the device looped.
void BM_BridgeTick19(benchmark::State &st) {
    Bridge b;
    std::vector<std::unique_ptr<MediaPort>> ports;
    for (int i = 0; i < 18; ++i) {
        MediaPort *t = nullptr;
        const bool ring = i >= 16;
        tonegen_create("t", ring ? 16000 : 8000, 1, ring ? 320 : 160, 16, true, &t);
        tonegen_play(t, {{int16_t(697 + 20 * i), int16_t(1209 + 10 * i), 300, ring ? 100 : 0, 0, 0}}, true);
        ports.emplace_back(t);
        int slot;
        b.add_port(t, &slot);
        b.connect(slot, 0);
    }
    struct Call : MediaPort {
        Call() : MediaPort("call", 8000, 160) {}
        bool get_frame(int16_t *o) override {
            for (int i = 0; i < 160; ++i) o[i] = int16_t(i * 50);
            return true;
        }
    } call;
    int cs;
    b.add_port(&call, &cs);
    b.connect(cs, 0);
    b.connect(0, cs);
    b.connect(0, 0);
    int16_t mic[kBridgeFrame] = {}, spk[kBridgeFrame];
    for (auto _ : st) {
        b.tick(mic, spk);
        benchmark::DoNotOptimize(spk);
    }
    for (auto &p : ports) b.remove_port(p.get());
    b.remove_port(&call);
}

BENCHMARK_CAPTURE(BM_Codec, speex_nb, "speex/8000/1");
BENCHMARK_CAPTURE(BM_Codec, g729, "G729/8000/1");
BENCHMARK_CAPTURE(BM_Codec, pcmu, "PCMU/8000/1");
BENCHMARK_CAPTURE(BM_Codec, pcma, "PCMA/8000/1");
BENCHMARK_CAPTURE(BM_Codec, gsm, "GSM/8000/1");
BENCHMARK_CAPTURE(BM_Codec, speex_wb, "speex/16000/1");
BENCHMARK_CAPTURE(BM_Ilbc, ilbc20_encode, ilbc::Mode::ms20, true);
BENCHMARK_CAPTURE(BM_Ilbc, ilbc20_decode, ilbc::Mode::ms20, false);
BENCHMARK_CAPTURE(BM_Ilbc, ilbc30_encode, ilbc::Mode::ms30, true);
BENCHMARK_CAPTURE(BM_Ilbc, ilbc30_decode, ilbc::Mode::ms30, false);
BENCHMARK(BM_BridgeTick19);

}  // namespace
