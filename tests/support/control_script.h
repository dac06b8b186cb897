// One script of control calls with what the window must show after each,
// played on the headless platform by the behaviour tests and on the Qt
// platform by an end-to-end test: the two must clamp, round and refuse alike,
// with the ranges and items of the program's layout file.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace torix::testing {

// Holds a table of steps and the loop that plays it. Each step acts on the platform through its
// control calls, and its expectations then say which property of which control to read back and
// what it must be. Nothing is reset between steps: values, ranges, decimals and list items left by
// one step are the starting point of the next. The first step does nothing and checks the layout's
// start values, so the script needs a freshly loaded window, and moving, removing or inserting a
// step can change what later ones see.
enum class Read { Number, Text, Minimum, Maximum, Items };

// The entries are written as aggregates in member order, so a Text expectation has to fill in a
// number, 0, before its text; that number is not looked at.
struct ControlExpect {
  const char* control;
  // For a drop-down, Number is the value of the shown item and Text its label, and the two may
  // differ: DROPBaudRate starts with 4 and "115200".
  Read read;
  double number = 0.0;   // Number, Minimum, Maximum, Items (the count)
  std::string text = {};  // Text
};

// The text in `what` appears in the failure trace; one that begins with "..." continues the step
// before it.
struct ControlStep {
  const char* what;
  std::function<void(Platform&)> act;
  std::vector<ControlExpect> expect;
};

