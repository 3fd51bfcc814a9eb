#include "sipmsg.h"

#include <cctype>

namespace obf::detail {

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool istarts_with(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// One line without its CR LF; advances `pos` past the line end.
std::string_view next_line(std::string_view msg, size_t *pos)
{
    size_t start = *pos;
    size_t nl = msg.find('\n', start);
    size_t end = nl == std::string_view::npos ? msg.size() : nl;
    *pos = nl == std::string_view::npos ? msg.size() : nl + 1;
    if (end > start && msg[end - 1] == '\r')
        --end;
    return msg.substr(start, end - start);
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k]))
            return false;
    return true;
}

bool parse_start_line(std::string_view msg, StartLine *out)
{
    size_t pos = 0;
    std::string_view line = next_line(msg, &pos);
    if (istarts_with(line, "SIP/2.0 ")) {
        std::string_view code = line.substr(8);
        if (code.size() < 3)
            return false;
        int status = 0;
        for (int k = 0; k < 3; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(code[k])))
                return false;
            status = status * 10 + (code[k] - '0');
        }
        out->is_request = false;
        out->status = status;
        return true;
    }
    size_t sp = line.find(' ');
    if (sp == 0 || sp == std::string_view::npos || line.find(" SIP/2.0") == std::string_view::npos)
        return false;
    out->is_request = true;
    out->method = line.substr(0, sp);
    return true;
}

bool find_header(std::string_view msg, std::string_view name, char compact,
                 std::string_view *value)
{
    size_t pos = 0;
    next_line(msg, &pos);   // start line
    while (pos < msg.size()) {
        std::string_view line = next_line(msg, &pos);
        if (line.empty())
            break;   // end of the headers
        if (line.front() == ' ' || line.front() == '\t')
            continue;   // folded continuation of the previous header
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view hname = trim(line.substr(0, colon));
        bool match = iequals(hname, name) ||
                     (compact && hname.size() == 1 && lower(hname[0]) == lower(compact));
        if (match) {
            *value = trim(line.substr(colon + 1));
            return true;
        }
    }
    return false;
}

bool contact_user(std::string_view value, std::string_view *user)
{
    std::string_view uri = value;
    size_t lt = value.find('<');
    if (lt != std::string_view::npos) {
        size_t gt = value.find('>', lt);
        uri = value.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos
                                                                : gt - lt - 1);
    } else {
        size_t end = value.find_first_of(";, \t");
        uri = value.substr(0, end);
    }
    uri = trim(uri);
    if (istarts_with(uri, "sip:"))
        uri.remove_prefix(4);
    else if (istarts_with(uri, "sips:"))
        uri.remove_prefix(5);
    else
        return false;
    // user[:password]@host; '@' cannot appear in the host or the parameters
    size_t at = uri.find('@');
    if (at == std::string_view::npos) {
        *user = std::string_view();
        return true;
    }
    std::string_view userinfo = uri.substr(0, at);
    *user = userinfo.substr(0, userinfo.find(':'));
    return true;
}

}  // namespace obf::detail
