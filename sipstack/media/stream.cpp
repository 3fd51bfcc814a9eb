// The media of one call: RTP/RTCP sockets, SDP offer/answer, the codec, the
// jitter buffer, telephone events, and a 16 kHz port on the bridge.
//
// Threads: the stream_* calls come from the SIP worker thread (or a thread
// inside the loop's lock); RTP arrives on the SIP worker thread; the bridge's
// clock thread pulls and pushes frames. Lock order: bridge, then stream.
#include "internal.h"
#include "resync.h"
#include "stream.h"

// Not <re.h>: its `struct sip` would clash with our namespace.
extern "C" {
#include <re_types.h>
#include <re_fmt.h>
#include <re_mem.h>
#include <re_mbuf.h>
#include <re_list.h>
#include <re_sa.h>
#include <re_net.h>
#include <re_udp.h>
#include <re_rtp.h>
#include <re_sdp.h>
#include <re_jbuf.h>
#include <re_telev.h>
}

#include <speex/speex_resampler.h>

#include <atomic>
#include <cstring>

namespace sip::media {

namespace {

std::mutex g_alloc_mu;   // ports are probed in order; two streams must not race

constexpr size_t kMaxPayload = 1500;
// Samples one received packet may bring: a full payload of iLBC's 20 ms
// frames, the smallest frames that pack several to a packet.
constexpr size_t kMaxRxSamples = kMaxPayload / 38 * 160;

bool dir_sends(sdp_dir d) { return d & SDP_SENDONLY; }
bool dir_recvs(sdp_dir d) { return d & SDP_RECVONLY; }

sdp_dir to_sdp(Dir d) {
    switch (d) {
    case Dir::SendRecv: return SDP_SENDRECV;
    case Dir::SendOnly: return SDP_SENDONLY;
    case Dir::RecvOnly: return SDP_RECVONLY;
    case Dir::Inactive: return SDP_INACTIVE;
    }
    return SDP_SENDRECV;
}

template <typename T> void deref(T *&p) {
    p = static_cast<T *>(mem_deref(p));
}

}  // namespace

class CallStream : public MediaPort {
public:
    CallStream() : MediaPort("call", kBridgeRate, kBridgeFrame) {}
    ~CallStream() override;

    status_t open(const RtpConfig &rtp, const std::string &addr);
    status_t make_offer(Dir dir, std::string *sdp);
    status_t make_answer(const std::string &offer, Dir dir, std::string *sdp);
    status_t accept_answer(const std::string &answer);
    MediaStatus status() const { return status_.load(); }
    status_t send_dtmf(const std::string &digits);
    void set_dtmf_handler(DtmfHandler h, void *arg) {
        std::lock_guard<std::mutex> lk(mu_);
        dtmf_h_ = h;
        dtmf_arg_ = arg;
    }
    void leave_bridge();

    bool get_frame(int16_t *out) override;
    void put_frame(const int16_t *in) override;
    bool keeps_clock() const override { return true; }
    bool is_call_audio() const override { return true; }

private:
    status_t encode_sdp(bool offer, std::string *out);
    status_t decode_sdp(const std::string &text, bool offer);
    void add_formats(const std::vector<const CodecDesc *> &codecs, bool telev, int telev_pt,
                     const std::vector<int> *pts);
    std::vector<int> offer_pts(const std::vector<const CodecDesc *> &codecs, int *telev_pt) const;
    status_t start(const sdp_format *fmt, int telev_pt, sdp_dir negotiated);
    const sdp_format *first_common() const;
    int remote_telev_pt() const;
    void join_bridge();

    static void on_rtp(const sa *src, const rtp_header *hdr, mbuf *mb, void *arg);
    static bool helper_send(int *err, sa *dst, mbuf *mb, void *arg);
    static bool helper_recv(sa *src, mbuf *mb, void *arg);

    // libre objects, owned
    struct rtp_sock *rtp_ = nullptr;
    udp_helper *uh_ = nullptr;
    sdp_session *sdp_ = nullptr;
    sdp_media *m_ = nullptr;
    jbuf *jb_ = nullptr;
    telev *tel_tx_ = nullptr;
    telev *tel_rx_ = nullptr;
    mbuf *tx_mb_ = nullptr;
    std::vector<sdp_format *> fmts_;
    sa laddr_{};
    sa rtcp_peer_{};
    bool rtcp_started_ = false;

