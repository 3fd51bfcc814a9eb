// What arrives on the SIP port is checked before any part of the stack acts
// on it. libre's parser is lenient: it accepts duplicated or overlarge
// scalars, unbalanced quotes and empty parameters, and hands such messages on
// as if they were sound. A request that is malformed gets the 4xx answer that
// says why; a malformed response or ACK is dropped without a word.
#include "core.h"

#include <cctype>
#include <cstring>

namespace sip {
namespace detail {

namespace {

const char *kSender = "sip_guard";

bool is_token_char(unsigned char c)
{
    return isalnum(c) || strchr("-.!%*_+`'~", c);
}

bool all_digits(const std::string &s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!isdigit(c))
            return false;
    return true;
}

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Unsigned decimal no larger than `max`.
bool scalar_ok(const std::string &text, uint64_t max)
{
    std::string s = trim(text);
    if (!all_digits(s) || s.size() > 19)
        return false;
    return std::stoull(s) <= max;
}

// The value with quoted strings and <...> URIs taken out and whitespace
// removed, or false when a quote or an angle bracket is left open.
bool strip_value(const std::string &v, std::string *out)
{
    out->clear();
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '"') {
            size_t j = i + 1;
            for (; j < v.size() && v[j] != '"'; ++j)
                if (v[j] == '\\')
                    ++j;
            if (j >= v.size())
                return false;
            i = j;
            out->push_back('Q');
        } else if (c == '<') {
            size_t j = v.find('>', i);
            if (j == std::string::npos)
                return false;
            i = j;
            out->push_back('U');
        } else if (c == '>') {
            return false;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            out->push_back(c);
        }
    }
    return true;
}

// Parameters of Via, From, To and Contact: no empty ones.
bool params_ok(const std::string &value)
{
    std::string s;
    if (!strip_value(value, &s))
        return false;
    if (s.empty())
        return false;
    if (s.find(";;") != std::string::npos || s.find(";,") != std::string::npos ||
        s.find(",,") != std::string::npos || s.find(",;") != std::string::npos)
        return false;
    return s.back() != ';' && s.back() != ',' && s.front() != ';' && s.front() != ',';
}

