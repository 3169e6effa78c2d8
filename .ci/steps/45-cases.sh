#!/usr/bin/env bash
# The example's cases file run as a CI job runs conditions: JUnit XML and the coverage report,
# with the tool of the README's build (made by .ci/run before the steps). The report is left in
# build/cases-junit.xml for the CI system; a failed case, a case that cannot run, an invalid
# report or a condition of examples/conditions.txt without unique-cause MC/DC fails the step.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
report=build/cases-junit.xml
coverage=$(build/tools/cexpr test --coverage --junit "$report" examples/conditions.cases.json)
echo "$coverage"
python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot()
assert r.get("failures") == "0" and r.get("errors") == "0", r.attrib' "$report"
if grep -q '^  column ' <<<"$coverage"; then
    echo "!! a condition of the example is not covered" >&2
    exit 1
fi
echo "== cases of the example passed, report in $report"