    mutable std::mutex mu_;       // codec, remote address, direction, telev tx
    std::mutex jb_mu_;            // jitter buffer, telev rx and resync
    RtpResync resync_;
    std::atomic<MediaStatus> status_{MediaStatus::None};
    std::atomic<int> rx_pt_{-1}, rx_telev_pt_{-1};
    std::atomic<bool> rx_on_{false};
    const CodecDesc *desc_ = nullptr;
    // The codec the other side last gave format parameters for, and those
    // parameters: our fmtp for it answers them, or keeps a running call's
    // settlement in a new offer (iLBC's mode). Worker thread only.
    const CodecDesc *theirs_codec_ = nullptr;
    std::string theirs_fmtp_;
    std::unique_ptr<Codec> codec_;
    SpeexResamplerState *up_ = nullptr, *down_ = nullptr;
    int tx_pt_ = -1, tx_telev_pt_ = -1;
    // A packet's worth of samples at the codec's rate is gathered from the
    // bridge's 20 ms frames before it is encoded (iLBC's 30 ms frames), and
    // decoded samples wait here until the bridge takes them.
    int16_t tx_pcm_[2 * 640];
    unsigned tx_fill_ = 0;
    std::vector<int16_t> rx_pcm_;
    size_t rx_fill_ = 0;
    sa remote_{};
    bool send_ = false, recv_ = false, have_remote_ = false;
    bool offered_hold_ = false;
    uint32_t ts_ = 0, tel_ts_ = 0;
    bool marker_ = true, got_rx_ = false;
    unsigned silent_frames_ = 0;
    DtmfHandler dtmf_h_ = nullptr;
    void *dtmf_arg_ = nullptr;
};

CallStream::~CallStream() {
    leave_bridge();
    deref(uh_);
    deref(rtp_);
    for (auto *f : fmts_) mem_deref(f);
    fmts_.clear();
    deref(m_);
    deref(sdp_);
    deref(jb_);
    deref(tel_tx_);
    deref(tel_rx_);
    deref(tx_mb_);
    if (up_) speex_resampler_destroy(up_);
    if (down_) speex_resampler_destroy(down_);
}

void CallStream::leave_bridge() {
    if (auto *b = bridge()) b->remove_port(this);
}

void CallStream::join_bridge() {
    if (slot != kInvalidId) return;
    if (auto *b = bridge()) {
        status_t st = b->add_port(this, nullptr);
        if (st) log_write(2, "media", "Unable to add call stream to the bridge [status=%d]", st);
    }
}

status_t CallStream::open(const RtpConfig &cfg, const std::string &addr) {
    sa ip;
    if (sa_set_str(&ip, addr.empty() ? "0.0.0.0" : addr.c_str(), 0)) return EINVAL;
    int err = ENOTCONN;
    {
        std::lock_guard<std::mutex> lk(g_alloc_mu);
        unsigned port = (cfg.port ? cfg.port : 4000) & ~1u;
        for (; port + 2 < 65535 && err; port += 2)
            err = rtp_listen(&rtp_, IPPROTO_UDP, &ip, static_cast<uint16_t>(port), static_cast<uint16_t>(port + 2),
                             true, &CallStream::on_rtp, nullptr, this);
    }
    if (err) return err;
    err = udp_register_helper(&uh_, static_cast<struct udp_sock *>(rtp_sock(rtp_)), 0, &CallStream::helper_send,
                              &CallStream::helper_recv, this);
    laddr_ = *rtp_local(rtp_);
    if (sa_is_any(&laddr_)) {
        // Bound to every address: SDP still needs one the peer can reach.
        sa src;
        if (0 == net_default_source_addr_get(AF_INET, &src)) {
            sa_set_port(&src, sa_port(&laddr_));
            laddr_ = src;
        }
    }
    err = err ? err : sdp_session_alloc(&sdp_, &laddr_);
    err = err ? err : sdp_media_add(&m_, sdp_, sdp_media_audio, sa_port(&laddr_), sdp_proto_rtpavp);
    err = err ? err : jbuf_alloc(&jb_, 2, 15);
    err = err ? err : telev_alloc(&tel_tx_, kPtimeMs);
    err = err ? err : telev_alloc(&tel_rx_, kPtimeMs);
    if (!err && !(tx_mb_ = mbuf_alloc(RTP_HEADER_SIZE + kMaxPayload))) err = ENOMEM;
    return err;
}

void CallStream::add_formats(const std::vector<const CodecDesc *> &codecs, bool telev, int telev_pt,
                             const std::vector<int> *pts) {
    for (auto *f : fmts_) mem_deref(f);
    fmts_.clear();
    for (size_t i = 0; i < codecs.size(); ++i) {
        const CodecDesc *d = codecs[i];
        char id[8];
        std::snprintf(id, sizeof id, "%d", pts ? (*pts)[i] : d->pt);
        const char *theirs = d == theirs_codec_ ? theirs_fmtp_.c_str() : nullptr;
        const std::string fmtp = d->local_fmtp ? d->local_fmtp(theirs) : d->fmtp ? d->fmtp : "";
        sdp_format *f = nullptr;
        if (0 == sdp_format_add(&f, m_, false, id, d->enc_name, d->clock_rate, static_cast<uint8_t>(d->channels),
                                nullptr, nullptr, nullptr, false, fmtp.empty() ? nullptr : "%s", fmtp.c_str()))
            fmts_.push_back(f);   // the media list owns it; deref unlinks it
    }
    if (telev) {
        char id[8];
        std::snprintf(id, sizeof id, "%d", telev_pt);
        sdp_format *f = nullptr;
        if (0 == sdp_format_add(&f, m_, false, id, telev_rtpfmt, 8000, 1, nullptr, nullptr, nullptr, false, "0-15"))
            fmts_.push_back(f);   // the media list owns it; deref unlinks it
    }
}

status_t CallStream::encode_sdp(bool offer, std::string *out) {
    mbuf *mb = nullptr;
    int err = sdp_encode(&mb, sdp_, offer);
    if (err) return err;
    out->assign(reinterpret_cast<const char *>(mb->buf), mb->end);
    mem_deref(mb);
    return kOk;
}

static int decode_text(sdp_session *sess, const std::string &text, bool offer) {
    mbuf *mb = mbuf_alloc(text.size() + 1);
    if (!mb) return ENOMEM;
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(text.data()), text.size());
    mb->pos = 0;
    int err = sdp_decode(sess, mb, offer);
    mem_deref(mb);
    return err;
}

