// The codec table: what we can encode, in which order we offer it, and the
// encoders/decoders behind each entry.
#include "internal.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "ilbc/ilbc.h"

#include <gsm.h>
#include <rem/rem_g711.h>
#include <speex/speex.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace sip::media {

void Codec::remember(const int16_t *pcm) {
    std::memcpy(last_.data(), pcm, spf_ * sizeof(int16_t));
    lost_run_ = 0;
}

size_t Codec::decode_frames(const uint8_t *payload, size_t len, int16_t *pcm, size_t cap) {
    return cap >= spf_ && decode(payload, len, pcm) ? spf_ : 0;
}

// Repeat the last good frame, halving it each time, silent after a few.
size_t Codec::conceal(int16_t *pcm) {
    ++lost_run_;
    if (lost_run_ > 5) {
        std::memset(pcm, 0, spf_ * sizeof(int16_t));
        return spf_;
    }
    for (unsigned i = 0; i < spf_; ++i) {
        last_[i] = static_cast<int16_t>(last_[i] / 2);
        pcm[i] = last_[i];
    }
    return spf_;
}

namespace {

class G711 : public Codec {
public:
    explicit G711(bool ulaw) : Codec(160), ulaw_(ulaw) {}
    size_t encode(const int16_t *pcm, uint8_t *out, size_t cap) override {
        if (cap < spf_) return 0;
        for (unsigned i = 0; i < spf_; ++i) out[i] = ulaw_ ? g711_pcm2ulaw(pcm[i]) : g711_pcm2alaw(pcm[i]);
        return spf_;
    }
    bool decode(const uint8_t *p, size_t len, int16_t *pcm) override {
        const size_t n = std::min<size_t>(len, spf_);
        for (size_t i = 0; i < n; ++i) pcm[i] = ulaw_ ? g711_ulaw2pcm(p[i]) : g711_alaw2pcm(p[i]);
        std::memset(pcm + n, 0, (spf_ - n) * sizeof(int16_t));
        remember(pcm);
        return len > 0;
    }

private:
    bool ulaw_;
};

class Gsm : public Codec {
public:
    Gsm() : Codec(160), enc_(gsm_create()), dec_(gsm_create()) {}
    ~Gsm() override {
        gsm_destroy(enc_);
        gsm_destroy(dec_);
    }
    size_t encode(const int16_t *pcm, uint8_t *out, size_t cap) override {
        if (cap < 33) return 0;
        int16_t tmp[160];
        std::memcpy(tmp, pcm, sizeof tmp);
        gsm_encode(enc_, tmp, out);
        return 33;
    }
    bool decode(const uint8_t *p, size_t len, int16_t *pcm) override {
        if (len < 33) return false;
        if (gsm_decode(dec_, const_cast<uint8_t *>(p), pcm) != 0) return false;
        remember(pcm);
        return true;
    }

private:
    gsm enc_, dec_;
};

// G.729A: two 10 ms frames of 10 bytes in each 20 ms packet.
class G729 : public Codec {
public:
    G729() : Codec(160), enc_(initBcg729EncoderChannel(0)), dec_(initBcg729DecoderChannel()) {}
    ~G729() override {
        closeBcg729EncoderChannel(enc_);
        closeBcg729DecoderChannel(dec_);
    }
    size_t encode(const int16_t *pcm, uint8_t *out, size_t cap) override {
        if (cap < 20) return 0;
        size_t total = 0;
        for (int i = 0; i < 2; ++i) {
            uint8_t len = 0;
            bcg729Encoder(enc_, pcm + 80 * i, out + total, &len);
            total += len;
        }
        return total;
    }
    bool decode(const uint8_t *p, size_t len, int16_t *pcm) override {
        size_t off = 0;
        for (int i = 0; i < 2; ++i) {
            if (len - off >= 10) {
                bcg729Decoder(dec_, p + off, 10, 0, 0, 0, pcm + 80 * i);
                off += 10;
            } else if (len - off == 2) {   // comfort-noise frame
                bcg729Decoder(dec_, p + off, 2, 0, 1, 0, pcm + 80 * i);
                off += 2;
            } else {
                bcg729Decoder(dec_, nullptr, 0, 1, 0, 0, pcm + 80 * i);
            }
        }
        return true;
    }
    size_t conceal(int16_t *pcm) override {
        for (int i = 0; i < 2; ++i) bcg729Decoder(dec_, nullptr, 0, 1, 0, 0, pcm + 80 * i);
        return spf_;
    }

private:
    bcg729EncoderChannelContextStruct *enc_;
    bcg729DecoderChannelContextStruct *dec_;
};

class Speex : public Codec {
public:
    // The loss the encoder is told to expect. At the library's default (2 %)
    // it lets the pitch predictor's gain sit at or above one for as long as
    // the sound is periodic; on a steady tone the far decoder's error after a
    // single lost frame then grows instead of dying away, and the rest of the
    // call is loud noise. From 30 % on (the most the library weighs) the
    // error dies out within a few frames, for a fraction of a dB of quality.
    static constexpr int kExpectedLossPercent = 30;

