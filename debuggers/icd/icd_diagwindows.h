#pragma once
// The windows the control program shares with the IDE about a target
// connection: the verification results with their advice, and the target
// troubleshooting wizard on the program's current driver.
#include <string>

namespace icdui {

// "Verification Results" for a report, then the advice whose button opens
// the wizard; an empty report shows nothing.
void ShowVerificationResults(const std::string& report);
// The troubleshooting wizard, modally.
void ShowTargetDiagnostics();
// Makes them the program's full diagnostic and verification display.
void InstallTargetDiagnostics();

}  // namespace icdui