status_t CallStream::decode_sdp(const std::string &text, bool offer) { return decode_text(sdp_, text, offer); }

// The codec a remote format stands for: the one its a=rtpmap line names,
// else the one of its static payload type.
static const CodecDesc *codec_of(const sdp_format *f) {
    if (f->name) return codec_find(f->name, f->srate, f->ch);
    const StaticFormat *s = static_audio_format(f->pt);
    return s ? codec_find(s->name, s->rate, s->channels) : nullptr;
}

// The first remote format of `m`, in the remote's order, that we can use.
static const sdp_format *first_usable(const sdp_media *m) {
    auto enabled = codec_enabled();
    const list *l = sdp_media_format_lst(m, false);
    for (le *e = list_head(l); e; e = e->next) {
        const auto *f = static_cast<const sdp_format *>(e->data);
        if (f->name && !str_casecmp(f->name, telev_rtpfmt)) continue;
        const CodecDesc *d = codec_of(f);
        if (d && std::find(enabled.begin(), enabled.end(), d) != enabled.end()) return f;
    }
    return nullptr;
}

const sdp_format *CallStream::first_common() const { return first_usable(m_); }

int CallStream::remote_telev_pt() const {
    const list *l = sdp_media_format_lst(m_, false);
    for (le *e = list_head(l); e; e = e->next) {
        const auto *f = static_cast<const sdp_format *>(e->data);
        if (f->name && !str_casecmp(f->name, telev_rtpfmt) && f->srate == 8000) return f->pt;
    }
    return -1;
}

// A new offer within a call keeps the payload numbers the call runs with: a
// number may not change its codec within a session (RFC 3264), and peers
// often give a dynamic codec a number our own table uses for another one.
// Ours move to free dynamic numbers then.
std::vector<int> CallStream::offer_pts(const std::vector<const CodecDesc *> &codecs, int *telev_pt) const {
    const CodecDesc *running;
    int running_pt;
    {
        std::lock_guard<std::mutex> lk(mu_);
        running = desc_;
        running_pt = tx_pt_;
        if (tx_telev_pt_ >= 0) *telev_pt = tx_telev_pt_;
    }
    std::vector<bool> used(128, false);
    used[*telev_pt & 127] = true;
    if (running && running_pt >= 0) used[running_pt & 127] = true;
    std::vector<int> pts;
    for (const CodecDesc *d : codecs) {
        int pt = d == running && running_pt >= 0 ? running_pt : d->pt;
        if (d != running && used[pt]) {
            pt = 96;
            while (pt < 128 && used[pt]) ++pt;
        }
        if (pt < 128) used[pt] = true;
        pts.push_back(pt);
    }
    return pts;
}

