// A run's results as JUnit XML, the report build servers read: one test
// suite for the run, one test case per script, a failure per failed expect.
#pragma once

#include <string>

#include "script_runner.h"

namespace host::script {

// The whole report. Text from scripts may hold any bytes: control bytes and
// bytes that are not UTF-8 are written as \xNN, so the report is always
// well-formed XML.
std::string junit_report(const RunSummary& summary);

}  // namespace host::script
