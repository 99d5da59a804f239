// Goal lines of the optimizer: one text line per goal, written by the goal editor and read back
// by substring tests, e.g.
//   Current EM Simulation [0]: [MAG] [S] (1,1)>1.0, [$w=1.0, $Range 1, 2] [Deemb]
// (quantity MAG/RE/IM/ANG, matrix Y/Z/S, element (row port, column port) counted from 1, operator
// and goal, weight, frequencies in GHz). A number that does not convert raises EConvertError.
// Also the weighted goal term a cost sums, and the sorted frequency list of all goals.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

// What the goal editor holds when "Add Goal" writes a line.
struct TGoalEditorFields {
  std::string DataSourceName = "Current EM Simulation";
  int DataSourceIndex = 0;
  bool CheckDB = false;
  int PartQuantityGroup = 0; // 0 Mag, 1 Re, 2 Im, 3 Angle (Deg)
  int ComboTypeMatrix = 2;   // 0 Y, 1 Z, 2 S
  int ToPort = 1;            // "To Port", the element's row
  int FromPort = 1;          // "From Port", the element's column
  int RadioGoal = 0;         // 0 "Meas>Goal", 1 "Meas<Goal", 2 "Meas=Goal"
  std::string EGoal = "1.0";
  std::string Eweight = "1.0";
  std::string ERange = "1, 2";
  bool CkDeEmb = true;
  bool CkDeembedToPort = false;
};

std::string WriteGoalLine(const TGoalEditorFields& fields);

struct TGoalInfo {
  int FromPort = 0;          // row of the element, from 0
  int ToPort = 0;            // column of the element, from 0
  int MeasurementIndex = -1; // 0 Y, 1 Z, 2 S, 3 Q, 4 GD
  int SourceIndex = 0;       // always the current simulation
  int OperationIndex = -1;   // 0 ">", 1 "<", 2 "="
  bool DB = false;
  bool calibrated = false;
  int PartofMeasIndex = -1; // 0 MAG, 1 RE, 2 IM, 3 ANG
  double Goal = 0;
  double Weight = 0;
};

TGoalInfo ExtractMeasurementInfo(const std::string& line);
// The goal's frequencies [GHz]; false (and nothing) when the line has no "$Range" or an item of
// it is no number.
bool ExtractFrequenciesInListOfFrequencies(const std::string& line, std::vector<double>& frequencies);
// Every goal's frequencies, ascending, equal ones (relative 1e-5) once. False when a goal has
// no valid frequency list.
bool FrequencyListFromGoals(const std::vector<std::string>& goals, std::vector<double>& list);

// The term one goal adds for a measured value: ">" only while goal > value, "<" only while
// value > goal, each as weight / value^2 when the goal lies on the side away from zero and
// weight * value^2 otherwise; "=" weight * (goal - value)^2.
double GoalTerm(int operationIndex, double goal, double weight, double value);

} // namespace quelmar