// A URI's scheme, or "" when it has none.
std::string scheme_of(const std::string &uri)
{
    size_t colon = uri.find(':');
    if (colon == std::string::npos || colon == 0 || !isalpha(uint8_t(uri[0])))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = uint8_t(uri[i]);
        if (!isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    std::string s = uri.substr(0, colon);
    for (char &c : s)
        c = char(tolower(uint8_t(c)));
    return s;
}

// Headers ("?name=value") belong in a URI one sends to, never in a Request-URI.
bool uri_has_headers(const std::string &uri)
{
    size_t at = uri.rfind('@');
    return uri.find('?', at == std::string::npos ? 0 : at) != std::string::npos;
}

bool accept_allows_sdp(const std::string &accept)
{
    size_t pos = 0;
    while (pos <= accept.size()) {
        size_t comma = accept.find(',', pos);
        std::string item = accept.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        item = trim(item.substr(0, item.find(';')));
        for (char &c : item)
            c = char(tolower(uint8_t(c)));
        if (item == "application/sdp" || item == "application/*" || item == "*/*")
            return true;
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return false;
}

struct Verdict {
    uint16_t code = 0;
    const char *reason = nullptr;
    std::string headers;
};

// Checks shared by requests and responses; sets `v` on the first fault.
bool common_ok(const struct sip_msg *msg, Verdict *v)
{
    if (!pl_isset(&msg->via.sentby)) {
        v->code = 400;
        v->reason = "Missing Via";
        return false;
    }
    if (!pl_isset(&msg->callid) || !pl_isset(&msg->cseq.met) || !pl_isset(&msg->from.auri) ||
        !pl_isset(&msg->to.auri)) {
        v->code = 400;
        v->reason = "Missing Required Header";
        return false;
    }
    int counts[5] = {};
    static const enum sip_hdrid single[5] = {SIP_HDR_CALL_ID, SIP_HDR_CSEQ, SIP_HDR_FROM, SIP_HDR_TO,
                                             SIP_HDR_MAX_FORWARDS};
    for (struct le *le = list_head(&msg->hdrl); le; le = le->next) {
        const auto *h = static_cast<const struct sip_hdr *>(le->data);
        std::string val = pl_str(h->val);
        for (int i = 0; i < 5; ++i)
            if (h->id == single[i])
                ++counts[i];
        switch (h->id) {
        case SIP_HDR_CONTENT_LENGTH:
        case SIP_HDR_CONTENT_TYPE:
            // Counted apart: two lengths leave the body's end unknown.
            if (sip_msg_hdr_count(msg, h->id) > 1) {
                v->code = 400;
                v->reason = h->id == SIP_HDR_CONTENT_LENGTH ? "Multiple Content-Length"
                                                            : "Multiple Content-Type";
                return false;
            }
            if (h->id == SIP_HDR_CONTENT_LENGTH && !scalar_ok(val, 0xffffffffu)) {
                v->code = 400;
                v->reason = "Bad Content-Length";
                return false;
            }
            break;
        case SIP_HDR_CSEQ: {
            std::string num = trim(val).substr(0, trim(val).find_first_of(" \t\r\n"));
            if (!scalar_ok(num, 0x7fffffffu)) {
                v->code = 400;
                v->reason = "Bad CSeq";
                return false;
            }
            break;
        }
        case SIP_HDR_MAX_FORWARDS:
            if (!scalar_ok(val, 255)) {
                v->code = 400;
                v->reason = "Bad Max-Forwards";
                return false;
            }
            break;
        case SIP_HDR_EXPIRES:
            if (!scalar_ok(val, 0xffffffffu)) {
                v->code = 400;
                v->reason = "Bad Expires";
                return false;
            }
            break;
        case SIP_HDR_RETRY_AFTER: {
            std::string num = trim(val).substr(0, trim(val).find_first_of(" \t\r\n;("));
            if (!scalar_ok(num, 0xffffffffu)) {
                v->code = 400;
                v->reason = "Bad Retry-After";
                return false;
            }
            break;
        }
        case SIP_HDR_VIA:
        case SIP_HDR_FROM:
        case SIP_HDR_TO:
        case SIP_HDR_CONTACT:
            if (!params_ok(val) && !(h->id == SIP_HDR_CONTACT && trim(val) == "*")) {
                v->code = 400;
                v->reason = "Malformed Header";
                return false;
            }
            break;
        default:
            break;
        }
    }
    for (int c : counts) {
        if (c > 1) {
            v->code = 400;
            v->reason = "Duplicate Header";
            return false;
        }
    }
    if (pl_isset(&msg->clen)) {
        size_t have = msg->mb ? mbuf_get_left(msg->mb) : 0;
        if (pl_u32(&msg->clen) > have) {
            v->code = 400;
            v->reason = "Content-Length Exceeds Body";
            return false;
        }
    }
    return true;
}

Verdict check_request(const struct sip_msg *msg)
{
    Verdict v;
    if (pl_strcmp(&msg->ver, "2.0") && pl_strcasecmp(&msg->ver, "SIP/2.0")) {
        v.code = 505;
        v.reason = "Version Not Supported";
        return v;
    }
    if (!common_ok(msg, &v))
        return v;
    if (pl_casecmp(&msg->cseq.met, &msg->met)) {
        v.code = 400;
        v.reason = "CSeq Method Mismatch";
        return v;
    }
    std::string ruri = pl_str(msg->ruri);
    std::string scheme = scheme_of(ruri);
    if (scheme.empty()) {
        v.code = 400;
        v.reason = "Bad Request-URI";
        return v;
    }
    if (scheme != "sip" && scheme != "sips") {
        v.code = 416;
        v.reason = "Unsupported URI Scheme";
        return v;
    }
    if (uri_has_headers(ruri)) {
        v.code = 400;
        v.reason = "Bad Request-URI";
        return v;
    }

    bool invite = !pl_strcmp(&msg->met, "INVITE");
    if (pl_strcmp(&msg->met, "ACK") && pl_strcmp(&msg->met, "CANCEL")) {
        // We support no extension a peer could require.
        std::string unsupported;
        for (struct le *le = list_head(&msg->hdrl); le; le = le->next) {
            const auto *h = static_cast<const struct sip_hdr *>(le->data);
            if (h->id != SIP_HDR_REQUIRE)
                continue;
            if (!unsupported.empty())
                unsupported += ", ";
            unsupported += trim(pl_str(h->val));
        }
        if (!unsupported.empty()) {
            v.code = 420;
            v.reason = "Bad Extension";
            v.headers = "Unsupported: " + unsupported + "\r\n";
            return v;
        }
    }
    if (invite) {
        size_t body = msg->mb ? mbuf_get_left(msg->mb) : 0;
        if (body && !msg_ctype_cmp(&msg->ctyp, "application", "sdp")) {
            v.code = 415;
            v.reason = "Unsupported Media Type";
            v.headers = "Accept: application/sdp\r\n";
            return v;
        }
        const struct sip_hdr *acc = sip_msg_hdr(msg, SIP_HDR_ACCEPT);
        if (acc) {
            std::string all;
            for (struct le *le = list_head(&msg->hdrl); le; le = le->next) {
                const auto *h = static_cast<const struct sip_hdr *>(le->data);
                if (h->id == SIP_HDR_ACCEPT)
                    all += pl_str(h->val) + ",";
            }
            if (!accept_allows_sdp(all)) {
                v.code = 406;
                v.reason = "Not Acceptable";
                return v;
            }
        }
    }
    return v;
}

// The host of "host" or "host:port", empty when it is none.
std::string host_part(const std::string &hostport)
{
    const std::string text = "sip:" + hostport;
    struct pl pl;
    struct uri u;
    pl_set_str(&pl, text.c_str());
    return uri_decode(&u, &pl) ? std::string() : pl_str(u.host);
}

// Whether `src` is an address the host ("host" or "host:port") stands for.
// Runs on the worker, so a name is never waited for: one whose lookup has
// not answered yet stands for no address.
bool is_host_address(const std::string &hostport, const struct sa *src)
{
    const std::string host = host_part(hostport);
    struct sa addr;
    if (host.empty())
        return false;
    if (sa_set_str(&addr, host.c_str(), 0)) {
        std::string ip;
        if (lookup_host(host, 0, &ip) != Lookup::Done || sa_set_str(&addr, ip.c_str(), 0))
            return false;
    }
    return sa_cmp(&addr, src, SA_ADDR);
}

// A request that would open a dialog (or reach the user outside one) from
// an address none of the dialog peers stands for.
bool from_stranger(const struct sip_msg *msg)
{
    if (g->dialog_peers.empty() || pl_isset(&msg->to.tag))
        return false;
    for (const char *m : {"ACK", "CANCEL", "OPTIONS"})
        if (!pl_strcmp(&msg->met, m))
            return false;
    for (const std::string &host : g->dialog_peers)
        if (is_host_address(host, &msg->src))
            return false;
    return true;
}

bool request_guard(const struct sip_msg *msg, void *arg)
{
    (void)arg;
    Verdict v = check_request(msg);
    if (!v.code && from_stranger(msg)) {
        v.code = 403;
        v.reason = "Forbidden";
    }
    if (!v.code) {
        // Sound, but a re-INVITE's offer we cannot take is refused here too.
        if (!calls_refuse_offer(msg))
            return false;
        notify_event();
        return true;
    }
    logf(4, kSender, "Rejecting %.*s from %s: %u %s", int(msg->met.l), msg->met.p,
         RxMsgImpl(msg).src_addr().c_str(), unsigned(v.code), v.reason);
    // No answer to an ACK, nor where the Via gives no place to send it.
    if (pl_strcmp(&msg->met, "ACK") && pl_isset(&msg->via.sentby))
        (void)sip_replyf(g->sip, msg, v.code, v.reason, "%sContent-Length: 0\r\n\r\n",
                         v.headers.c_str());
    notify_event();
    return true;
}

bool response_guard(const struct sip_msg *msg, void *arg)
{
    (void)arg;
    Verdict v;
    if (msg->scode < 100 || msg->scode > 699 || !common_ok(msg, &v)) {
        logf(4, kSender, "Dropping a malformed response from %s", RxMsgImpl(msg).src_addr().c_str());
        notify_event();
        return true;
    }
    // A response in one of our calls' dialogs is the sessions' business (2xx
    // retransmissions); every other one that no transaction took goes to the
    // engine's modules.
    std::string callid = pl_str(msg->callid);
    for (auto &c : g->calls)
        if (c && c->call_id == callid)
            return false;
    dispatch_response(msg);
    return true;
}

}  // namespace

// A datagram whose first line is no SIP start line is dropped before libre
// sees it: libre would take an extra space, a '<' or a second URI into the
// Request-URI or the method.
bool datagram_plausible(const uint8_t *p, size_t len)
{
    size_t i = 0;
    while (i + 1 < len && p[i] == '\r' && p[i + 1] == '\n')
        i += 2;
    if (i >= len)
        return true;   // keep-alive
    const uint8_t *nl = static_cast<const uint8_t *>(memchr(p + i, '\n', len - i));
    if (!nl || nl == p + i || nl[-1] != '\r')
        return false;
    std::string line(reinterpret_cast<const char *>(p + i), size_t(nl - 1 - (p + i)));
    if (line.rfind("SIP/", 0) == 0) {
        // "SIP/2.0 NNN" then a space and the reason phrase (may be empty).
        if (line.size() < 11 || line.compare(0, 8, "SIP/2.0 ") != 0)
            return false;
        if (!isdigit(uint8_t(line[8])) || !isdigit(uint8_t(line[9])) || !isdigit(uint8_t(line[10])))
            return false;
        if (line[8] < '1' || line[8] > '6')
            return false;
        return line.size() == 11 || line[11] == ' ';
    }
    size_t sp1 = line.find(' ');
    if (sp1 == std::string::npos || sp1 == 0)
        return false;
    for (size_t k = 0; k < sp1; ++k)
        if (!is_token_char(uint8_t(line[k])))
            return false;
    size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string::npos || sp2 == sp1 + 1)
        return false;
    std::string uri = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (scheme_of(uri).empty())
        return false;
    for (unsigned char c : uri)
        if (c <= ' ' || c >= 0x7f)
            return false;
    std::string ver = line.substr(sp2 + 1);
    if (ver.size() < 7 || ver.compare(0, 4, "SIP/") != 0)
        return false;
    for (size_t k = 4; k < ver.size(); ++k)
        if (!isdigit(uint8_t(ver[k])) && ver[k] != '.')
            return false;
    return true;
}

