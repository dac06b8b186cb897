#pragma once
namespace torix::sim { struct SensorConfig {}; }
