/*
 * Packs a PersistentState into one fixed-size byte image and rebuilds it from such an image.
 * Writer and reader walk the same order: magic, version, parameter set, curve, XFLASH. No lengths
 * or tags separate the parts, so a layout change on one side must be made on the other too.
 */
#include "sim/model/state_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "protocol/frame.h"

namespace torix::sim {
namespace {

constexpr char kMagic[8] = {'T', 'O', 'R', 'I', 'X', 'S', 'I', 'M'};
constexpr uint32_t kVersion = 1;
constexpr size_t kCurveBytes = kVideoSamples * 2;
// Must equal the sum of the writer's pointer steps; the reader refuses a file of any other length.
constexpr size_t kFileSize = sizeof kMagic + 4 + kParameterSetSize + kCurveBytes + kXflashBytes;

}  // namespace

bool WriteStateFile(const std::string& path, const PersistentState& state) {
  std::vector<uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
  bytes.resize(kFileSize);
  uint8_t* p = bytes.data() + sizeof kMagic;
  WriteU32(p, kVersion);
  p += 4;
  const auto set = EncodeParameterSet(state.eeprom);
  p = std::copy(set.begin(), set.end(), p);
  for (int16_t value : state.eepromCurve) {
    WriteU16(p, static_cast<uint16_t>(value));
    p += 2;
  }
  std::copy(state.xflash.begin(), state.xflash.end(), p);

  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::optional<PersistentState> ReadStateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test short-circuits the rest, so an empty or short file is refused before its magic
  // and version bytes are read.
  if (bytes.size() != kFileSize || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()) ||
      ReadU32(&bytes[sizeof kMagic]) != kVersion) {
    return std::nullopt;
  }
  PersistentState state;
  const uint8_t* p = bytes.data() + sizeof kMagic + 4;
  state.eeprom = DecodeParameterSet(p);
  p += kParameterSetSize;
  for (auto& value : state.eepromCurve) {
    // Undoes the writer's cast: -1 went out as 0xFFFF and comes back as -1.
    value = static_cast<int16_t>(ReadU16(p));
    p += 2;
  }
  std::copy(p, p + kXflashBytes, state.xflash.begin());
  return state;
}

}  // namespace torix::sim
