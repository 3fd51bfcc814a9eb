// The credit query, the latency probe and the engine's default SIP module.
#include "callmanager.h"
#include "enginestate.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace engine;

namespace
{

// Sentinel meaning no send or receive result has arrived yet. The other negative codes are
// send_recv_probe's distinct failure returns.
constexpr int kProbeNotYet = -2;
constexpr int kProbeMakeFailed = -510;
constexpr int kProbeTimeout = -540;
constexpr int kProbeSendFailed = -550;
// What transport_send_recv_time returns on any failure. It is also the ceiling for a measured
// time.
constexpr int kProbeFailed = 0x0FFFFFFF;
// Each probe waits at most this long for its answer, counted on the QElapsedTimer.
constexpr qint64 kProbeTimeoutMs = 2000;

// These Call-IDs are how the unhandled-message handlers tell probe traffic and credit answers
// apart from anything else.
const char kProbeCallId[] = "SendRecv-Test";
const char kCreditCallId[] = "test";

// Probe status words and stamps: written by whichever thread handles the
// answer, read by the probing thread.
std::atomic<int> g_probeSend{kProbeNotYet};
// Set to 0 only when an answer carrying the running probe's From tag arrives.
std::atomic<int> g_probeRecv{kProbeNotYet};
// Stack timestamp of that answer, on the same clock as the probe's start.
std::atomic<uint64_t> g_probeEnd{0};
// Each probe carries its own From tag, so an answer to an earlier probe is
// never taken for the running one's.
std::atomic<unsigned> g_probeSeq{QRandomGenerator::global()->generate() & 0xffffff};

// From tags of credit queries still waiting for their answer; only those
// answers are credit texts.
std::mutex g_creditLock;
// Pending credit-query tags, oldest first. When the list is full, the oldest is dropped to make
// room.
std::vector<std::string> g_creditTags;
constexpr size_t kMaxCreditTags = 8;

std::string fromTag(const sip::RxMsg &msg)
{
    // Only the text after the last '>' is searched, so a ";tag=" inside the URI is not picked up.
    // The search is case-insensitive, but the value keeps its case. For example,
    // "<sip:a@h>;TAG=Ab1;x" gives params ">;TAG=Ab1;x", pos 1, start 6, end 9, and so "Ab1". With
    // no '>', the whole header is searched.
    const std::string from = msg.header("From");
    const size_t gt = from.rfind('>');
    std::string params = from.substr(gt == std::string::npos ? 0 : gt);
    std::string lower = params;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const size_t pos = lower.find(";tag=");
    if (pos == std::string::npos)
        return {};
    const size_t start = pos + 5;
    const size_t end = params.find_first_of(";, \t", start);
    return params.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// For example, seq 0x1a2b gives "probe-00001a2b".
std::string probeTag(unsigned seq)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "probe-%08x", seq);
    return buf;
}

// The credit query and the probe share all but their Request-URI, From and
// Call-ID: an OPTIONS with CSeq 100, a plain "test" body, and To and
// Contact user 0001 at `host`.
sip::StatelessRequest optionsRequest(const std::string &requestUri, const std::string &from,
                                     const QString &host, const char *callId)
{
    // Latin-1 conversion; the host text goes into every URI unchanged.
    const std::string h = host.toLatin1().toStdString();
    sip::StatelessRequest req;
    req.method = "OPTIONS";
    req.request_uri = requestUri;
    req.from = from;
    req.to = "<sip:0001@" + h + ">";
    req.contact = "\"test\" <sip:0001@" + h + ">";
    req.call_id = callId;
    req.cseq = 100;
    req.content_type = "text/plain";
    req.body = "test";
    return req;
}

} // namespace

