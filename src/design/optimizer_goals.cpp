/*
 * Turns the goal editor's fields into one text line and takes such lines apart again for the
 * optimizer. The line is the only stored form of a goal, so the writer's tags and the reader's
 * substring searches must change together. Frequencies are parsed separately from the rest, then
 * merged over all goals into one sorted list. GoalTerm finally weighs a computed value against a
 * goal.
 */
#include "design/optimizer_goals.h"

#include <algorithm>

#include "numerics/geometry.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Text after `from` up to (not including) the next `to` (or the end).
std::string Between(const std::string& line, std::size_t from, char to) {
  if (from >= line.size()) return {};
  const auto end = line.find(to, from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

double Number(const std::string& text) {
  return StrToFloat(Trim(text));
}

} // namespace

std::string WriteGoalLine(const TGoalEditorFields& g) {
  static const char* const quantity[] = {" [MAG] ", " [RE] ", " [IM] ", " [ANG] "};
  static const char* const matrix[] = {"Y", "Z", "S"};
  static const char operators[] = {'>', '<', '='};
  std::string line = g.DataSourceName + " [" + std::to_string(g.DataSourceIndex) + "]:";
  if (g.CheckDB) line += "[DB]";
  // The clamps keep an unset or out-of-range selection from indexing past the tables.
  line += quantity[std::clamp(g.PartQuantityGroup, 0, 3)];
  line += std::string("[") + matrix[std::clamp(g.ComboTypeMatrix, 0, 2)] + "] (" + std::to_string(g.ToPort) +
          "," + std::to_string(g.FromPort) + ")";
  line += operators[std::clamp(g.RadioGoal, 0, 2)] + g.EGoal;
  line += ", [$w=" + g.Eweight + ", $Range " + g.ERange + "]";
  line += g.CkDeEmb ? (g.CkDeembedToPort ? " [Deemb] [To port]" : " [Deemb]") : " [Raw data]";
  return line;
}

// Each tag is looked for anywhere in the line and the first match in table order wins, so a data
// source name containing a tag, an operator or a parenthesis would be read as part of the goal.
// Missing tags leave the defaults, such as -1.
TGoalInfo ExtractMeasurementInfo(const std::string& line) {
  TGoalInfo g;
  const auto has = [&](const char* s) { return line.find(s) != std::string::npos; };
  g.DB = has("[DB]");
  const char* const quantities[] = {"[MAG]", "[RE]", "[IM]", "[ANG]"};
  for (int i = 0; i < 4 && g.PartofMeasIndex < 0; ++i)
    if (has(quantities[i])) g.PartofMeasIndex = i;
  const char* const measurements[] = {"[Y]", "[Z]", "[S]", "[Q]", "[GD]"};
  for (int i = 0; i < 5 && g.MeasurementIndex < 0; ++i)
    if (has(measurements[i])) g.MeasurementIndex = i;
  const char operators[] = {'>', '<', '='};
  for (int i = 0; i < 3 && g.OperationIndex < 0; ++i)
    if (const auto at = line.find(operators[i]); at != std::string::npos) {
      g.OperationIndex = i;
      g.Goal = Number(Between(line, at + 1, ','));
    }
  if (const auto at = line.find("[$w="); at != std::string::npos)
    g.Weight = Number(Between(line, at + 4, ','));
  // The first number is the row and goes to FromPort, although the writer fills that place from
  // its ToPort. "(2,1)" gives FromPort 1 and ToPort 0.
  if (const auto open = line.find('('); open != std::string::npos) {
    const auto comma = line.find(',', open + 1);
    g.FromPort = StrToInt(Trim(Between(line, open + 1, ','))) - 1;
    if (comma != std::string::npos) g.ToPort = StrToInt(Trim(Between(line, comma + 1, ')'))) - 1;
  }
  g.calibrated = has("[Deemb]");
  return g;
}

bool ExtractFrequenciesInListOfFrequencies(const std::string& line, std::vector<double>& frequencies) {
  frequencies.clear();
  const auto at = line.find("$Range");
  if (at == std::string::npos) return false;
  std::string rest = line.substr(at + 6);
  std::vector<double> list;
  std::size_t start = 0;
  while (true) {
    const auto comma = rest.find(',', start);
    // Only the last item reaches the closing bracket: for "$Range 1, 2] [Deemb]" it is " 2]
    // [Deemb]", cut to " 2".
    std::string item = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) item = item.substr(0, item.find(']'));
    double f = 0;
    if (!TryStrToFloat(Trim(item), f)) return false;
    list.push_back(f);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Assigned only after every item has converted, so a failure leaves the output empty.
  frequencies = std::move(list);
  return true;
}

bool FrequencyListFromGoals(const std::vector<std::string>& goals, std::vector<double>& list) {
  list.clear();
  for (const std::string& goal : goals) {
    std::vector<double> f;
    if (!ExtractFrequenciesInListOfFrequencies(goal, f)) return false;
    list.insert(list.end(), f.begin(), f.end());
  }
  std::sort(list.begin(), list.end());
  // std::unique compares neighbours only, so the sort has to come first.
  list.erase(std::unique(list.begin(), list.end(), [](double a, double b) { return IsEqualRel(a, b); }),
             list.end());
  return true;
}

double GoalTerm(int operationIndex, double goal, double weight, double value) {
  const double square = value * value;
  switch (operationIndex) {
  case 0: // Meas > Goal
    // A goal of 10 with value 5 and weight 1 costs 1/25 = 0.04, while a goal of -10 with value -20
    // costs 400. The floor of 1e-80 prevents a division by zero.
    if (!(goal > value)) return 0;
    return goal > 0 ? weight / std::max(square, 1e-80) : weight * square;
  case 1: // Meas < Goal
    if (!(value > goal)) return 0;
    return goal < 0 ? weight / std::max(square, 1e-80) : weight * square;
  default:
    return weight * (goal - value) * (goal - value);
  }
}

} // namespace quelmar