namespace {

// Where the value of the first header among `names` (full and compact form)
// starts, or npos; `val_end` gets its end, folded lines included.
size_t find_header(const std::string &d, std::initializer_list<const char *> names, size_t *val_end)
{
    size_t pos = d.find("\r\n");
    while (pos != std::string::npos) {
        size_t line = pos + 2;
        size_t end = d.find("\r\n", line);
        if (end == std::string::npos || end == line)
            return std::string::npos;   // end of the head
        size_t colon = d.find(':', line);
        if (colon != std::string::npos && colon < end) {
            std::string name = trim(d.substr(line, colon - line));
            for (const char *n : names) {
                if (!strcasecmp(name.c_str(), n)) {
                    // Folded onto the following lines.
                    while (end + 2 < d.size() && (d[end + 2] == ' ' || d[end + 2] == '\t')) {
                        size_t next = d.find("\r\n", end + 2);
                        if (next == std::string::npos)
                            break;
                        end = next;
                    }
                    *val_end = end;
                    return colon + 1;
                }
            }
        }
        pos = end;
    }
    return std::string::npos;
}

}  // namespace

// A request of the older SIP without a branch in its top Via gets one made
// from what identified its transaction then (Call-ID, CSeq number, From and
// the Via itself), so that retransmissions, its ACK and its CANCEL all map to
// the same transaction. libre cannot parse a Via without a branch.
void add_missing_branch(struct mbuf *mb)
{
    const uint8_t *p = mbuf_buf(mb);
    size_t len = mbuf_get_left(mb);
    if (len < 8 || !memcmp(p, "SIP/", 4))
        return;
    std::string d(reinterpret_cast<const char *>(p), len);
    size_t head_end = d.find("\r\n\r\n");
    if (head_end == std::string::npos)
        return;
    size_t vend = 0;
    size_t via = find_header(d, {"Via", "v"}, &vend);
    if (via == std::string::npos || via > head_end)
        return;
    size_t comma = d.find(',', via);
    if (comma != std::string::npos && comma < vend)
        vend = comma;
    std::string value = d.substr(via, vend - via);
    std::string lower = value;
    for (char &c : lower)
        c = char(tolower(uint8_t(c)));
    if (lower.find("branch") != std::string::npos)
        return;
    size_t end_of_value = value.find_last_not_of(" \t");
    if (end_of_value == std::string::npos)
        return;
    std::string key = trim(value);
    size_t e = 0;
    size_t h = find_header(d, {"Call-ID", "i"}, &e);
    if (h != std::string::npos)
        key += "|" + trim(d.substr(h, e - h));
    h = find_header(d, {"CSeq"}, &e);
    if (h != std::string::npos) {
        std::string cseq = trim(d.substr(h, e - h));
        key += "|" + cseq.substr(0, cseq.find_first_of(" \t"));
    }
    h = find_header(d, {"From", "f"}, &e);
    if (h != std::string::npos)
        key += "|" + trim(d.substr(h, e - h));
    char branch[48];
    re_snprintf(branch, sizeof(branch), ";branch=z9hG4bK.old.%08x",
                hash_joaat(reinterpret_cast<const uint8_t *>(key.data()), key.size()));
    d.insert(via + end_of_value + 1, branch);
    size_t start = mb->pos;
    mb->end = start;
    if (mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(d.data()), d.size())) {
        mb->end = start;   // dropped: nothing left to parse
    }
    mb->pos = start;
}

}  // namespace detail

using namespace detail;

status_t set_dialog_peers(const std::vector<std::string> &hosts)
{
    // Names are looked up when first needed; the registration with the same
    // host has done it long before the first call comes.
    Lock lk;
    if (!g)
        return kErrNotCreated;
    g->dialog_peers = hosts;
    return kOk;
}

namespace detail {

int guard_listen(struct re_sip_stack *sip, struct sip_lsnr **req, struct sip_lsnr **resp)
{
    int err = sip_listen(req, sip, true, request_guard, nullptr);
    if (!err)
        err = sip_listen(resp, sip, false, response_guard, nullptr);
    return err;
}

}  // namespace detail
}  // namespace sip