void CallManager::querycredit()
{
    qDebug() << "query credit";
    // The host is the first one when the default account registers at "sip:" plus the first host,
    // and the second one otherwise.
    const int acc_id = sip::acc_get_default();
    sip::AccConfig acc;
    sip::acc_get_config(acc_id, &acc);
    const QString host1 = sipHost(1);
    const QString host =
        acc.reg_uri == ("sip:" + host1.toLatin1().toStdString()) ? host1 : sipHost(2);
    const std::string h = host.toLatin1().toStdString();

    char tag[32];
    // A fresh random tag such as "cq" plus eight hex digits ties the answer to this query.
    std::snprintf(tag, sizeof tag, "cq%08x", QRandomGenerator::global()->generate());

    const sip::StatelessRequest req = optionsRequest(
        "sip:queryaccount@" + h, "<" + acc.id + ">;tag=" + tag, host, kCreditCallId);

    {
        // The tag is recorded before sending so that an answer arriving at once still finds it. If
        // the send fails, the tag is taken back out.
        std::lock_guard<std::mutex> lock(g_creditLock);
        if (g_creditTags.size() >= kMaxCreditTags)
            g_creditTags.erase(g_creditTags.begin());
        g_creditTags.push_back(tag);
    }
    if (sip::send_request_stateless(req, nullptr, nullptr) != sip::kOk) {
        std::lock_guard<std::mutex> lock(g_creditLock);
        g_creditTags.erase(std::remove(g_creditTags.begin(), g_creditTags.end(), tag),
                           g_creditTags.end());
    }
}

// Returns the round trip in microseconds. Any failure of send_recv_probe maps to kProbeFailed, so
// callers cannot tell a timeout from a send failure.
int CallManager::transport_send_recv_time(int network)
{
    uint64_t usec = 0;
    if (send_recv_probe(network, &usec) != 0)
        return kProbeFailed;
    return usec > uint64_t(kProbeFailed) ? kProbeFailed : int(usec);
}

int CallManager::probeRoutes(const QVariantList &networks)
{
    // The previous batch is stopped and joined first, so only one probe thread exists. The list is
    // copied into `order` because the thread outlives the argument.
    stopProbes();
    m_probeStop = false;
    const int batch = ++m_probeBatch;
    QList<int> order;
    for (const QVariant &n : networks)
        order << n.toInt();
    m_probeThread = std::thread([this, batch, order] {
        QVariantList results;
        for (int network : order) {
            const int usec = transport_send_recv_time(network);
            // A stopped batch returns without emitting, so its partial results never arrive.
            if (m_probeStop)
                return;
            results << usec;
        }
        // Emitted from the probe thread.
        emit routesProbed(batch, results);
    });
    return batch;
}

void CallManager::stopProbes()
{
    if (!m_probeThread.joinable())
        return;
    // Makes the running probe's wait loop return within about one 10 ms event pump. The flag is
    // cleared after the join for the next batch.
    m_probeStop = true;
    m_probeThread.join();
    m_probeStop = false;
}

int CallManager::send_recv_probe(int network, uint64_t *usec)
{
    // One probe at a time: the status words and stamps are process-wide.
    static std::mutex running;
    // The static mutex serialises probes from the probe thread and direct GUI calls alike.
    std::lock_guard<std::mutex> lock(running);
    if (!sip::is_created())
        return kProbeMakeFailed;
    const QString host1 = sipHost(1);
    const std::string h1 = host1.toLatin1().toStdString();
    const unsigned seq = ++g_probeSeq;

    // Only the Request-URI host follows the network (1 gives the first host, anything else the
    // second). From, To and Contact always use the first host.
    const sip::StatelessRequest req = optionsRequest(
        "sip:0001@" + sipHost(network == 1 ? 1 : 2).toLatin1().toStdString(),
        "<sip:0001@" + h1 + ">;tag=" + probeTag(seq), host1, kProbeCallId);

    // Reset before sending so that a result left from an earlier probe cannot count for this one.
    g_probeSend = kProbeNotYet;
    g_probeRecv = kProbeNotYet;
    const uint64_t start = sip::timestamp_us();
    QElapsedTimer clock;
    clock.start();

    // The sequence number rides along as the callback argument, so onProbeSent can ignore
    // callbacks from older probes.
    if (sip::send_request_stateless(req, &CallManager::onProbeSent,
                                    reinterpret_cast<void *>(uintptr_t(seq))) != sip::kOk)
        return kProbeSendFailed;

    // The loop checks, in order: stop requested, timeout, send failure, then success. Otherwise it
    // pumps stack events for at most 10 ms, or for what is left; for example, 5 ms left gives
    // handle_events(5).
    for (;;) {
        const qint64 left = kProbeTimeoutMs - clock.elapsed();
        if (m_probeStop)
            return kProbeTimeout;
        if (left <= 0) {
            sip::log_write(1, kSender, "  error:timeout in send/recv test");
            return kProbeTimeout;
        }
        const int sent = g_probeSend;
        // A send error status is reported as kProbeSendFailed rather than passed on.
        if (sent != kProbeNotYet && sent != 0)
            return kProbeSendFailed;
        // g_probeEnd is written before g_probeRecv, so seeing recv at 0 guarantees this probe's
        // end stamp.
        if (sent == 0 && g_probeRecv == 0) {
            const uint64_t end = g_probeEnd;
            *usec = end > start ? end - start : 0;
            return 0;
        }
        sip::handle_events(unsigned(std::min<qint64>(10, left)));
    }
}

