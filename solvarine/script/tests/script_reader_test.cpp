// The script language line by line: each command and letter as the state or the message it
// leaves, which lines stop the script, the two declared errors and the line forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solvarine/script/script_numbers.h"
#include "solvarine/script/tests/script_fixture.h"

namespace {

using slvscript::ScriptFixture;

// Each test runs its script through run(), which writes the text to run.sscript in the test's
// scratch folder and starts again from the initial state, so nothing one script sets is seen by
// the next.
class ScriptReaderTest : public ScriptFixture {};

// One row is a whole script of one line. The ending " (start)" marks a value the script has not
// set: "+ P1" leaves nonNegAmounts at "0 (start)", while "+ A1 P0" leaves nonNegProfiles at a
// plain "0".
struct LineCase {
  const char* line;
  // Only the fields named here are compared; an empty list leaves the row to its message and
  // outcome.
  std::vector<std::pair<const char*, const char*>> fields;  // state after the line
  const char* message;                                       // posted, or null for none
  // Kept apart from the message because neither implies the other: "A P" stops without posting,
  // while "T Q" and "w 100" post and let the script go on.
  bool stops;
};

// Letters are case sensitive, as "! A" gives scaling 1 and "! a" gives 0. A bitmap with a bad
// character keeps its full length but only the bits before that character: "C 01x1" leaves 0100
// and "R 1 0" leaves 100. A rotation count changes the kind as well, "* W" giving 3 and "* W 2"
// giving 4.
const LineCase kLines[] = {
    {"! A", {{"scaling", "1"}}, nullptr, false},
    {"! M", {{"scaling", "2"}}, nullptr, false},
    {"! R", {{"scaling", "3"}}, nullptr, false},
    {"! V", {{"scaling", "4"}}, nullptr, false},
    {"! P", {{"scaling", "5"}}, nullptr, false},
    {"! a", {{"scaling", "0"}}, nullptr, false},
    {"# 3", {{"components", "3"}}, nullptr, false},
    {"#  12", {{"components", "12"}}, nullptr, false},
    {"# -4", {{"components", "0"}}, nullptr, false},
    {"# nan", {{"components", "0"}}, nullptr, false},
    {"& X 5", {{"validation", "1"}, {"leaveOut", "5"}}, nullptr, false},
    {"& S", {{"validation", "2"}, {"leaveOut", "0"}}, nullptr, false},
    {"& C 4", {{"validation", "3"}, {"leaveOut", "4"}}, nullptr, false},
    {"& N 2", {{"validation", "0"}, {"leaveOut", "2"}}, nullptr, false},
    {"* W", {{"rotation", "3"}, {"rotateCount", "0"}}, nullptr, false},
    {"* W 2", {{"rotation", "4"}, {"rotateCount", "2"}}, nullptr, false},
    {"* R", {{"rotation", "1"}}, nullptr, false},
    {"* N 3", {{"rotation", "2"}, {"rotateCount", "3"}}, nullptr, false},
    {"* Z", {{"rotation", "0"}}, nullptr, false},
    {"+ A1 P0", {{"nonNegAmounts", "1"}, {"nonNegProfiles", "0"}}, nullptr, false},
    {"+ P1", {{"nonNegProfiles", "1"}, {"nonNegAmounts", "0 (start)"}}, nullptr, false},
    {"+ X1", {}, "Script Parsing Failure of Non-Negativity inputs.", true},
    {"U P1 A1", {{"unimodAmounts", "1"}, {"unimodProfiles", "1"}}, nullptr, false},
    {"U A1 Q1", {}, "Script Parsing Failure of Unimodality inputs.", true},
    {"O N", {{"closure", "0"}}, nullptr, false},
    {"O A", {{"closure", "1"}}, nullptr, false},
    {"O P", {{"closure", "2"}}, nullptr, false},
    {"O X", {{"closure", "0 (start)"}}, "Script Parsing Failure of Closure Type.", true},
    {"~ R", {{"initialEstimates", "0"}}, nullptr, false},
    {"~ C", {{"initialEstimates", "1"}}, nullptr, false},
    {"~ X", {}, "Script Parsing Failure of Initial Estimate Source.", true},
    {"D E", {{"distance", "0"}}, nullptr, false},
    {"D N", {{"distance", "1"}}, nullptr, false},
    {"D M", {{"distance", "2 (start)"}}, "Script Parsing Failure of Distance Metric.", true},
    {"K S", {{"linkage", "0"}}, nullptr, false},
    {"K D", {{"linkage", "1"}}, nullptr, false},
    {"K C", {{"linkage", "2"}}, nullptr, false},
    {"K I", {{"linkage", "3"}}, nullptr, false},
    {"K M", {{"linkage", "4"}}, nullptr, false},
    {"K A", {{"linkage", "5"}}, nullptr, false},
    {"K F", {{"linkage", "6"}}, nullptr, false},
    {"K W", {{"linkage", "7 (start)"}}, "Script Parsing Failure of Linkage Method.", true},
    {"T S", {{"sampleVectors", "1"}}, nullptr, false},
    {"T V", {{"sampleVectors", "0"}}, nullptr, false},
    {"T Q", {{"sampleVectors", "0"}}, "Script Parsing Failure of Dendrogram Orientation.", false},
    {"W L", {{"scope", "0"}}, nullptr, false},
    {"W G", {{"scope", "1"}}, nullptr, false},
    {"W X", {{"scope", "2 (start)"}}, "Script Parsing Failure of Scope input.", true},
    {"A C", {{"regressionAlg", "6"}}, nullptr, false},
    {"A S", {{"regressionAlg", "5"}}, nullptr, false},
    {"A P", {{"regressionAlg", "0 (start)"}}, nullptr, true},
    {"N 7", {{"neighbours", "7"}}, nullptr, false},
    {"P 0.5", {{"probability", "0.5"}}, nullptr, false},
    {"P 1e38", {{"probability", "0"}}, nullptr, false},
    {"P inf", {{"probability", "0"}}, nullptr, false},
    {"Q 3", {{"qThreshold", "1"}}, nullptr, false},
    {"Q 0", {{"qThreshold", "0"}}, nullptr, false},
    {"I 2", {{"classIndex", "2"}}, nullptr, false},
    {"B 4", {{"bestFactors", "4"}}, nullptr, false},
    {"t P", {{"modelSaveType", "1"}}, nullptr, false},
    {"t A", {{"modelSaveType", "2"}}, nullptr, false},
    {"t G", {{"modelSaveType", "3"}}, nullptr, false},
    {"t E", {{"modelSaveType", "4"}}, nullptr, false},
    {"t W", {{"modelSaveType", "5"}}, nullptr, false},
    {"t B", {{"modelSaveType", "1"}}, "Script: invalid Model Save Type parameter.", true},
    {"C 0101", {{"columns", "0101"}}, nullptr, false},
    {"C 01x1", {{"columns", "0100"}}, "Script Parsing Failure of inline Column Exclusion Set.", true},
    {"R 110", {{"rows", "110"}}, nullptr, false},
    {"R 1 0", {{"rows", "100"}}, "Script Parsing Failure of inline Row Exclusion Set.", true},
    {"X anything", {}, nullptr, false},
    {"v x", {{"transforms", "1"}}, nullptr, false},
    {"m Q 2", {{"transforms", "0"}}, "Script: invalid Multiply By transform parameter.", true},
    {"m S3", {{"transforms", "0"}}, "Script Parsing Failure of Multiply By transform.", true},
    {"- # 2", {{"transforms", "1"}}, nullptr, false},
    {"- Q 2", {}, "Script: invalid Subtract transform parameter.", true},
    {"- V", {}, "Script Parsing Failure of Subtract transform.", true},
    {"d S", {}, "Script Parsing Failure of Divide By transform.", true},
    {"b L", {}, "Script Parsing Failure of Baseline Correct transform.", true},
    {"a 10", {}, "Script Parsing Failure of Align transform.", true},
    {"w 100", {{"transforms", "0"}}, "Script Parsing Failure of Whittaker transform.", false},
    {"Z x", {}, "Unrecognized script command.", true},
    {"g PCA", {}, "Unrecognized script command.", true},
};

// Rows are independent, so a new one can go anywhere in the table; the trace names the script line
// of a failing row.
TEST_F(ScriptReaderTest, EachLineLeavesItsStateOrMessage) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    ScriptReport report = run(std::string(c.line) + "\n");
    for (const auto& [name, value] : c.fields) EXPECT_EQ(field(name), value) << name;
    std::vector<std::string> expected;
    if (c.message) expected.push_back(c.message);
    // The whole list is compared, so a second message fails the row, and so does one posted where
    // the row has null.
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(report.outcome, c.stops ? ScriptOutcome::kStopped : ScriptOutcome::kEnded);
    // Only a script that reaches its end rebuilds the object tree.
    EXPECT_EQ(host_.rebuilds, c.stops ? 0 : 1);
    // A refused command is only posted as a message. The declared errors belong to unreadable
    // files and badly formed lines, tested further down.
    EXPECT_FALSE(report.seriousError);
  }
}

