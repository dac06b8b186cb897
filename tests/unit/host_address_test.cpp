/*
 * Runs texts through the check that turns a typed host into its stored form or refuses it.
 * Accepted texts are compared with the exact form stored, since blanks and leading zeros are
 * dropped on the way; refused ones must give no value at all.
 */
#include "link/host_address.h"

#include <gtest/gtest.h>

#include <string>

namespace torix {
namespace {

TEST(HostAddress, AcceptsDottedAddressesAndHostNames) {
  const struct {
    const char* text;
    const char* stored;
  } cases[] = {
      {"192.168.2.153", "192.168.2.153"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"  10.0.0.5 ", "10.0.0.5"},
      // Zero-padded as "xxx.xxx.xxx.xxx" means decimal, never octal.
      {"192.168.002.010", "192.168.2.10"},
      {"010.000.000.001", "10.0.0.1"},
      {"localhost", "localhost"},
      {"sensor-7.line3.example", "sensor-7.line3.example"},
      {"cam01", "cam01"},
      {"3com.example", "3com.example"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> stored = CanonicalHostAddress(c.text);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(stored.has_value()) << c.text;
    EXPECT_EQ(*stored, c.stored) << c.text;
  }
}

// A name may start with a digit, as 3com.example does, but sensor.123 is refused for its all-digit
// last label.
TEST(HostAddress, RefusesWhatIsNeitherAnAddressNorAName) {
  const std::string tooLongLabel(64, 'a');
  const std::string label63(63, 'a');
  const std::string tooLongName = label63 + "." + label63 + "." + label63 + "." + label63;  // 255
  // The last label is cut to 61 characters, which makes 3 * 63 + 61 + 3 dots = 253 in all. That
  // this passes shows the 255 characters of tooLongName are refused for their length alone.
  ASSERT_TRUE(CanonicalHostAddress(label63 + "." + label63 + "." + label63 + "." + label63.substr(2)));
  for (const std::string& text : {
           std::string("999.1.1.1"), std::string("1.2.3"), std::string("1.2.3.4.5"),
           std::string("256.0.0.1"), std::string("1.2.3.0255"), std::string("1..2.3"),
           std::string("1.2.3.4."), std::string(".1.2.3.4"), std::string("a b"),
           std::string(""), std::string("   "), std::string("host_name"),
           std::string("-sensor"), std::string("sensor-"), std::string("sensor..local"),
           std::string("sensor.123"), std::string("fe80::1"), std::string("192.168.2.153:5000"),
           std::string("1.2.3.-4"), tooLongLabel, tooLongName,
       }) {
    EXPECT_FALSE(CanonicalHostAddress(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace torix
