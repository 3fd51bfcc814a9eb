// Just enough reading of a printed SIP message for key capture and account
// selection; the stack's parser does the real work after us.
#pragma once

#include <string_view>

namespace obf::detail {

struct StartLine {
    bool is_request = false;
    std::string_view method;   // requests
    int status = 0;            // responses
};

bool parse_start_line(std::string_view msg, StartLine *out);

// Value of the first header named `name` (or its compact form, if any), with
// leading white space removed and the line end excluded. Returns false when
// the header is absent.
bool find_header(std::string_view msg, std::string_view name, char compact,
                 std::string_view *value);

// The user part of the SIP URI in a Contact value ("" when the URI has none).
// Returns false when the value carries no sip: or sips: URI.
bool contact_user(std::string_view value, std::string_view *user);

bool iequals(std::string_view a, std::string_view b);

}  // namespace obf::detail