// The host is told of the exit once and the report carries the request, yet "# 4" on the next line
// still takes effect and the script counts as ended.
TEST_F(ScriptReaderTest, ExitIsARequestAndReadingGoesOn) {
  ScriptReport report = run("X now\n# 4\n");
  EXPECT_EQ(host_.exits, 1);
  EXPECT_TRUE(report.exitRequested);
  EXPECT_EQ(field("components"), "4");
  EXPECT_EQ(report.outcome, ScriptOutcome::kEnded);
}

// The second 'C' line is shorter on purpose: a merge with the first would leave 1101 or 0111, a
// replacement leaves 11.
TEST_F(ScriptReaderTest, LaterLinesKeepEarlierOnesAndBitmapsAreReplaced) {
  run("! A\n# 3\nC 0101\nC 11\n* W 2\n");
  EXPECT_EQ(field("scaling"), "1");
  EXPECT_EQ(field("components"), "3");
  EXPECT_EQ(field("columns"), "11");
  EXPECT_EQ(field("rotation"), "4");
}

// The same text goes through both scanners, since they part on signs, fractions, exponents and
// range.
struct NumberCase {
  const char* text;
  ULONG whole;
  float real;
};

// The whole-number scan stops at the first character that is no digit, so "1e3" is 1 there and
// 1000 as a float. Negative values and values above 2147483647 become 0 rather than wrapping or
// clamping. The float scan gives 0 from 1e38 up in either sign but keeps 9.9e37. Text without a
// leading number, "nan" and "inf" included, is 0 in both.
TEST_F(ScriptReaderTest, NumbersReadTheirLeadingPart) {
  const NumberCase cases[] = {
      {"12", 12, 12}, {"  7x", 7, 7}, {"+5", 5, 5}, {"-3", 0, -3}, {"2.75", 2, 2.75f}, {"1e3", 1, 1000},
      {"nan", 0, 0}, {"inf", 0, 0}, {"infinity", 0, 0}, {"x5", 0, 0}, {"", 0, 0}, {"0x1A", 0, 0},
      {"2147483647", 2147483647u, 2147483647.0f}, {"2147483648", 0, 2147483648.0f}, {"99999999999", 0, 99999999999.0f},
      {"1e38", 1, 0}, {"-1e38", 0, 0}, {"9.9e37", 9, 9.9e37f}, {"-9.9e37", 0, -9.9e37f},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ScanScriptUInt(c.text), c.whole) << c.text;
    EXPECT_FLOAT_EQ(ScanScriptFloat(c.text), c.real) << c.text;
  }
}