status_t CallStream::make_offer(Dir dir, std::string *sdp) {
    if (!sdp) return EINVAL;
    auto codecs = codec_enabled();
    if (codecs.empty()) return ENOENT;
    int telev_pt = kTelevPt;
    const std::vector<int> pts = offer_pts(codecs, &telev_pt);
    add_formats(codecs, true, telev_pt, &pts);
    sdp_media_set_ldir(m_, to_sdp(dir));
    {
        std::lock_guard<std::mutex> lk(mu_);
        offered_hold_ = dir == Dir::SendOnly || dir == Dir::Inactive;
        // Offering to receive again (a resume), we take the far end's audio
        // from now on: it answers and starts sending before its answer
        // reaches us (RFC 3264, 5.1). What came in between was lost before,
        // which cut the first words and put a predicting decoder out of step.
        if (codec_ && (dir == Dir::SendRecv || dir == Dir::RecvOnly)) recv_ = true;
        rx_on_ = recv_;
    }
    return encode_sdp(true, sdp);
}

status_t CallStream::make_answer(const std::string &offer, Dir dir, std::string *sdp) {
    if (!sdp) return EINVAL;
    auto codecs = codec_enabled();
    add_formats(codecs, true, kTelevPt, nullptr);
    sdp_media_set_ldir(m_, to_sdp(dir));
    int err = decode_sdp(offer, true);
    if (err) return err;
    const sdp_format *rf = first_common();
    if (!rf) {
        status_ = MediaStatus::Error;
        return ENOENT;
    }
    // Answer with exactly the chosen codec, in the offer's payload numbers.
    const CodecDesc *chosen = codec_of(rf);
    const int rpt = rf->pt;
    const int tpt = remote_telev_pt();
    std::vector<int> pts{rpt};
    theirs_codec_ = chosen;
    theirs_fmtp_ = rf->params ? rf->params : "";
    add_formats({chosen}, tpt >= 0, tpt, &pts);
    // libre keeps the offered direction from our side: sendonly there is recvonly here.
    const sdp_dir offered = sdp_media_rdir(m_);
    const sdp_dir answer = static_cast<sdp_dir>(to_sdp(dir) & offered);
    sdp_media_set_ldir(m_, answer);
    err = decode_sdp(offer, true);
    if (err) return err;
    err = encode_sdp(false, sdp);
    if (err) return err;
    {
        std::lock_guard<std::mutex> lk(mu_);
        offered_hold_ = false;
    }
    const sdp_format *lf = first_common();   // the offer was parsed again
    if (!lf) return ENOENT;
    err = start(lf, tpt, answer);
    if (err) return err;
    if (dir == Dir::SendOnly || dir == Dir::Inactive)
        status_ = MediaStatus::LocalHold;
    else if (offered != SDP_SENDRECV)
        status_ = MediaStatus::RemoteHold;
    return kOk;
}

status_t CallStream::accept_answer(const std::string &answer) {
    int err = decode_sdp(answer, false);
    if (err) return err;
    if (sdp_media_rport(m_) == 0) {
        status_ = MediaStatus::Error;
        return ENOENT;
    }
    const sdp_format *rf = first_common();
    if (!rf) {
        status_ = MediaStatus::Error;
        return ENOENT;
    }
    const sdp_dir negotiated = static_cast<sdp_dir>(sdp_media_ldir(m_) & sdp_media_rdir(m_));
    err = start(rf, remote_telev_pt(), negotiated);
    if (err) return err;
    bool hold;
    {
        std::lock_guard<std::mutex> lk(mu_);
        hold = offered_hold_;
    }
    if (hold)
        status_ = MediaStatus::LocalHold;
    else if (sdp_media_rdir(m_) != SDP_SENDRECV)
        status_ = MediaStatus::RemoteHold;
    return kOk;
}