// Built on the first call and then shared by all callers. The order of the entries is part of the
// script, as several steps work on what an earlier one left behind.
inline const std::vector<ControlStep>& ControlScript() {
  using P = Platform;
  static const std::vector<ControlStep> steps = {
      {"start values from the layout", [](P&) {},
       {{"DROPBaudRate", Read::Number, 4},
        {"DROPBaudRate", Read::Text, 0, "115200"},
        {"NUMrs232comport", Read::Number, 1},
        {"SLIDEIntegrationTime", Read::Number, 0.1},
        {"SLIDEVideoThreshold", Read::Minimum, 10},
        {"SLIDEVideoThreshold", Read::Maximum, 95},
        {"DROPaverage", Read::Number, 1},
        {"DROPaverage", Read::Items, 9},
        {"STRINGipAddress", Read::Text, 0, ""}}},
      {"a numeric box clamps to its range",
       [](P& ui) { ui.SetCtrlInt("NUMrs232comport", 300); },
       {{"NUMrs232comport", Read::Number, 256}}},
      {"... at both ends", [](P& ui) { ui.SetCtrlInt("NUMrs232comport", 0); },
       {{"NUMrs232comport", Read::Number, 1}}},
      {"a numeric box reads back the exact number set",
       [](P& ui) { ui.SetCtrlDouble("NUMslope", 10.00001); },
       {{"NUMslope", Read::Number, 10.00001}}},
      {"... but not one below its range", [](P& ui) { ui.SetCtrlDouble("NUMslope", -5.0); },
       {{"NUMslope", Read::Number, 0.0}}},
      {"fewer decimals keep the exact number while it shows the same",
       [](P& ui) {
         // The step before left the box clamped at 0, so the number is set again. With 2 decimals
         // it shows as 10.00, which is also what 10.00001 rounds to, so the exact number must
         // stay.
         ui.SetCtrlDouble("NUMslope", 10.00001);
         ui.SetCtrlAttribute("NUMslope", Attr::Precision, 2);
       },
       {{"NUMslope", Read::Number, 10.00001}}},
      {"... and round it where it shows otherwise",
       [](P& ui) {
         // Goes back to 4 decimals first, as the step before left 2. The box then shows 10.1260,
         // and the change to 2 decimals alters that to 10.13, which becomes the value.
         ui.SetCtrlAttribute("NUMslope", Attr::Precision, 4);
         ui.SetCtrlDouble("NUMslope", 10.126);
         ui.SetCtrlAttribute("NUMslope", Attr::Precision, 2);
       },
       {{"NUMslope", Read::Number, 10.13}}},
      {"a slider rounds to its decimals",
       [](P& ui) { ui.SetCtrlDouble("SLIDEIntegrationTime", 1.234); },
       {{"SLIDEIntegrationTime", Read::Number, 1.23}}},
      {"... and clamps", [](P& ui) { ui.SetCtrlDouble("SLIDEIntegrationTime", 20.0); },
       {{"SLIDEIntegrationTime", Read::Number, 10.0}}},
      {"a raised minimum raises the value",
       [](P& ui) {
         ui.SetCtrlDouble("SLIDEIntegrationTime", 0.5);
         // This minimum stays in force for the next two steps: there 0.7 is clamped to 1.4, and
         // lowering the minimum to 0.7 then leaves the value at 1.4.
         ui.SetCtrlAttribute("SLIDEIntegrationTime", Attr::MinValue, 1.4);
       },
       {{"SLIDEIntegrationTime", Read::Number, 1.4},
        {"SLIDEIntegrationTime", Read::Minimum, 1.4}}},
      {"a value below the minimum is clamped when it is set",
       [](P& ui) { ui.SetCtrlDouble("SLIDEIntegrationTime", 0.7); },
       {{"SLIDEIntegrationTime", Read::Number, 1.4}}},
      {"a lowered minimum leaves the value",
       [](P& ui) { ui.SetCtrlAttribute("SLIDEIntegrationTime", Attr::MinValue, 0.7); },
       {{"SLIDEIntegrationTime", Read::Number, 1.4},
        {"SLIDEIntegrationTime", Read::Minimum, 0.7}}},
      {"a slider with fewer decimals rounds its value",
       [](P& ui) {
         // Relies on the minimum of 0.7 from the step before; under the earlier 1.4 this value
         // would be clamped. At one decimal 1.26 becomes 1.3: a slider takes over the rounded
         // number, where a numeric box may keep the exact one.
         ui.SetCtrlDouble("SLIDEIntegrationTime", 1.26);
         ui.SetCtrlAttribute("SLIDEIntegrationTime", Attr::Precision, 1);
       },
       {{"SLIDEIntegrationTime", Read::Number, 1.3}}},
      {"a numeric box lowers its minimum to a maximum below it",
       [](P& ui) {
         ui.SetCtrlInt("NUMtrgPix", 100);
         ui.SetCtrlAttribute("NUMtrgPix", Attr::MaxValue, 50);
         ui.SetCtrlAttribute("NUMtrgPix", Attr::MinValue, 20);
         // The new maximum of 10 lies below the minimum of 20, so the minimum follows it down. The
         // range is then the single number 10, and the value has to be 10 too.
         ui.SetCtrlAttribute("NUMtrgPix", Attr::MaxValue, 10);
       },
       {{"NUMtrgPix", Read::Number, 10},
        {"NUMtrgPix", Read::Minimum, 10},
        {"NUMtrgPix", Read::Maximum, 10}}},
      {"a drop-down takes a value one of its items has",
       [](P& ui) { ui.SetCtrlInt("DROPaverage", 8); },
       {{"DROPaverage", Read::Number, 8}, {"DROPaverage", Read::Text, 0, "8"}}},
      {"... and refuses one none has", [](P& ui) { ui.SetCtrlInt("DROPaverage", 3); },
       {{"DROPaverage", Read::Number, 8}}},
      {"... takes an item's label as text", [](P& ui) { ui.SetCtrlText("DROPaverage", "128"); },
       {{"DROPaverage", Read::Number, 128}}},
      {"... and refuses any other text", [](P& ui) { ui.SetCtrlText("DROPaverage", "3"); },
       {{"DROPaverage", Read::Number, 128}}},
      {"an emptied drop-down has no value", [](P& ui) { ui.ClearListItems("DROPpowerMode"); },
       {{"DROPpowerMode", Read::Number, 0}, {"DROPpowerMode", Read::Text, 0, ""}}},
      {"the first item of an empty list is shown",
       [](P& ui) {
         // The list was emptied by the step before, so this item becomes the shown one, and the
         // two inserted after it must not change that. Index -1 appends.
         ui.InsertListItem("DROPpowerMode", -1, "STATIC", 0);
         ui.InsertListItem("DROPpowerMode", -1, "DYN EXPOSE", 2);
         // Inserted at index 1, between the other two, which gives the order STATIC, DYN POWER,
         // DYN EXPOSE with the values 0, 1, 2. The deletions that follow depend on this order.
         ui.InsertListItem("DROPpowerMode", 1, "DYN POWER", 1);
       },
       {{"DROPpowerMode", Read::Text, 0, "STATIC"}, {"DROPpowerMode", Read::Items, 3}}},
      {"deleting the shown item shows the one after it",
       [](P& ui) {
         ui.SetCtrlInt("DROPpowerMode", 1);
         // Removes one item at index 1, the shown DYN POWER. DYN EXPOSE moves up into its place
         // and is shown, hence the value 2. The next step deletes that one as well, and with
         // nothing after it the display falls back to STATIC, value 0.
         ui.DeleteListItem("DROPpowerMode", 1, 1);
       },
       {{"DROPpowerMode", Read::Number, 2}}},
      {"... or the new last one",
       [](P& ui) { ui.DeleteListItem("DROPpowerMode", 1, -1); },
       {{"DROPpowerMode", Read::Number, 0}}},
      {"an editable list shows its first item when it gets one",
       [](P& ui) { ui.InsertListItem("STRINGipAddress", -1, "10.0.0.1", 0); },
       {{"STRINGipAddress", Read::Text, 0, "10.0.0.1"}}},
      {"typed text stays while items come before the shown one",
       [](P& ui) {
         ui.SetCtrlText("STRINGipAddress", "10.0.0.9");
         ui.InsertListItem("STRINGipAddress", 0, "10.0.0.2", 0);
       },
       {{"STRINGipAddress", Read::Text, 0, "10.0.0.9"}}},
      // What the box shows is what Connect reads: the list never changes it.
      {"deleting the shown item keeps the typed text",
       [](P& ui) {
         ui.SetCtrlText("STRINGipAddress", "10.0.0.1");
         // The deleted item has the same text as the box. A plain drop-down would move on to a
         // neighbour here; the editable one keeps what it shows.
         ui.DeleteListItem("STRINGipAddress", 1, 1);
       },
       {{"STRINGipAddress", Read::Text, 0, "10.0.0.1"}}},
      {"clearing an editable list keeps its text",
       [](P& ui) { ui.ClearListItems("STRINGipAddress"); },
       {{"STRINGipAddress", Read::Text, 0, "10.0.0.1"}}},
      {"an editable list with text keeps it when it gets its first item",
       [](P& ui) { ui.InsertListItem("STRINGipAddress", 0, "10.0.0.3", 0); },
       {{"STRINGipAddress", Read::Text, 0, "10.0.0.1"}}},
      {"switches and lamps hold 0 or 1",
       [](P& ui) {
         // Neither number is 0 or 1, and both must read back as 1.
         ui.SetCtrlInt("BINSWoutMode", 5);
         ui.SetCtrlInt("in0Lamp", 3);
       },
       {{"BINSWoutMode", Read::Number, 1}, {"in0Lamp", Read::Number, 1}}},
      {"a plain button holds no value", [](P& ui) { ui.SetCtrlInt("BTNRun", 1); },
       {{"BTNRun", Read::Number, 0}}},
      {"a text control shows a number as text",
       [](P& ui) { ui.SetCtrlDouble("statusLine", 2.5); },
       {{"statusLine", Read::Text, 0, "2.5"}, {"statusLine", Read::Number, 2.5}}},
      {"... and reads a text that is no number as 0",
       [](P& ui) { ui.SetCtrlText("statusLine", "12 px"); },
       {{"statusLine", Read::Number, 0}}},
  };
  return steps;
}

