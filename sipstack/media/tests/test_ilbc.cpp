// The iLBC codec against reference vectors made by an independent
// implementation: its bitstreams must decode here to what its decoder
// produced, our bitstreams must decode, and broken frames must be concealed.
#include "ilbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace sip::media::ilbc;

namespace
{

std::vector<uint8_t> load(const std::string &name)
{
    std::ifstream in(std::string(ZK_ILBC_TESTDATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> loadPcm(const std::string &name)
{
    const auto bytes = load(name);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pcm;
}

// Segmental SNR of out (read `delay` samples late) against ref: 160-sample
// segments, quiet ones (RMS under 100) skipped, each clamped to -10..40 dB.
double segmentalSnr(const std::vector<int16_t> &ref, const std::vector<int16_t> &out, int delay)
{
    double sum = 0.0;
    int count = 0;
    for (size_t s = 0; s + 160 <= ref.size(); s += 160) {
        double sig = 0.0, noise = 0.0;
        for (size_t i = s; i < s + 160; ++i) {
            const size_t j = i + size_t(delay);
            const double o = j < out.size() ? out[j] : 0.0;
            sig += double(ref[i]) * ref[i];
            noise += (ref[i] - o) * (ref[i] - o);
        }
        if (std::sqrt(sig / 160.0) < 100.0)
            continue;
        const double snr = noise > 0.0 ? 10.0 * std::log10(sig / noise) : 40.0;
        sum += std::clamp(snr, -10.0, 40.0);
        ++count;
    }
    return count ? sum / count : -10.0;
}

double levelDb(const std::vector<int16_t> &pcm, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += double(pcm[i]) * pcm[i];
    return 10.0 * std::log10(e / double(to - from) + 1e-9);
}

struct ModeCase {
    Mode mode;
    const char *tag;
    int refDelay; // where the reference encoder and decoder line up best with the input
};

const ModeCase kModes[] = {{Mode::ms20, "20", 40}, {Mode::ms30, "30", 80}};

// Our decoder against the reference decoder on the same bitstream: a
// correct decoder keeps about 22 dB, with the losses too; one that reads the
// third stage's gain one step off scores about 17 dB.
constexpr double kMinSnrAgainstReferenceDb = 20.0;

// The README's floor for the reference encoder and decoder, less the margin
// our own pair may fall short of it by.
constexpr double kReferenceFloorDb = 3.3;
constexpr double kEncoderMarginDb = 0.5;

} // namespace

TEST(Ilbc, ReferenceBitstreamsDecodeCloseToTheReferenceDecoder)
{
    for (const auto &m : kModes) {
        const auto bits = load(std::string("enc") + m.tag + ".bit");
        const auto ref = loadPcm(std::string("dec") + m.tag + ".pcm");
        const size_t fb = frame_bytes(m.mode), fs = frame_samples(m.mode);
        ASSERT_EQ(bits.size() % fb, 0u) << m.tag;
        ASSERT_EQ(ref.size(), bits.size() / fb * fs) << m.tag;

        Decoder dec(m.mode);
        std::vector<int16_t> out(ref.size());
        size_t failed = 0;
        for (size_t f = 0; f * fb < bits.size(); ++f)
            failed += !dec.decode(bits.data() + f * fb, fb, out.data() + f * fs);
        const double snr = segmentalSnr(ref, out, 0);
        std::printf(
            "iLBC %s ms: reference bitstream, our decoder against the reference decoder: %.2f dB\n",
            m.tag, snr);
        EXPECT_EQ(failed, 0u) << m.tag;
        EXPECT_GE(snr, kMinSnrAgainstReferenceDb) << m.tag;
    }
}

TEST(Ilbc, ConcealedFramesKeepTheLevelOfTheReferenceConcealment)
{
    for (const auto &m : kModes) {
        const auto bits = load(std::string("enc") + m.tag + ".bit");
        const auto ref = loadPcm(std::string("dec") + m.tag + "_loss.pcm");
        const auto pattern = loadPcm(std::string("loss") + m.tag + ".pat");
        const size_t fb = frame_bytes(m.mode), fs = frame_samples(m.mode);
        ASSERT_EQ(pattern.size(), bits.size() / fb) << m.tag;

        Decoder dec(m.mode);
        std::vector<int16_t> out(ref.size());
        for (size_t f = 0; f < pattern.size(); ++f) {
            if (pattern[f])
                EXPECT_TRUE(dec.decode(bits.data() + f * fb, fb, out.data() + f * fs));
            else
                dec.conceal(out.data() + f * fs);
        }
        int bursts = 0;
        for (size_t f = 0; f < pattern.size();) {
            if (pattern[f]) {
                ++f;
                continue;
            }
            size_t end = f;
            while (end < pattern.size() && !pattern[end])
                ++end;
            const double ours = levelDb(out, f * fs, end * fs),
                         theirs = levelDb(ref, f * fs, end * fs);
            std::printf("iLBC %s ms: frames %zu-%zu concealed at %.1f dB, the reference at %.1f dB "
                        "(%+.2f dB)\n",
                        m.tag, f, end - 1, ours, theirs, ours - theirs);
            EXPECT_NEAR(ours, theirs, 6.0) << m.tag << " frames " << f << "-" << end - 1;
            ++bursts;
            f = end;
        }
        EXPECT_EQ(bursts, 3) << m.tag;
        // Between the losses the decoder is back on the stream.
        const double snr = segmentalSnr(ref, out, 0);
        std::printf("iLBC %s ms: with losses, our decoder against the reference decoder: %.2f dB\n", m.tag,
                    snr);
        EXPECT_GE(snr, kMinSnrAgainstReferenceDb) << m.tag;
    }
}

TEST(Ilbc, OwnBitstreamsDecodeAndScoreAtTheReferenceFloor)
{
    const auto speech = loadPcm("speech.pcm");
    for (const auto &m : kModes) {
        const size_t fb = frame_bytes(m.mode), fs = frame_samples(m.mode);
        Encoder enc(m.mode);
        Decoder dec(m.mode);
        std::vector<int16_t> out(speech.size());
        std::vector<uint8_t> frame(fb);
        size_t failed = 0;
        for (size_t o = 0; o + fs <= speech.size(); o += fs) {
            enc.encode(speech.data() + o, frame.data());
            failed += !dec.decode(frame.data(), fb, out.data() + o);
        }
        const double snr = segmentalSnr(speech, out, m.refDelay);
        std::printf("iLBC %s ms: our encoder and decoder against the input at delay %d: %.2f dB "
                    "(floor %.1f dB)\n",
                    m.tag, m.refDelay, snr, kReferenceFloorDb);
        EXPECT_EQ(failed, 0u) << m.tag;
        EXPECT_GE(snr, kReferenceFloorDb - kEncoderMarginDb) << m.tag;
    }
}

TEST(Ilbc, BrokenFramesAreConcealedNotDecoded)
{
    const auto speech = loadPcm("speech.pcm");
    std::mt19937 rng(1234);
    for (const auto &m : kModes) {
        const size_t fb = frame_bytes(m.mode), fs = frame_samples(m.mode);
        Encoder enc(m.mode);
        Decoder dec(m.mode);
        std::vector<uint8_t> good(fb);
        std::vector<int16_t> pcm(fs);
        // Into the speech first, so a concealed frame has something to carry on.
        for (size_t o = 0; o < 40 * fs; o += fs) {
            enc.encode(speech.data() + 8000 + o, good.data());
            ASSERT_TRUE(dec.decode(good.data(), fb, pcm.data()));
        }
        auto level = [&] { return levelDb(pcm, 0, fs); };

        struct Broken {
            const char *what;
            std::vector<uint8_t> bytes;
        };
        std::vector<Broken> broken = {
            {"empty", {}},
            {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
            {"one byte long",
             [&] {
                 auto b = good;
                 b.push_back(0);
                 return b;
             }()},
            {"the other mode's size", std::vector<uint8_t>(fb == 38 ? 50 : 38, 0)},
            {"empty-frame bit set",
             [&] {
                 auto b = good;
                 b[fb - 1] |= 1;
                 return b;
             }()},
            {"no start state position",
             [&] {
                 auto b = good;
                 b[fb == 38 ? 2 : 5] &= fb == 38 ? 0xf3 : 0x1f;
                 return b;
             }()},
        };
        if (m.mode == Mode::ms20) {
            // The 23-sample target's codebook has 126 entries; its 7-bit first
            // index goes as six bits in class 1 (bits 29-34) and one in class
            // 3 (bit 226, after the state samples' 114).
            auto b = good;
            for (int bit : {29, 30, 31, 32, 33, 34, 226})
                b[bit / 8] |= uint8_t(0x80 >> (bit % 8));
            broken.push_back({"a codebook index past the codebook", b});
        }
        for (const auto &b : broken) {
            std::fill(pcm.begin(), pcm.end(), int16_t(0));
            EXPECT_FALSE(
                dec.decode(b.bytes.empty() ? nullptr : b.bytes.data(), b.bytes.size(), pcm.data()))
                << m.tag << ": " << b.what;
            EXPECT_GT(level(), 20.0) << m.tag << ": " << b.what << " left a silent gap";
        }

        // Garbage of every length around the frame size: never a crash, and the
        // decoder still decodes good frames afterwards.
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> junk(fb - 2 + size_t(round % 5));
            for (auto &x : junk)
                x = uint8_t(rng());
            const bool ok = dec.decode(junk.data(), junk.size(), pcm.data());
            if (junk.size() != fb) {
                EXPECT_FALSE(ok);
            }
        }
        for (size_t o = 0; o < 20 * fs; o += fs) {
            enc.encode(speech.data() + 16000 + o, good.data());
            EXPECT_TRUE(dec.decode(good.data(), fb, pcm.data()));
        }
    }
}

TEST(Ilbc, ExtremeInputsEncodeToFramesThatDecode)
{
    std::mt19937 rng(99);
    // The level of the last decoded frame must land in [minDb, maxDb]: DC is
    // taken out by the input high-pass, a click has died away.
    struct Input {
        const char *what;
        int16_t (*sample)(size_t i, std::mt19937 &rng);
        double minDb, maxDb;
    } inputs[] = {
        {"silence", [](size_t, std::mt19937 &) { return int16_t(0); }, -100.0, 20.0},
        {"DC at full scale", [](size_t, std::mt19937 &) { return int16_t(32767); }, -100.0, 30.0},
        {"full-scale square at 4 kHz",
         [](size_t i, std::mt19937 &) { return int16_t(i % 2 ? 32767 : -32768); }, 80.0, 91.0},
        {"full-scale noise", [](size_t, std::mt19937 &r) { return int16_t(r()); }, 75.0, 91.0},
        {"a lone click", [](size_t i, std::mt19937 &) { return int16_t(i == 1000 ? 30000 : 0); },
         -100.0, 20.0},
    };
    for (const auto &m : kModes) {
        const size_t fb = frame_bytes(m.mode), fs = frame_samples(m.mode);
        for (const auto &in : inputs) {
            Encoder enc(m.mode);
            Decoder dec(m.mode);
            std::vector<int16_t> pcm(fs), out(fs);
            std::vector<uint8_t> frame(fb);
            for (size_t f = 0; f < 30; ++f) {
                for (size_t i = 0; i < fs; ++i)
                    pcm[i] = in.sample(f * fs + i, rng);
                enc.encode(pcm.data(), frame.data());
                EXPECT_TRUE(dec.decode(frame.data(), fb, out.data()))
                    << m.tag << ": " << in.what << " frame " << f;
            }
            const double level = levelDb(out, 0, fs);
            EXPECT_GE(level, in.minDb) << m.tag << ": " << in.what;
            EXPECT_LE(level, in.maxDb) << m.tag << ": " << in.what;
        }
    }
}