void CallManager::onProbeSent(long sent, void *arg)
{
    if (unsigned(uintptr_t(arg)) != g_probeSeq)
        return;
    // A positive byte count means sent (0). A negative value is a negated status, passed on as
    // positive. Zero counts as a failure.
    g_probeSend = sent > 0 ? 0 : (sent < 0 ? int(-sent) : kProbeSendFailed);
}

bool CallManager::onUnhandledResponse(const sip::RxMsg &rdata)
{
    // Every path reports the response as handled.
    CallManager *m = g_manager;
    if (!m)
        return true;
    const std::string callId = rdata.call_id();
    if (callId == kProbeCallId) {
        // Answers to probes other than the running one are swallowed without touching the status
        // words.
        if (fromTag(rdata) == probeTag(g_probeSeq)) {
            g_probeEnd = sip::timestamp_us();
            g_probeRecv = 0;
        }
        return true;
    }
    if (rdata.status() != 200 || callId != kCreditCallId)
        return true;
    {
        // Only a 200 whose tag is still pending counts. Erasing the tag makes a duplicate answer
        // ignored, and an empty tag never matches.
        const std::string tag = fromTag(rdata);
        std::lock_guard<std::mutex> lock(g_creditLock);
        auto it = std::find(g_creditTags.begin(), g_creditTags.end(), tag);
        if (tag.empty() || it == g_creditTags.end())
            return true;
        g_creditTags.erase(it);
    }
    // The reason phrase carries the credit text. It is cut to 79 bytes, decoded as Latin-1 and
    // emitted on the thread that received it.
    char text[80];
    const std::string reason = rdata.reason();
    const size_t n = std::min<size_t>(reason.size(), sizeof text - 1);
    std::memcpy(text, reason.data(), n);
    text[n] = '\0';
    emit m->queryState(QString::fromLatin1(text));
    return true;
}

bool CallManager::onUnhandledRequest(const sip::RxMsg &rdata)
{
    const std::string method = rdata.method();
    // Requests carrying the probe Call-ID are answered 200 OK.
    if (rdata.call_id() == kProbeCallId) {
        sip::respond_stateless(rdata, 200, "OK");
        return true;
    }
    // ACK never gets a response.
    if (method == "ACK")
        return true;

    // NOTIFY is refused with 400 and no Allow header. Any other method gets 405 with the
    // endpoint's Allow list when it has one. Both carry a User-Agent header built from the stack
    // version.
    const bool notify = method == "NOTIFY";
    std::vector<std::pair<std::string, std::string>> headers;
    if (!notify) {
        const std::string allow = sip::endpoint_allow();
        if (!allow.empty())
            headers.emplace_back("Allow", allow);
    }
    char ua[80];
    std::snprintf(ua, sizeof ua, "PJSUA v%s%s", sip::version(), "win32");
    headers.emplace_back("User-Agent", ua);
    const sip::status_t status = sip::respond_stateless(
        rdata, notify ? 400 : 405, notify ? "Bad Request" : "Method Not Allowed", headers);
    // A failed response is only logged; the request still counts as handled.
    if (status != sip::kOk)
        sip::perror(kSender, "Unable to create response", status);
    return true;
}
