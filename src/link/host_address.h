// What the IP-address box accepts: a dotted IPv4 address or a host name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torix {

// The address as it is stored and connected to, or nothing when the text is
// neither a dotted IPv4 address (four decimal numbers 0..255) nor a host
// name (labels of letters, digits and inner hyphens, separated by dots,
// whose last label is not a number). Blanks around the text are dropped,
// and leading zeros of the numbers ("192.168.002.010" gives
// "192.168.2.10"): the network library would read them as octal numbers
// and connect to another sensor.
std::optional<std::string> CanonicalHostAddress(std::string_view text);

}  // namespace torix
