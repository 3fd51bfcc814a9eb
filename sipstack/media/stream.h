// The seam between the signalling half of the SIP layer (calls, sessions) and
// its media half (bridge, streams, codecs, sound devices). Internal to
// sipstack/: the engine only sees sipstack/include/sipstack/ua.h.
//
// SDP travels across the seam as text so that the call code need not know the
// codec table; the media half builds and reads it with libre's sdp module.
#pragma once

#include "sipstack/ua.h"

#include <string>

namespace sip::media {

// Started by sip::init() once the SIP worker thread runs, stopped by
// sip::destroy(): the bridge (slot 0 = sound device), the sound device or the
// null device, the codec table with its default priorities. `on_snd_failed`
// runs on the device thread whenever the sound device fails to open.
status_t subsys_init(const MediaConfig &cfg, const RtpConfig &rtp, const std::string &local_addr,
                     void (*on_snd_failed)() = nullptr);
void subsys_destroy();

enum class Dir { SendRecv, SendOnly, RecvOnly, Inactive };

// RFC 3551's static audio payload types: what a type in an m= line means
// when no a=rtpmap line names it (RFC 4566 allows that, and many phones
// send it so). An a=rtpmap line for the type still wins.
struct StaticFormat {
    int pt;
    const char *name;
    unsigned rate;   // the RTP clock
    unsigned channels;
};

inline const StaticFormat *static_audio_format(int pt) {
    static constexpr StaticFormat kTable[] = {
        {0, "PCMU", 8000, 1},   {3, "GSM", 8000, 1},    {4, "G723", 8000, 1},  {5, "DVI4", 8000, 1},
        {6, "DVI4", 16000, 1},  {7, "LPC", 8000, 1},    {8, "PCMA", 8000, 1},  {9, "G722", 8000, 1},
        {10, "L16", 44100, 2},  {11, "L16", 44100, 1},  {12, "QCELP", 8000, 1}, {13, "CN", 8000, 1},
        {14, "MPA", 90000, 1},  {15, "G728", 8000, 1},  {16, "DVI4", 11025, 1}, {17, "DVI4", 22050, 1},
        {18, "G729", 8000, 1},
    };
    for (const StaticFormat &f : kTable)
        if (f.pt == pt) return &f;
    return nullptr;
}

// The media of one call: an RTP/RTCP port pair (the next free pair from the
// first RTP port), the negotiated codec, a jitter buffer and a bridge port.
class CallStream;

status_t stream_create(CallStream **out);
void stream_destroy(CallStream *s);   // leaves the bridge, closes the sockets

// Offer/answer. `dir` is the direction we offer or answer with.
status_t stream_make_offer(CallStream *s, Dir dir, std::string *sdp);
status_t stream_make_answer(CallStream *s, const std::string &remote_offer, Dir dir,
                            std::string *sdp);
status_t stream_accept_answer(CallStream *s, const std::string &remote_answer);
// Whether stream_make_answer would answer `offer`: it reads as SDP and names
// a codec we have enabled. No stream is touched.
bool offer_acceptable(const std::string &offer);

MediaStatus stream_status(const CallStream *s);   // from the negotiated directions
int stream_conf_slot(const CallStream *s);        // kInvalidId until media runs
status_t stream_send_dtmf(CallStream *s, const std::string &digits);  // RFC 2833

// Digits received as RFC 2833 events (runs on the media thread).
using DtmfHandler = void (*)(CallStream *s, char digit, void *arg);
void stream_set_dtmf_handler(CallStream *s, DtmfHandler h, void *arg);

}  // namespace sip::media