// Plays the whole script on one platform. The checks are EXPECTs, so a mismatch does not end the
// run; but as state carries over, one wrong step can make later ones fail too, and the first
// failure is the one to look at.
inline void PlayControlScript(Platform& ui) {
  for (const ControlStep& step : ControlScript()) {
    // Both traces last to the end of their loop pass, so a failure names the step and the control.
    SCOPED_TRACE(step.what);
    step.act(ui);
    for (const ControlExpect& e : step.expect) {
      SCOPED_TRACE(e.control);
      switch (e.read) {
        // The tolerance allows for binary fractions such as 0.1 but is far below the 0.00001 by
        // which 10.00001 differs from 10, so a lost exact number is still noticed.
        case Read::Number: EXPECT_NEAR(ui.GetCtrlDouble(e.control), e.number, 1e-9); break;
        case Read::Text: EXPECT_EQ(ui.GetCtrlText(e.control), e.text); break;
        case Read::Minimum:
          EXPECT_NEAR(ui.GetCtrlAttribute(e.control, Attr::MinValue), e.number, 1e-9);
          break;
        case Read::Maximum:
          EXPECT_NEAR(ui.GetCtrlAttribute(e.control, Attr::MaxValue), e.number, 1e-9);
          break;
        // The count is compared with a double exactly, which is sound for small whole numbers.
        case Read::Items: EXPECT_EQ(ui.ListItemCount(e.control), e.number); break;
      }
    }
  }
}

}  // namespace torix::testing
