// The control table is what the layout file, the Qt adapter and the headless
// platform agree on; these checks catch a typo in a name or callback before it
// turns into a control that silently never reacts.
#include "platform/control_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torix {
namespace {

using K = ControlKind;

// The kind each callback prefix stands for. A GRAPH may be drawn as a plain
// graph or run as a strip chart.
struct PrefixKinds {
  std::string_view prefix;
  std::vector<ControlKind> kinds;
};
const std::vector<PrefixKinds>& Prefixes() {
  static const std::vector<PrefixKinds> prefixes = {
      {"PICBTN", {K::PictureButton}}, {"CBTN", {K::CommandButton}}, {"BTN", {K::Button}},
      {"DROP", {K::DropDown}},        {"NUM", {K::Numeric}},        {"NEDIT", {K::NumericEdit}},
      {"SLIDE", {K::Slider}},         {"BINSW", {K::BinarySwitch}}, {"TOGG", {K::ToggleButton}},
      {"RBT", {K::RadioButton}},      {"STRING", {K::String}},      {"TEXT", {K::TextBox}},
      {"GRAPH", {K::Graph, K::StripChart}},                         {"DECO", {K::Decoration}},
      {"TAB", {K::Tab}},
  };
  return prefixes;
}

// Controls whose callback carries a prefix of another kind, or none at all.
const std::set<std::string_view> kKindExceptions = {
    "STRINGipAddress",     // a text field turned into an editable combo box
    "DROPserialPort",      // a drop-down that also takes a typed device path
    "TEXTcalibration",     // a caption, not a text box
    "StringPortNumber",    // the one CBF_ callback
    "HelpText3",           "ButtonTeach",        "ButtonReset",          "WriteXFLASH",
    "ReadXFLASH",          "CheckActivateCalib", "ButtonAcceptCalib",    "ButtonRefreshCalib",
    "ButtonDiscardCalib",  "ButtonGetFactorySettings",
};

// Controls whose callback is not "CC_" + their own name.
const std::set<std::string_view> kNameExceptions = {
    "unitSwitch", "maxMinFrame", "StopRecordButton", "calibHwType", "calibObjective",
    "StringPortNumber",
};

const PrefixKinds* PrefixOf(std::string_view callbackBody) {
  for (const auto& p : Prefixes()) {
    if (callbackBody.starts_with(p.prefix)) return &p;
  }
  return nullptr;
}

TEST(ControlTable, NamesAreUniqueAndPanelsKnown) {
  const auto panels = PanelNames();
  std::set<std::string_view> seen;
  for (const auto& c : ControlTable()) {
    EXPECT_TRUE(seen.insert(c.name).second) << "duplicate control " << c.name;
    EXPECT_NE(std::find(panels.begin(), panels.end(), c.panel), panels.end())
        << c.name << " is on unknown panel " << c.panel;
    EXPECT_EQ(std::find(panels.begin(), panels.end(), c.name), panels.end())
        << c.name << " has the name of a panel";
  }
}

TEST(ControlTable, FindControlFindsEveryEntryAndNothingElse) {
  for (const auto& c : ControlTable()) {
    const ControlSpec* found = FindControl(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found, &c);
  }
  EXPECT_EQ(FindControl("CC_BTNRun"), nullptr);
  EXPECT_EQ(FindControl(""), nullptr);
}

TEST(ControlTable, CallbackPrefixNamesTheControlKind) {
  for (const auto& c : ControlTable()) {
    if (c.callback.empty()) continue;
    const bool cc = c.callback.starts_with("CC_");
    const std::string_view body = c.callback.substr(cc ? 3 : 0);
    const PrefixKinds* prefix = cc ? PrefixOf(body) : nullptr;
    const bool matches = prefix != nullptr && std::find(prefix->kinds.begin(), prefix->kinds.end(),
                                                        c.kind) != prefix->kinds.end();
    if (kKindExceptions.contains(c.name)) {
      EXPECT_FALSE(matches) << c.name << " is listed as an exception but follows the rule";
    } else {
      EXPECT_TRUE(matches) << c.name << ": callback " << c.callback << " does not fit its kind";
    }
  }
}

TEST(ControlTable, CallbackIsCcAndTheControlNameUnlessDocumented) {
  for (const auto& c : ControlTable()) {
    if (c.callback.empty()) continue;
    const bool same = c.callback == "CC_" + std::string(c.name);
    EXPECT_NE(same, kNameExceptions.contains(c.name)) << c.name << " / " << c.callback;
  }
}

// Every control that explains itself on a right click must be in the table,
// or its help text could never be reached.
TEST(ControlTable, EveryHelpCallbackHasItsControl) {
  const std::vector<std::string_view> helpCallbacks = {
      "CC_DROPevalmode",       "CC_DROPtolMode",           "CC_DROPpolarity",
      "CC_DROPaverage",        "CC_DROPanaMode",           "CC_BINSWoutMode",
      "CC_DROPzoomMode",       "CC_NEDITToleranceUP",      "CC_NEDITToleranceLO",
      "CC_SLIDEpower",         "CC_SLIDEIntegrationTime",  "CC_SLIDEVideoThreshold",
      "CC_DROPpowerMode",      "CC_DROPbgMode",            "CC_DROPledSource",
      "CC_DROP_FilterType",    "CC_DROP_TrigMode",         "CC_DROPvthdmode",
      "CC_CBTNSaveThreshold",  "CC_BINSWTarget",           "CC_ButtonTeach",
      "CC_NEDITTeach",         "CC_DROPintrgMode",         "CC_NUMtrgPix",
      "CC_DROPhardware",       "CC_DROPopMode",            "CC_BTNRun",
      "CC_BTNStop",            "CC_BTNVideo",              "CC_ButtonReset",
      "CC_BINSWmillimeter",    "CC_TOGGButtonZoom",        "CC_BTNSend",
      "CC_BTNGet",             "CC_NEDITEdgeLeft",         "CC_NEDITEdgeRight",
      "CC_GRAPHRaw",           "CC_GRAPHVideo",            "CC_DROPrs232mode",
      "CC_NUMsample",          "CC_NUMinctime",            "CC_NUMrs232comport",
      "CC_DROPComType",        "CC_CBTNTryToConnect",      "CC_CBTNDisconnect",
      "CC_CBTNAcceptComSetting", "CC_CBTNGenerateHWInfoFile", "CC_DROPBaudRate",
      "CC_CBTNChangeBaudRate", "CC_STRINGipAddress",       "CC_HelpText3",
  };
  for (std::string_view cb : helpCallbacks) {
    const auto table = ControlTable();
    const bool bound = std::any_of(table.begin(), table.end(),
                                   [&](const ControlSpec& c) { return c.callback == cb; });
    EXPECT_TRUE(bound) << cb << " is bound to no control";
  }
}

}  // namespace
}  // namespace torix