std::string errorSource() {
  std::string source;
  testkit::NewestError(&source);
  return source;
}

// Reads the severity of the error err_IsError() reports at this moment, so call it before anything
// else declares or takes an error.
ULONG errorSeverity() {
  ULONG severity = 0;
  err_GetSeverity(err_IsError(), severity);
  return severity;
}

TEST_F(ScriptReaderTest, AMissingScriptIsDeclaredWithItsPath) {
  const std::string path = files_.File("none.sscript");
  // Called directly because run() would first write the file that has to be absent here.
  ScriptReport report = RunScriptFile(path, host_, false);
  EXPECT_EQ(report.outcome, ScriptOutcome::kUnreadable);
  EXPECT_TRUE(report.seriousError);
  EXPECT_EQ(testkit::NewestError(), kScriptErrOpen);
  EXPECT_EQ(errorSource(), kScriptErrSource);
  EXPECT_EQ(errorSeverity(), ULONG(ERR_ERROR));
  EXPECT_EQ(testkit::NewestErrorParamText(), path);
  EXPECT_EQ(host_.rebuilds, 0);
}

// ranField shows how far the script came: a set value when good lines stood before the bad one,
// the starting value when the bad line was the first.
struct BadLineCase {
  const char* name;
  std::string script;
  const char* ranField;  // a field the lines before the bad one set
  const char* ranValue;
};

