// Offer/answer with a fixed G.711 list and no audio, used while the build has
// no media half. It keeps the SDP exchange and the hold states honest so that
// calls can be placed, held and resumed.
#ifndef ZK_HAVE_MEDIA

#define sip re_sip_stack
#include <re.h>
#undef sip

#include "media/stream.h"

#include <cstdio>
#include <sstream>

namespace sip::media {

// Per-call state of the audio-less offer/answer: the port put on the m=audio line, the directions
// each side last stated, whether an exchange has completed, and the o= line's session id and
// version.
class CallStream {
public:
    // Set by stream_create from the shared port counter and never changed afterwards.
    unsigned port = 0;
    Dir local = Dir::SendRecv;
    Dir remote = Dir::SendRecv;
    // Becomes true once an answer is made or accepted; until then stream_status reports None
    // whatever the directions say.
    bool negotiated = false;
    // Post-incremented by build on every SDP, so the first description carries 0 and each later
    // offer or answer carries the next number.
    unsigned version = 0;
    uint64_t sess_id = 0;
};

namespace {
std::string g_addr = "127.0.0.1";
unsigned g_next_port = 4000;
unsigned g_first_port = 4000;

const char *dir_attr(Dir d)
{
    switch (d) {
    case Dir::SendOnly: return "sendonly";
    case Dir::RecvOnly: return "recvonly";
    case Dir::Inactive: return "inactive";
    default: return "sendrecv";
    }
}

// Searches the whole SDP text, so an attribute on any line counts; sendonly is checked before
// recvonly and inactive, and a description with none of them means sendrecv.
Dir parse_dir(const std::string &sdp)
{
    if (sdp.find("a=sendonly") != std::string::npos)
        return Dir::SendOnly;
    if (sdp.find("a=recvonly") != std::string::npos)
        return Dir::RecvOnly;
    if (sdp.find("a=inactive") != std::string::npos)
        return Dir::Inactive;
    return Dir::SendRecv;
}

// Payload types of the audio line we can take (0 PCMU, 8 PCMA, 101 events).
std::string common_formats(const std::string &sdp)
{
    // Without an m=audio line nothing is common. Example: "m=audio 5004 RTP/AVP 8 18 101" in an
    // SDP with a telephone-event rtpmap skips the first three fields and yields " 8 101". " 101"
    // alone yields empty, because events without PCMU or PCMA are not accepted.
    size_t m = sdp.find("m=audio ");
    if (m == std::string::npos)
        return {};
    // With no line end after the m= line, end is npos and substr takes the rest of the text.
    size_t end = sdp.find_first_of("\r\n", m);
    std::istringstream in(sdp.substr(m, end - m));
    std::string tok, out;
    int field = 0;
    bool any_voice = false;
    while (in >> tok) {
        if (++field <= 3)
            continue;
        if (tok == "0" || tok == "8") {
            out += " " + tok;
            any_voice = true;
        } else if (tok == "101" && sdp.find("telephone-event") != std::string::npos) {
            out += " " + tok;
        }
    }
    return any_voice ? out : std::string();
}

// formats is a list of payload types each preceded by a space, as common_formats returns it; only
// 0, 8 and 101 get rtpmap lines. The text is cut off at 1023 characters by snprintf.
std::string build(CallStream *s, const std::string &formats, Dir dir)
{
    char buf[1024];
    std::string rtpmap;
    if (formats.find(" 0") != std::string::npos)
        rtpmap += "a=rtpmap:0 PCMU/8000\r\n";
    if (formats.find(" 8") != std::string::npos)
        rtpmap += "a=rtpmap:8 PCMA/8000\r\n";
    if (formats.find(" 101") != std::string::npos)
        rtpmap += "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n";
    snprintf(buf, sizeof(buf),
             "v=0\r\n"
             "o=- %llu %u IN IP4 %s\r\n"
             "s=-\r\n"
             "c=IN IP4 %s\r\n"
             "t=0 0\r\n"
             "m=audio %u RTP/AVP%s\r\n"
             "%s"
             "a=ptime:20\r\n"
             "a=%s\r\n",
             (unsigned long long)s->sess_id, s->version++, g_addr.c_str(), g_addr.c_str(), s->port,
             formats.c_str(), rtpmap.c_str(), dir_attr(dir));
    return buf;
}
}  // namespace

status_t subsys_init(const MediaConfig &cfg, const RtpConfig &rtp, const std::string &local_addr,
                     void (*on_snd_failed)())
{
    (void)cfg;
    (void)on_snd_failed;
    g_addr = local_addr.empty() ? "127.0.0.1" : local_addr;
    // A port of 0 in the RTP settings means 4000; the counter restarts from this first port when
    // it wraps.
    g_first_port = g_next_port = rtp.port ? rtp.port : 4000;
    return kOk;
}

void subsys_destroy() {}

status_t stream_create(CallStream **out)
{
    auto *s = new CallStream();
    s->port = g_next_port;
    // Ports go up in steps of two. Past 65000 the counter goes back to the first port, so a
    // long-running stack reuses ports that earlier calls held.
    g_next_port += 2;
    if (g_next_port > 65000)
        g_next_port = g_first_port;
    s->sess_id = rand_u32();
    *out = s;
    return kOk;
}

void stream_destroy(CallStream *s) { delete s; }

status_t stream_make_offer(CallStream *s, Dir dir, std::string *sdp)
{
    s->local = dir;
    *sdp = build(s, " 0 8 101", dir);
    return kOk;
}

status_t stream_make_answer(CallStream *s, const std::string &remote_offer, Dir dir, std::string *sdp)
{
    // An offer without PCMU or PCMA is refused with EPROTO before any field of the stream changes.
    std::string fmts = common_formats(remote_offer);
    if (fmts.empty())
        return EPROTO;
    s->remote = parse_dir(remote_offer);
    Dir ans = dir;
    // The answer direction may not exceed what the offer allows. Example: the peer offers sendonly
    // and we want sendrecv, so we answer recvonly; the peer offers sendonly and we want sendonly,
    // so nothing flows and we answer inactive.
    switch (s->remote) {
    case Dir::SendOnly: ans = dir == Dir::SendRecv || dir == Dir::RecvOnly ? Dir::RecvOnly : Dir::Inactive; break;
    case Dir::RecvOnly: ans = dir == Dir::SendRecv || dir == Dir::SendOnly ? Dir::SendOnly : Dir::Inactive; break;
    case Dir::Inactive: ans = Dir::Inactive; break;
    default: break;
    }
    s->local = ans;
    s->negotiated = true;
    *sdp = build(s, fmts, ans);
    return kOk;
}

status_t stream_accept_answer(CallStream *s, const std::string &remote_answer)
{
    if (common_formats(remote_answer).empty())
        return EPROTO;
    s->remote = parse_dir(remote_answer);
    s->negotiated = true;
    return kOk;
}

// Local hold wins over remote hold. Example: local inactive with remote sendrecv gives LocalHold;
// local inactive with remote inactive gives RemoteHold; local sendrecv with remote sendonly gives
// RemoteHold.
MediaStatus stream_status(const CallStream *s)
{
    if (!s->negotiated)
        return MediaStatus::None;
    if (s->local == Dir::SendOnly || (s->local == Dir::Inactive && s->remote != Dir::SendOnly &&
                                      s->remote != Dir::Inactive))
        return MediaStatus::LocalHold;
    if (s->local == Dir::RecvOnly || s->remote == Dir::SendOnly || s->remote == Dir::Inactive ||
        s->local == Dir::Inactive)
        return MediaStatus::RemoteHold;
    return MediaStatus::Active;
}

int stream_conf_slot(const CallStream *s)
{
    (void)s;
    // There is no conference bridge without the media half, so no slot exists.
    return kInvalidId;
}

status_t stream_send_dtmf(CallStream *s, const std::string &digits)
{
    (void)s;
    (void)digits;
    // DTMF cannot be sent without an audio path; callers get ENOSYS.
    return ENOSYS;
}

void stream_set_dtmf_handler(CallStream *s, DtmfHandler h, void *arg)
{
    (void)s;
    (void)h;
    (void)arg;
}

}  // namespace sip::media

#endif  // ZK_HAVE_MEDIA
