/*
 * Builds the whole JUnit document as one string. junit_report walks the scripts once, appending a
 * testcase per script and tallying failures, errors and time. It then wraps the cases in a
 * testsuites element and a single testsuite element, both carrying the same counts. Every piece of
 * script text passes through xml_text before it goes into an attribute or an element.
 */
#include "junit_report.h"

#include <cstdio>

#include "util/printable.h"

namespace host::script {

namespace {

// Text for an attribute or an element. printable() leaves only characters XML
// allows, but for U+FFFE and U+FFFF, which it does not take for controls.
std::string xml_text(const std::string& text) {
  std::string escaped;
  const std::string safe = printable(text);
  for (size_t i = 0; i < safe.size(); ++i) {
    switch (safe[i]) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default:
        // The loop works on bytes, so U+FFFE and U+FFFF arrive as three UTF-8 bytes each. They are
        // written as literal backslash text in the report's \xNN form.
        if (safe.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < safe.size() && (safe[i + 2] == '\xBE' || safe[i + 2] == '\xBF')) {
          escaped += safe[i + 2] == '\xBE' ? "\\xEF\\xBF\\xBE" : "\\xEF\\xBF\\xBF";
          i += 2;
        } else {
          escaped += safe[i];
        }
    }
  }
  return escaped;
}

std::string seconds(double value) {
  char text[32];
  // Three decimals: 1.23456 seconds is written "1.235".
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// One element holding a message both as its attribute and as its text.
std::string outcome(const char* element, const char* type, const std::string& message) {
  const std::string text = xml_text(message);
  return std::string("      <") + element + " type=\"" + type + "\" message=\"" + text + "\">" + text + "</" + element + ">\n";
}

}  // namespace

std::string junit_report(const RunSummary& summary) {
  size_t failures = 0, errors = 0;
  double total = 0;
  std::string cases;
  for (const ScriptResult& script : summary.scripts) {
    total += script.seconds;
    // A script that could not run counts only as an error, even if it also recorded failures, so
    // failures plus errors never exceeds tests.
    errors += !script.error.empty();
    failures += script.error.empty() && !script.failures.empty();
    const std::string name = xml_text(script.path);
    cases += "    <testcase name=\"" + name + "\" classname=\"panelhost\" file=\"" + name + "\" time=\"" + seconds(script.seconds) + "\"";
    if (script.failures.empty() && script.error.empty()) {
      cases += "/>\n";
      continue;
    }
    cases += ">\n";
    for (const std::string& failure : script.failures) cases += outcome("failure", "expect", failure);
    // A script with both has its failure elements first, followed by the error element.
    if (!script.error.empty()) cases += outcome("error", "could not run", script.error);
    cases += "    </testcase>\n";
  }
  const std::string counts = " tests=\"" + std::to_string(summary.scripts.size()) + "\" failures=\"" + std::to_string(failures) +
                             "\" errors=\"" + std::to_string(errors) + "\" time=\"" + seconds(total) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"panelhost run\"" + counts +
         ">\n  <testsuite name=\"panelhost run\"" + counts + ">\n" + cases + "  </testsuite>\n</testsuites>\n";
}

}  // namespace host::script
