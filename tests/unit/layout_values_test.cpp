/*
 * Checks that layout XML turns into a map from widget name to that widget's values, with defaults
 * where the XML is silent. Broken or unreadable input must instead give an empty map and an error
 * text. The last test ties both sources together: the layout file on disk and the copy compiled
 * into the program must agree in their bytes and in what is read from them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/window_files.h"
#include "platform/layout_values.h"
#include "platform/windowless/compiled_layout.h"

namespace torix {
namespace {

TEST(LayoutValues, ReadsRangesItemsAndWidgetDefaults) {
  const std::string xml = R"(<?xml version="1.0"?>
<ui><!-- a comment with <widget> inside -->
 <widget class="QWidget" name="panel">
  <widget class="QDoubleSpinBox" name="box">
   <property name="maximum"><double>500.0</double></property>
  </widget>
  <widget class="LabeledSlider" name="slider">
   <property name="decimals"><number>2</number></property>
  </widget>
  <widget class="QComboBox" name="list">
   <property name="itemValues" stdset="0"><string>10,x</string></property>
   <property name="currentIndex"><number>2</number></property>
   <item><property name="text"><string>ten</string></property></item>
   <item><property name="text"><string>A &amp; B</string></property></item>
   <item><property name="text"><string>&lt;2&gt;</string></property></item>
  </widget>
  <widget class="QRadioButton" name="radio">
   <property name="checked"><bool>true</bool></property>
  </widget>
  <widget class="QFrame" name="frame"/>
 </widget>
</ui>)";
  std::string error;
  const auto values = ParseLayoutValues(xml, &error);
  ASSERT_EQ(error, "");
  // A self-closed frame states no values and so gets no entry: look such names up with count(),
  // not at().
  EXPECT_EQ(values.count("frame"), 0u);
  const LayoutValues& box = values.at("box");
  EXPECT_EQ(box.minimum, 0.0);  // the spin box's own defaults where the file is silent
  EXPECT_EQ(box.maximum, 500.0);
  EXPECT_EQ(box.decimals, 2);
  // The XML gives the slider neither a maximum nor a step. Its two decimals make the step one unit
  // of the last digit, 0.01.
  const LayoutValues& slider = values.at("slider");
  EXPECT_EQ(slider.maximum, 100.0);
  EXPECT_DOUBLE_EQ(slider.singleStep, 0.01);
  const LayoutValues& list = values.at("list");
  ASSERT_EQ(list.items.size(), 3u);
  // Items without a number of their own stand for their index.
  EXPECT_EQ(list.items[0].value, 10);
  // The second entry of "10,x" is no number, so this item falls back to its index, 1.
  EXPECT_EQ(list.items[1].value, 1);
  EXPECT_EQ(list.items[1].label, "A & B");
  EXPECT_EQ(list.items[2].label, "<2>");
  EXPECT_EQ(list.currentIndex, 2);
  EXPECT_TRUE(values.at("radio").checked);
}

TEST(LayoutValues, BrokenFilesReportWhatIsWrong) {
  // In turn: a combo box still open when </ui> arrives, an attribute without a value, and a root
  // element that is never closed.
  for (const char* xml : {"<ui><widget class=\"QComboBox\" name=\"a\"></ui>",
                          "<ui><widget class=\"x\" name=></widget></ui>", "<ui>"}) {
    SCOPED_TRACE(xml);
    std::string error;
    EXPECT_TRUE(ParseLayoutValues(xml, &error).empty());
    EXPECT_NE(error, "");
  }
  std::string error;
  EXPECT_TRUE(ReadLayoutValues("/no/such/layout.uir", &error).empty());
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// The copy built into the program is the layout file byte for byte (the
// embedding keeps bytes above 0x7F and the file's last line), and reads to
// the same values.
TEST(LayoutValues, BuiltInCopyIsTheLayoutFile) {
  const std::string path = std::string(TORIX_TEST_SOURCE_DIR) + "/ui/" + kLayoutFile;
  // Binary mode matters: translated line ends would change the size compared below.
  std::ifstream in(path, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const std::string text = file.str();
  // A file that could not be opened also ends up as empty text, so this stops the test before the
  // comparisons mislead.
  ASSERT_FALSE(text.empty()) << path;
  ASSERT_EQ(CompiledLayoutXml().size(), text.size());
  EXPECT_TRUE(CompiledLayoutXml() == text);
  std::string error;
  const auto values = ReadLayoutValues(path, &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(CompiledLayoutValues().size(), values.size());
  EXPECT_EQ(CompiledLayoutValues().at("SLIDEpower").maximum, values.at("SLIDEpower").maximum);
}

}  // namespace
}  // namespace torix