status_t CallStream::start(const sdp_format *fmt, int telev_pt, sdp_dir negotiated) {
    const CodecDesc *d = codec_of(fmt);
    if (!d) return ENOENT;
    const sa *raddr = sdp_media_raddr(m_);
    std::unique_ptr<Codec> agreed;
    theirs_codec_ = d;
    theirs_fmtp_ = fmt->params ? fmt->params : "";
    if (d->make_agreed) {
        const sdp_format *ours = sdp_media_format(m_, true, nullptr, -1, d->enc_name, static_cast<int32_t>(d->clock_rate),
                                                  static_cast<int8_t>(d->channels));
        agreed = d->make_agreed(ours ? ours->params : nullptr, fmt->params);
    }
    {
        std::lock_guard<std::mutex> lk(mu_);
        // A new offer and answer with the same codec and frame keep the
        // decoder's state.
        if (d != desc_ || (agreed && agreed->frame_samples() != codec_->frame_samples())) {
            codec_ = agreed ? std::move(agreed) : d->make(media_config().quality);
            desc_ = d;
            tx_fill_ = 0;
            rx_fill_ = 0;
            rx_pcm_.assign(kMaxRxSamples + codec_->frame_samples(), 0);
            if (up_) speex_resampler_destroy(up_);
            if (down_) speex_resampler_destroy(down_);
            up_ = down_ = nullptr;
            if (d->clock_rate != kBridgeRate) {
                int e = 0;
                up_ = speex_resampler_init(1, d->clock_rate, kBridgeRate, SPEEX_RESAMPLER_QUALITY_VOIP, &e);
                down_ = speex_resampler_init(1, kBridgeRate, d->clock_rate, SPEEX_RESAMPLER_QUALITY_VOIP, &e);
                speex_resampler_skip_zeros(up_);
                speex_resampler_skip_zeros(down_);
            }
            marker_ = true;
        }
        tx_pt_ = fmt->pt;
        tx_telev_pt_ = telev_pt;
        have_remote_ = raddr && sa_isset(raddr, SA_ALL);
        if (have_remote_) remote_ = *raddr;
        send_ = dir_sends(negotiated) && have_remote_;
        recv_ = dir_recvs(negotiated);
    }
    rx_pt_ = fmt->pt;
    rx_telev_pt_ = telev_pt;
    // What is buffered stays for the resume: dropping it would put the
    // decoder out of step with the far encoder.
    rx_on_ = recv_;
    if (have_remote_) {
        // Reports follow the media when an answer moves it.
        sa rtcp;
        sdp_media_raddr_rtcp(m_, &rtcp);
        if (!rtcp_started_ || !sa_cmp(&rtcp, &rtcp_peer_, SA_ALL)) {
            char cname[64];
            re_snprintf(cname, sizeof cname, "zk@%j", &laddr_);
            rtcp_start(rtp_, cname, &rtcp);
            rtcp_peer_ = rtcp;
            rtcp_started_ = true;
        }
    }
    status_ = negotiated == SDP_SENDRECV ? MediaStatus::Active : MediaStatus::RemoteHold;
    join_bridge();
    return kOk;
}

status_t CallStream::send_dtmf(const std::string &digits) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!codec_ || !send_ || tx_telev_pt_ < 0) return kErrNoMedia;
    for (char c : digits)
        if (telev_digit2code(static_cast<unsigned char>(c)) < 0) return EINVAL;
    for (char c : digits) {
        const int code = telev_digit2code(static_cast<unsigned char>(c));
        int err = telev_send(tel_tx_, code, false);
        err = err ? err : telev_send(tel_tx_, code, true);
        if (err) return err;
    }
    return kOk;
}

// ------------------------------------------------------------ clock thread