    Speex(const SpeexMode *mode, unsigned spf, unsigned quality) : Codec(spf) {
        enc_ = speex_encoder_init(mode);
        dec_ = speex_decoder_init(mode);
        int q = static_cast<int>(quality), complexity = 2, enh = 1, loss = kExpectedLossPercent;
        speex_encoder_ctl(enc_, SPEEX_SET_QUALITY, &q);
        speex_encoder_ctl(enc_, SPEEX_SET_COMPLEXITY, &complexity);
        speex_encoder_ctl(enc_, SPEEX_SET_PLC_TUNING, &loss);
        speex_decoder_ctl(dec_, SPEEX_SET_ENH, &enh);
        speex_bits_init(&ebits_);
        speex_bits_init(&dbits_);
    }
    ~Speex() override {
        speex_encoder_destroy(enc_);
        speex_decoder_destroy(dec_);
        speex_bits_destroy(&ebits_);
        speex_bits_destroy(&dbits_);
    }
    size_t encode(const int16_t *pcm, uint8_t *out, size_t cap) override {
        speex_bits_reset(&ebits_);
        speex_encode_int(enc_, const_cast<int16_t *>(pcm), &ebits_);
        return static_cast<size_t>(speex_bits_write(&ebits_, reinterpret_cast<char *>(out), static_cast<int>(cap)));
    }
    bool decode(const uint8_t *p, size_t len, int16_t *pcm) override {
        speex_bits_read_from(&dbits_, reinterpret_cast<const char *>(p), static_cast<int>(len));
        if (speex_decode_int(dec_, &dbits_, pcm) != 0) return false;
        remember(pcm);
        return true;
    }
    // Not the decoder's own concealment: the fading repeat of Codec::conceal
    // leaves the decoder's state alone, so that a long gap (a held call)
    // resumes where the far encoder paused.

private:
    void *enc_, *dec_;
    SpeexBits ebits_, dbits_;
};

// iLBC: one frame of 20 or 30 ms per packet when we send; what arrives may
// carry several whole frames, decoded in order. Lost frames go to the
// decoder's own concealment.
class Ilbc : public Codec {
public:
    explicit Ilbc(ilbc::Mode mode)
        : Codec(static_cast<unsigned>(ilbc::frame_samples(mode))), mode_(mode), rx_mode_(mode), enc_(mode) {
        dec(mode);
    }
    size_t encode(const int16_t *pcm, uint8_t *out, size_t cap) override {
        const size_t bytes = ilbc::frame_bytes(mode_);
        if (cap < bytes) return 0;
        enc_.encode(pcm, out);
        return bytes;
    }
    bool decode(const uint8_t *p, size_t len, int16_t *pcm) override { return dec(mode_).decode(p, len, pcm); }
    size_t decode_frames(const uint8_t *p, size_t len, int16_t *pcm, size_t cap) override {
        // The frame count is not sent: a payload is whole frames of one mode
        // or nothing. Peers send the other mode's frames than the one agreed
        // too; the length tells which (the agreed one where both fit).
        const ilbc::Mode other = mode_ == ilbc::Mode::ms20 ? ilbc::Mode::ms30 : ilbc::Mode::ms20;
        ilbc::Mode m;
        if (len > 0 && len % ilbc::frame_bytes(mode_) == 0)
            m = mode_;
        else if (len > 0 && len % ilbc::frame_bytes(other) == 0)
            m = other;
        else
            return 0;
        rx_mode_ = m;
        const size_t bytes = ilbc::frame_bytes(m), spf = ilbc::frame_samples(m);
        ilbc::Decoder &d = dec(m);
        size_t n = 0;
        for (size_t off = 0; off < len && n + spf <= cap; off += bytes, n += spf) d.decode(p + off, bytes, pcm + n);
        return n;
    }
    // In the mode of what arrived last: the gap is one of its frames.
    size_t conceal(int16_t *pcm) override {
        dec(rx_mode_).conceal(pcm);
        return ilbc::frame_samples(rx_mode_);
    }

private:
    ilbc::Decoder &dec(ilbc::Mode m) {
        auto &d = m == ilbc::Mode::ms20 ? dec20_ : dec30_;
        if (!d) d = std::make_unique<ilbc::Decoder>(m);
        return *d;
    }

