#include "platform/control_table.h"

#include <array>

namespace torix {
namespace {

// Layout order: panel 1, panel 2, the six main pages, the two nested pages.
constexpr std::array<std::string_view, 10> kPanels = {
    "mainPanel",     "helpPanel",      "TabEvaluation", "TabLight",       "TabTrigger",
    "TabCalibration", "TabRecorder",   "TabConnection", "TabCalibAdjust", "TabCalibData"};

using K = ControlKind;

// Callbacks are "CC_" + the control's name, where the name carries the kind
// prefix (BTN, DROP, ...). The few controls whose name and callback differ are
// marked "callback differs" so nobody "corrects" one to match the other.
constexpr ControlSpec kControls[] = {
    // ---- mainPanel: tab control, messages, link indicators
    {"mainPanel", "TABmain", K::Tab, "CC_TABmain"},
    {"mainPanel", "statusLine", K::TextMessage, ""},
    {"mainPanel", "comPortIndicator", K::NumericDisplay, ""},    // shown on RS-232
    {"mainPanel", "ipAddressIndicator", K::TextMessage, ""},     // shown on TCP
    {"mainPanel", "HelpText3", K::TextMessage, "CC_HelpText3"},  // hint caption, does nothing

    // ---- mainPanel: brand strip (the text lines are created at run time)
    {"mainPanel", "logoBox", K::Decoration, ""},
    {"mainPanel", "logoPicture", K::Picture, ""},

    // ---- mainPanel: transfer loops
    {"mainPanel", "DECOrunstop", K::Decoration, "CC_DECOrunstop"},
    {"mainPanel", "BTNRun", K::Button, "CC_BTNRun"},
    {"mainPanel", "BTNStop", K::Button, "CC_BTNStop"},
    {"mainPanel", "BTNVideo", K::Button, "CC_BTNVideo"},

    // ---- mainPanel: parameter transfer and its target
    {"mainPanel", "BTNSend", K::Button, "CC_BTNSend"},
    {"mainPanel", "BTNGet", K::Button, "CC_BTNGet"},
    {"mainPanel", "RBTRam", K::RadioButton, "CC_RBTRam"},
    {"mainPanel", "RBTEeprom", K::RadioButton, "CC_RBTEeprom"},
    {"mainPanel", "RBTFile", K::RadioButton, "CC_RBTFile"},

    // ---- mainPanel: video graph and roll graph (one place, one shown at a time)
    {"mainPanel", "GRAPHVideo", K::Graph, "CC_GRAPHVideo"},
    {"mainPanel", "GRAPHRaw", K::StripChart, "CC_GRAPHRaw"},
    {"mainPanel", "statisticsText", K::TextMessage, ""},  // under the roll graph
    {"mainPanel", "axisLabel", K::TextMessage, ""},
    {"mainPanel", "unitSwitch", K::BinarySwitch, "CC_BINSWmillimeter"},  // callback differs
    {"mainPanel", "TOGGButtonRaw", K::ToggleButton, "CC_TOGGButtonRaw"},
    {"mainPanel", "BINSWvideoMarkers", K::BinarySwitch, "CC_BINSWvideoMarkers"},
    {"mainPanel", "TOGGButtonZoom", K::ToggleButton, "CC_TOGGButtonZoom"},

    // ---- mainPanel: position bar and evaluation window
    {"mainPanel", "positionGraph", K::Graph, ""},
    {"mainPanel", "NEDITEdgeLeft", K::NumericEdit, "CC_NEDITEdgeLeft"},
    {"mainPanel", "NEDITEdgeRight", K::NumericEdit, "CC_NEDITEdgeRight"},

    // ---- mainPanel: measurement read-outs
    {"mainPanel", "evalModeText", K::TextMessage, ""},
    {"mainPanel", "measValuePixelDisplay", K::NumericDisplay, ""},  // verdict background
    {"mainPanel", "measValueMmDisplay", K::NumericDisplay, ""},     // verdict background
    {"mainPanel", "leftEdgeDisplay", K::NumericDisplay, ""},
    {"mainPanel", "rightEdgeDisplay", K::NumericDisplay, ""},
    {"mainPanel", "upperTolMmDisplay", K::NumericDisplay, ""},
    {"mainPanel", "lowerTolMmDisplay", K::NumericDisplay, ""},
    {"mainPanel", "scanRateDisplay", K::NumericDisplay, ""},
    {"mainPanel", "in0Lamp", K::Lamp, ""},
    {"mainPanel", "in1Lamp", K::Lamp, ""},  // its label switches between "IN1" and "BTN"

    // ---- mainPanel: internal trigger group, hidden while the trigger is off
    {"mainPanel", "triggerFrame", K::Decoration, ""},
    {"mainPanel", "darkPixelDisplay", K::NumericDisplay, ""},
    {"mainPanel", "triggerLamp", K::Lamp, ""},

    // ---- mainPanel: maximum/minimum group, shown by a double click on its frame
    {"mainPanel", "maxMinFrame", K::Decoration, "CC_DECOmaxmin1"},  // callback differs
    {"mainPanel", "analogValueDisplay", K::NumericDisplay, ""},
    {"mainPanel", "maxDisplay", K::NumericDisplay, ""},
    {"mainPanel", "minDisplay", K::NumericDisplay, ""},
    {"mainPanel", "ButtonReset", K::Button, "CC_ButtonReset"},

    // ---- helpPanel: context help pop-up
    {"helpPanel", "helpTextBox", K::TextBox, ""},

    // ---- TabEvaluation: evaluation, setpoint, tolerances, outputs
    {"TabEvaluation", "DROPevalmode", K::DropDown, "CC_DROPevalmode"},
    {"TabEvaluation", "DROPtolMode", K::DropDown, "CC_DROPtolMode"},
    {"TabEvaluation", "NEDITTeach", K::NumericEdit, "CC_NEDITTeach"},
    {"TabEvaluation", "teachMmDisplay", K::NumericDisplay, ""},
    {"TabEvaluation", "ButtonTeach", K::Button, "CC_ButtonTeach"},
    {"TabEvaluation", "NEDITToleranceUP", K::NumericEdit, "CC_NEDITToleranceUP"},
    {"TabEvaluation", "upperTolMmEval", K::NumericDisplay, ""},
    {"TabEvaluation", "NEDITToleranceLO", K::NumericEdit, "CC_NEDITToleranceLO"},
    {"TabEvaluation", "lowerTolMmEval", K::NumericDisplay, ""},
    {"TabEvaluation", "DROPaverage", K::DropDown, "CC_DROPaverage"},
    {"TabEvaluation", "DROPpolarity", K::DropDown, "CC_DROPpolarity"},
    {"TabEvaluation", "DROPanaMode", K::DropDown, "CC_DROPanaMode"},
    {"TabEvaluation", "BINSWoutMode", K::BinarySwitch, "CC_BINSWoutMode"},
    {"TabEvaluation", "DROPzoomMode", K::DropDown, "CC_DROPzoomMode"},

    // ---- TabLight: light source, exposure, video threshold
    {"TabLight", "DROPledSource", K::DropDown, "CC_DROPledSource"},
    {"TabLight", "DROPpowerMode", K::DropDown, "CC_DROPpowerMode"},
    {"TabLight", "DROPbgMode", K::DropDown, "CC_DROPbgMode"},
    {"TabLight", "SLIDEpower", K::Slider, "CC_SLIDEpower"},
    {"TabLight", "SLIDEIntegrationTime", K::Slider, "CC_SLIDEIntegrationTime"},
    {"TabLight", "DROP_FilterType", K::DropDown, "CC_DROP_FilterType"},
    {"TabLight", "DROPvthdmode", K::DropDown, "CC_DROPvthdmode"},
    {"TabLight", "SLIDEVideoThreshold", K::Slider, "CC_SLIDEVideoThreshold"},
    {"TabLight", "CBTNSaveThreshold", K::CommandButton, "CC_CBTNSaveThreshold"},
    {"TabLight", "BINSWTarget", K::BinarySwitch, "CC_BINSWTarget"},

    // ---- TabTrigger: trigger inputs and sensor operation
    {"TabTrigger", "DROP_TrigMode", K::DropDown, "CC_DROP_TrigMode"},
    {"TabTrigger", "DROPintrgMode", K::DropDown, "CC_DROPintrgMode"},
    {"TabTrigger", "NUMtrgPix", K::Numeric, "CC_NUMtrgPix"},
    {"TabTrigger", "DROPhardware", K::DropDown, "CC_DROPhardware"},
    {"TabTrigger", "DROPopMode", K::DropDown, "CC_DROPopMode"},

    // ---- TabCalibration: nested tabs, hardware description, service XFLASH controls
    {"TabCalibration", "TEXTcalibration", K::TextMessage, "CC_TEXTcalibration"},  // a caption
    {"TabCalibration", "TABcalib", K::Tab, ""},
    {"TabCalibration", "hwDescriptionText", K::TextBox, ""},
    {"TabCalibration", "RBTHeader", K::RadioButton, "CC_RBTHeader"},
    {"TabCalibration", "RBTLookup", K::RadioButton, "CC_RBTLookup"},
    {"TabCalibration", "WriteXFLASH", K::CommandButton, "CC_WriteXFLASH"},
    {"TabCalibration", "ReadXFLASH", K::CommandButton, "CC_ReadXFLASH"},

    // ---- TabCalibAdjust: calibration with a reference object
    {"TabCalibAdjust", "CheckActivateCalib", K::BinarySwitch, "CC_CheckActivateCalib"},
    {"TabCalibAdjust", "refLengthNum", K::Numeric, ""},
    {"TabCalibAdjust", "calibPixelValue", K::NumericDisplay, ""},
    {"TabCalibAdjust", "ButtonAcceptCalib", K::Button, "CC_ButtonAcceptCalib"},
    {"TabCalibAdjust", "newSlopeIndicator", K::NumericDisplay, ""},
    {"TabCalibAdjust", "NUMslope", K::Numeric, "CC_NUMslope"},
    {"TabCalibAdjust", "ButtonRefreshCalib", K::Button, "CC_ButtonRefreshCalib"},
    {"TabCalibAdjust", "ButtonDiscardCalib", K::Button, "CC_ButtonDiscardCalib"},
    {"TabCalibAdjust", "ButtonGetFactorySettings", K::Button, "CC_ButtonGetFactorySettings"},

    // ---- TabCalibData: calibration file and the fields of the calibration record
    {"TabCalibData", "PICBTNcalibfile", K::PictureButton, "CC_PICBTNcalibfile"},
    {"TabCalibData", "calibFileText", K::TextBox, ""},
    {"TabCalibData", "calibSerialNo", K::Numeric, ""},
    {"TabCalibData", "calibHwType", K::DropDown, "CC_DROPhwchange"},     // shared callback
    {"TabCalibData", "calibObjective", K::DropDown, "CC_DROPhwchange"},  // shared callback
    {"TabCalibData", "calibLookupSize", K::Numeric, ""},
    {"TabCalibData", "calibSlope", K::Numeric, ""},
    {"TabCalibData", "calibObjectDistance", K::Numeric, ""},
    {"TabCalibData", "calibFieldSize", K::Numeric, ""},

    // ---- TabRecorder: data recorder
    {"TabRecorder", "DROPrs232mode", K::DropDown, "CC_DROPrs232mode"},
    {"TabRecorder", "NUMsample", K::Numeric, "CC_NUMsample"},
    {"TabRecorder", "NUMinctime", K::Numeric, "CC_NUMinctime"},
    {"TabRecorder", "recordPathBox", K::TextBox, ""},
    {"TabRecorder", "PICBTNrecfile", K::PictureButton, "CC_PICBTNrecfile"},
    {"TabRecorder", "CBTNStartRecord", K::CommandButton, "CC_CBTNStartRecord"},
    {"TabRecorder", "StopRecordButton", K::PictureButton, "CC_PICBTNStopRecord"},  // differs
    {"TabRecorder", "recorderStatus", K::TextMessage, ""},
    {"TabRecorder", "startDateDisplay", K::TextMessage, ""},
    {"TabRecorder", "startTimeDisplay", K::TextMessage, ""},
    {"TabRecorder", "sampleCounter", K::NumericDisplay, ""},
    {"TabRecorder", "elapsedDays", K::NumericDisplay, ""},
    {"TabRecorder", "elapsedHours", K::NumericDisplay, ""},
    {"TabRecorder", "elapsedMinutes", K::NumericDisplay, ""},
    {"TabRecorder", "elapsedSeconds", K::NumericDisplay, ""},

    // ---- TabConnection: transport, link buttons, link messages
    {"TabConnection", "DROPComType", K::DropDown, "CC_DROPComType"},
    {"TabConnection", "NUMrs232comport", K::Numeric, "CC_NUMrs232comport"},
    {"TabConnection", "DROPserialPort", K::ComboBox, "CC_DROPserialPort"},  // ports by name, or a typed path
    {"TabConnection", "DROPBaudRate", K::DropDown, "CC_DROPBaudRate"},
    {"TabConnection", "CBTNChangeBaudRate", K::CommandButton, "CC_CBTNChangeBaudRate"},
    {"TabConnection", "STRINGipAddress", K::ComboBox, "CC_STRINGipAddress"},  // recent addresses
    {"TabConnection", "StringPortNumber", K::String, "CBF_StringPortNumber"},
    {"TabConnection", "tcpOnlyItem", K::TextMessage, ""},
    {"TabConnection", "CBTNTryToConnect", K::CommandButton, "CC_CBTNTryToConnect"},
    {"TabConnection", "CBTNDisconnect", K::CommandButton, "CC_CBTNDisconnect"},
    {"TabConnection", "CBTNAcceptComSetting", K::CommandButton, "CC_CBTNAcceptComSetting"},
    {"TabConnection", "CBTNGenerateHWInfoFile", K::CommandButton, "CC_CBTNGenerateHWInfoFile"},
    {"TabConnection", "connectionLog", K::TextBox, ""},
};

}  // namespace

std::span<const std::string_view> PanelNames() { return kPanels; }
std::span<const ControlSpec> ControlTable() { return kControls; }

const ControlSpec* FindControl(std::string_view name) {
  for (const auto& c : kControls) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace torix