bool CallStream::get_frame(int16_t *out) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!codec_ || !recv_) return false;
    const unsigned n = desc_->clock_rate * kPtimeMs / 1000;   // this tick's samples
    while (rx_fill_ < n) {
        int16_t *dst = rx_pcm_.data() + rx_fill_;
        void *mem = nullptr;
        rtp_header hdr;
        {
            std::lock_guard<std::mutex> jl(jb_mu_);
            jbuf_get(jb_, &hdr, &mem);
        }
        if (mem) {
            auto *mb = static_cast<mbuf *>(mem);
            size_t got = codec_->decode_frames(mbuf_buf(mb), mbuf_get_left(mb), dst, rx_pcm_.size() - rx_fill_);
            if (!got) got = codec_->conceal(dst);
            rx_fill_ += got;
            mem_deref(mem);
            got_rx_ = true;
        } else if (got_rx_) {
            rx_fill_ += codec_->conceal(dst);
        } else {
            return false;
        }
    }
    const int16_t *pcm = rx_pcm_.data();
    if (up_) {
        spx_uint32_t in_len = n, out_len = kBridgeFrame;
        speex_resampler_process_int(up_, 0, pcm, &in_len, out, &out_len);
        if (out_len < kBridgeFrame) std::memset(out + out_len, 0, (kBridgeFrame - out_len) * sizeof(int16_t));
    } else {
        std::memcpy(out, pcm, kBridgeFrame * sizeof(int16_t));
    }
    rx_fill_ -= n;
    std::memmove(rx_pcm_.data(), rx_pcm_.data() + n, rx_fill_ * sizeof(int16_t));
    return true;
}

void CallStream::put_frame(const int16_t *in) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!codec_) return;
    // `ts_` is the time of this tick's first sample; a packet holds `n`
    // samples, one tick or more (iLBC's 30 ms: one packet every tick and a half).
    const unsigned tick = desc_->clock_rate * kPtimeMs / 1000;
    const unsigned n = codec_->frame_samples();
    if (!send_) {
        // The media clock runs on while we do not send (hold, inactive): the
        // first packet afterwards carries the time that passed and starts a
        // talk spurt, as the far jitter buffer expects.
        ts_ += tick;
        tx_fill_ = 0;
        marker_ = true;
        return;
    }

    tx_mb_->pos = tx_mb_->end = RTP_HEADER_SIZE;
    bool marker = false;
    if (tx_telev_pt_ >= 0 && 0 == telev_poll(tel_tx_, &marker, tx_mb_) && tx_mb_->end > RTP_HEADER_SIZE) {
        if (marker) tel_ts_ = ts_;
        tx_mb_->pos = RTP_HEADER_SIZE;
        rtp_send(rtp_, &remote_, false, marker, static_cast<uint8_t>(tx_telev_pt_), tel_ts_, tx_mb_);
        ts_ += tick;
        tx_fill_ = 0;
        marker_ = true;
        return;
    }

    int16_t *pcm = tx_pcm_ + tx_fill_;
    if (!in) {
        std::memset(pcm, 0, tick * sizeof(int16_t));
    } else if (down_) {
        spx_uint32_t in_len = kBridgeFrame, out_len = tick;
        speex_resampler_process_int(down_, 0, in, &in_len, pcm, &out_len);
        if (out_len < tick) std::memset(pcm + out_len, 0, (tick - out_len) * sizeof(int16_t));
    } else {
        std::memcpy(pcm, in, tick * sizeof(int16_t));
    }
    tx_fill_ += tick;
    ts_ += tick;
    if (tx_fill_ < n) return;
    const uint32_t ts = ts_ - tx_fill_;   // the packet's first sample
    pcm = tx_pcm_;
    auto sent = [&] {
        tx_fill_ -= n;
        std::memmove(tx_pcm_, tx_pcm_ + n, tx_fill_ * sizeof(int16_t));
    };

    // Voice activity: after 200 ms below the floor stop sending, but keep one
    // packet a second so that the path stays open.
    if (!media_config().no_vad) {
        const unsigned per_second = desc_->clock_rate / n;
        uint64_t energy = 0;
        for (unsigned i = 0; i < n; ++i) energy += static_cast<int32_t>(pcm[i]) * pcm[i];
        if (energy / n < 100)
            ++silent_frames_;
        else
            silent_frames_ = 0;
        if (silent_frames_ > per_second / 5 && silent_frames_ % per_second != 0) {
            sent();
            marker_ = true;
            return;
        }
    }

    const size_t len = codec_->encode(pcm, mbuf_buf(tx_mb_), kMaxPayload);
    tx_mb_->end = RTP_HEADER_SIZE + len;
    tx_mb_->pos = RTP_HEADER_SIZE;
    if (len > 0) rtp_send(rtp_, &remote_, false, marker_, static_cast<uint8_t>(tx_pt_), ts, tx_mb_);
    marker_ = false;
    sent();
}

// ------------------------------------------------------------ SIP worker thread