    ilbc::Mode mode_, rx_mode_;
    ilbc::Encoder enc_;
    std::unique_ptr<ilbc::Decoder> dec20_, dec30_;
};

// The mode an iLBC fmtp asks for: 20 only when it says so, 30 when it says
// nothing (or the reserved 0).
unsigned fmtp_ilbc_mode(const char *fmtp) {
    for (const char *p = fmtp; p && *p;) {
        while (*p == ' ' || *p == ';') ++p;
        if (strncasecmp(p, "mode", 4) == 0) {
            const char *v = p + 4;
            while (*v == ' ') ++v;
            if (*v == '=') return std::strtoul(v + 1, nullptr, 10) == 20 ? 20 : 30;
        }
        p = std::strchr(p, ';');
    }
    return 30;
}

// What we offer is our configured mode. Answering, we take the offerer's:
// either suits us, and the answer's mode settles the call only through the
// rule below.
std::string ilbc_local_fmtp(const char *offered) {
    const unsigned mode = offered ? fmtp_ilbc_mode(offered) : media_config().ilbc_mode == 20 ? 20 : 30;
    return "mode=" + std::to_string(mode);
}

// Both directions use one mode: the lower bandwidth of the two, so 20 ms
// only when offer and answer both ask for 20 (RFC 3952, section 5).
std::unique_ptr<Codec> make_ilbc_agreed(const char *ours, const char *theirs) {
    const bool ms20 = fmtp_ilbc_mode(ours) == 20 && fmtp_ilbc_mode(theirs) == 20;
    return std::make_unique<Ilbc>(ms20 ? ilbc::Mode::ms20 : ilbc::Mode::ms30);
}

std::unique_ptr<Codec> make_ilbc(unsigned) { return std::make_unique<Ilbc>(ilbc::Mode::ms30); }
std::unique_ptr<Codec> make_pcmu(unsigned) { return std::make_unique<G711>(true); }
std::unique_ptr<Codec> make_pcma(unsigned) { return std::make_unique<G711>(false); }
std::unique_ptr<Codec> make_gsm(unsigned) { return std::make_unique<Gsm>(); }
std::unique_ptr<Codec> make_g729(unsigned) { return std::make_unique<G729>(); }
std::unique_ptr<Codec> make_speex_nb(unsigned q) { return std::make_unique<Speex>(&speex_nb_mode, 160, q); }
std::unique_ptr<Codec> make_speex_wb(unsigned q) { return std::make_unique<Speex>(&speex_wb_mode, 320, q); }
std::unique_ptr<Codec> make_speex_uwb(unsigned q) { return std::make_unique<Speex>(&speex_uwb_mode, 640, q); }

// Default priorities; equal priorities keep table order.
struct Entry {
    CodecDesc desc;
    uint8_t default_prio;
};
const std::vector<Entry> &entries() {
    static const std::vector<Entry> e = {
        {{"speex/16000/1", "speex", 16000, 1, 96, nullptr, make_speex_wb, nullptr, nullptr}, 130},
        {{"speex/8000/1", "speex", 8000, 1, 97, nullptr, make_speex_nb, nullptr, nullptr}, 129},
        {{"speex/32000/1", "speex", 32000, 1, 98, nullptr, make_speex_uwb, nullptr, nullptr}, 128},
        {{"iLBC/8000/1", "iLBC", 8000, 1, 102, nullptr, make_ilbc, ilbc_local_fmtp, make_ilbc_agreed}, 128},
        {{"GSM/8000/1", "GSM", 8000, 1, 3, nullptr, make_gsm, nullptr, nullptr}, 128},
        {{"PCMU/8000/1", "PCMU", 8000, 1, 0, nullptr, make_pcmu, nullptr, nullptr}, 128},
        {{"PCMA/8000/1", "PCMA", 8000, 1, 8, nullptr, make_pcma, nullptr, nullptr}, 128},
        {{"G729/8000/1", "G729", 8000, 1, 18, "annexb=no", make_g729, nullptr, nullptr}, 128},
    };
    return e;
}

std::mutex g_mu;
std::vector<uint8_t> g_prio;

void ensure_prio() {
    if (g_prio.empty())
        for (auto &e : entries()) g_prio.push_back(e.default_prio);
}

std::vector<size_t> order_locked() {
    ensure_prio();
    std::vector<size_t> idx(entries().size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [](size_t a, size_t b) { return g_prio[a] > g_prio[b]; });
    return idx;
}

}  // namespace