// An argument of 4096 characters is one too long; the next test runs one of 4095. A blank line is
// an error too, not a separator.
TEST_F(ScriptReaderTest, BadlyFormedLinesStopWithTheLineError) {
  const BadLineCase cases[] = {
      {"no blank", "#3\n", "components", "1 (start)"},
      {"a blank line between two good ones", "! A\n\n# 3\n", "scaling", "1"},
      {"an argument of 4096 characters", "C " + std::string(4096, '1') + "\n", "columns", "none"},
      {"a last line of the command alone", "! A\nX", "scaling", "1"},
  };
  for (const BadLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors left by the case before are taken off first, so the newest one below can only come
    // from this script.
    while (testkit::TakeError()) {
    }
    ScriptReport report = run(c.script);
    EXPECT_EQ(report.outcome, ScriptOutcome::kStopped);
    EXPECT_TRUE(report.seriousError);
    EXPECT_EQ(testkit::NewestError(), kScriptErrLine);
    EXPECT_EQ(errorSource(), kScriptErrSource);
    EXPECT_EQ(errorSeverity(), ULONG(ERR_ERROR));
    EXPECT_EQ(testkit::NewestErrorParamText(), files_.File("run.sscript"));
    EXPECT_EQ(field(c.ranField), c.ranValue);
    // Holds for every case: "#3" is itself refused, and the "# 3" after the blank line is never
    // reached.
    EXPECT_EQ(field("components"), "1 (start)");
    EXPECT_EQ(host_.rebuilds, 0);
  }
}

TEST_F(ScriptReaderTest, LineFormsThatRun) {
  const std::string longest = std::string(4095, '0');
  ScriptReport report = run("C " + longest + "\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(field("columns"), longest);

  const std::string lf = "! A\n# 3\n* W 2\nC 0110\n& X 5\n";
  run(lf);
  // Copied because the next run() replaces the host's dump.
  const std::string lfDump = host_.dump;
  std::string crlf;
  for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  report = run(crlf);
  EXPECT_EQ(report.outcome, ScriptOutcome::kEnded);
  // Comparing whole dumps catches a carriage return left on any argument, such as columns read as
  // 0110 plus one more character.
  EXPECT_EQ(host_.dump, lfDump) << "a CR LF script runs as its LF copy";

  report = run("! A\n# 3");
  EXPECT_EQ(report.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(field("components"), "3") << "a last line without its break runs";
  EXPECT_EQ(report.lastLine, 2u);
}

}  // namespace