void CallStream::on_rtp(const sa *, const rtp_header *hdr, mbuf *mb, void *arg) {
    auto *s = static_cast<CallStream *>(arg);
    const int pt = hdr->pt;
    if (pt == s->rx_telev_pt_.load()) {
        int event = -1;
        bool end = false;
        int err;
        {
            std::lock_guard<std::mutex> lk(s->jb_mu_);
            err = telev_recv(s->tel_rx_, mb, &event, &end);
        }
        if (err || end) return;
        DtmfHandler h;
        void *harg;
        {
            std::lock_guard<std::mutex> lk(s->mu_);
            h = s->dtmf_h_;
            harg = s->dtmf_arg_;
        }
        const int digit = telev_code2digit(event);
        if (h && digit > 0) h(s, static_cast<char>(digit), harg);
        return;
    }
    if (pt != s->rx_pt_.load() || !s->rx_on_.load() || mbuf_get_left(mb) == 0) return;
    std::lock_guard<std::mutex> lk(s->jb_mu_);
    switch (s->resync_.check(hdr->ssrc, hdr->seq, hdr->ts)) {
    case RtpResync::Verdict::Drop: return;
    case RtpResync::Verdict::Restart: jbuf_flush(s->jb_); break;
    case RtpResync::Verdict::Keep: break;
    }
    jbuf_put(s->jb_, hdr, mb);
}

bool CallStream::helper_send(int *, sa *, mbuf *mb, void *) {
    auto tx = hooks().rtp_tx;
    if (!tx) return false;
    uint8_t out[1600];
    const size_t n = tx(mbuf_buf(mb), mbuf_get_left(mb), out, sizeof out);
    if (n == 0) return false;
    const size_t pos = mb->pos;
    mb->end = pos;
    if (mbuf_write_mem(mb, out, n)) return false;
    mb->pos = pos;
    return false;   // let the socket send the replacement
}

bool CallStream::helper_recv(sa *, mbuf *mb, void *) {
    auto rx = hooks().rtp_rx;
    if (!rx) return false;
    const size_t n = rx(mbuf_buf(mb), mbuf_get_left(mb));
    if (n <= mbuf_get_left(mb)) mb->end = mb->pos + n;
    return false;
}

// ------------------------------------------------------------ seam

namespace {
RtpConfig g_rtp;
std::string g_addr;
}  // namespace

void stream_config(const RtpConfig &rtp, const std::string &addr) {
    g_rtp = rtp;
    g_addr = addr;
}

status_t stream_create(CallStream **out) {
    if (!out) return EINVAL;
    auto s = std::make_unique<CallStream>();
    status_t st = s->open(g_rtp, g_addr);
    if (st) return st;
    *out = s.release();
    return kOk;
}

void stream_destroy(CallStream *s) { delete s; }

status_t stream_make_offer(CallStream *s, Dir dir, std::string *sdp) {
    return s ? s->make_offer(dir, sdp) : EINVAL;
}
status_t stream_make_answer(CallStream *s, const std::string &remote_offer, Dir dir, std::string *sdp) {
    return s ? s->make_answer(remote_offer, dir, sdp) : EINVAL;
}
status_t stream_accept_answer(CallStream *s, const std::string &remote_answer) {
    return s ? s->accept_answer(remote_answer) : EINVAL;
}

// Read as make_answer reads it, into a session of its own.
bool offer_acceptable(const std::string &offer) {
    sa any;
    sa_init(&any, AF_INET);
    sdp_session *sess = nullptr;
    sdp_media *m = nullptr;
    const bool ok = !sdp_session_alloc(&sess, &any) &&
                    !sdp_media_add(&m, sess, sdp_media_audio, 0, sdp_proto_rtpavp) &&
                    !decode_text(sess, offer, true) && first_usable(m);
    mem_deref(m);   // the session's list keeps it until the session goes
    mem_deref(sess);
    return ok;
}

MediaStatus stream_status(const CallStream *s) { return s ? s->status() : MediaStatus::None; }
int stream_conf_slot(const CallStream *s) { return s ? s->slot : kInvalidId; }
status_t stream_send_dtmf(CallStream *s, const std::string &digits) {
    return s ? s->send_dtmf(digits) : EINVAL;
}
void stream_set_dtmf_handler(CallStream *s, DtmfHandler h, void *arg) {
    if (s) s->set_dtmf_handler(h, arg);
}

}  // namespace sip::media