const std::vector<CodecDesc> &codec_table() {
    static const std::vector<CodecDesc> t = [] {
        std::vector<CodecDesc> v;
        for (auto &e : entries()) v.push_back(e.desc);
        return v;
    }();
    return t;
}

void codec_reset_priorities() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_prio.clear();
    ensure_prio();
}

std::vector<const CodecDesc *> codec_enabled() {
    std::lock_guard<std::mutex> lk(g_mu);
    std::vector<const CodecDesc *> out;
    for (size_t i : order_locked())
        if (g_prio[i] > 0) out.push_back(&codec_table()[i]);
    return out;
}

const CodecDesc *codec_find(const char *enc_name, unsigned rate, unsigned channels) {
    for (auto &d : codec_table())
        if (strcasecmp(d.enc_name, enc_name) == 0 && d.clock_rate == rate && d.channels == (channels ? channels : 1))
            return &d;
    return nullptr;
}

}  // namespace sip::media

namespace sip {

status_t codec_set_priority(const std::string &id_prefix, uint8_t priority) {
    std::lock_guard<std::mutex> lk(media::g_mu);
    media::ensure_prio();
    const auto &t = media::codec_table();
    for (size_t i = 0; i < t.size(); ++i)
        if (strncasecmp(t[i].id, id_prefix.c_str(), id_prefix.size()) == 0 && id_prefix.size() <= std::strlen(t[i].id))
            media::g_prio[i] = priority;
    return kOk;   // a codec that is not here is not an error
}

std::vector<CodecInfo> codec_enum() {
    std::lock_guard<std::mutex> lk(media::g_mu);
    std::vector<CodecInfo> out;
    for (size_t i : media::order_locked()) out.push_back({media::codec_table()[i].id, media::g_prio[i]});
    return out;
}

}  // namespace sip
